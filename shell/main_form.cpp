#include "shell/main_form.h"

#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDir>
#include <QDropEvent>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QScreen>
#include <QStyle>
#include <QSysInfo>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <chrono>

#include "shell/batch_runs.h"
#include "shell/controls/xp_track_bar.h"
#include "shell/help.h"
#include "shell/image_form.h"
#include "shell/info_cbox_form.h"
#include "shell/main_status_bar.h"
#include "shell/ui_dispatcher.h"

namespace qvx {
namespace {

constexpr const char* kToolbarsGroup = "Toolbars";
constexpr const char* kToolbarsStateKey = "State";

Qt::ToolBarArea AreaOf(TDock dock) {
  switch (dock) {
    case TDock::kTop: return Qt::TopToolBarArea;
    case TDock::kLeft: return Qt::LeftToolBarArea;
    case TDock::kRight: return Qt::RightToolBarArea;
    case TDock::kBottom: return Qt::BottomToolBarArea;
  }
  return Qt::TopToolBarArea;
}

}  // namespace

TMainForm::TMainForm(TAppSettings& settings, SettingsStore& store, const TFileFormatList& formats,
                     std::vector<std::string> command_line, UiDispatcher* dispatcher)
    : settings_(settings), store_(store), formats_(formats), dispatcher_(dispatcher) {
  help_viewer_ = [this](int topic) { ShowHelp(this, topic); };
  if (!dispatcher_) {
    own_dispatcher_ = std::make_unique<UiDispatcher>();
    dispatcher_ = own_dispatcher_.get();
  }
  jobs_ = std::make_unique<TJobs>(*dispatcher_);
  document_context_ = std::make_unique<TDocumentContext>(TDocumentContext{
      .formats = formats_, .overlays = nullptr, .settings = settings_, .jobs = *jobs_, .ticks = [] {
        using namespace std::chrono;
        return static_cast<uint32_t>(
            duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
      }});
  // Web addresses wait for the network fetcher; until it answers with a
  // file, the workspace's warning is shown.
  auto fetch = [this](const std::string&) {
    QTimer::singleShot(0, this, [this] {
      if (std::optional<std::string> warning = workspace_->FetchFinished(std::nullopt))
        ShowWarning(this, QString::fromStdString(*warning));
    });
  };
  workspace_ = std::make_unique<Workspace>(files_, fetch, std::move(command_line),
                                           QDir::currentPath().toStdString(),
                                           QSysInfo::machineHostName().toStdString());
  setObjectName(QStringLiteral("MainForm"));
  setWindowTitle(QString::fromUtf8(kMainCaption));
  setWindowIcon(QIcon(QStringLiteral(":/icons/quorvex.svg")));
  setMinimumWidth(kMainFormMinimumWidth);
  setAcceptDrops(true);

  mdi_ = new QMdiArea(this);
  mdi_->setObjectName(QStringLiteral("MdiArea"));
  mdi_->setBackground(QColor(kMdiBackground));
  setCentralWidget(mdi_);
  status_ = new MainStatusBar(this);
  setStatusBar(status_);

  commands_ = new CommandActions(this);
  image_menu_ = new QMenu(this);
  BuildMenu(image_menu_, ImageContextMenuLayout(), *commands_,
            [this](TMenuSlot slot, QMenu* menu) { FillMenuSlot(slot, menu); });
  CreateMenus();
  CreateToolBars();
  SetUpToolbarMenus();
  BindCommands();
  BindClipboardCommands();
  BindOptionCommands();
  BindSelectionCommands();
  BindPlatformCommands();
  SetUpBatches();

  timer_ = new QTimer(this);
  timer_->setObjectName(QStringLiteral("TickTimer"));
  timer_->setInterval(kTimerIntervalMs);
  connect(timer_, &QTimer::timeout, this, &TMainForm::Tick);
  timer_->start();
  connect(mdi_, &QMdiArea::subWindowActivated, this, &TMainForm::ActiveDocumentChanged);

  RestorePlacement();
  UpdateCommands();
  UpdateStatusBar();
  qApp->installEventFilter(this);
}

TMainForm::~TMainForm() {
  SaveSettings();
  // The documents go before the jobs, and the jobs (stopped, then joined)
  // before the dispatcher they report to.
  for (QMdiSubWindow* window : mdi_->subWindowList()) delete window;
  jobs_.reset();
  // Batch runs report to the dispatcher too.
  batch_runs_.reset();
}

// --- Menus and toolbars ----------------------------------------------------------------

void TMainForm::CreateMenus() {
  for (const TMenuSpec& entry : MainMenuLayout()) {
    QMenu* menu = menuBar()->addMenu(QString::fromUtf8(entry.caption));
    BuildMenu(menu, entry.items, *commands_,
              [this](TMenuSlot slot, QMenu* m) { FillMenuSlot(slot, m); });
  }
}

void TMainForm::CreateToolBars() {
  for (const TToolBarSpec& entry : ToolBarLayout()) {
    auto* bar = new QToolBar(QString::fromUtf8(entry.title), this);
    bar->setObjectName(QString::fromLatin1(entry.object_name));
    bar->setIconSize(QSize(20, 20));
    addToolBar(AreaOf(entry.dock), bar);
    BuildToolBar(bar, entry.items, *commands_,
                 [this](TMenuSlot slot, QToolBar* b) { FillToolBarSlot(slot, b); });
    toolbars_.push_back(bar);
  }
}

QToolBar* TMainForm::ToolBarNamed(const QString& object_name) const {
  for (QToolBar* bar : toolbars_)
    if (bar->objectName() == object_name) return bar;
  return nullptr;
}

void TMainForm::FillMenuSlot(TMenuSlot slot, QMenu* menu) {
  switch (slot) {
    case TMenuSlot::kWindowList:
      menu->addSeparator()->setObjectName(QStringLiteral("WindowListStart"));
      connect(menu, &QMenu::aboutToShow, this, [this, menu] { FillWindowList(menu); });
      break;
    case TMenuSlot::kToolbarToggles:
      // Filled once the toolbars exist.
      connect(menu, &QMenu::aboutToShow, this, [this, menu] {
        menu->clear();
        for (const TToolbarToggle& toggle : ToolbarToggleLayout()) {
          QToolBar* bar = ToolBarNamed(QString::fromLatin1(toggle.object_name));
          if (!bar) continue;
          QAction* item = menu->addAction(QString::fromUtf8(toggle.caption));
          item->setStatusTip(QStringLiteral("Shows or hides this toolbar"));
          item->setCheckable(true);
          item->setChecked(bar->isVisible());
          connect(item, &QAction::toggled, this,
                  [this, bar](bool on) { ShowToolBarFromMenu(bar, on); });
        }
      });
      break;
    case TMenuSlot::kFileSizeUnits: {
      struct Unit {
        const char* caption;
        TFileSizeUnitsItem item;
      };
      static constexpr Unit kUnits[] = {
          {"&Bytes", TFileSizeUnitsItem::kBytes},
          {"&KBytes", TFileSizeUnitsItem::kKBytes},
          {"Download Time at &28.8 Kbit", TFileSizeUnitsItem::kDownload28k8},
          {"Download Time at &56 KBit", TFileSizeUnitsItem::kDownload56k}};
      for (const Unit& unit : kUnits) {
        QAction* item = menu->addAction(QString::fromUtf8(unit.caption));
        item->setCheckable(true);
        connect(item, &QAction::triggered, this, [this, unit] {
          settings_.ImageInfoOptions = ChooseFileSizeUnits(settings_.ImageInfoOptions, unit.item);
          for (TImageForm* form : Documents())
            form->SetImageInfoOptions(settings_.ImageInfoOptions);
        });
        connect(menu, &QMenu::aboutToShow, item, [this, item, unit] {
          item->setChecked(IsChecked(settings_.ImageInfoOptions, unit.item));
        });
      }
      break;
    }
    case TMenuSlot::kProfileItems:
      // Filled by RebuildProfileMenus, at start-up and after a save.
      profile_menus_.emplace_back(menu);
      break;
    case TMenuSlot::kZoomSlider:
    case TMenuSlot::kProfileButton:
    case TMenuSlot::kCompressionPanel:
    case TMenuSlot::kPrefilterPanel:
    case TMenuSlot::kWatermarkPanel: break;
  }
}

void TMainForm::FillToolBarSlot(TMenuSlot slot, QToolBar* bar) {
  if (PlaceParameterPanel(slot, bar)) return;
  if (slot == TMenuSlot::kZoomSlider) {
    zoom_slider_ = new TXPTrackBar(Qt::Vertical, bar);
    zoom_slider_->setObjectName(QStringLiteral("ZoomSlider"));
    zoom_slider_->setRange(0, 100);
    // Position 0 (300 %) at the top or the left.
    zoom_slider_->setInvertedAppearance(true);
    zoom_slider_->setValue(ZoomToSlider(kActualSizeZoom));
    zoom_slider_->setMinimumHeight(120);
    zoom_slider_->setToolTip(QStringLiteral("Zoom"));
    zoom_slider_->setEnabled(false);
    bar->addWidget(zoom_slider_);
    connect(bar, &QToolBar::orientationChanged, zoom_slider_, [this](Qt::Orientation o) {
      zoom_slider_->setOrientation(o);
      zoom_slider_->setInvertedAppearance(o == Qt::Vertical);
      zoom_slider_->setMinimumSize(o == Qt::Vertical ? QSize(0, 120) : QSize(120, 0));
    });
    connect(zoom_slider_, &QSlider::valueChanged, this, [this](int position) {
      if (updating_slider_) return;
      if (TImageForm* form = ActiveDocument()) form->SetZoomKeepCentre(SliderToZoom(position));
    });
  } else if (slot == TMenuSlot::kProfileButton) {
    auto* button = new QToolButton(bar);
    button->setObjectName(QStringLiteral("LoadProfileButton"));
    button->setDefaultAction(commands_->Action(TCommand::FileLoadProfileAction));
    button->setPopupMode(QToolButton::MenuButtonPopup);
    // The drop-down: the profile items above Load From, as in the File menu.
    auto* menu = new QMenu(button);
    menu->setObjectName(QStringLiteral("ProfileButtonMenu"));
    FillMenuSlot(TMenuSlot::kProfileItems, menu);
    // Profiles saved by another window or copied in meanwhile show up.
    connect(menu, &QMenu::aboutToShow, this, &TMainForm::RebuildProfileMenus);
    menu->addSeparator();
    menu->addAction(commands_->Action(TCommand::FileLoadProfileAction));
    button->setMenu(menu);
    bar->addWidget(button);
  }
}

void TMainForm::FillWindowList(QMenu* menu) {
  bool after_start = false;
  for (QAction* item : menu->actions()) {
    if (after_start) {
      menu->removeAction(item);
      item->deleteLater();
    }
    if (item->objectName() == QLatin1String("WindowListStart")) after_start = true;
  }
  const QList<QMdiSubWindow*> windows = mdi_->subWindowList();
  int number = 1;
  for (QMdiSubWindow* window : windows) {
    // An "&" of a file name is shown, not taken as an access key.
    QString title = window->windowTitle();
    title.replace(QLatin1Char('&'), QStringLiteral("&&"));
    QString caption = number < 10 ? QStringLiteral("&%1 %2").arg(number).arg(title)
                                  : QStringLiteral("%1 %2").arg(number).arg(title);
    QAction* item = menu->addAction(caption);
    item->setCheckable(true);
    item->setChecked(window == mdi_->currentSubWindow());
    connect(item, &QAction::triggered, this, [this, window = QPointer<QMdiSubWindow>(window)] {
      if (!window) return;
      if (window->isMinimized()) window->showNormal();
      mdi_->setActiveSubWindow(window);
    });
    ++number;
  }
}

// --- Documents ------------------------------------------------------------------------------

TImageForm* TMainForm::ActiveDocument() const {
  auto* form = qobject_cast<TImageForm*>(mdi_->currentSubWindow());
  return form && form->HasDocument() ? form : nullptr;
}

std::vector<TImageForm*> TMainForm::Documents() const {
  std::vector<TImageForm*> documents;
  for (QMdiSubWindow* window : mdi_->subWindowList())
    if (auto* form = qobject_cast<TImageForm*>(window); form && form->HasDocument())
      documents.push_back(form);
  return documents;
}

void TMainForm::OpenFileList(const QStringList& entries) {
  std::vector<std::string> names;
  for (const QString& entry : entries) names.push_back(entry.toStdString());
  workspace_->OpenFileList(names);
  if (!workspace_->open_queue().empty() && !idle_pass_posted_) {
    idle_pass_posted_ = true;
    QTimer::singleShot(0, this, &TMainForm::RunIdlePass);
  }
}

void TMainForm::RunIdlePass() {
  idle_pass_posted_ = false;
  // Files queued while these open (a warning runs its own event loop) wait
  // for the next pass.
  IdleWork work = workspace_->IdlePass();
  for (const std::string& file : work.open_now) OpenDocument(file);
  if (!workspace_->open_queue().empty() && !idle_pass_posted_) {
    idle_pass_posted_ = true;
    QTimer::singleShot(0, this, &TMainForm::RunIdlePass);
  }
}

TImageForm* TMainForm::OpenDocument(const std::string& file) {
  std::string error;
  TImageForm* form = TImageForm::Open(file, *document_context_, &store_, error);
  if (!form) {
    ShowWarning(this, QString::fromStdString(error));
    return nullptr;
  }
  return ShowNewDocument(form);
}

TImageForm* TMainForm::OpenNewDocument(const std::function<bool(TImageDocument&)>& load) {
  std::string error;
  TImageForm* form = TImageForm::Create(load, *document_context_, &store_, error);
  if (!form) {
    if (!error.empty()) ShowWarning(this, QString::fromStdString(error));
    return nullptr;
  }
  return ShowNewDocument(form);
}

TImageForm* TMainForm::ShowNewDocument(TImageForm* form) {
  form->SetContextMenu(image_menu_);
  form->SetImageInfoOptions(settings_.ImageInfoOptions);
  mdi_->addSubWindow(form);
  form->show();
  PlaceNewWindow(form);
  mdi_->setActiveSubWindow(form);
  if (form->Document().TakesInitialZoom())
    form->ApplyInitialZoom();
  else
    form->CentreViews();
  connect(form, &TImageForm::viewChanged, this, [this, form] {
    if (form == ActiveDocument()) {
      SyncZoomSlider();
      UpdateCommands();
    }
  });
  connect(form, &TImageForm::stateChanged, this, [this, form] {
    if (form == ActiveDocument()) {
      UpdateCommands();
      UpdateStatusBar();
    }
  });
  connect(form, &TImageForm::closing, this, [this, form] { ParameterPanelsSeeClosing(form); });
  connect(form, &QObject::destroyed, this, [this] {
    QTimer::singleShot(0, this, [this] {
      UpdateCommands();
      UpdateStatusBar();
    });
  });
  ActiveDocumentChanged();
  emit documentOpened(form);
  // A new picture is compressed at once, not on the next tick.
  if (form->Document().IsDue()) {
    form->Document().StartCompression();
    UpdateCommands();
    UpdateStatusBar();
  }
  return form;
}

void TMainForm::PlaceNewWindow(QMdiSubWindow* window) {
  // Nine tenths of the free area, stepped down and right from the window
  // before, and never reaching beyond the area.
  const QSize area = mdi_->viewport()->size();
  const QSize size(std::max(320, area.width() * 9 / 10), std::max(240, area.height() * 9 / 10));
  const int step = window->style()->pixelMetric(QStyle::PM_TitleBarHeight) + 4;
  const int index = static_cast<int>(mdi_->subWindowList().size()) - 1;
  const int room_x = std::max(0, area.width() - size.width());
  const int room_y = std::max(0, area.height() - size.height());
  const int offset = step * index;
  window->setGeometry(room_x > 0 ? offset % (room_x + 1) : 0,
                      room_y > 0 ? offset % (room_y + 1) : 0, std::min(size.width(), area.width()),
                      std::min(size.height(), area.height()));
}

void TMainForm::ActiveDocumentChanged() {
  ActivateParameterPanels();
  SyncZoomSlider();
  UpdateCommands();
  UpdateStatusBar();
}

void TMainForm::SyncZoomSlider() {
  TImageForm* form = ActiveDocument();
  if (!form || !zoom_slider_) return;
  updating_slider_ = true;
  zoom_slider_->setValue(ZoomToSlider(form->Zoom()));
  updating_slider_ = false;
}

void TMainForm::UpdateStatusBar() {
  MainStatusState state;
  TImageForm* form = ActiveDocument();
  state.has_document = form != nullptr;
  if (form) {
    const TImageFileInfo& info = form->Info();
    state.source_description =
        SourceDescription(form->SourceBitmap().Width(), form->SourceBitmap().Height(),
                          info.bits_per_pixel, info.format_number);
  }
  state.progress.has_document = state.has_document;
  bool busy = false;
  if (form) {
    const TImageDocument& document = form->Document();
    busy = document.Busy();
    state.progress.busy = busy;
    state.progress.progress = document.Progress();
    state.progress.op_kind = static_cast<int>(document.OpKind());
    state.progress.search_progress = document.SearchProgress();
    state.progress.changed = document.ChangeCount() > 0;
  }
  FillBatchStatus(state, busy);
  status_->SetState(state);
}

void TMainForm::UpdateCommands() {
  std::optional<TDocumentFacts> facts;
  if (TImageForm* form = ActiveDocument()) facts = form->Facts();
  const TProgramOptions options = ProgramOptions(workspace_->flags(), settings_);
  const TCommandStates states = CommandStates(facts, clipboard_has_image_, options);
  for (const TCommandEntry& entry : kCommandTable) {
    const TCommandState& state = states[entry.id];
    commands_->SetAllowed(entry.id, state.enabled);
    QAction* action = commands_->Action(entry.id);
    if (action->isCheckable() && action->isChecked() != state.checked)
      action->setChecked(state.checked);
  }
  if (zoom_slider_) zoom_slider_->setEnabled(states.zoom_slider);
  ParameterPanelsSeeState();  // a command may have changed what the panels' enabling follows
}

// --- Lifecycle -------------------------------------------------------------------------------

namespace {

// The active window as the timer rule sees it.
class TimerForm final : public TimerDocument {
 public:
  explicit TimerForm(TImageForm& form) : form_(form) {}
  bool IsDue() override { return form_.Document().IsDue(); }
  void StartCompression() override { form_.Document().StartCompression(); }
  bool ZoomToolActive() const override { return form_.ZoomToolActive(); }
  void ZoomToolStep() override { form_.ZoomToolTick(); }

 private:
  TImageForm& form_;
};

}  // namespace

void TMainForm::Tick() {
  for (TImageForm* open : Documents()) open->Document().FreeSpareResultWhenIdle();
  TImageForm* form = ActiveDocument();
  if (!form) return;
  TimerForm active(*form);
  if (timer_rule_.Tick(&active, workspace_->flags().automatic_mode).compression_started) {
    UpdateCommands();
    UpdateStatusBar();
  }
}

void TMainForm::BringToFront() {
  if (isMinimized()) showNormal();
  raise();
  activateWindow();
}

void TMainForm::EndSession() {
  ending_session_ = true;
  close();
}

// Alt+H and Alt+V are both command shortcuts and the mnemonics of the Help
// and View menus. Qt finds the two ambiguous and runs neither; the command
// wins while it is enabled (as keyboard accelerators always won over menu
// mnemonics for the program's users), the menu opens otherwise.
bool TMainForm::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress && swallowed_key_ != 0 &&
      static_cast<QKeyEvent*>(event)->keyCombination().toCombined() == swallowed_key_) {
    swallowed_key_ = 0;
    return true;
  }
  if (event->type() == QEvent::ToolTip && !settings_.ShowTips) {
    auto* widget = qobject_cast<QWidget*>(watched);
    if (widget && widget->window() == this) return true;  // "ShowTips" off: no tooltips here
  }
  if (event->type() != QEvent::ShortcutOverride) return QMainWindow::eventFilter(watched, event);
  auto* widget = qobject_cast<QWidget*>(watched);
  if (!widget || widget->window() != this) return QMainWindow::eventFilter(watched, event);
  auto* key = static_cast<QKeyEvent*>(event);
  const QKeySequence pressed(key->keyCombination());
  bool mnemonic = false;
  for (const TMenuSpec& menu : MainMenuLayout())
    mnemonic = mnemonic || QKeySequence::mnemonic(QString::fromUtf8(menu.caption)) == pressed;
  if (!mnemonic) return QMainWindow::eventFilter(watched, event);
  for (const TCommandEntry& entry : kCommandTable) {
    QAction* action = commands_->Action(entry.id);
    if (action->isEnabled() && action->shortcut() == pressed) {
      swallowed_key_ = key->keyCombination().toCombined();
      event->accept();
      action->trigger();
      return true;
    }
  }
  return QMainWindow::eventFilter(watched, event);
}

