/*
 * The main window: an MDI area of document windows, a status bar, and menus and toolbars built
 * from layout tables, with the commands served by a set of controllers it owns. The constructor
 * makes the controllers before the menus and toolbars, because the slot fillers call into them
 * while the bars are built. After that the window follows the signals of DocumentWindows and a
 * periodic tick to refresh command states, the zoom slider and the status bar. Closing asks the
 * documents, then the batch runs; at the end of a desktop session it stops jobs instead of asking.
 */
#include "shell/main_form.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include "shell/about_box.h"
#include "shell/controls/xp_track_bar.h"
#include "shell/help.h"
#include "shell/image_form.h"
#include "shell/info_cbox_form.h"
#include "shell/main_status_bar.h"
#include "shell/ui_dispatcher.h"

namespace qvx {
namespace {

// Maps a layout entry's dock side to a Qt toolbar area; the return after the switch covers a value
// outside the four enumerators.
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
    : settings_(settings), store_(store), dispatcher_(dispatcher) {
  // Every help request in this file goes through this callable: the Help menu, the topics entry
  // and the FAQ offer on close.
  help_viewer_ = [this](int topic) { ShowHelp(this, topic); };
  // Without a dispatcher from the caller the form makes and owns one, so dispatcher_ is never null
  // after this block.
  if (!dispatcher_) {
    own_dispatcher_ = std::make_unique<UiDispatcher>();
    dispatcher_ = own_dispatcher_.get();
  }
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
  // The controllers must exist before the menus and toolbars, since FillMenuSlot and
  // FillToolBarSlot call arrangement_, panels_, profiles_ and settings_controller_ while building.
  CreateControllers(formats, std::move(command_line));

  image_menu_ = new QMenu(this);
  BuildMenu(image_menu_, ImageContextMenuLayout(), *commands_,
            [this](TMenuSlot slot, QMenu* menu) { FillMenuSlot(slot, menu); });
  windows_->SetContextMenu(image_menu_);
  CreateMenus();
  CreateToolBars();
  // Runs after CreateToolBars, which is what fills toolbars_.
  toolbar_menus_->AttachTo(toolbars_);
  // Compression() may give null when no compression panel was placed; profiles then watch no
  // panel.
  if (CompressionPanel* panel = panels_->Compression()) profiles_->WatchCompressionPanel(panel);
  BindWindowCommands();
  platform_->BindMakerMenuItems(menuBar());
  profiles_->RebuildProfileMenus();

  timer_ = new QTimer(this);
  timer_->setObjectName(QStringLiteral("TickTimer"));
  timer_->setInterval(kTimerIntervalMs);
  connect(timer_, &QTimer::timeout, this, &TMainForm::Tick);
  timer_->start();
  // Connected last, once the zoom slider and every controller its handlers use exist.
  FollowDocuments();

  settings_controller_->RestorePlacement();
  UpdateCommands();
  UpdateStatusBar();
  // Installed on the whole application, so the filter sees key events for every widget, not only
  // this window.
  keys_ = std::make_unique<MainWindowKeys>(*this, *commands_, settings_);
  qApp->installEventFilter(keys_.get());
}

TMainForm::~TMainForm() {
  // Saved first, while the documents and controllers the settings are read from still exist.
  settings_controller_->SaveSettings();
  // The documents go before the jobs, and the jobs (stopped, then joined)
  // before the dispatcher they report to.
  windows_->DeleteAll();
  // Batch runs report to the dispatcher too.
  batches_.reset();
}

// The order is the dependency order: each controller gets references to those made before it,
// DocumentWindows first, the clipboard before SelectionCommands, SettingsController before
// ToolbarMenus. The command line moves on to DocumentWindows.
void TMainForm::CreateControllers(const TFileFormatList& formats,
                                  std::vector<std::string> command_line) {
  CommandActions& c = *commands_;
  windows_ = std::make_unique<DocumentWindows>(*mdi_, c, *this, settings_, store_, formats,
                                               *dispatcher_, std::move(command_line));
  DocumentWindows& documents = *windows_;
  arrangement_ = std::make_unique<WindowArrangement>(*mdi_, c, documents);
  clipboard_ = std::make_unique<ClipboardCommands>(c, *this, documents);
  panels_ = std::make_unique<ParameterToolbars>(*this, c, documents);
  document_commands_ =
      std::make_unique<DocumentCommands>(*this, c, *this, documents, settings_, store_);
  selection_commands_ = std::make_unique<SelectionCommands>(c, *this, documents, *clipboard_);
  document_dialogs_ = std::make_unique<DocumentDialogs>(*this, c, *this, documents);
  profiles_ = std::make_unique<ProfileController>(*this, c, *this, documents, settings_, store_);
  batches_ =
      std::make_unique<BatchController>(*this, c, *this, *dispatcher_, settings_, store_, formats);
  platform_ = std::make_unique<PlatformController>(*this, c, *this, documents, settings_);
  settings_controller_ =
      std::make_unique<SettingsController>(*this, c, documents, settings_, store_);
  toolbar_menus_ =
      std::make_unique<ToolbarMenus>(*this, *mdi_, c, *this, *settings_controller_, settings_);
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
    // toolbars_ keeps the bars in layout order; ToolBarNamed searches it by object name and gives
    // null for a name no bar has.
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
      // The window list is refilled each time the menu is about to show, after the named separator
      // added here.
      connect(menu, &QMenu::aboutToShow, this,
              [this, menu] { arrangement_->FillWindowList(menu); });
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
                  [this, bar](bool on) { toolbar_menus_->ShowToolBarFromMenu(bar, on); });
        }
      });
      break;
    case TMenuSlot::kFileSizeUnits: settings_controller_->FillFileSizeUnitsMenu(menu); break;
    case TMenuSlot::kProfileItems:
      // Filled by the profile controller, at start-up and after a save.
      profiles_->AddProfileMenu(menu);
      break;
    // These slots hold widgets that only FillToolBarSlot places; in a menu they add nothing.
    case TMenuSlot::kZoomSlider:
    case TMenuSlot::kProfileButton:
    case TMenuSlot::kCompressionPanel:
    case TMenuSlot::kPrefilterPanel:
    case TMenuSlot::kWatermarkPanel: break;
  }
}

