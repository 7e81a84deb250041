// The Options menu's commands, Resize, and the compression profiles: the
// profile menus, Load From, Save Profile and Edit Profile.
#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFont>
#include <QIcon>
#include <QMenu>
#include <QToolButton>
#include <filesystem>

#include "documents/control_rules.h"
#include "documents/option_commands.h"
#include "documents/profile_catalog.h"
#include "engine/profile_binding.h"
#include "engine/profile_file.h"
#include "shell/image_form.h"
#include "shell/info_cbox_form.h"
#include "shell/main_form.h"
#include "shell/profile_form.h"
#include "shell/resize_dialog.h"

namespace qvx {
namespace {

// Filter for profile files. The Save dialog adds the jcp suffix when no suffix is typed.
constexpr const char* kProfileFilter = "QVX Compression Profiles (*.jcp);;All files (*)";
constexpr const char* kProfileItemProperty = "qvxProfileItem";

// The variable's value, or an empty string when it is unset.
std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

// Uses Qt's own file dialog rather than the platform's. Save mode accepts new names; open mode
// accepts only existing files. Returns the first selected path, or nullopt on cancel or an empty
// selection.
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

}  // namespace

// The catalog is built anew on every call from the program's folder, XDG_DATA_HOME and HOME, so
// each caller sees the profile files as they are at that moment.
ProfileCatalog CurrentProfiles() {
  return ProfileCatalog(StandardProfileFolders(QCoreApplication::applicationDirPath().toStdString(),
                                               Environment("XDG_DATA_HOME"), Environment("HOME")));
}

void TMainForm::BindOptionCommands() {
  using C = TCommand;
  CommandActions& c = *commands_;
  // Each document option command in the table runs on the active document, except Reset, which
  // gets its own binding below.
  for (const TCommandEntry& entry : kCommandTable)
    if (IsDocumentOptionCommand(entry.id) && entry.id != C::OptResetAction)
      c.Bind(entry.id, [this, id = entry.id] { RunOptionOnActive(id); });
  c.Bind(C::OptResetAction, [this] {
    RunOptionOnActive(TCommand::OptResetAction);
    // After the document's options are reset, compression is also switched back to automatic mode.
    SetAutomaticMode(workspace_->flags(), true);
    UpdateCommands();
  });
  c.Bind(C::OptCompAutAction, [this] {
    SetAutomaticMode(workspace_->flags(), true);
    UpdateCommands();
  });
  c.Bind(C::OptCompCmdAction, [this] {
    SetAutomaticMode(workspace_->flags(), false);
    UpdateCommands();
  });
  c.Bind(C::OptKeepDateAction, [this] {
    // These two commands toggle a setting and are given every open document's model, not only the
    // active one.
    ToggleKeepOriginalDate(settings_, OpenDocumentModels());
    UpdateCommands();
  });
  c.Bind(C::OptMaxOptAction, [this] {
    ToggleMaximumOptimization(settings_, OpenDocumentModels());
    UpdateCommands();
  });
  c.Bind(C::EditResizeAction, [this] { ResizeActive(); });
  c.Bind(C::FileLoadProfileAction, [this] { LoadProfileFrom(); });
  c.Bind(C::FileSaveProfileAction, [this] { SaveProfileOfActive(); });
  c.Bind(C::EditProfileAction, [this] { EditProfileOfActive(); });
  // Both function objects are set here, before RebuildProfileMenus, and every profile command
  // calls through them.
  profile_file_asker_ = [this](const TProfileFileQuestion& question) {
    return AskProfileFile(this, question);
  };
  profile_editor_ = [this](const TJPEGProfile& profile, int suggested_ratio) {
    return RunProfileDialog(this, profile, suggested_ratio, &store_);
  };
  RebuildProfileMenus();
}

std::vector<TImageDocument*> TMainForm::OpenDocumentModels() const {
  std::vector<TImageDocument*> models;
  // One pointer per form, in the order Documents() returns them.
  for (TImageForm* form : Documents()) models.push_back(&form->Document());
  return models;
}

void TMainForm::RunOptionOnActive(TCommand command) {
  TImageForm* form = ActiveDocument();
  // Nothing happens without an active document or when BeginEdit refuses. After the option runs,
  // the panels reload to show the changed values.
  if (!form || !BeginEdit(*form)) return;
  RunDocumentOption(form->Document(), command);
  ReloadParameterPanels();
  UpdateCommands();
}

// --- Resize ------------------------------------------------------------------------------

void TMainForm::ResizeActive() {
  TImageForm* form = ActiveDocument();
  if (!form) return;
  TImageDocument& document = form->Document();
  const TWorkingSettings& working = document.ResultJPEG.settings;
  // The dialog starts from the source size, the result's densities and the profile-resolution bit.
  TResizeInput input;
  input.width = document.Source().Width();
  input.height = document.Source().Height();
  input.horz_dpi = working.XDensity;
  input.vert_dpi = working.YDensity;
  input.profile_dpi = (working.MatchMask & kMatchResolution) != 0;
  input.store = &store_;
  std::optional<TResizeResult> chosen = RunResizeDialog(this, input);
  if (!chosen || !BeginEdit(*form)) return;
  // The resize parameters and new densities are stored on this document before resampling starts.
  document.SetPendingResize(chosen->params);
  SetDensity(document.ResultJPEG.settings, chosen->horz_dpi, chosen->vert_dpi, chosen->profile_dpi);
  // The resized picture opens as a document of its own; the original stays.
  document.StartResample(TResizeFrom::kDialog, [this](TImageDocument& resampled) {
    // The resampled document is used only for the span of this OpenNewDocument call.
    OpenNewDocument([&resampled](TImageDocument& fresh) { return fresh.LoadResampled(resampled); });
  });
  UpdateCommands();
}

// --- Profiles ------------------------------------------------------------------------------

void TMainForm::RebuildProfileMenus() {
  // The items are built once from a fresh catalog and the settings, then each menu that still
  // exists is refilled.
  const std::vector<TProfileMenuItem> items = ProfileMenuItems(
      CurrentProfiles().Names(), settings_.InitComprParams, settings_.NameDefProfile);
  for (const QPointer<QMenu>& menu : profile_menus_) {
    // A destroyed menu leaves a null QPointer and is skipped.
    if (!menu) continue;
    for (QAction* old : menu->actions()) {
      // Only actions tagged with the profile property are removed, so other entries stay and a
      // second rebuild does not duplicate items.
      if (!old->property(kProfileItemProperty).isValid()) continue;
      menu->removeAction(old);
      // deleteLater rather than delete is needed here. ProfileItemChosen rebuilds the menus from
      // inside an action's triggered slot, so the action being removed may be the one still
      // running.
      old->deleteLater();
    }
    // New items go before the first remaining entry, in the order of items. On an empty menu, the
    // null position appends them.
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

void TMainForm::ProfileItemChosen(const std::string& name) {
  const ProfileCatalog catalog = CurrentProfiles();
  const std::optional<TProfileEntry> entry = catalog.Find(name);
  if (!entry) return;  // removed since the menu was built
  // With InitComprParams 1, the chosen profile also becomes the default, and the menus are rebuilt
  // to mark it. The rebuild happens even if loading failed.
  if (settings_.InitComprParams == 1) settings_.NameDefProfile = name;
  LoadProfileFile(entry->Path);
  if (settings_.InitComprParams == 1) RebuildProfileMenus();
}

void TMainForm::LoadProfileFrom() {
  if (!ActiveDocument()) return;
  TProfileFileQuestion question;
  question.title = "Open Profile...";
  // Starts in the user's profile folder, or in the home folder when that folder does not exist.
  question.folder = CurrentProfiles().UserFolder();
  if (!QDir(QString::fromStdString(question.folder)).exists())
    question.folder = QDir::homePath().toStdString();
  if (std::optional<std::string> file = profile_file_asker_(question)) LoadProfileFile(*file);
}

bool TMainForm::LoadProfileFile(const std::string& file) {
  std::error_code error;
  // A path that is not a regular file, or that cannot be checked, returns false before any edit
  // begins.
  if (!std::filesystem::is_regular_file(file, error)) return false;
  TImageForm* form = ActiveDocument();
  if (!form || !BeginEdit(*form)) return false;
  TImageDocument& document = form->Document();
  try {
    // Read whole before anything is applied: a bad file changes nothing.
    ApplyProfileFile(document.ResultJPEG, file);
  } catch (const std::exception& failure) {
    ShowWarning(this, QString::fromUtf8(failure.what()));
    return false;
  }
  ReloadParameterPanels();
  document.NoteChange(true);
  // The change is noted and compression requested so that the result is redone with the new
  // settings.
  document.RequestCompression();
  UpdateCommands();
  return true;
}

void TMainForm::SaveProfileOfActive() {
  TImageForm* form = ActiveDocument();
  if (!form) return;
  TImageDocument& document = form->Document();
  // The editor starts from the document's current settings, captured as a profile, together with
  // its suggested ratio.
  std::optional<TJPEGProfile> edited =
      profile_editor_(CaptureProfile(document.ResultJPEG), document.ResultJPEG.SuggestedRatio);
  if (!edited) return;
  const ProfileCatalog catalog = CurrentProfiles();
  // New profiles go to the person's own folder, which may not exist yet.
  std::error_code error;
  // Errors are ignored: if the folder cannot be made, the file dialog is still offered there.
  std::filesystem::create_directories(catalog.UserFolder(), error);
  TProfileFileQuestion question;
  question.save = true;
  question.title = "Save Profile...";
  question.folder = catalog.UserFolder();
  // A named profile proposes its name plus kProfileExtension as the file name.
  if (!edited->ProfileName.empty()) question.name = edited->ProfileName + kProfileExtension;
  std::optional<std::string> file = profile_file_asker_(question);
  if (!file || !BeginEdit(*form)) return;
  // The profile goes into the document before the file is written, so a failed write still leaves
  // the document changed and only shows a warning.
  ApplyEditedProfile(document, *edited);
  try {
    SaveProfile(*edited, *file);
  } catch (const std::exception& failure) {
    ShowWarning(this, QString::fromUtf8(failure.what()));
  }
  RebuildProfileMenus();
  ReloadParameterPanels();
  UpdateCommands();
}

void TMainForm::EditProfileOfActive() {
  TImageForm* form = ActiveDocument();
  if (!form) return;
  TImageDocument& document = form->Document();
  std::optional<TJPEGProfile> edited =
      profile_editor_(CaptureProfile(document.ResultJPEG), document.ResultJPEG.SuggestedRatio);
  if (!edited || !BeginEdit(*form)) return;
  ApplyEditedProfile(document, *edited);
  UpdateCommands();
}

void TMainForm::ApplyEditedProfile(TImageDocument& document, TJPEGProfile& edited) {
  // Only a profile that differs from the document's is a change worth a pass.
  const bool matched = ProfilesMatch(CaptureProfile(document.ResultJPEG), edited);
  // The profile is applied either way. Only a real difference marks the change, requests
  // compression and reloads the panels.
  ApplyProfile(document.ResultJPEG, edited);
  if (matched) return;
  document.NoteChange(true);
  document.RequestCompression();
  ReloadParameterPanels();
}

}  // namespace qvx
