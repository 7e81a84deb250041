// BatchRuns: the main window's list of running batches. Each run has its
// own worker and progress window; a run's end (posted after its last
// report) closes the window, shows the log when files failed, gives the
// main window back its state, and frees the run. Closing the program asks
// every progress window; the main window closes once every run has ended.
#pragma once

#include <QObject>
#include <QPointer>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "batch/batch_process.h"

class QWidget;

namespace qvx {

class TBatchProgressForm;

class BatchRuns : public QObject {
  Q_OBJECT
 public:
  // The runs report through `owner`; `main_window` is minimised and
  // restored as the options say and owns the log windows.
  BatchRuns(TOwnerThread& owner, QWidget* main_window);
  // Stops every run that still works and waits for it.
  ~BatchRuns() override;

  // Starts a run over `files` with a copy of `options` at `priority`
  // ("ComprPriority"). Returns its progress window, or nullptr when no
  // thread could be made (after a warning).
  TBatchProgressForm* Start(std::vector<std::string> files, const TBatchProcOptions& options,
                            const TBatchSettings& settings, int priority);

  // Runs not yet ended and freed.
  int Running() const { return static_cast<int>(runs_.size()); }
  // The overall percentage of the run started last, while there is one.
  std::optional<int> LastProgress() const;
  // Whether the run started last still works (not ended).
  bool LastWorking() const;
  std::vector<TBatchProgressForm*> Forms() const;

  // The close of the main window: asks every progress window to close.
  // True when every run was told to stop (or none runs); then no log is
  // shown any more.
  bool CloseAll();
  // The end of the desktop session: stops every run without a question.
  void StopAll();

 signals:
  // A run reported or ended: the status bar shows the last run's progress.
  void progressChanged();

 private:
  struct Run;
  void Finish(Run* run);

  TOwnerThread& owner_;
  QPointer<QWidget> main_window_;
  std::vector<std::unique_ptr<Run>> runs_;
  bool closing_ = false;
};

}  // namespace qvx