void TMainForm::FillToolBarSlot(TMenuSlot slot, QToolBar* bar) {
  // The parameter panels get the first chance at a slot; Place returning true means the slot is
  // taken.
  if (panels_->Place(slot, bar)) return;
  if (slot == TMenuSlot::kZoomSlider)
    AddZoomSlider(bar);
  else if (slot == TMenuSlot::kProfileButton)
    profiles_->AddProfileButton(bar, commands_->Action(TCommand::FileLoadProfileAction));
}

void TMainForm::AddZoomSlider(QToolBar* bar) {
  zoom_slider_ = new TXPTrackBar(Qt::Vertical, bar);
  zoom_slider_->setObjectName(QStringLiteral("ZoomSlider"));
  zoom_slider_->setRange(0, 100);
  // Position 0 (300 %) at the top or the left.
  zoom_slider_->setInvertedAppearance(true);
  // Starts at the actual-size zoom and disabled; UpdateCommands enables it from the command
  // states.
  zoom_slider_->setValue(ZoomToSlider(kActualSizeZoom));
  zoom_slider_->setMinimumHeight(120);
  zoom_slider_->setToolTip(QStringLiteral("Zoom"));
  zoom_slider_->setEnabled(false);
  bar->addWidget(zoom_slider_);
  // Docked horizontally, the slider turns horizontal and uninverted, so position 0 is on the left,
  // and its minimum length moves to the new axis.
  connect(bar, &QToolBar::orientationChanged, zoom_slider_, [this](Qt::Orientation o) {
    zoom_slider_->setOrientation(o);
    zoom_slider_->setInvertedAppearance(o == Qt::Vertical);
    zoom_slider_->setMinimumSize(o == Qt::Vertical ? QSize(0, 120) : QSize(120, 0));
  });
  connect(zoom_slider_, &QSlider::valueChanged, this, [this](int position) {
    // updating_slider_ is set by SyncZoomSlider, so moving the slider to match a document does not
    // send the zoom back to that document.
    if (updating_slider_) return;
    if (TImageForm* form = windows_->ActiveDocument())
      form->SetZoomKeepCentre(SliderToZoom(position));
  });
}

