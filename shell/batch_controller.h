// BatchController: batch processing from the desktop. The Batch Processing
// command and a dropped folder start runs; the last run's progress goes to
// the status bar; a close of the window first asks the runs and goes on
// once the last one has ended.
#pragma once

#include <QObject>
#include <QStringList>
#include <memory>
#include <string>
#include <vector>

#include "documents/app_settings.h"
#include "io/format_registry.h"
#include "shell/command_table.h"

class QWidget;

namespace qvx {

class BatchRuns;
class MainWindowLink;
class UiDispatcher;
struct MainStatusState;

class BatchController : public QObject {
 public:
  // `owner` parents the dialogs and the runs' windows; the runs report
  // through `dispatcher`.
  BatchController(QWidget& owner, CommandActions& commands, MainWindowLink& window,
                  UiDispatcher& dispatcher, TAppSettings& settings, SettingsStore& store,
                  const TFileFormatList& formats);
  ~BatchController() override;

  BatchRuns& Runs() { return *runs_; }
  // Offers a batch run over the pictures of each folder (a dropped folder).
  void OfferBatchForFolders(const QStringList& folders);
  // The close of the window: asks the runs' windows; false while runs
  // still end (the window closes again once the last has ended). At the
  // end of the session the runs are stopped without a question.
  bool CloseRuns(bool ending_session);
  // The state icons and the last run's progress.
  void FillStatus(MainStatusState& state, bool document_busy) const;

 private:
  void BatchProcess();
  // The Batch Options dialog for `files` of the run's `folder`, then the run.
  void RunBatch(const std::vector<std::string>& files, const std::string& folder);

  QWidget& owner_;
  MainWindowLink& window_;
  TAppSettings& settings_;
  SettingsStore& store_;
  const TFileFormatList& formats_;
  std::unique_ptr<BatchRuns> runs_;
  bool close_when_runs_end_ = false;  // a close waits for the stopped runs to end
};

}  // namespace qvx
