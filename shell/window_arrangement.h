// WindowArrangement: the Window menu: Cascade, the two tilings, Minimize
// All, Arrange All, Fit Window, and the list of the open windows.
#pragma once

#include <QObject>

#include "shell/command_table.h"

class QMdiArea;
class QMenu;

namespace qvx {

class DocumentWindows;

class WindowArrangement : public QObject {
 public:
  WindowArrangement(QMdiArea& area, CommandActions& commands, DocumentWindows& documents);

  // The list of the windows, after the menu's "WindowListStart" entry.
  void FillWindowList(QMenu* menu);

 private:
  void TileVertically();
  void ArrangeMinimized();

  QMdiArea& area_;
  DocumentWindows& documents_;
};

}  // namespace qvx
