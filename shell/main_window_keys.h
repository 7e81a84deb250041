// MainWindowKeys: an application-wide event filter for the main window's
// keys and tooltips. Alt+H and Alt+V are both command shortcuts and the
// mnemonics of the Help and View menus; Qt finds the two ambiguous and
// runs neither, so the command wins here while it is enabled (as keyboard
// accelerators always won over menu mnemonics for the program's users) and
// the menu opens otherwise. With "ShowTips" off the window shows no tooltips.
#pragma once

#include <QObject>

#include "documents/app_settings.h"
#include "shell/command_table.h"

class QWidget;

namespace qvx {

class MainWindowKeys : public QObject {
 public:
  MainWindowKeys(QWidget& window, CommandActions& commands, const TAppSettings& settings);

  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  bool RunCommandOfMnemonic(QEvent* event);

  QWidget& window_;
  CommandActions& commands_;
  const TAppSettings& settings_;
  int swallowed_key_ = 0;  // the key press after a command took its key from a menu
};

}  // namespace qvx
