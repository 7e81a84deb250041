/*
 * Runs the compression-profile commands: loading a profile file into the active document, saving
 * or editing its profile through the profile dialog, and offering the profiles found on disk as
 * menu items. It also carries the current profile from one document to the next while Keep
 * Compression Profile is checked, and applies a start-up profile to newly activated documents. The
 * profile folders are re-scanned through CurrentProfiles on each use, so files added or removed on
 * disk show up. Each change to a document goes through BeginEdit, then applies the profile, marks
 * the change, requests compression and refreshes the panels and commands.
 */
#include "shell/profile_controller.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFont>
#include <QIcon>
#include <QMenu>
#include <QToolBar>
#include <QToolButton>
#include <filesystem>

#include "documents/control_rules.h"
#include "documents/profile_catalog.h"
#include "engine/profile_binding.h"
#include "engine/profile_file.h"
#include "shell/compression_panel.h"
#include "shell/document_commands.h"
#include "shell/document_windows.h"
#include "shell/image_form.h"
#include "shell/info_cbox_form.h"
#include "shell/main_window_link.h"
#include "shell/profile_form.h"

namespace qvx {
namespace {

// The save dialog also appends the .jcp suffix to names typed without one.
constexpr const char* kProfileFilter = "QVX Compression Profiles (*.jcp);;All files (*)";
// Marks menu actions created as profile items, so a rebuild removes only those and leaves the rest
// of the menu alone.
constexpr const char* kProfileItemProperty = "qvxProfileItem";

// An unset variable yields an empty string.
std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

// Uses the Qt file dialog in open or save mode and returns the first selected path. It returns
// nothing on cancel or when no file is selected.
std::optional<std::string> AskProfileFile(QWidget* owner, const TProfileFileQuestion& question) {
  QFileDialog dialog(owner, QString::fromUtf8(question.title),
                     QString::fromStdString(question.folder), QString::fromLatin1(kProfileFilter));
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setAcceptMode(question.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  dialog.setFileMode(question.save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
  if (question.save) dialog.setDefaultSuffix(QStringLiteral("jcp"));
  if (!question.name.empty()) dialog.selectFile(QString::fromStdString(question.name));
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  return dialog.selectedFiles().front().toStdString();
}

// The start-up profile's file, from the profile folders as they are now
// (the person's copy wins over a bundled profile of the same name).
std::optional<std::filesystem::path> StartupProfileFile(const std::string& name) {
  // An empty name yields nothing without scanning the folders.
  if (name.empty()) return std::nullopt;
  if (std::optional<TProfileEntry> entry = CurrentProfiles().Find(name)) return entry->Path;
  return std::nullopt;
}

}  // namespace

// The folders are derived from the application directory, XDG_DATA_HOME and HOME. A new catalog is
// built on each call, so it reflects the disk at that moment.
ProfileCatalog CurrentProfiles() {
  return ProfileCatalog(StandardProfileFolders(QCoreApplication::applicationDirPath().toStdString(),
                                               Environment("XDG_DATA_HOME"), Environment("HOME")));
}

// The editor lambda keeps a reference to `store`, so the store must outlive this controller.
ProfileController::ProfileController(QWidget& owner, CommandActions& commands,
                                     MainWindowLink& window, DocumentWindows& documents,
                                     TAppSettings& settings, SettingsStore& store)
    : owner_(owner), window_(window), documents_(documents), settings_(settings) {
  using C = TCommand;
  commands.Bind(C::FileLoadProfileAction, [this] { LoadProfileFrom(); });
  commands.Bind(C::FileSaveProfileAction, [this] { SaveProfileOfActive(); });
  commands.Bind(C::EditProfileAction, [this] { EditProfileOfActive(); });
  file_asker_ = [this](const TProfileFileQuestion& question) {
    return AskProfileFile(&owner_, question);
  };
  editor_ = [this, &store](const TJPEGProfile& profile, int suggested_ratio) {
    return RunProfileDialog(&owner_, profile, suggested_ratio, &store);
  };
}

// Menus are held by QPointer, so a menu that has been deleted is skipped on rebuild.
void ProfileController::AddProfileMenu(QMenu* menu) { profile_menus_.emplace_back(menu); }

void ProfileController::AddProfileButton(QToolBar* bar, QAction* load_profile) {
  auto* button = new QToolButton(bar);
  button->setObjectName(QStringLiteral("LoadProfileButton"));
  button->setDefaultAction(load_profile);
  button->setPopupMode(QToolButton::MenuButtonPopup);
  // The drop-down: the profile items above Load From, as in the File menu.
  auto* menu = new QMenu(button);
  menu->setObjectName(QStringLiteral("ProfileButtonMenu"));
  AddProfileMenu(menu);
  // Profiles saved by another window or copied in meanwhile show up.
  connect(menu, &QMenu::aboutToShow, this, &ProfileController::RebuildProfileMenus);
  menu->addSeparator();
  menu->addAction(load_profile);
  button->setMenu(menu);
  bar->addWidget(button);
}

// --- Profiles ------------------------------------------------------------------------------

void ProfileController::RebuildProfileMenus() {
  // The item list is computed once and reused for every registered menu.
  const std::vector<TProfileMenuItem> items = ProfileMenuItems(
      CurrentProfiles().Names(), settings_.InitComprParams, settings_.NameDefProfile);
  for (const QPointer<QMenu>& menu : profile_menus_) {
    if (!menu) continue;
    // Only actions tagged with the item property are removed; deleteLater defers deleting each one
    // until control returns to the event loop.
    for (QAction* old : menu->actions()) {
      if (!old->property(kProfileItemProperty).isValid()) continue;
      menu->removeAction(old);
      old->deleteLater();
    }
    // New items go above the first action left in the menu, which keeps them in list order. An
    // empty menu gets them appended, because the insert position is null.
    QAction* first = menu->actions().isEmpty() ? nullptr : menu->actions().front();
    for (const TProfileMenuItem& item : items) {
      auto* action = new QAction(QString::fromStdString(ProfileMenuCaption(item.Name)), menu);
      action->setProperty(kProfileItemProperty, item.Number);
      action->setStatusTip(QStringLiteral("Opens this compression profile"));
      action->setToolTip(action->statusTip());
      action->setIcon(QIcon(item.IsDefault ? QStringLiteral(":/icons/qvx-profile-default.svg")
                                           : QStringLiteral(":/icons/qvx-profile.svg")));
      if (item.IsDefault) {
        QFont bold = action->font();
        bold.setBold(true);
        action->setFont(bold);
      }
      connect(action, &QAction::triggered, this,
              [this, name = item.Name] { ProfileItemChosen(name); });
      menu->insertAction(first, action);
    }
  }
}

void ProfileController::ProfileItemChosen(const std::string& name) {
  const ProfileCatalog catalog = CurrentProfiles();
  const std::optional<TProfileEntry> entry = catalog.Find(name);
  if (!entry) return;  // removed since the menu was built
  // When InitComprParams is 1, the chosen profile becomes the default name, and the menus are
  // rebuilt so that item moves to the bold default mark.
  if (settings_.InitComprParams == 1) settings_.NameDefProfile = name;
  LoadProfileFile(entry->Path);
  if (settings_.InitComprParams == 1) RebuildProfileMenus();
}

void ProfileController::LoadProfileFrom() {
  // Without an active document, no file dialog is shown.
  if (!documents_.ActiveDocument()) return;
  TProfileFileQuestion question;
  question.title = "Open Profile...";
  question.folder = CurrentProfiles().UserFolder();
  // If the person's profile folder is missing, the dialog opens in the home folder.
  if (!QDir(QString::fromStdString(question.folder)).exists())
    question.folder = QDir::homePath().toStdString();
  if (std::optional<std::string> file = file_asker_(question)) LoadProfileFile(*file);
}

bool ProfileController::LoadProfileFile(const std::string& file) {
  std::error_code error;
  // A missing or non-regular path returns false without a warning; the error_code overload does
  // not throw.
  if (!std::filesystem::is_regular_file(file, error)) return false;
  TImageForm* form = documents_.ActiveDocument();
  if (!form || !BeginEdit(*form)) return false;
  TImageDocument& document = form->Document();
  try {
    // Read whole before anything is applied: a bad file changes nothing.
    ApplyProfileFile(document.ResultJPEG, file);
  } catch (const std::exception& failure) {
    // The exception's message is shown, and the method returns false before any panel or command
    // refresh.
    ShowWarning(&owner_, QString::fromUtf8(failure.what()));
    return false;
  }
  // These follow a successful load: reload the panels, mark the document changed, request a new
  // compression, then refresh the commands.
  window_.ReloadParameterPanels();
  document.NoteChange(true);
  document.RequestCompression();
  window_.UpdateCommands();
  return true;
}

void ProfileController::SaveProfileOfActive() {
  TImageForm* form = documents_.ActiveDocument();
  if (!form) return;
  TImageDocument& document = form->Document();
  // The editor receives the document's current profile and suggested ratio, and returns nothing
  // when it is cancelled.
  std::optional<TJPEGProfile> edited =
      editor_(CaptureProfile(document.ResultJPEG), document.ResultJPEG.SuggestedRatio);
  if (!edited) return;
  const ProfileCatalog catalog = CurrentProfiles();
  // New profiles go to the person's own folder, which may not exist yet.
  std::error_code error;
  // Any failure to create the folder is ignored, and the save dialog still opens.
  std::filesystem::create_directories(catalog.UserFolder(), error);
  TProfileFileQuestion question;
  question.save = true;
  question.title = "Save Profile...";
  question.folder = catalog.UserFolder();
  // The suggested file name is the profile name plus the profile extension.
  if (!edited->ProfileName.empty()) question.name = edited->ProfileName + kProfileExtension;
  std::optional<std::string> file = file_asker_(question);
  // BeginEdit is called only after a file is chosen, so cancelling the file dialog leaves the
  // document untouched.
  if (!file || !BeginEdit(*form)) return;
  // The edited profile reaches the document before the write. A failed save leaves it applied,
  // shows a warning, and the menus and panels are still refreshed.
  ApplyEditedProfile(document, *edited);
  try {
    SaveProfile(*edited, *file);
  } catch (const std::exception& failure) {
    ShowWarning(&owner_, QString::fromUtf8(failure.what()));
  }
  RebuildProfileMenus();
  window_.ReloadParameterPanels();
  window_.UpdateCommands();
}

void ProfileController::EditProfileOfActive() {
  TImageForm* form = documents_.ActiveDocument();
  if (!form) return;
  TImageDocument& document = form->Document();
  std::optional<TJPEGProfile> edited =
      editor_(CaptureProfile(document.ResultJPEG), document.ResultJPEG.SuggestedRatio);
  // Cancelling the editor, or a refused BeginEdit, leaves the document untouched.
  if (!edited || !BeginEdit(*form)) return;
  ApplyEditedProfile(document, *edited);
  window_.UpdateCommands();
}

void ProfileController::ApplyEditedProfile(TImageDocument& document, TJPEGProfile& edited) {
  // Only a profile that differs from the document's is a change worth a pass.
  const bool matched = ProfilesMatch(CaptureProfile(document.ResultJPEG), edited);
  ApplyProfile(document.ResultJPEG, edited);
  if (matched) return;
  document.NoteChange(true);
  document.RequestCompression();
  window_.ReloadParameterPanels();
}

// --- Keep Compression Profile and the start-up profile ----------------------------------------

void ProfileController::WatchCompressionPanel(CompressionPanel* panel) {
  compression_panel_ = panel;
  connect(panel, &CompressionPanel::keepProfileClicked, this,
          &ProfileController::KeepProfileClicked);
}

// This is false when no compression panel has been watched.
bool ProfileController::KeepingProfile() const {
  return compression_panel_ && compression_panel_->KeepProfileButton()->isChecked();
}

void ProfileController::FollowActiveDocument() {
  TImageForm* form = documents_.ActiveDocument();
  if (!form) return;
  if (KeepingProfile()) {
    // The settings travel with the person: first from the document left
    // behind, then onto the one activated.
    if (last_active_ && last_active_ != form && last_active_->HasDocument())
      kept_profile_ = CaptureProfile(last_active_->Document().ResultJPEG);
    TImageDocument& document = form->Document();
    // The kept profile is applied only when it differs from the activated document's own.
    if (!ProfilesMatch(CaptureProfile(document.ResultJPEG), kept_profile_))
      document.ApplyKeptProfile(kept_profile_);
  }
  // StartupProfileDue decides from the start-up setting, the keep state and whether this document
  // already had a profile applied.
  if (compression_panel_ && StartupProfileDue(settings_.InitComprParams, KeepingProfile(),
                                              form->Document().ProfileApplied()))
    ApplyStartupProfile(*form);
  // The form is remembered even when not keeping, so a later switch knows which document was left.
  last_active_ = form;
}

void ProfileController::ApplyStartupProfile(TImageForm& form) {
  std::optional<std::filesystem::path> file = StartupProfileFile(settings_.NameDefProfile);
  if (!file) return;
  try {
    // This is the document's own BeginEdit, not the controller's form check. MarkProfileApplied is
    // reached only when the file loads, so a failed load leaves the document unmarked.
    form.Document().BeginEdit();
    ApplyProfileFile(form.Document().ResultJPEG, *file);
    form.Document().MarkProfileApplied();
  } catch (const std::exception&) {
    // A profile that does not load leaves the document as it was.
  }
}

void ProfileController::SeeClosing(TImageForm* form) {
  // Only the last active form matters here. While keeping, its profile is captured so the next
  // activated document can receive it. The pointer is cleared so FollowActiveDocument never uses
  // the closed form.
  if (form != last_active_) return;
  if (KeepingProfile() && form->HasDocument())
    kept_profile_ = CaptureProfile(form->Document().ResultJPEG);
  last_active_ = nullptr;
}

void ProfileController::KeepProfileClicked() {
  // Captures the active document's profile on every click, whether the button ends up checked or
  // not.
  if (TImageForm* form = documents_.ActiveDocument())
    kept_profile_ = CaptureProfile(form->Document().ResultJPEG);
}

}  // namespace qvx
