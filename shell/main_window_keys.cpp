/*
 * Filters key and tooltip events for the main window. When a ShortcutOverride key equals a
 * top-level menu mnemonic, the filter runs the enabled command bound to that key and stores the
 * key in swallowed_key_, which then eats the next press of it once. ToolTip events are dropped
 * while ShowTips is off.
 */
#include "shell/main_window_keys.h"

#include <QAction>
#include <QKeyEvent>
#include <QWidget>

#include "shell/menu_layout.h"

namespace qvx {

MainWindowKeys::MainWindowKeys(QWidget& window, CommandActions& commands,
                               const TAppSettings& settings)
    : window_(window), commands_(commands), settings_(settings) {}

bool MainWindowKeys::eventFilter(QObject* watched, QEvent* event) {
  // This check comes before the window test, so the stored press is eaten whichever object
  // receives it.
  if (event->type() == QEvent::KeyPress && swallowed_key_ != 0 &&
      static_cast<QKeyEvent*>(event)->keyCombination().toCombined() == swallowed_key_) {
    swallowed_key_ = 0;
    return true;
  }
  auto* widget = qobject_cast<QWidget*>(watched);
  if (!widget || widget->window() != &window_) return false;
  if (event->type() == QEvent::ToolTip) return !settings_.ShowTips;
  if (event->type() == QEvent::ShortcutOverride) return RunCommandOfMnemonic(event);
  return false;
}

bool MainWindowKeys::RunCommandOfMnemonic(QEvent* event) {
  auto* key = static_cast<QKeyEvent*>(event);
  const QKeySequence pressed(key->keyCombination());
  bool mnemonic = false;
  // Keys that are no menu's mnemonic return false here and are left to Qt.
  for (const TMenuSpec& menu : MainMenuLayout())
    mnemonic = mnemonic || QKeySequence::mnemonic(QString::fromUtf8(menu.caption)) == pressed;
  if (!mnemonic) return false;
  // The first enabled match in kCommandTable wins; if none is enabled, false lets the menu
  // mnemonic go ahead.
  for (const TCommandEntry& entry : kCommandTable) {
    QAction* action = commands_.Action(entry.id);
    if (action->isEnabled() && action->shortcut() == pressed) {
      swallowed_key_ = key->keyCombination().toCombined();
      event->accept();
      action->trigger();
      return true;
    }
  }
  return false;
}

}  // namespace qvx
