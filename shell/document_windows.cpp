/*
 * Opens picture documents as windows in the main window's area and keeps track of the active one.
 * The object owns the job pool and the document context that every form is opened with, and a
 * Workspace that turns command-line entries, hand-overs and drops into an open queue. That queue
 * is drained by a deferred idle pass that calls OpenDocument for each file. Both OpenDocument and
 * OpenNewDocument finish in ShowNewDocument, which places the form, forwards its signals and
 * starts a due compression at once. The bound commands and Tick work on ActiveDocument, and
 * teardown deletes the windows before their jobs.
 */
#include "shell/document_windows.h"

#include <QDir>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QStyle>
#include <QSysInfo>
#include <QTimer>
#include <algorithm>
#include <chrono>

#include "documents/folder_lists.h"
#include "shell/command_table.h"
#include "shell/image_form.h"
#include "shell/info_cbox_form.h"
#include "shell/main_window_link.h"
#include "shell/picture_dialogs.h"
#include "shell/ui_dispatcher.h"

namespace qvx {
namespace {

// The active window as the timer rule sees it.
class TimerForm final : public TimerDocument {
 public:
  // Holds only a reference; Tick builds one on the stack for a single call, so it never outlives
  // the form.
  explicit TimerForm(TImageForm& form) : form_(form) {}
  bool IsDue() override { return form_.Document().IsDue(); }
  void StartCompression() override { form_.Document().StartCompression(); }
  bool ZoomToolActive() const override { return form_.ZoomToolActive(); }
  void ZoomToolStep() override { form_.ZoomToolTick(); }

