/*
 * Runs the Change Resolution dialog on a copy of the resolution values, with two dpi spin boxes,
 * the equal-values check and the profile-default check. Each edit goes through EditResolution or
 * SetResolutionEqual, and ShowValues then shows the whole copy again. ShowValues sets showing_ so
 * that the signals it causes are ignored. Result hands back the copy when the dialog was accepted.
 */
#include "shell/resolution_dialog.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QSpinBox>
#include <QVBoxLayout>

#include "shell/dialog_support.h"
#include "shell/help.h"

namespace qvx {

ResolutionDialog::ResolutionDialog(QWidget* parent, const TResolutionValues& values)
    : QDialog(parent), values_(values) {
  setObjectName(QStringLiteral("ResolutionDialog"));
  setWindowTitle(QStringLiteral("Change Resolution"));
  auto* column = new QVBoxLayout(this);
  auto* form = new QFormLayout;
  form->setFieldGrowthPolicy(QFormLayout::FieldsStayAtSizeHint);
  horz_ = new QSpinBox(this);
  vert_ = new QSpinBox(this);
  horz_->setObjectName(QStringLiteral("HorzSpin"));
  vert_->setObjectName(QStringLiteral("VertSpin"));
  for (QSpinBox* spin : {horz_, vert_}) {
    // Both boxes share the range kMinDpi to kMaxProfileDpi, and the spin box clamps any value
    // outside it when it is shown.
    spin->setRange(kMinDpi, kMaxProfileDpi);
    spin->setSuffix(QStringLiteral(" dpi"));
  }
  form->addRow(QStringLiteral("&Horizontal:"), horz_);
  form->addRow(QStringLiteral("&Vertical:"), vert_);
  column->addLayout(form);
  equal_ = new QCheckBox(QStringLiteral("Horizontal and vertical values are equal"), this);
  equal_->setObjectName(QStringLiteral("EqualCheck"));
  profile_ = new QCheckBox(
      QStringLiteral("Default values to be applied with this Compression Profile"), this);
  profile_->setObjectName(QStringLiteral("ProfileCheck"));
  column->addWidget(equal_);
  column->addWidget(profile_);
  column->addWidget(ConnectHelpButton(MakeDialogButtons(this), kResizeHelpTopic));

  connect(horz_, &QSpinBox::valueChanged, this, [this](int value) {
    if (showing_) return;
    // After the edit every control is shown again, so whatever EditResolution changed in the copy
    // appears, not only the edited side.
    EditResolution(values_, true, value);
    ShowValues();
  });
  connect(vert_, &QSpinBox::valueChanged, this, [this](int value) {
    if (showing_) return;
    EditResolution(values_, false, value);
    ShowValues();
  });
  connect(equal_, &QCheckBox::toggled, this, [this](bool on) {
    if (showing_) return;
    // Turning the equal check on or off can change the copy's values, which is why they are shown
    // again.
    SetResolutionEqual(values_, on);
    ShowValues();
  });
  // The profile check only sets its flag, so it needs neither the guard nor a redraw; when
  // ShowValues sets it, the same value is written back.
  connect(profile_, &QCheckBox::toggled, this, [this](bool on) { values_.profile_default = on; });
  // The controls are filled once before the dialog size is fixed from its hint.
  ShowValues();
  setFixedSize(sizeHint());
}

void ResolutionDialog::ShowValues() {
  showing_ = true;
  horz_->setValue(values_.horz);
  vert_->setValue(values_.vert);
  equal_->setChecked(values_.equal);
  profile_->setChecked(values_.profile_default);
  showing_ = false;
}

std::optional<TResolutionValues> RunResolutionDialog(QWidget* parent,
                                                     const TResolutionValues& values) {
  ResolutionDialog dialog(parent, values);
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  return dialog.Result();
}

}  // namespace qvx
