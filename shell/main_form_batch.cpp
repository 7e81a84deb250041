// The main window's batch processing: the Batch Processing command, a
// dropped folder offered as a run over its pictures, the last run's
// progress in the status bar, and the runs at the close of the window.
#include <QTimer>
#include <cstdlib>
#include <filesystem>

#include "batch/batch_files.h"
#include "documents/folder_lists.h"
#include "documents/profile_catalog.h"
#include "shell/batch_options_form.h"
#include "shell/batch_runs.h"
#include "shell/info_cbox_form.h"
#include "shell/main_form.h"
#include "shell/main_status_bar.h"
#include "shell/picture_dialogs.h"
#include "shell/ui_dispatcher.h"

namespace qvx {

void TMainForm::SetUpBatches() {
  batch_runs_ = std::make_unique<BatchRuns>(*dispatcher_, this);
  connect(batch_runs_.get(), &BatchRuns::progressChanged, this, [this] {
    UpdateStatusBar();
    // The close that told the runs to stop goes on once the last has ended.
    if (close_when_batches_end_ && batch_runs_->Running() == 0)
      QTimer::singleShot(0, this, [this] { close(); });
  });
  commands_->Bind(TCommand::FileBatchProcAction, [this] { BatchProcess(); });
}

void TMainForm::BatchProcess() {
  std::optional<TPictureDialogResult> chosen = RunOpenForBatch(this, OpenDialogInput());
  if (!chosen) return;
  NoteConfirmedFolder(settings_, TPictureDialogKind::kOpen, chosen->folder, chosen->options);
  std::vector<std::string> files =
      chosen->select_all
          ? SelectAllFiles(chosen->folder, AllSupportedPatterns(), true, chosen->subfolders)
          : chosen->files;
  if (files.empty()) {
    ShowWarning(
        this,
        QStringLiteral("There are no pictures in %1").arg(QString::fromStdString(chosen->folder)));
    return;
  }
  // The run's folder is the first file's: sub-folders are found below it.
  const std::string folder = std::filesystem::path(files.front()).parent_path().string();
  RunBatch(files, folder);
}

void TMainForm::OfferBatchForFolders(const QStringList& folders) {
  for (const QString& folder : folders) {
    std::vector<std::string> files =
        SelectAllFiles(folder.toStdString(), AllSupportedPatterns(), true, false);
    if (files.empty()) {
      ShowWarning(this, QStringLiteral("There are no pictures in %1").arg(folder));
      continue;
    }
    RunBatch(files, folder.toStdString());
  }
}

void TMainForm::RunBatch(const std::vector<std::string>& files, const std::string& folder) {
  const ProfileCatalog profiles = CurrentProfiles();
  std::optional<TBatchDialogResult> confirmed =
      RunBatchOptions(this, profiles, store_, settings_.Batch, folder, files.front());
  if (!confirmed) return;
  settings_.Batch = confirmed->options;
  TBatchSettings run;
  run.RatioTolerance = settings_.ComprRatioMaxDiff;
  run.MaxAttempts = settings_.ComprRatioMaxNumAppr;
  run.ExtraOptimization = settings_.ExtraOptimization;
  run.KeepOrigDatetime = settings_.KeepOrigDatetime;
  // Results replace their sources only when the person agreed to it.
  run.Overwrite = confirmed->overwrite_confirmed;
  batch_runs_->Start(files, confirmed->options, run, settings_.ComprPriority);
  UpdateStatusBar();
}

bool TMainForm::CloseBatches() {
  if (batch_runs_->Running() == 0) return true;
  if (ending_session_) {
    // No waiting at the end of the session: the stopped runs end on their
    // own once the dispatcher refuses their calls.
    batch_runs_->StopAll();
    return true;
  }
  if (!batch_runs_->CloseAll()) return false;
  // Every run was told to stop: the window closes when the last one has
  // ended, and nothing waits for it here.
  close_when_batches_end_ = true;
  return false;
}

void TMainForm::FillBatchStatus(MainStatusState& state, bool document_busy) const {
  state.icons = MainStateIcons(document_busy, false, false);
  if (!batch_runs_) return;  // the window is being destroyed
  const std::optional<int> last = batch_runs_->LastProgress();
  state.progress.batch_running = last.has_value();
  state.progress.batch_progress = last.value_or(0);
  state.icons =
      MainStateIcons(document_busy, batch_runs_->Running() > 0, batch_runs_->LastWorking());
}

}  // namespace qvx