void TMainForm::closeEvent(QCloseEvent* event) {
  // At the end of the desktop session nobody is there to answer: the
  // documents go without questions when the window is destroyed, and their
  // jobs are stopped here so that they are ended by then.
  if (ending_session_) {
    jobs_->StopAll();
  } else {
    mdi_->closeAllSubWindows();
    if (!mdi_->subWindowList().isEmpty()) {
      event->ignore();
      return;
    }
  }
  if (!ending_session_ && !help_offered_) {
    help_offered_ = true;
    if (ShowInfoBox(this, store_, kHelpOfferBox) == TBoxAnswer::kYes) {
      help_viewer_(kFaqHelpTopic);
      event->ignore();
      return;
    }
  }
  if (!CloseBatches()) {
    event->ignore();
    return;
  }
  timer_->stop();
  // No document is left to serve: workers that might still call are refused.
  dispatcher_->Close();
  SaveSettings();
  workspace_->DeleteTemporaryFiles();
  event->accept();
}

void TMainForm::RestorePlacement() {
  const QRect screen = QGuiApplication::primaryScreen()
                           ? QGuiApplication::primaryScreen()->availableGeometry()
                           : QRect(0, 0, kMainFormDesignWidth, kMainFormDesignHeight);
  TMainWindowPlacement designed{false, screen.x() + (screen.width() - kMainFormDesignWidth) / 2,
                                screen.y() + (screen.height() - kMainFormDesignHeight) / 2,
                                kMainFormDesignWidth, kMainFormDesignHeight};
  TMainWindowPlacement at = StartPlacement(settings_, designed);
  at = OnSomeScreen(at, designed, ScreenAreas());  // main_form_dialogs.cpp
  setGeometry(at.left, at.top, std::max(at.width, kMainFormMinimumWidth), at.height);
  if (at.maximized) setWindowState(windowState() | Qt::WindowMaximized);
  if (settings_.SaveToolbarsPos) {
    if (std::optional<std::string> state = store_.Value(kToolbarsGroup, kToolbarsStateKey))
      restoreState(QByteArray::fromBase64(QByteArray::fromStdString(*state)), kToolbarStateVersion);
  }
  ApplyToolbarButtonLook();  // main_form_dialogs.cpp
}

void TMainForm::SaveSettings() {
  if (settings_saved_) return;
  settings_saved_ = true;
  settings_.MainFormMaximized = isMaximized();
  if (windowState() == Qt::WindowNoState) {
    QRect frame = geometry();
    settings_.MainFormLeft = frame.x();
    settings_.MainFormTop = frame.y();
    settings_.MainFormWidth = frame.width();
    settings_.MainFormHeight = frame.height();
  }
  settings_.WriteAtExit(store_);
  store_.SetValue(kToolbarsGroup, kToolbarsStateKey,
                  saveState(kToolbarStateVersion).toBase64().toStdString());
}

void TMainForm::dragEnterEvent(QDragEnterEvent* event) {
  if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void TMainForm::dropEvent(QDropEvent* event) {
  QStringList files, folders;
  for (const QUrl& url : event->mimeData()->urls())
    if (url.isLocalFile())
      (QFileInfo(url.toLocalFile()).isDir() ? folders : files).append(url.toLocalFile());
  event->acceptProposedAction();
  OpenFileList(files);
  // A dropped folder is offered as a batch run, once the drop has ended.
  if (!folders.isEmpty())
    QTimer::singleShot(0, this, [this, folders] { OfferBatchForFolders(folders); });
}

}  // namespace qvx
