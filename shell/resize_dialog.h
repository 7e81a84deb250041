// The resize dialog ("Resize/Resample Image"): purpose, size in pixels,
// percents or inches with the aspect lock, method and fidelity, and the
// list of most recently used parameters kept in the settings. The rules are
// TResizeModel's; the widgets show it and pass every edit on.
#pragma once

#include <QDialog>
#include <QDoubleSpinBox>
#include <functional>
#include <optional>

#include "documents/resample_history.h"
#include "documents/resize_model.h"
#include "imaging/resample_params.h"
#include "imaging/settings_store.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;

namespace qvx {

struct TResizeInput {
  int width = 0, height = 0;  // the source picture
  int horz_dpi = 96, vert_dpi = 96;
  bool profile_dpi = false;        // "Default values to be applied with this Compression Profile"
  SettingsStore* store = nullptr;  // holds the recent list; none: an empty list, not kept
};

struct TResizeResult {
  ResampleSettings params;
  int horz_dpi = 96, vert_dpi = 96;
  bool profile_dpi = false;
};

// A size edit whose arrows step as the model says (inches: by tenths).
class ResizeSizeBox : public QDoubleSpinBox {
  Q_OBJECT
 public:
  using QDoubleSpinBox::QDoubleSpinBox;
  std::function<double(double, int)> stepper;
  void stepBy(int steps) override;
};

class ResizeDialog : public QDialog {
  Q_OBJECT
 public:
  ResizeDialog(QWidget* parent, const TResizeInput& input);
  const TResizeModel& Model() const { return model_; }
  // The result once OK was accepted.
  std::optional<TResizeResult> Result() const { return result_; }

  void accept() override;

 private:
  void BuildControls();
  void LoadRecentList();
  void ChooseRecent(int item);
  void ShowModel();
  void EditSide(TResizeSide side, double value);
  void ChangeResolution();

  TResizeInput input_;
  TResizeModel model_;
  ResampleHistory history_;
  bool profile_dpi_ = false;
  std::optional<TResizeResult> result_;
  bool showing_ = false;

  QComboBox* recent_ = nullptr;
  QComboBox* purpose_ = nullptr;
  QLabel* width_label_ = nullptr;
  QLabel* height_label_ = nullptr;
  ResizeSizeBox* width_ = nullptr;
  ResizeSizeBox* height_ = nullptr;
  QComboBox* units_ = nullptr;
  QPushButton* dpi_ = nullptr;
  QCheckBox* aspect_ = nullptr;
  QLineEdit* aspect_value_ = nullptr;
  QComboBox* method_ = nullptr;
  QSlider* fidelity_ = nullptr;
  QLabel* fidelity_labels_[3] = {};
};

std::optional<TResizeResult> RunResizeDialog(QWidget* parent, const TResizeInput& input);

}  // namespace qvx
