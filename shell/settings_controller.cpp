/*
 * Ties the main window to the program's settings, which it shares by reference with the rest of
 * the program. The preferences command opens a dialog on a copy of the settings. An accepted copy
 * goes back into the shared settings, is written to the store, and its ratio-search limits are
 * pushed to the open documents. At start RestorePlacement centres a designed size on the primary
 * screen as the fallback and keeps the chosen placement on some screen. It then restores the
 * toolbar layout and the buttons' look. At exit SaveSettings writes the placement and toolbar
 * layout once.
 */
#include "shell/settings_controller.h"

#include <QGuiApplication>
#include <QMainWindow>
#include <QMenu>
#include <QScreen>
#include <QToolBar>
#include <algorithm>
#include <optional>
#include <string>

#include "documents/status_figures.h"
#include "shell/document_windows.h"
#include "shell/image_form.h"
#include "shell/preferences_dialog.h"

namespace qvx {
namespace {

// The toolbar layout is kept under this group and key as the Base64 text of
// QMainWindow::saveState.
constexpr const char* kToolbarsGroup = "Toolbars";
constexpr const char* kToolbarsStateKey = "State";

// The available areas of the screens.
std::vector<TRect> ScreenAreas() {
  std::vector<TRect> areas;
  for (const QScreen* screen : QGuiApplication::screens()) {
    const QRect r = screen->availableGeometry();
    // Right and bottom are left + width and top + height, one past the last pixel: a 1920x1080
    // screen at 0,0 gives {0, 0, 1920, 1080}.
    areas.push_back({r.left(), r.top(), r.left() + r.width(), r.top() + r.height()});
  }
  return areas;
}

}  // namespace

// The command table is only used here to bind the preferences action; it is not kept.
SettingsController::SettingsController(QMainWindow& window, CommandActions& commands,
                                       DocumentWindows& documents, TAppSettings& settings,
                                       SettingsStore& store)
    : window_(window), documents_(documents), settings_(settings), store_(store) {
  commands.Bind(TCommand::OptPrefsAction, [this] { ShowPreferences(); });
}

void SettingsController::ShowPreferences() {
  // The profile names come with the profile menus; until they are built
  // the list offers none.
  std::optional<TAppSettings> edited = RunPreferencesDialog(&window_, settings_, {});
  // An empty result means the dialog was cancelled, and nothing changes.
  if (!edited) return;
  // The dialog worked on a copy, so its values reach the shared settings only here, and are then
  // written out.
  CopyGeneralSettings(*edited, settings_);
  settings_.WriteGeneral(store_);
  // Running documents search their held ratio with the new limits from now on.
  for (TImageForm* form : documents_.Documents()) {
    // Windows without a document have no working settings to update.
    if (!form->HasDocument()) continue;
    TWorkingSettings& working = form->Document().ResultJPEG.settings;
    working.MaxAttempts = settings_.ComprRatioMaxNumAppr;
    working.RatioTolerance = settings_.ComprRatioMaxDiff;
  }
}

void SettingsController::RestorePlacement() {
  // With no primary screen the fallback area is the design size at the origin, so the centred
  // placement lands at 0,0.
  const QRect screen = QGuiApplication::primaryScreen()
                           ? QGuiApplication::primaryScreen()->availableGeometry()
                           : QRect(0, 0, kMainFormDesignWidth, kMainFormDesignHeight);
  // Centred on the screen's available area: a 1920x1080 screen at 0,0 gives left (1920-909)/2 =
  // 505 and top (1080-645)/2 = 217.
  TMainWindowPlacement designed{false, screen.x() + (screen.width() - kMainFormDesignWidth) / 2,
                                screen.y() + (screen.height() - kMainFormDesignHeight) / 2,
                                kMainFormDesignWidth, kMainFormDesignHeight};
  // StartPlacement picks between the stored placement and `designed`; OnSomeScreen then checks the
  // result against the screens' available areas.
  TMainWindowPlacement at = StartPlacement(settings_, designed);
  at = OnSomeScreen(at, designed, ScreenAreas());
  // Only the width is raised to the minimum, so a stored width of 200 opens at 300.
  window_.setGeometry(at.left, at.top, std::max(at.width, kMainFormMinimumWidth), at.height);
  // Maximizing after setGeometry keeps the stored geometry as the one the window returns to when
  // restored.
  if (at.maximized) window_.setWindowState(window_.windowState() | Qt::WindowMaximized);
  if (settings_.SaveToolbarsPos) {
    // A missing key leaves Qt's default layout, and a layout saved under another
    // kToolbarStateVersion is refused by restoreState.
    if (std::optional<std::string> state = store_.Value(kToolbarsGroup, kToolbarsStateKey))
      window_.restoreState(QByteArray::fromBase64(QByteArray::fromStdString(*state)),
                           kToolbarStateVersion);
  }
  ApplyToolbarButtonLook();
}

void SettingsController::SaveSettings() {
  // Only the first call writes; later calls return at once.
  if (saved_) return;
  saved_ = true;
  settings_.MainFormMaximized = window_.isMaximized();
  // Geometry is recorded only in the normal state, so a maximized or minimized window keeps the
  // last normal placement in the settings.
  if (window_.windowState() == Qt::WindowNoState) {
    QRect frame = window_.geometry();
    settings_.MainFormLeft = frame.x();
    settings_.MainFormTop = frame.y();
    settings_.MainFormWidth = frame.width();
    settings_.MainFormHeight = frame.height();
  }
  settings_.WriteAtExit(store_);
  // The layout is always written, even when SaveToolbarsPos is off; RestorePlacement reads it back
  // only when that setting is on.
  store_.SetValue(kToolbarsGroup, kToolbarsStateKey,
                  window_.saveState(kToolbarStateVersion).toBase64().toStdString());
}

void SettingsController::ApplyToolbarButtonLook() {
  // Qt's toolbar buttons already show their border only under the mouse
  // and fill a button that is down; the settings can take either away.
  QString sheet;
  // Each setting that is off adds one rule; with both on the sheet is empty and Qt's default look
  // returns.
  if (!settings_.FlatButtons) sheet += QStringLiteral("QToolButton { border: none; } ");
  if (!settings_.HiliteButtons)
    sheet += QStringLiteral("QToolButton:checked { background: transparent; } ");
  // Only toolbars that are children of the window at this moment are styled.
  for (QToolBar* bar : window_.findChildren<QToolBar*>()) bar->setStyleSheet(sheet);
}

void SettingsController::FillFileSizeUnitsMenu(QMenu* menu) {
  struct Unit {
    const char* caption;
    TFileSizeUnitsItem item;
  };
  // The table's order is the menu's order.
  static constexpr Unit kUnits[] = {
      {"&Bytes", TFileSizeUnitsItem::kBytes},
      {"&KBytes", TFileSizeUnitsItem::kKBytes},
      {"Download Time at &28.8 Kbit", TFileSizeUnitsItem::kDownload28k8},
      {"Download Time at &56 KBit", TFileSizeUnitsItem::kDownload56k}};
  for (const Unit& unit : kUnits) {
    QAction* item = menu->addAction(QString::fromUtf8(unit.caption));
    item->setCheckable(true);
    // `unit` is captured by value, so each action sets its own unit.
    connect(item, &QAction::triggered, this, [this, unit] {
      settings_.ImageInfoOptions = ChooseFileSizeUnits(settings_.ImageInfoOptions, unit.item);
      for (TImageForm* form : documents_.Documents())
        form->SetImageInfoOptions(settings_.ImageInfoOptions);
    });
    // The check marks are refreshed each time the menu opens, from whatever the options are then;
    // the connection ends with the action.
    connect(menu, &QMenu::aboutToShow, item, [this, item, unit] {
      item->setChecked(IsChecked(settings_.ImageInfoOptions, unit.item));
    });
  }
}

}  // namespace qvx