// The Help menu's own commands, and Quick Compare, which acts while its
// button is held rather than on a click.
void TMainForm::BindWindowCommands() {
  CommandActions& c = *commands_;
  c.Bind(TCommand::HelpAboutAction, [this] {
    TAboutBox about(TAboutBox::Mode::kAbout, this);
    about.exec();
  });
  c.Bind(TCommand::HelpContentsAction, [this] { help_viewer_(kHelpContentsTopic); });
  AttachHelpTopicsEntry(menuBar(), this, [this](int topic) { help_viewer_(topic); });
  // Press-and-hold needs the toolbar's own button: without a "View" toolbar, or when the action's
  // widget is not a QToolButton, Quick Compare gets no pressed and released handlers.
  QToolBar* bar = ToolBarNamed(QStringLiteral("View"));
  if (!bar) return;
  QAction* compare = c.Action(TCommand::ViewQuickCompareAction);
  if (auto* button = qobject_cast<QToolButton*>(bar->widgetForAction(compare))) {
    connect(button, &QToolButton::pressed, this,
            [this] { document_commands_->QuickCompare(true); });
    connect(button, &QToolButton::released, this,
            [this] { document_commands_->QuickCompare(false); });
  }
}

// --- The documents ---------------------------------------------------------------------------

void TMainForm::FollowDocuments() {
  DocumentWindows* documents = windows_.get();
  connect(documents, &DocumentWindows::activeDocumentChanged, this,
          &TMainForm::ActiveDocumentChanged);
  connect(documents, &DocumentWindows::activeViewChanged, this, [this] {
    SyncZoomSlider();
    UpdateCommands();
  });
  connect(documents, &DocumentWindows::activeStateChanged, this, [this] {
    UpdateCommands();
    UpdateStatusBar();
  });
  connect(documents, &DocumentWindows::documentClosing, this,
          [this](TImageForm* form) { profiles_->SeeClosing(form); });
  connect(documents, &DocumentWindows::documentGone, this, [this] {
    // The refresh waits for the next event loop pass instead of running inside the signal's
    // emission.
    QTimer::singleShot(0, this, [this] {
      UpdateCommands();
      UpdateStatusBar();
    });
  });
}

void TMainForm::ActiveDocumentChanged() {
  profiles_->FollowActiveDocument();
  panels_->Reload();
  SyncZoomSlider();
  UpdateCommands();
  UpdateStatusBar();
}

void TMainForm::ReloadParameterPanels() { panels_->Reload(); }

void TMainForm::SyncZoomSlider() {
  TImageForm* form = windows_->ActiveDocument();
  // With no active document, or no slider because no toolbar holds that slot, the slider keeps its
  // position.
  if (!form || !zoom_slider_) return;
  updating_slider_ = true;
  zoom_slider_->setValue(ZoomToSlider(form->Zoom()));
  updating_slider_ = false;
}

void TMainForm::UpdateStatusBar() {
  MainStatusState state;
  TImageForm* form = windows_->ActiveDocument();
  // The status state starts empty; source description and progress are filled only when a document
  // is active, and busy stays false otherwise.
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
  state.icons = MainStateIcons(busy, false, false);
  if (batches_) batches_->FillStatus(state, busy);  // none while the window is destroyed
  status_->SetState(state);
}

