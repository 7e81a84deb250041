// TBatchOptionsForm: the Batch Options dialog. Where results go, how their
// names are made (with a live example), which compression profile applies
// and how the run behaves. OK runs the checks and keeps the dialog open on
// a refusal; the overwrite question can be silenced for good.
#pragma once

#include <QDialog>
#include <optional>
#include <string>

#include "documents/batch_options_model.h"
#include "imaging/settings_store.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QSpinBox;
class QToolButton;

namespace qvx {

// What OK confirmed.
struct TBatchDialogResult {
  TBatchProcOptions options;
  // The person agreed that results may replace their sources.
  bool overwrite_confirmed = false;
};

class TBatchOptionsForm : public QDialog {
  Q_OBJECT
 public:
  // `source_folder` is the run's folder and `first_file` its first source
  // (for the overwrite check); `store` keeps the question's silencing.
  TBatchOptionsForm(QWidget* parent, const ProfileCatalog& catalog, SettingsStore& store,
                    std::string source_folder, std::string first_file);

  void Load(const TBatchProcOptions& options);
  TBatchProcOptions Read() const;
  bool OverwriteConfirmed() const { return overwrite_confirmed_; }
  QString ExampleText() const;

 public slots:
  void accept() override;  // OK: the checks, in their order

 private:
  void BuildWidgets();
  QWidget* BuildProfileBox();
  QWidget* BuildDestinationBox();
  QWidget* BuildNamesBox();
  QWidget* BuildProcessingBox();
  void ConnectChanges();
  TBatchDialogState State() const;
  void Display(const TBatchDialogState& state);
  // After every change: the enabling rules and the example.
  void Refresh();
  void DestinationChanged();
  void BrowseDestination();
  void BrowseProfile();

  const ProfileCatalog& catalog_;
  SettingsStore& store_;
  std::string source_folder_;
  std::string first_file_;
  bool overwrite_confirmed_ = false;
  bool loading_ = false;

  QComboBox* profile_ = nullptr;
  QToolButton* profile_browse_ = nullptr;
  QRadioButton* dest_source_ = nullptr;
  QRadioButton* dest_other_ = nullptr;
  QLineEdit* dest_edit_ = nullptr;
  QToolButton* dest_browse_ = nullptr;
  QCheckBox* keep_name_ = nullptr;
  QComboBox* prefix_kind_ = nullptr;
  QLineEdit* prefix_text_ = nullptr;
  QSpinBox* prefix_number_ = nullptr;
  QComboBox* suffix_kind_ = nullptr;
  QLineEdit* suffix_text_ = nullptr;
  QSpinBox* suffix_number_ = nullptr;
  QCheckBox* leading_zeros_ = nullptr;
  QSpinBox* digits_ = nullptr;
  QLabel* digits_label_ = nullptr;
  QLabel* example_ = nullptr;
  QCheckBox* minimize_main_ = nullptr;
  QCheckBox* foreground_ = nullptr;
};

// Runs the dialog loaded with `options`; none when cancelled.
std::optional<TBatchDialogResult> RunBatchOptions(QWidget* parent, const ProfileCatalog& catalog,
                                                  SettingsStore& store,
                                                  const TBatchProcOptions& options,
                                                  const std::string& source_folder,
                                                  const std::string& first_file);

}  // namespace qvx
