// SettingsController: the program's settings as the main window shows
// them: the Program Preferences dialog, the window's placement and toolbar
// layout restored at the start and saved at the end, and the toolbar
// buttons' look.
#pragma once

#include <QObject>
#include <vector>

#include "documents/app_settings.h"
#include "shell/command_table.h"

class QMainWindow;
class QMenu;

namespace qvx {

class DocumentWindows;

inline constexpr int kMainFormDesignWidth = 909;
inline constexpr int kMainFormDesignHeight = 645;
inline constexpr int kMainFormMinimumWidth = 300;
// The version of the toolbar layout kept in the settings.
inline constexpr int kToolbarStateVersion = 1;

class SettingsController : public QObject {
 public:
  SettingsController(QMainWindow& window, CommandActions& commands, DocumentWindows& documents,
                     TAppSettings& settings, SettingsStore& store);

  // The window where it was left (kept on some screen), its toolbars as
  // they were, and their buttons' look.
  void RestorePlacement();
  // Writes the settings and the window's placement; only the first call does.
  void SaveSettings();
  // "FlatButtons" and "HiliteButtons" on every toolbar button.
  void ApplyToolbarButtonLook();
  // The View menu's choice of the units the file sizes are shown in.
  void FillFileSizeUnitsMenu(QMenu* menu);

 private:
  void ShowPreferences();

  QMainWindow& window_;
  DocumentWindows& documents_;
  TAppSettings& settings_;
  SettingsStore& store_;
  bool saved_ = false;
};

}  // namespace qvx