 private:
  TImageForm& form_;
};

}  // namespace

// The formats are kept by pointer, so the list must outlive the returned input.
TPictureDialogInput OpenDialogInput(const TFileFormatList& formats, const TAppSettings& settings) {
  TPictureDialogInput input;
  input.formats = &formats;
  input.folder = settings.OpenDir;
  input.recent = settings.RecentOpenDir;
  input.options = settings.FileDialogOptions;
  return input;
}

DocumentWindows::DocumentWindows(QMdiArea& area, CommandActions& commands, MainWindowLink& window,
                                 TAppSettings& settings, SettingsStore& store,
                                 const TFileFormatList& formats, UiDispatcher& dispatcher,
                                 std::vector<std::string> command_line)
    : area_(area),
      commands_(commands),
      window_(window),
      settings_(settings),
      store_(store),
      formats_(formats) {
  // Made before the context, which holds a reference to *jobs_.
  jobs_ = std::make_unique<TJobs>(dispatcher);
  // The ticks are steady-clock milliseconds cut to 32 bits, so they wrap after 2^32 ms, about 49.7
  // days.
  document_context_ = std::make_unique<TDocumentContext>(TDocumentContext{
      .formats = formats_, .overlays = nullptr, .settings = settings_, .jobs = *jobs_, .ticks = [] {
        using namespace std::chrono;
        return static_cast<uint32_t>(
            duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
      }});
  // Web addresses wait for the network fetcher; until it answers with a
  // file, the workspace's warning is shown.
  auto fetch = [this](const std::string&) {
    // Posted with a zero timer, so the workspace is answered only after the call that asked for
    // the fetch has returned; answering with no file makes it hand back the warning to show, if
    // any.
    QTimer::singleShot(0, this, [this] {
      if (std::optional<std::string> warning = workspace_->FetchFinished(std::nullopt))
        ShowWarning(area_.window(), QString::fromStdString(*warning));
    });
  };
  // files_ is declared before workspace_, so it already exists here; the fetch callback reads
  // workspace_ only inside its posted lambda, after this assignment.
  workspace_ = std::make_unique<Workspace>(files_, fetch, std::move(command_line),
                                           QDir::currentPath().toStdString(),
                                           QSysInfo::machineHostName().toStdString());
  BindCommands();
  // Signal to signal: every change of current sub-window reaches listeners directly.
  connect(&area_, &QMdiArea::subWindowActivated, this, &DocumentWindows::activeDocumentChanged);
}

DocumentWindows::~DocumentWindows() { DeleteAll(); }

// Windows go before the jobs their documents use; a second call finds no windows and an empty
// pointer, so the destructor may repeat it after the main window's end.
void DocumentWindows::DeleteAll() {
  for (QMdiSubWindow* window : area_.subWindowList()) delete window;
  jobs_.reset();
}

// --- The commands --------------------------------------------------------------------------

void DocumentWindows::BindCommands() {
  using C = TCommand;
  CommandActions& c = commands_;
  c.Bind(C::FileOpenAction, [this] { FileOpen(); });
  c.Bind(C::FileCloseAction, [this] {
    // close() rather than delete, so the window receives its close event first.
    if (QMdiSubWindow* window = area_.currentSubWindow()) window->close();
  });
  c.Bind(C::FileExitAction, [this] { window_.CloseWindow(); });
  c.Bind(C::FileSaveAction, [this] { SaveActive(false); });
  c.Bind(C::FileSaveAsAction, [this] { SaveActive(true); });
}

void DocumentWindows::FileOpen() {
  std::optional<TPictureDialogResult> chosen =
      RunOpenPictureDialog(area_.window(), OpenDialogInput(formats_, settings_));
  if (!chosen) return;
  // Only the first chosen file is used; its folder and options are noted before opening, even if
  // the open then fails.
  NoteConfirmedFile(settings_, TPictureDialogKind::kOpen, chosen->files.front(), chosen->options);
  OpenDocument(chosen->files.front());
}

// Commands and status bar are refreshed whether or not the save succeeded.
void DocumentWindows::SaveActive(bool ask_name) {
  TImageForm* form = ActiveDocument();
  if (!form) return;
  if (ask_name)
    form->SaveDocumentAs();
  else
    form->SaveDocument();
  window_.UpdateCommands();
  window_.UpdateStatusBar();
}

// Save As asks through the picture dialog, which keeps its folders.
std::optional<std::string> DocumentWindows::AskSaveName(const std::string& proposed) {
  TPictureDialogInput input;
  input.formats = &formats_;
  input.folder = settings_.SaveDir.empty() ? FolderOfFile(proposed) : settings_.SaveDir;
  input.recent = settings_.RecentSaveDir;
  input.options = settings_.FileDialogOptions;
  // With no '/', find_last_of gives npos and npos + 1 wraps to 0, so the whole name is kept;
  // "/pics/a.png" proposes "a.png".
  input.file_name = proposed.substr(proposed.find_last_of('/') + 1);
  std::optional<TPictureDialogResult> chosen = RunSavePictureDialog(area_.window(), input);
  if (!chosen) return std::nullopt;
  NoteConfirmedFile(settings_, TPictureDialogKind::kSave, chosen->files.front(), chosen->options);
  return chosen->files.front();
}

// --- The documents -------------------------------------------------------------------------

TImageForm* DocumentWindows::ActiveDocument() const {
  // Sub-windows of another kind, and forms that hold no document, count as no active document.
  auto* form = qobject_cast<TImageForm*>(area_.currentSubWindow());
  return form && form->HasDocument() ? form : nullptr;
}

std::vector<TImageForm*> DocumentWindows::Documents() const {
  std::vector<TImageForm*> documents;
  for (QMdiSubWindow* window : area_.subWindowList())
    if (auto* form = qobject_cast<TImageForm*>(window); form && form->HasDocument())
      documents.push_back(form);
  return documents;
}

std::vector<TImageDocument*> DocumentWindows::DocumentModels() const {
  std::vector<TImageDocument*> models;
  for (TImageForm* form : Documents()) models.push_back(&form->Document());
  return models;
}

void DocumentWindows::OpenFileList(const QStringList& entries) {
  std::vector<std::string> names;
  for (const QString& entry : entries) names.push_back(entry.toStdString());
  workspace_->OpenFileList(names);
  // idle_pass_posted_ keeps at most one pass waiting at a time.
  if (!workspace_->open_queue().empty() && !idle_pass_posted_) {
    idle_pass_posted_ = true;
    QTimer::singleShot(0, this, &DocumentWindows::RunIdlePass);
  }
}

void DocumentWindows::RunIdlePass() {
  // Cleared before opening, so files queued during the opens can post a fresh pass.
  idle_pass_posted_ = false;
  // Files queued while these open (a warning runs its own event loop) wait
  // for the next pass.
  IdleWork work = workspace_->IdlePass();
  for (const std::string& file : work.open_now) OpenDocument(file);
  if (!workspace_->open_queue().empty() && !idle_pass_posted_) {
    idle_pass_posted_ = true;
    QTimer::singleShot(0, this, &DocumentWindows::RunIdlePass);
  }
}

TImageForm* DocumentWindows::OpenDocument(const std::string& file) {
  std::string error;
  TImageForm* form = TImageForm::Open(file, *document_context_, &store_, error);
  if (!form) {
    ShowWarning(area_.window(), QString::fromStdString(error));
    return nullptr;
  }
  return ShowNewDocument(form);
}

TImageForm* DocumentWindows::OpenNewDocument(const std::function<bool(TImageDocument&)>& load) {
  std::string error;
  TImageForm* form = TImageForm::Create(load, *document_context_, &store_, error);
  if (!form) {
    // An empty error means the loader failed without text to show, so nothing is shown.
    if (!error.empty()) ShowWarning(area_.window(), QString::fromStdString(error));
    return nullptr;
  }
  return ShowNewDocument(form);
}

TImageForm* DocumentWindows::OpenUnnamed(const TBitmap& bitmap) {
  // The number is taken before loading and advanced only on success, so a failed paste leaves the
  // next window with the same number: after "1" succeeds and "2" fails, the next window is still
  // 2.
  const int number = no_name_number_;
  TImageForm* form =
      OpenNewDocument([&](TImageDocument& d) { return d.LoadBitmap(bitmap, number); });
  if (form) ++no_name_number_;
  return form;
}

// The form must be added before PlaceNewWindow, which counts it among the sub-windows to find its
// step.
TImageForm* DocumentWindows::ShowNewDocument(TImageForm* form) {
  form->SetContextMenu(context_menu_);
  form->SetImageInfoOptions(settings_.ImageInfoOptions);
  area_.addSubWindow(form);
  form->show();
  PlaceNewWindow(form);
  area_.setActiveSubWindow(form);
  // Zoom or centring comes after placement, once the window has its geometry.
  if (form->Document().TakesInitialZoom())
    form->ApplyInitialZoom();
  else
    form->CentreViews();
  // View and state changes are forwarded only while the form is the active document.
  connect(form, &TImageForm::viewChanged, this, [this, form] {
    if (form == ActiveDocument()) emit activeViewChanged();
  });
  connect(form, &TImageForm::stateChanged, this, [this, form] {
    if (form == ActiveDocument()) emit activeStateChanged();
  });
  connect(form, &TImageForm::closing, this, [this, form] { emit documentClosing(form); });
  // The form pointer is not captured here, since the object is already being destroyed.
  connect(form, &QObject::destroyed, this, [this] { emit documentGone(); });
  emit activeDocumentChanged();
  // Save As on the form comes back here, so it uses the shared dialog folders.
  form->SetSaveNameAsker([this](const std::string& proposed) { return AskSaveName(proposed); });
  emit documentOpened(form);
  // A new picture is compressed at once, not on the next tick.
  if (form->Document().IsDue()) {
    form->Document().StartCompression();
    window_.UpdateCommands();
    window_.UpdateStatusBar();
  }
  return form;
}

void DocumentWindows::PlaceNewWindow(QMdiSubWindow* window) {
  // Nine tenths of the free area, stepped down and right from the window
  // before, and never reaching beyond the area.
  const QSize area = area_.viewport()->size();
  // A 1000×700 viewport gives 900×630; the minimum is 320×240.
  const QSize size(std::max(320, area.width() * 9 / 10), std::max(240, area.height() * 9 / 10));
  const int step = window->style()->pixelMetric(QStyle::PM_TitleBarHeight) + 4;
  // The new window is already in the list, so the first one gets index 0 and no offset.
  const int index = static_cast<int>(area_.subWindowList().size()) - 1;
  const int room_x = std::max(0, area.width() - size.width());
  const int room_y = std::max(0, area.height() - size.height());
  const int offset = step * index;
  // The offset wraps within the free room: with a step of 24 and room_x 100, index 4 sits at 96
  // and index 5 at 120 % 101 = 19.
  window->setGeometry(room_x > 0 ? offset % (room_x + 1) : 0,
                      room_y > 0 ? offset % (room_y + 1) : 0, std::min(size.width(), area.width()),
                      std::min(size.height(), area.height()));
}

// --- The tick and the end ------------------------------------------------------------------

bool DocumentWindows::Tick() {
  // Every open document may free its spare result, not only the active one.
  for (TImageForm* open : Documents()) open->Document().FreeSpareResultWhenIdle();
  TImageForm* form = ActiveDocument();
  if (!form) return false;
  TimerForm active(*form);
  // The workspace's automatic mode is passed to the rule on each tick.
  return timer_rule_.Tick(&active, workspace_->flags().automatic_mode).compression_started;
}

void DocumentWindows::StopAllJobs() { jobs_->StopAll(); }

bool DocumentWindows::CloseAll() {
  area_.closeAllSubWindows();
  // Any window may refuse to close; success means none is left.
  return area_.subWindowList().isEmpty();
}

}  // namespace qvx
