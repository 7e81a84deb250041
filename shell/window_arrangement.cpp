/*
 * Binds the Window menu's commands to actions on the MDI area and rebuilds that menu's list of
 * open windows. The constructor ties each command to a lambda over area_, two of them to the
 * private arrangers, which place subwindows by hand from the viewport size. FillWindowList expects
 * a menu entry named "WindowListStart" and replaces what follows it on each call.
 */
#include "shell/window_arrangement.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPointer>

#include "shell/document_windows.h"
#include "shell/image_form.h"

namespace qvx {

WindowArrangement::WindowArrangement(QMdiArea& area, CommandActions& commands,
                                     DocumentWindows& documents)
    : area_(area), documents_(documents) {
  using C = TCommand;
  commands.Bind(C::WindowCascadeAction, [this] { area_.cascadeSubWindows(); });
  commands.Bind(C::WindowTileHorizontalAction, [this] { area_.tileSubWindows(); });
  commands.Bind(C::WindowTileVerticalAction, [this] { TileVertically(); });
  commands.Bind(C::WindowMinimizeAllAction, [this] {
    for (QMdiSubWindow* window : area_.subWindowList()) window->showMinimized();
  });
  commands.Bind(C::WindowArrangeAllAction, [this] { ArrangeMinimized(); });
  commands.Bind(C::WindowFitAction, [this] {
    // Fit Window does nothing when there is no active document.
    if (TImageForm* form = documents_.ActiveDocument()) form->FitWindow(area_.viewport()->size());
  });
}

// Side by side, full height: the tiling Qt lacks.
void WindowArrangement::TileVertically() {
  QList<QMdiSubWindow*> shown;
  for (QMdiSubWindow* w : area_.subWindowList())
    if (!w->isMinimized()) shown.append(w);
  if (shown.isEmpty()) return;
  const QSize area = area_.viewport()->size();
  // Integer division: three windows in a 1000-pixel-wide viewport get 333 each, leaving one pixel
  // column unused at the right.
  const int width = area.width() / static_cast<int>(shown.size());
  for (qsizetype i = 0; i < shown.size(); ++i) {
    shown[i]->showNormal();
    shown[i]->setGeometry(static_cast<int>(i) * width, 0, width, area.height());
  }
}

// Lines the minimised windows up along the bottom edge.
void WindowArrangement::ArrangeMinimized() {
  int left = 0;
  const int bottom = area_.viewport()->height();
  for (QMdiSubWindow* window : area_.subWindowList()) {
    if (!window->isMinimized()) continue;
    // Minimised windows line up left to right in the area's list order, with no wrapping when they
    // pass the right edge.
    window->move(left, bottom - window->height());
    left += window->width();
  }
}

void WindowArrangement::FillWindowList(QMenu* menu) {
  // Only entries after the marker are removed; without a marker nothing is removed and the list is
  // simply appended.
  bool after_start = false;
  for (QAction* item : menu->actions()) {
    if (after_start) {
      menu->removeAction(item);
      item->deleteLater();
    }
    if (item->objectName() == QLatin1String("WindowListStart")) after_start = true;
  }
  int number = 1;
  for (QMdiSubWindow* window : area_.subWindowList()) {
    // An "&" of a file name is shown, not taken as an access key.
    QString title = window->windowTitle();
    title.replace(QLatin1Char('&'), QStringLiteral("&&"));
    // Only windows 1 to 9 get a digit access key; the tenth reads "10 name".
    QString caption = number < 10 ? QStringLiteral("&%1 %2").arg(number).arg(title)
                                  : QStringLiteral("%1 %2").arg(number).arg(title);
    QAction* item = menu->addAction(caption);
    item->setCheckable(true);
    item->setChecked(window == area_.currentSubWindow());
    // The QPointer becomes null if the window closes before this item fires, so the lambda
    // returns.
    connect(item, &QAction::triggered, this, [this, window = QPointer<QMdiSubWindow>(window)] {
      if (!window) return;
      if (window->isMinimized()) window->showNormal();
      area_.setActiveSubWindow(window);
    });
    ++number;
  }
}

}  // namespace qvx
