/*
 * Builds the resize dialog as a view over TResizeModel. Every widget edit is passed to the model,
 * and ShowModel then copies the whole model state back into the widgets. The showing_ flag is set
 * during ShowModel so the valueChanged and toggled signals it causes are not fed back into the
 * model. The recent list comes from the resample history in the store, shown newest first, and an
 * accepted result is added to that history and saved. ResizeSizeBox lets the model decide how the
 * arrows step a size.
 */
#include "shell/resize_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

#include "shell/dialog_support.h"
#include "shell/help.h"
#include "shell/info_cbox_form.h"
#include "shell/resolution_dialog.h"

namespace qvx {
namespace {

// Only the underline of the label's current font changes; the rest of the font is kept.
void Underline(QLabel* label, bool on) {
  QFont font = label->font();
  font.setUnderline(on);
  label->setFont(font);
}

}  // namespace

// Without a stepper the box steps as a plain QDoubleSpinBox. With one, the new value comes from
// the stepper, and the text is selected again so that typing replaces it.
void ResizeSizeBox::stepBy(int steps) {
  if (!stepper) return QDoubleSpinBox::stepBy(steps);
  setValue(stepper(value(), steps));
  selectAll();
}

// The model is built from the picture's size and resolution before the controls, because
// BuildControls reads its aspect text.
ResizeDialog::ResizeDialog(QWidget* parent, const TResizeInput& input)
    : QDialog(parent),
      input_(input),
      model_(input.width, input.height, input.horz_dpi, input.vert_dpi),
      profile_dpi_(input.profile_dpi) {
  setObjectName(QStringLiteral("ResizeDialog"));
  setWindowTitle(QStringLiteral("Resize/Resample Image"));
  BuildControls();
  LoadRecentList();
  // The size is fixed only after the recent list is loaded and ShowModel has filled the widgets,
  // so the hint covers the real contents.
  setFixedSize(sizeHint());
}

void ResizeDialog::BuildControls() {
  auto* column = new QVBoxLayout(this);

  auto* recent_row = new QHBoxLayout;
  recent_row->addWidget(new QLabel(QStringLiteral("Most recently used parameters"), this));
  recent_ = new QComboBox(this);
  recent_->setObjectName(QStringLiteral("RecentCombo"));
  recent_->setMinimumContentsLength(36);
  recent_row->addWidget(recent_, 1);
  column->addLayout(recent_row);

  auto* size = new QGroupBox(this);
  auto* grid = new QGridLayout(size);
  grid->setColumnStretch(3, 1);
  purpose_ = new QComboBox(size);
  purpose_->setObjectName(QStringLiteral("PurposeCombo"));
  purpose_->addItems({"Resized Image", "Thumbnail"});
  grid->addWidget(purpose_, 0, 0, 1, 3);
  width_label_ = new QLabel(QStringLiteral("Width:"), size);
  height_label_ = new QLabel(QStringLiteral("Height:"), size);
  width_ = new ResizeSizeBox(size);
  height_ = new ResizeSizeBox(size);
  width_->setObjectName(QStringLiteral("WidthEdit"));
  height_->setObjectName(QStringLiteral("HeightEdit"));
  for (ResizeSizeBox* box : {width_, height_}) {
    // The range is made wide here, and ShowModel lowers the maximum to kMaxResizeValue unless the
    // units are inches.
    box->setRange(0, 1e6);
    // Keyboard tracking makes every keystroke emit valueChanged, so the model and the other side
    // follow while the person types.
    box->setKeyboardTracking(true);
    box->setAlignment(Qt::AlignRight);
    box->stepper = [this](double value, int steps) { return model_.Stepped(value, steps); };
    box->setFixedWidth(fontMetrics().horizontalAdvance(QStringLiteral("0000000.00")) + 30);
  }
  width_label_->setBuddy(width_);
  height_label_->setBuddy(height_);
  units_ = new QComboBox(size);
  units_->setObjectName(QStringLiteral("UnitsCombo"));
  units_->addItems({"pixels", "percents", "inches"});
  dpi_ = new QPushButton(size);
  dpi_->setObjectName(QStringLiteral("DpiLabel"));
  dpi_->setFlat(true);
  dpi_->setCursor(Qt::PointingHandCursor);
  dpi_->setToolTip(QStringLiteral("Change Resolution"));
  grid->addWidget(width_label_, 1, 0);
  grid->addWidget(width_, 1, 1);
  grid->addWidget(units_, 1, 2);
  grid->addWidget(height_label_, 2, 0);
  grid->addWidget(height_, 2, 1);
  grid->addWidget(dpi_, 2, 2, Qt::AlignLeft);
  auto* aspect_row = new QHBoxLayout;
  aspect_ = new QCheckBox(QStringLiteral("Maintain original aspect ratio of:"), size);
  aspect_->setObjectName(QStringLiteral("AspectCheck"));
  // The aspect text comes from the original size and is set once; ShowModel does not update it.
  aspect_value_ = new QLineEdit(FromUtf8(model_.AspectText()), size);
  aspect_value_->setObjectName(QStringLiteral("AspectValue"));
  aspect_value_->setReadOnly(true);
  aspect_value_->setAlignment(Qt::AlignRight);
  aspect_value_->setFixedWidth(fontMetrics().horizontalAdvance(QStringLiteral("00000.000")) + 12);
  aspect_row->addWidget(aspect_);
  aspect_row->addWidget(aspect_value_);
  aspect_row->addStretch(1);
  grid->addLayout(aspect_row, 3, 0, 1, 4);
  column->addWidget(size);

  auto* method = new QGroupBox(this);
  auto* method_grid = new QGridLayout(method);
  method_ = new QComboBox(method);
  method_->setObjectName(QStringLiteral("MethodCombo"));
  method_->addItems({"Bicubic HQ VF", "B-Spline", "Bell", "Mitchell"});
  method_grid->addWidget(method_, 0, 0, 1, 3);
  fidelity_labels_[0] = new QLabel(QStringLiteral("Fidelity Level"), method);
  fidelity_labels_[1] = new QLabel(QStringLiteral("Min"), method);
  fidelity_labels_[2] = new QLabel(QStringLiteral("Max"), method);
  fidelity_ = new QSlider(Qt::Horizontal, method);
  fidelity_->setObjectName(QStringLiteral("FidelitySlider"));
  fidelity_->setRange(0, 256);
  fidelity_->setPageStep(16);
  method_grid->addWidget(fidelity_labels_[0], 1, 0, 1, 3);
  method_grid->addWidget(fidelity_labels_[1], 2, 0);
  method_grid->addWidget(fidelity_, 2, 1);
  method_grid->addWidget(fidelity_labels_[2], 2, 2);
  column->addWidget(method);
  column->addWidget(ConnectHelpButton(MakeDialogButtons(this), kResizeHelpTopic));

  // activated fires only on a person's choice, not on setCurrentIndex in ShowModel, so the combo
  // handlers need no showing_ guard. The check box, slider and spin boxes do need it, because
  // their signals also fire when ShowModel sets them.
  connect(recent_, &QComboBox::activated, this, &ResizeDialog::ChooseRecent);
  connect(purpose_, &QComboBox::activated, this, [this](int item) {
    model_.SetPurpose(item);
    ShowModel();
  });
  connect(units_, &QComboBox::activated, this, [this](int item) {
    model_.SetUnits(item);
    ShowModel();
  });
  connect(aspect_, &QCheckBox::toggled, this, [this](bool on) {
    if (showing_) return;
    model_.SetKeepAspect(on);
    ShowModel();
  });
  connect(method_, &QComboBox::activated, this, [this](int item) {
    model_.SetMethodItem(item);
    ShowModel();
  });
  connect(fidelity_, &QSlider::valueChanged, this, [this](int value) {
    // A slider move only updates the model; nothing else depends on it that would need ShowModel.
    if (!showing_) model_.SetFidelity(value);
  });
  connect(width_, &QDoubleSpinBox::valueChanged, this,
          [this](double value) { EditSide(TResizeSide::kWidth, value); });
  connect(height_, &QDoubleSpinBox::valueChanged, this,
          [this](double value) { EditSide(TResizeSide::kHeight, value); });
  connect(dpi_, &QPushButton::clicked, this, &ResizeDialog::ChangeResolution);
}

void ResizeDialog::LoadRecentList() {
  if (input_.store) history_.Load(*input_.store);
  recent_->addItem(QStringLiteral("Original options"));
  const std::vector<ResampleSettings>& entries = history_.Entries();
  // Entries are added from the back of the history, so item 1 is its last entry.
  for (auto it = entries.rbegin(); it != entries.rend(); ++it)
    recent_->addItem(FromUtf8(DescribeResampleParams(*it)));
  // With any history the last entry is preselected; otherwise the original options are.
  ChooseRecent(entries.empty() ? 0 : 1);
}

void ResizeDialog::ChooseRecent(int item) {
  recent_->setCurrentIndex(item);
  const std::vector<ResampleSettings>& entries = history_.Entries();
  // Item 0, or an index past the list, restores the original options. Otherwise item k maps to
  // entries[size - k]; with 3 entries, item 1 is entries[2] and item 3 is entries[0].
  if (item <= 0 || item > static_cast<int>(entries.size()))
    model_.ApplyOriginal();
  else
    model_.ApplyEntry(entries[entries.size() - static_cast<size_t>(item)]);
  ShowModel();
}

void ResizeDialog::EditSide(TResizeSide side, double value) {
  // Ignored while ShowModel is setting the boxes, so the model's own values are not written back
  // as edits.
  if (showing_) return;
  model_.Edit(side, value);
  ShowModel();
}

void ResizeDialog::ShowModel() {
  // The flag stays set until every widget has been updated.
  showing_ = true;
  purpose_->setCurrentIndex(model_.Purpose());
  units_->setCurrentIndex(model_.Units());
  units_->setEnabled(model_.UnitsEnabled());
  aspect_->setChecked(model_.KeepAspect());
  aspect_->setEnabled(model_.AspectEnabled());
  method_->setCurrentIndex(model_.MethodItem());
  fidelity_->setValue(model_.Fidelity());
  for (QWidget* w :
       {static_cast<QWidget*>(fidelity_), static_cast<QWidget*>(fidelity_labels_[0]),
        static_cast<QWidget*>(fidelity_labels_[1]), static_cast<QWidget*>(fidelity_labels_[2])})
    w->setEnabled(model_.FidelityEnabled());
  const bool inches = model_.Units() == kResizeInches;
  for (ResizeSizeBox* box : {width_, height_}) {
    box->setDecimals(model_.Decimals());
    // Decimals and maximum are set before the values below, so a new value is neither rounded to
    // the old precision nor clamped by the old maximum.
    box->setMaximum(inches ? 1e6 : kMaxResizeValue);
  }
  // Keep the cursor where the person types: only a changed value is set.
  if (width_->value() != model_.Value(TResizeSide::kWidth))
    width_->setValue(model_.Value(TResizeSide::kWidth));
  if (height_->value() != model_.Value(TResizeSide::kHeight))
    height_->setValue(model_.Value(TResizeSide::kHeight));
  Underline(width_label_, model_.Underlined(TResizeSide::kWidth));
  Underline(height_label_, model_.Underlined(TResizeSide::kHeight));
  dpi_->setText(FromUtf8(model_.DpiText()));
  dpi_->setVisible(model_.DpiLabelShown());
  showing_ = false;
}

void ResizeDialog::ChangeResolution() {
  std::optional<TResolutionValues> values =
      RunResolutionDialog(this, ShownResolution(model_.HorzDpi(), model_.VertDpi(), profile_dpi_));
  if (!values) return;
  model_.SetResolution(values->horz, values->vert);
  profile_dpi_ = values->profile_default;
  ShowModel();
}

void ResizeDialog::accept() {
  // Too small keeps the dialog open after a warning. Unchanged closes it as if cancelled, so no
  // result and no history entry are made.
  const TResizeModel::TConfirmation confirmation = model_.Confirm();
  switch (confirmation.outcome) {
    case TResizeModel::TOutcome::kTooSmall:
      ShowWarning(this, QString::fromUtf8(kResizeTooSmallMessage));
      return;
    case TResizeModel::TOutcome::kUnchanged: reject(); return;
    case TResizeModel::TOutcome::kAccepted: break;
  }
  // Only an accepted result is recorded, and with a store it is saved as the newest recent entry.
  result_ = TResizeResult{confirmation.result, model_.HorzDpi(), model_.VertDpi(), profile_dpi_};
  history_.Add(confirmation.result);
  if (input_.store) history_.Save(*input_.store);
  QDialog::accept();
}

std::optional<TResizeResult> RunResizeDialog(QWidget* parent, const TResizeInput& input) {
  ResizeDialog dialog(parent, input);
  // The result is returned only when the dialog was accepted.
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  return dialog.Result();
}

}  // namespace qvx
