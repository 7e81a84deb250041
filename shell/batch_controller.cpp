#include "shell/batch_controller.h"

#include <QTimer>
#include <filesystem>

#include "batch/batch_files.h"
#include "documents/folder_lists.h"
#include "documents/profile_catalog.h"
#include "shell/batch_options_form.h"
#include "shell/batch_runs.h"
#include "shell/document_windows.h"
#include "shell/info_cbox_form.h"
#include "shell/main_status_bar.h"
#include "shell/main_window_link.h"
#include "shell/picture_dialogs.h"
#include "shell/profile_controller.h"
#include "shell/ui_dispatcher.h"

namespace qvx {

BatchController::BatchController(QWidget& owner, CommandActions& commands, MainWindowLink& window,
                                 UiDispatcher& dispatcher, TAppSettings& settings,
                                 SettingsStore& store, const TFileFormatList& formats)
    : owner_(owner), window_(window), settings_(settings), store_(store), formats_(formats) {
  runs_ = std::make_unique<BatchRuns>(dispatcher, &owner_);
  connect(runs_.get(), &BatchRuns::progressChanged, this, [this] {
    window_.UpdateStatusBar();
    // The close that told the runs to stop goes on once the last has ended.
    if (close_when_runs_end_ && runs_->Running() == 0)
      QTimer::singleShot(0, this, [this] { window_.CloseWindow(); });
  });
  commands.Bind(TCommand::FileBatchProcAction, [this] { BatchProcess(); });
}

BatchController::~BatchController() = default;

void BatchController::BatchProcess() {
  std::optional<TPictureDialogResult> chosen =
      RunOpenForBatch(&owner_, OpenDialogInput(formats_, settings_));
  if (!chosen) return;
  NoteConfirmedFolder(settings_, TPictureDialogKind::kOpen, chosen->folder, chosen->options);
  std::vector<std::string> files =
      chosen->select_all
          ? SelectAllFiles(chosen->folder, AllSupportedPatterns(), true, chosen->subfolders)
          : chosen->files;
  if (files.empty()) {
    ShowWarning(
        &owner_,
        QStringLiteral("There are no pictures in %1").arg(QString::fromStdString(chosen->folder)));
    return;
  }
  // The run's folder is the first file's: sub-folders are found below it.
  const std::string folder = std::filesystem::path(files.front()).parent_path().string();
  RunBatch(files, folder);
}

void BatchController::OfferBatchForFolders(const QStringList& folders) {
  for (const QString& folder : folders) {
    std::vector<std::string> files =
        SelectAllFiles(folder.toStdString(), AllSupportedPatterns(), true, false);
    if (files.empty()) {
      ShowWarning(&owner_, QStringLiteral("There are no pictures in %1").arg(folder));
      continue;
    }
    RunBatch(files, folder.toStdString());
  }
}

void BatchController::RunBatch(const std::vector<std::string>& files, const std::string& folder) {
  const ProfileCatalog profiles = CurrentProfiles();
  std::optional<TBatchDialogResult> confirmed =
      RunBatchOptions(&owner_, profiles, store_, settings_.Batch, folder, files.front());
  if (!confirmed) return;
  settings_.Batch = confirmed->options;
  TBatchSettings run;
  run.RatioTolerance = settings_.ComprRatioMaxDiff;
  run.MaxAttempts = settings_.ComprRatioMaxNumAppr;
  run.ExtraOptimization = settings_.ExtraOptimization;
  run.KeepOrigDatetime = settings_.KeepOrigDatetime;
  // Results replace their sources only when the person agreed to it.
  run.Overwrite = confirmed->overwrite_confirmed;
  runs_->Start(files, confirmed->options, run, settings_.ComprPriority);
  window_.UpdateStatusBar();
}

bool BatchController::CloseRuns(bool ending_session) {
  if (runs_->Running() == 0) return true;
  if (ending_session) {
    // No waiting at the end of the session: the stopped runs end on their
    // own once the dispatcher refuses their calls.
    runs_->StopAll();
    return true;
  }
  if (!runs_->CloseAll()) return false;
  // Every run was told to stop: the window closes when the last one has
  // ended, and nothing waits for it here.
  close_when_runs_end_ = true;
  return false;
}

void BatchController::FillStatus(MainStatusState& state, bool document_busy) const {
  const std::optional<int> last = runs_->LastProgress();
  state.progress.batch_running = last.has_value();
  state.progress.batch_progress = last.value_or(0);
  state.icons = MainStateIcons(document_busy, runs_->Running() > 0, runs_->LastWorking());
}

}  // namespace qvx
