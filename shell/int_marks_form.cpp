/*
 * Builds and runs the dialog that edits a TIntegrityMarks value: a check box for whether marks are
 * inserted and a spin box for the interval between them. The constructor fills the widgets from
 * the given marks and keeps the interval's label and spin box enabled only while the box is
 * checked. Result reads both widgets back, and RunIntMarksDialog shows the dialog modally and
 * returns that value only when the dialog is accepted, so a cancel gives no value.
 */
#include "shell/int_marks_form.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSpinBox>
#include <QVBoxLayout>

#include "shell/dialog_support.h"
#include "shell/help.h"

namespace qvx {

TIntMarksForm::TIntMarksForm(QWidget* parent, const TIntegrityMarks& marks) : QDialog(parent) {
  setObjectName(QStringLiteral("IntMarksForm"));
  setWindowTitle(QStringLiteral("Integrity marks"));
  auto* column = new QVBoxLayout(this);
  QLabel* text = WrappedText(
      QStringLiteral("Integrity marks allow the decompression to be resumed if image will be "
                     "damaged. You can specify the interval (in compression blocks) between "
                     "integrity marks . NOTE: Smaller interval means more marks to be inserted in "
                     "the image and the greater file size. "),
      this);
  text->setMinimumWidth(340);
  column->addWidget(text);

  auto* options = new QGroupBox(QStringLiteral(" Options "), this);
  auto* rows = new QVBoxLayout(options);
  insert_ = new QCheckBox(QStringLiteral("Insert integrity marks"), options);
  insert_->setObjectName(QStringLiteral("InsertCheck"));
  rows->addWidget(insert_);
  auto* interval_row = new QHBoxLayout;
  auto* label = new QLabel(QStringLiteral("Interval:"), options);
  interval_ = new QSpinBox(options);
  interval_->setObjectName(QStringLiteral("IntervalSpin"));
  // QSpinBox clamps any later setValue to this range, so an interval in marks outside
  // kMinMarkInterval to kMaxRestartInterval is shown at the nearer bound.
  interval_->setRange(kMinMarkInterval, kMaxRestartInterval);
  label->setBuddy(interval_);
  interval_row->addSpacing(20);
  interval_row->addWidget(label);
  interval_row->addWidget(interval_);
  interval_row->addStretch(1);
  rows->addLayout(interval_row);
  column->addWidget(options);
  column->addWidget(ConnectHelpButton(MakeDialogButtons(this), kIntegrityMarksHelpTopic));

  // The lambda is also called directly below, because setChecked emits toggled only when the state
  // changes; with marks.insert false the box stays unchecked, no signal fires, and without that
  // call the interval would stay enabled.
  auto enable = [this, label](bool on) {
    label->setEnabled(on);
    interval_->setEnabled(on);
  };
  connect(insert_, &QCheckBox::toggled, this, enable);
  insert_->setChecked(marks.insert);
  interval_->setValue(marks.interval);
  enable(marks.insert);
  // Fixed to the size hint only after the texts and values are in place, so the wrapped text
  // decides the height and the dialog cannot be resized.
  setFixedSize(sizeHint());
}

TIntegrityMarks TIntMarksForm::Result() const { return {insert_->isChecked(), interval_->value()}; }

std::optional<TIntegrityMarks> RunIntMarksDialog(QWidget* parent, const TIntegrityMarks& marks) {
  TIntMarksForm dialog(parent, marks);
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  return dialog.Result();
}

}  // namespace qvx