void TMainForm::UpdateCommands() {
  std::optional<TDocumentFacts> facts;
  // facts stays empty without an active document, and CommandStates decides from that, the
  // clipboard and the program options.
  if (TImageForm* form = windows_->ActiveDocument()) facts = form->Facts();
  const TProgramOptions options = ProgramOptions(windows_->WorkspaceRules().flags(), settings_);
  const TCommandStates states = CommandStates(facts, clipboard_->ClipboardHasImage(), options);
  for (const TCommandEntry& entry : kCommandTable) {
    const TCommandState& state = states[entry.id];
    commands_->SetAllowed(entry.id, state.enabled);
    QAction* action = commands_->Action(entry.id);
    // Only checkable actions whose check differs are set, so unchanged commands are left alone.
    if (action->isCheckable() && action->isChecked() != state.checked)
      action->setChecked(state.checked);
  }
  if (zoom_slider_) zoom_slider_->setEnabled(states.zoom_slider);
  // Panels are told last, after every command has its new state.
  panels_->SeeState();  // a command may have changed what the panels' enabling follows
}

// --- Lifecycle -------------------------------------------------------------------------------

void TMainForm::Tick() {
  // Commands and the status bar are rebuilt only when the documents' tick reports a change, so an
  // idle tick does no refresh work.
  if (windows_->Tick()) {
    UpdateCommands();
    UpdateStatusBar();
  }
}

void TMainForm::BringToFront() {
  // A minimised window is restored first; raising and activating alone would leave it minimised.
  if (isMinimized()) showNormal();
  raise();
  activateWindow();
}

void TMainForm::EndSession() {
  // Set before close so closeEvent takes the path without questions.
  ending_session_ = true;
  close();
}

void TMainForm::closeEvent(QCloseEvent* event) {
  // At the end of the desktop session nobody is there to answer: the
  // documents go without questions when the window is destroyed, and their
  // jobs are stopped here so that they are ended by then.
  if (ending_session_) {
    windows_->StopAllJobs();
  } else if (!windows_->CloseAll()) {
    event->ignore();
    return;
  }
  // The help offer comes at most once per window and never at session end. Yes opens the FAQ topic
  // and cancels the close, so the window stays with the help shown; the next close does not offer
  // again.
  if (!ending_session_ && !help_offered_) {
    help_offered_ = true;
    if (ShowInfoBox(this, store_, kHelpOfferBox) == TBoxAnswer::kYes) {
      help_viewer_(kFaqHelpTopic);
      event->ignore();
      return;
    }
  }
  // Batch runs may still refuse to close, which cancels the close; the documents have already been
  // closed by CloseAll at this point.
  if (!batches_->CloseRuns(ending_session_)) {
    event->ignore();
    return;
  }
  // From here the close goes ahead: the tick stops before the dispatcher closes, then settings are
  // saved and the temporary files removed.
  timer_->stop();
  // No document is left to serve: workers that might still call are refused.
  dispatcher_->Close();
  settings_controller_->SaveSettings();
  windows_->WorkspaceRules().DeleteTemporaryFiles();
  event->accept();
}

void TMainForm::dragEnterEvent(QDragEnterEvent* event) {
  // Only drags carrying URLs are accepted; dropEvent then keeps the local ones.
  if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void TMainForm::dropEvent(QDropEvent* event) {
  // Local paths are split into files, opened at once as documents, and folders; URLs that are not
  // local files are ignored.
  QStringList files, folders;
  for (const QUrl& url : event->mimeData()->urls())
    if (url.isLocalFile())
      (QFileInfo(url.toLocalFile()).isDir() ? folders : files).append(url.toLocalFile());
  event->acceptProposedAction();
  windows_->OpenFileList(files);
  // A dropped folder is offered as a batch run, once the drop has ended.
  if (!folders.isEmpty())
    QTimer::singleShot(0, this, [this, folders] { batches_->OfferBatchForFolders(folders); });
}

}  // namespace qvx
