// ToolbarMenus: the toolbars' own menus. Every toolbar opens a context
// menu (the buttons' look, Docked, Hide, Preferences, Help), and the View
// menu's "Toolbars" submenu brings a shown toolbar back where the person
// can see it.
#pragma once

#include <QObject>
#include <QPoint>
#include <vector>

#include "documents/app_settings.h"
#include "shell/command_table.h"

class QMainWindow;
class QMdiArea;
class QMenu;
class QToolBar;

namespace qvx {

class MainWindowLink;
class SettingsController;

class ToolbarMenus : public QObject {
 public:
  // The toolbars are docked in `window` around `area`.
  ToolbarMenus(QMainWindow& window, QMdiArea& area, CommandActions& commands, MainWindowLink& link,
               SettingsController& look, TAppSettings& settings);

  // Gives each of `bars` its context menu.
  void AttachTo(const std::vector<QToolBar*>& bars);
  // The context menu of `bar` (the caller shows and frees it).
  QMenu* MakeToolbarMenu(QToolBar* bar);
  // Undocks `bar` to float at a place; false when it could not be undocked.
  bool FloatToolBar(QToolBar* bar, QPoint global_top_left);
  // Docks a floating `bar` back where it was docked last.
  void DockToolBar(QToolBar* bar);
  // The Toolbars submenu's toggle: a bar shown mostly outside the window or
  // off the screens comes back floating over the window.
  void ShowToolBarFromMenu(QToolBar* bar, bool visible);

 private:
  QMainWindow& window_;
  QMdiArea& area_;
  CommandActions& commands_;
  MainWindowLink& link_;
  SettingsController& look_;
  TAppSettings& settings_;
};

}  // namespace qvx
