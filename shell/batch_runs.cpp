#include "shell/batch_runs.h"

#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <system_error>

#include "shell/batch_progress_form.h"
#include "shell/info_cbox_form.h"
#include "shell/log_form.h"

namespace qvx {

namespace {
// How often a run's end is tried again while its window's question is up.
constexpr int kFinishRetryMs = 20;
}  // namespace

struct BatchRuns::Run {
  std::unique_ptr<TBatchProcess> process;
  std::unique_ptr<TBatchProgressForm> form;
  bool minimized_main = false;
};

BatchRuns::BatchRuns(TOwnerThread& owner, QWidget* main_window)
    : owner_(owner), main_window_(main_window) {}

BatchRuns::~BatchRuns() {
  closing_ = true;
  // Each worker's destructor stops it and serves its calls until it ended.
  for (std::unique_ptr<Run>& run : runs_) run->process.reset();
}

TBatchProgressForm* BatchRuns::Start(std::vector<std::string> files,
                                     const TBatchProcOptions& options,
                                     const TBatchSettings& settings, int priority) {
  auto run = std::make_unique<Run>();
  run->process = std::make_unique<TBatchProcess>(std::move(files), owner_);
  run->process->Options = options;
  run->process->Settings = settings;
  run->form = std::make_unique<TBatchProgressForm>(*run->process);
  Run* raw = run.get();
  run->process->OnProgress = [this, raw](TBatchProcess&, TWorkStage, int) {
    raw->form->UpdateFromRun();
    emit progressChanged();
  };
  // The end is handled after the worker's last call has returned: the
  // handler shows windows that wait for a person, and frees the worker.
  run->process->OnEnd = [this, raw](TBatchProcess&, const TWorkerOutcome&) {
    QTimer::singleShot(0, this, [this, raw] { Finish(raw); });
  };
  if (main_window_) run->form->MainWindowState = main_window_->windowState();
  if (priority < 0 || priority > 4) priority = kNormalPriority;
  try {
    run->process->Start(priority);
  } catch (const std::system_error& e) {
    ShowWarning(main_window_, QString::fromUtf8(e.what()));
    return nullptr;
  }
  runs_.push_back(std::move(run));
  if (options.MinimizeMain && main_window_) main_window_->showMinimized();
  raw->form->setWindowModality(options.Foreground ? Qt::ApplicationModal : Qt::NonModal);
  raw->form->show();
  emit progressChanged();
  return raw->form.get();
}

void BatchRuns::Finish(Run* run) {
  if (run->form->Asking()) {
    // The window's stop question is still open; the run ends after it.
    QTimer::singleShot(kFinishRetryMs, this, [this, run] { Finish(run); });
    return;
  }
  auto found = std::find_if(runs_.begin(), runs_.end(),
                            [run](const std::unique_ptr<Run>& r) { return r.get() == run; });
  if (found == runs_.end()) return;
  std::unique_ptr<Run> ended = std::move(*found);
  runs_.erase(found);
  // The main window comes back before the log, which a minimised owner
  // would hide; the log then takes the progress window's place.
  if (main_window_ && !closing_) main_window_->setWindowState(ended->form->MainWindowState);
  ended->form->MarkFinished();
  ended->form->close();
  // Nested event loops may still hold the window's events; it goes later.
  ended->form.release()->deleteLater();
  emit progressChanged();
  const TBatchProcess& process = *ended->process;
  if (!closing_ && process.ErrorCount() > 0) {
    TLogForm log(main_window_, process.ErrorCount(), process.FileCount(), process.Log());
    log.exec();
  } else if (!closing_ && process.Outcome().Failed()) {
    ShowWarning(main_window_, QString::fromStdString(process.Outcome().Error));
  }
}

std::optional<int> BatchRuns::LastProgress() const {
  if (runs_.empty()) return std::nullopt;
  return runs_.back()->process->Progress().OverallPercent;
}

bool BatchRuns::LastWorking() const { return !runs_.empty() && !runs_.back()->process->HasEnded(); }

std::vector<TBatchProgressForm*> BatchRuns::Forms() const {
  std::vector<TBatchProgressForm*> forms;
  for (const std::unique_ptr<Run>& run : runs_) forms.push_back(run->form.get());
  return forms;
}

bool BatchRuns::CloseAll() {
  // A window's question runs its own event loop, in which other runs may
  // end and go: hold the windows weakly.
  std::vector<QPointer<TBatchProgressForm>> forms;
  for (TBatchProgressForm* form : Forms()) forms.emplace_back(form);
  for (const QPointer<TBatchProgressForm>& form : forms)
    if (form && !form->StopRequested()) form->close();
  const bool all_told = std::all_of(runs_.begin(), runs_.end(), [](const std::unique_ptr<Run>& r) {
    return r->form->StopRequested() || r->process->HasEnded();
  });
  closing_ = all_told;
  return all_told;
}

void BatchRuns::StopAll() {
  closing_ = true;
  for (std::unique_ptr<Run>& run : runs_) run->process->Terminate();
}

}  // namespace qvx
