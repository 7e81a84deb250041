// ProfileController: the compression profiles. It keeps the profile items
// of the "Load Profile" submenu and the File toolbar's drop-down, runs Load
// From, Save Profile and Edit Profile on the active document, applies the
// start-up profile, and carries Keep Compression Profile from document to
// document as the active one changes.
#pragma once

#include <QObject>
#include <QPointer>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "documents/app_settings.h"
#include "engine/profile.h"
#include "shell/command_table.h"

class QAction;
class QMenu;
class QToolBar;
class QWidget;

namespace qvx {

class CompressionPanel;
class DocumentWindows;
class MainWindowLink;
class ProfileCatalog;
class TImageDocument;
class TImageForm;

// The profile folders as they are now (a profile saved meanwhile counts).
ProfileCatalog CurrentProfiles();

// What the profile file dialog is asked: Load From opens, Save Profile saves.
struct TProfileFileQuestion {
  bool save = false;
  const char* title = "";
  std::string folder;
  std::string name;  // proposed, when saving
};

class ProfileController : public QObject {
 public:
  using FileAsker = std::function<std::optional<std::string>(const TProfileFileQuestion&)>;
  using Editor = std::function<std::optional<TJPEGProfile>(const TJPEGProfile&, int)>;

  // `owner` parents the dialogs.
  ProfileController(QWidget& owner, CommandActions& commands, MainWindowLink& window,
                    DocumentWindows& documents, TAppSettings& settings, SettingsStore& store);

  // Loads a profile file into the active document; false when there is no
  // such file, no document, or the file does not load (the person is told).
  bool LoadProfileFile(const std::string& file);
  // A menu whose profile items this keeps; they come above its other entries.
  void AddProfileMenu(QMenu* menu);
  // The File toolbar's Load Profile button with its drop-down of profiles.
  void AddProfileButton(QToolBar* bar, QAction* load_profile);
  // Fills the profile menus from the profile folders again.
  void RebuildProfileMenus();
  // Tests answer the profile file dialog and the profile editor instead.
  void SetProfileFileAsker(FileAsker asker) { file_asker_ = std::move(asker); }
  void SetProfileEditor(Editor editor) { editor_ = std::move(editor); }

  // The compression panel, whose button keeps the profile.
  void WatchCompressionPanel(CompressionPanel* panel);
  // Another document became the active one: the kept profile travels to it,
  // or the start-up profile is applied once.
  void FollowActiveDocument();
  // A document window closes: its profile is kept when it was the last active one.
  void SeeClosing(TImageForm* form);

 private:
  void ProfileItemChosen(const std::string& name);
  void LoadProfileFrom();
  void SaveProfileOfActive();
  void EditProfileOfActive();
  void ApplyEditedProfile(TImageDocument& document, TJPEGProfile& edited);
  void ApplyStartupProfile(TImageForm& form);
  void KeepProfileClicked();
  bool KeepingProfile() const;

  QWidget& owner_;
  MainWindowLink& window_;
  DocumentWindows& documents_;
  TAppSettings& settings_;
  std::vector<QPointer<QMenu>> profile_menus_;
  FileAsker file_asker_;
  Editor editor_;
  QPointer<CompressionPanel> compression_panel_;
  TJPEGProfile kept_profile_;         // Keep Compression Profile
  QPointer<TImageForm> last_active_;  // whose profile the kept one follows
};

}  // namespace qvx
