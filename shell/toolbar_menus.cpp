/*
 * Gives each toolbar a context menu, built anew on each request and freed on close, so its check
 * marks show the current settings. The look toggles write straight into the shared settings and
 * restyle every toolbar through SettingsController. Docked floats or docks the bar. Floating sends
 * the bar a press, move and release that drag its handle away from every dock. The area the bar
 * was docked in is kept as a property on the bar for DockToolBar. ShowToolBarFromMenu moves a bar
 * it shows to a floating place over the window when it is mostly out of sight.
 */
#include "shell/toolbar_menus.h"

#include <QAction>
#include <QApplication>
#include <QGuiApplication>
#include <QMainWindow>
#include <QMdiArea>
#include <QMenu>
#include <QMouseEvent>
#include <QScreen>
#include <QStyle>
#include <QToolBar>

#include "documents/toolbar_rules.h"
#include "shell/help.h"
#include "shell/main_window_link.h"
#include "shell/settings_controller.h"

namespace qvx {
namespace {

// A dynamic property on the bar holding its Qt::ToolBarArea as an int.
constexpr const char* kLastDockProperty = "qvxLastDock";

TRect ToRect(const QRect& r) {
  // Right and bottom lie one past the last pixel: QRect(10, 20, 100, 50) gives {10, 20, 110, 70}.
  return {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
}

TRect GlobalRect(const QWidget* widget) {
  return ToRect(QRect(widget->mapToGlobal(QPoint(0, 0)), widget->size()));
}

// Where the person would grab the toolbar: the middle of its handle.
QPoint HandleCentre(const QToolBar* bar) {
  const int extent = bar->style()->pixelMetric(QStyle::PM_ToolBarHandleExtent, nullptr, bar);
  // A horizontal bar has its handle at the left end, and a vertical one at the top: with an extent
  // of 10 and a 30-pixel-high bar this is (5, 15).
  return bar->orientation() == Qt::Horizontal ? QPoint(extent / 2, bar->height() / 2)
                                              : QPoint(bar->width() / 2, extent / 2);
}

void SendMouse(QToolBar* bar, QEvent::Type type, QPoint global, Qt::MouseButtons buttons) {
  // The event's own button is always the left one; `buttons` is the state after it, so a release
  // passes NoButton.
  QMouseEvent event(type, bar->mapFromGlobal(global), global, Qt::LeftButton, buttons,
                    Qt::NoModifier);
  QApplication::sendEvent(bar, &event);
}

}  // namespace

ToolbarMenus::ToolbarMenus(QMainWindow& window, QMdiArea& area, CommandActions& commands,
                           MainWindowLink& link, SettingsController& look, TAppSettings& settings)
    : window_(window),
      area_(area),
      commands_(commands),
      link_(link),
      look_(look),
      settings_(settings) {}

void ToolbarMenus::AttachTo(const std::vector<QToolBar*>& bars) {
  for (QToolBar* bar : bars) {
    bar->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(bar, &QWidget::customContextMenuRequested, this, [this, bar](const QPoint& at) {
      QMenu* menu = MakeToolbarMenu(bar);
      // A new menu on each request; it deletes itself once closed.
      menu->setAttribute(Qt::WA_DeleteOnClose);
      menu->popup(bar->mapToGlobal(at));
    });
  }
}

QMenu* ToolbarMenus::MakeToolbarMenu(QToolBar* bar) {
  auto* menu = new QMenu(&window_);
  menu->setObjectName(QStringLiteral("ToolbarMenu"));
  // `setting` is a member of the shared settings, so each toggle changes the program's value
  // directly.
  auto add_setting = [this, menu](const char* caption, bool& setting) {
    QAction* item = menu->addAction(QString::fromUtf8(caption));
    item->setCheckable(true);
    item->setChecked(setting);
    connect(item, &QAction::toggled, this, [this, &setting](bool on) {
      setting = on;
      look_.ApplyToolbarButtonLook();
    });
  };
  add_setting("Show &Tips", settings_.ShowTips);
  add_setting("&Flat Buttons", settings_.FlatButtons);
  add_setting("H&ighlight Pressed Buttons", settings_.HiliteButtons);
  QAction* docked = menu->addAction(QStringLiteral("&Docked"));
  docked->setCheckable(true);
  docked->setChecked(!bar->isFloating());
  // The QPointer turns a toolbar destroyed while the menu was open into a no-op.
  connect(docked, &QAction::triggered, this, [this, bar = QPointer<QToolBar>(bar)] {
    if (!bar) return;
    if (bar->isFloating())
      DockToolBar(bar);
    else
      FloatToolBar(bar, bar->mapToGlobal(QPoint(0, 0)) + QPoint(20, 20));
  });
  QAction* hide = menu->addAction(QStringLiteral("Hid&e"));
  connect(hide, &QAction::triggered, bar, &QToolBar::hide);
  menu->addSeparator();
  menu->addAction(commands_.Action(TCommand::OptPrefsAction));
  menu->addSeparator();
  QAction* help = menu->addAction(QStringLiteral("&Help..."));
  connect(help, &QAction::triggered, this, [this] { link_.ShowHelpTopic(kToolbarHelpTopic); });
  return menu;
}

bool ToolbarMenus::FloatToolBar(QToolBar* bar, QPoint global_top_left) {
  if (bar->isFloating()) {
    bar->move(global_top_left);
    return true;
  }
  // Recorded while the bar is still docked, for DockToolBar to read back.
  bar->setProperty(kLastDockProperty, static_cast<int>(window_.toolBarArea(bar)));
  // Qt floats a toolbar only by the person's drag of its handle: the same
  // drag, away from every dock, unplugs it. It then lands where it is moved.
  const QPoint grip = HandleCentre(bar);
  const QPoint pressed = bar->mapToGlobal(grip);
  const QRect window = window_.frameGeometry();
  // 400 pixels beyond the window frame's bottom-right corner; the press, move and release all go
  // to the bar itself.
  const QPoint away(window.right() + 400, window.bottom() + 400);
  SendMouse(bar, QEvent::MouseButtonPress, pressed, Qt::LeftButton);
  SendMouse(bar, QEvent::MouseMove, away, Qt::LeftButton);
  SendMouse(bar, QEvent::MouseButtonRelease, away, Qt::NoButton);
  // If the drag did not unplug the bar, it stays docked and is not moved.
  if (!bar->isFloating()) return false;
  bar->move(global_top_left);
  return true;
}

void ToolbarMenus::DockToolBar(QToolBar* bar) {
  const QVariant last = bar->property(kLastDockProperty);
  const auto area =
      last.isValid() ? static_cast<Qt::ToolBarArea>(last.toInt()) : window_.toolBarArea(bar);
  window_.addToolBar(area == Qt::NoToolBarArea ? Qt::TopToolBarArea : area, bar);
  bar->show();
}

void ToolbarMenus::ShowToolBarFromMenu(QToolBar* bar, bool visible) {
  bar->setVisible(visible);
  if (!visible) return;
  std::vector<TRect> screens;
  for (const QScreen* screen : QGuiApplication::screens())
    screens.push_back(ToRect(screen->geometry()));
  const TRect main_window = GlobalRect(&window_);
  // Only a floating bar mostly outside the window, or a bar mostly off the screens, is moved; any
  // other bar stays where it is.
  if (!ToolbarMostlyOutside(bar->isFloating(), GlobalRect(bar), main_window, screens)) return;
  // The bottom dock begins where the document area ends.
  const int bottom_dock_top = GlobalRect(&area_).bottom;
  const TRect place = FloatingToolbarPlace(GlobalRect(bar), main_window, bottom_dock_top);
  FloatToolBar(bar, QPoint(place.left, place.top));
}

}  // namespace qvx
