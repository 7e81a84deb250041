// DocumentWindows: the document windows in the main window's area. It
// opens files (the command line's queue, hand-overs, drops, the Open
// dialog), makes windows for pictures that come from no file (the
// clipboard, a copy of another document, a resampled picture), runs Open,
// Close, Save, Save As and Exit, ticks the active document, and tells
// which document is the active one.
#pragma once

#include <QObject>
#include <QStringList>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "documents/app_settings.h"
#include "documents/image_document.h"
#include "documents/workspace.h"
#include "io/format_registry.h"

class QMdiArea;
class QMdiSubWindow;
class QMenu;

namespace qvx {

class CommandActions;
class MainWindowLink;
class TImageForm;
class UiDispatcher;
struct TPictureDialogInput;

// The Open dialog's start: folder, recent folders and options from the settings.
TPictureDialogInput OpenDialogInput(const TFileFormatList& formats, const TAppSettings& settings);

class DocumentWindows : public QObject {
  Q_OBJECT
 public:
  // The documents live in `area`; their workers report through `dispatcher`.
  // The `command_line` entries open on the first idle pass.
  DocumentWindows(QMdiArea& area, CommandActions& commands, MainWindowLink& window,
                  TAppSettings& settings, SettingsStore& store, const TFileFormatList& formats,
                  UiDispatcher& dispatcher, std::vector<std::string> command_line);
  ~DocumentWindows() override;

  // The document of the current window (kept while the main window is
  // minimised), or none.
  TImageForm* ActiveDocument() const;
  std::vector<TImageForm*> Documents() const;
  std::vector<TImageDocument*> DocumentModels() const;

  // Queues the existing files among `entries` ("file:" entries decoded);
  // the next idle pass opens them.
  void OpenFileList(const QStringList& entries);
  // The idle pass: the first one queues the command line; every one opens
  // the files queued so far.
  void RunIdlePass();
  Workspace& WorkspaceRules() { return *workspace_; }
  const TDocumentContext& DocumentContext() const { return *document_context_; }
  // Opens one file as a document; warns and returns nullptr when it cannot.
  TImageForm* OpenDocument(const std::string& file);
  // A window for a picture that comes from no file; `load` fills its document.
  TImageForm* OpenNewDocument(const std::function<bool(TImageDocument&)>& load);
  // A window for `bitmap`, named as a pasted picture ("NoName").
  TImageForm* OpenUnnamed(const TBitmap& bitmap);

  // The context menu every document window shows.
  void SetContextMenu(QMenu* menu) { context_menu_ = menu; }

  // The 100 ms tick for the active document: a due compression starts, the
  // zoom tool steps. True when a compression started.
  bool Tick();
  // The end of the desktop session: every job told to stop.
  void StopAllJobs();
  // Closes every window, asking each; false when one stayed open.
  bool CloseAll();
  // The window's end: the documents go first, then their jobs (stopped,
  // then joined).
  void DeleteAll();

 signals:
  // A document window was opened (tests wait on it).
  void documentOpened(qvx::TImageForm* form);
  // Another window became the current one.
  void activeDocumentChanged();
  // The active document's view or state changed.
  void activeViewChanged();
  void activeStateChanged();
  // A document window is closing; it still holds its document.
  void documentClosing(qvx::TImageForm* form);
  // A document window is gone.
  void documentGone();

 private:
  void BindCommands();
  TImageForm* ShowNewDocument(TImageForm* form);
  void PlaceNewWindow(QMdiSubWindow* window);
  std::optional<std::string> AskSaveName(const std::string& proposed);
  void FileOpen();
  void SaveActive(bool ask_name);

  QMdiArea& area_;
  CommandActions& commands_;
  MainWindowLink& window_;
  TAppSettings& settings_;
  SettingsStore& store_;
  const TFileFormatList& formats_;
  std::unique_ptr<TJobs> jobs_;  // the documents' compressions and resamplings
  std::unique_ptr<TDocumentContext> document_context_;
  LocalFiles files_;
  std::unique_ptr<Workspace> workspace_;
  MainTimerRule timer_rule_;
  QMenu* context_menu_ = nullptr;
  bool idle_pass_posted_ = false;
  int no_name_number_ = 1;  // the next "NoName" document
};

}  // namespace qvx
