// The profile editor ("Create/Edit Compression Profile"): the profile's
// name, whether it holds a compression ratio, the resize parameters it
// carries, and the mask of the parameter groups it carries. It edits a copy
// of the profile; OK hands the copy back.
#pragma once

#include <QDialog>
#include <optional>
#include <vector>

#include "documents/profile_rows.h"
#include "documents/resample_history.h"
#include "imaging/resample_params.h"
#include "imaging/settings_store.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QSpinBox;
class QTabWidget;
class QTreeWidget;
class QTreeWidgetItem;

namespace qvx {

class TProfileForm : public QDialog {
  Q_OBJECT
 public:
  // `suggested_ratio` is the document engine's SuggestedRatio; `store`
  // holds the recent resize parameters (none: an empty list).
  TProfileForm(QWidget* parent, const TJPEGProfile& profile, int suggested_ratio,
               SettingsStore* store);
  // The edited copy, once OK was pressed.
  const TJPEGProfile& Result() const { return profile_; }
  void accept() override;

 private:
  QWidget* MakeGeneralPage();
  QWidget* MakeMaskPage();
  void FillRows();
  void ShowMask(uint16_t mask);
  void UpdateEnabling();

  TJPEGProfile profile_;
  SettingsStore* store_ = nullptr;
  ResampleHistory history_;
  std::vector<ResampleSettings> resize_entries_;
  QTabWidget* pages_ = nullptr;
  QLineEdit* name_ = nullptr;
  QTreeWidget* rows_ = nullptr;
  QRadioButton* dependent_ = nullptr;
  QRadioButton* independent_ = nullptr;
  QLabel* ratio_label_ = nullptr;
  QSpinBox* ratio_ = nullptr;
  QCheckBox* resize_ = nullptr;
  QComboBox* resize_list_ = nullptr;
  QTreeWidget* mask_ = nullptr;
  std::vector<QTreeWidgetItem*> leaves_;
};

std::optional<TJPEGProfile> RunProfileDialog(QWidget* parent, const TJPEGProfile& profile,
                                             int suggested_ratio, SettingsStore* store);

}  // namespace qvx
