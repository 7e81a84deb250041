// The Preferences dialog ("Preferences"): the general settings on two
// pages, "General" and "Compression Engine". It works on a copy of the
// settings; OK hands the copy back, Cancel drops it.
#pragma once

#include <QDialog>
#include <optional>
#include <string>
#include <vector>

#include "documents/app_settings.h"

class QCheckBox;
class QComboBox;
class QRadioButton;
class QSpinBox;
class QTabWidget;

namespace qvx {

class PreferencesDialog : public QDialog {
  Q_OBJECT
 public:
  // `profile_names` are the profiles the list offers (as the profile menus).
  PreferencesDialog(QWidget* parent, const TAppSettings& settings,
                    std::vector<std::string> profile_names);
  // The copy filled from the controls.
  TAppSettings Result() const;

 private:
  QWidget* MakeGeneralPage();
  QWidget* MakeEnginePage();
  void Load();
  void UpdateProfileList();

  TAppSettings copy_;
  std::vector<std::string> profile_names_;
  QTabWidget* pages_ = nullptr;
  QCheckBox* save_size_ = nullptr;
  QCheckBox* save_position_ = nullptr;
  QCheckBox* save_toolbars_ = nullptr;
  QComboBox* email_ = nullptr;
  QRadioButton* choices_[3] = {};
  QComboBox* profiles_ = nullptr;
  QSpinBox* delay_ = nullptr;
  QComboBox* priority_ = nullptr;
  QSpinBox* difference_ = nullptr;
  QSpinBox* attempts_ = nullptr;
};

// The edited settings on OK; nothing on Cancel.
std::optional<TAppSettings> RunPreferencesDialog(QWidget* parent, const TAppSettings& settings,
                                                 const std::vector<std::string>& profile_names);

// The general settings (what the dialog edits) of `from` copied into `to`.
void CopyGeneralSettings(const TAppSettings& from, TAppSettings& to);

}  // namespace qvx
