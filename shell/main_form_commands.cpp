// The File, View and Window commands, and the document's Save, Compress and Stop.
#include <QFileDialog>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QToolBar>
#include <QToolButton>

#include "shell/about_box.h"
#include "shell/help.h"
#include "shell/image_form.h"
#include "shell/main_form.h"

namespace qvx {

// Connects the File, Edit, View, Window and Help commands to their handlers, then binds the dialog
// commands. The View toolbar must already exist when this runs. Without it, ToolBarNamed finds
// nothing and the Quick Compare press and release hookup is skipped.
void TMainForm::BindCommands() {
  using C = TCommand;
  CommandActions& c = *commands_;
  c.Bind(C::FileOpenAction, [this] { FileOpen(); });
  c.Bind(C::FileCloseAction, [this] {
    // With no current subwindow nothing happens. Otherwise the subwindow goes through its own
    // close handling.
    if (QMdiSubWindow* window = mdi_->currentSubWindow()) window->close();
  });
  c.Bind(C::FileExitAction, [this] { close(); });
  c.Bind(C::FileSaveAction, [this] { SaveActive(false); });
  c.Bind(C::FileSaveAsAction, [this] { SaveActive(true); });
  c.Bind(C::EditCompressAction, [this] {
    if (TImageForm* form = ActiveDocument()) form->CompressNow();
    // Commands and status bar are refreshed even when there was no active document to compress.
    UpdateCommands();
    UpdateStatusBar();
  });
  c.Bind(C::EditStopAction, [this] {
    if (TImageForm* form = ActiveDocument()) form->Document().Stop();
  });
  c.Bind(C::WindowCascadeAction, [this] { mdi_->cascadeSubWindows(); });
  c.Bind(C::WindowTileHorizontalAction, [this] { mdi_->tileSubWindows(); });
  c.Bind(C::WindowTileVerticalAction, [this] {
    // Side by side, full height: the tiling Qt lacks.
    const QList<QMdiSubWindow*> windows = mdi_->subWindowList();
    QList<QMdiSubWindow*> shown;
    for (QMdiSubWindow* w : windows)
      if (!w->isMinimized()) shown.append(w);
    if (shown.isEmpty()) return;
    const QSize area = mdi_->viewport()->size();
    // Each shown window gets an equal share of the viewport width, rounded down. For example, 1000
    // pixels over 3 windows gives 333 each, placed at 0, 333 and 666, and the last pixel column is
    // left uncovered.
    const int width = area.width() / static_cast<int>(shown.size());
    for (qsizetype i = 0; i < shown.size(); ++i) {
      // showNormal comes before setGeometry so that a maximised window leaves that state and takes
      // the new size.
      shown[i]->showNormal();
      shown[i]->setGeometry(static_cast<int>(i) * width, 0, width, area.height());
    }
  });
  c.Bind(C::WindowMinimizeAllAction, [this] {
    for (QMdiSubWindow* window : mdi_->subWindowList()) window->showMinimized();
  });
  c.Bind(C::WindowArrangeAllAction, [this] {
    // Lines the minimised windows up along the bottom edge.
    int left = 0;
    const int bottom = mdi_->viewport()->height();
    for (QMdiSubWindow* window : mdi_->subWindowList()) {
      if (!window->isMinimized()) continue;
      // Each minimised window sits with its bottom on the viewport's bottom edge, and the next one
      // starts where this one ends. Two windows 160 wide get left edges 0 and 160. Windows that
      // are not minimised are left where they are.
      window->move(left, bottom - window->height());
      left += window->width();
    }
  });
  c.Bind(C::HelpAboutAction, [this] { ShowAbout(); });
  c.Bind(C::HelpContentsAction, [this] { help_viewer_(kHelpContentsTopic); });
  // Help topics go through the same help_viewer_ as Contents, so a viewer set with SetHelpViewer
  // receives these calls too.
  AttachHelpTopicsEntry(menuBar(), this, [this](int topic) { help_viewer_(topic); });
  c.Bind(C::ViewZoomInAction, [this] { WithDocument(&TImageForm::ZoomIn); });
  c.Bind(C::ViewZoomOutAction, [this] { WithDocument(&TImageForm::ZoomOut); });
  c.Bind(C::ViewZoomFitAction, [this] { WithDocument(&TImageForm::ZoomToFit); });
  c.Bind(C::ViewCenterAction, [this] { WithDocument(&TImageForm::CentreViews); });
  // Actual size goes through SetZoomKeepCentre with kActualSizeZoom rather than a zoom step, so it
  // works from any current zoom.
  c.Bind(C::ViewActSizeAction, [this] {
    if (TImageForm* form = ActiveDocument()) form->SetZoomKeepCentre(kActualSizeZoom);
  });
  c.Bind(C::ViewArrHorzAction, [this] { SetArrangement(kSideBySide); });
  c.Bind(C::ViewArrVertAction, [this] { SetArrangement(kStacked); });
  c.Bind(C::ViewArrResAction, [this] { SetArrangement(kResultOnly); });
  c.Bind(C::WindowFitAction, [this] {
    if (TImageForm* form = ActiveDocument()) form->FitWindow(mdi_->viewport()->size());
  });

  // Quick Compare acts while its button is held, not on a click; the
  // binding only lets the rules enable it once there is a result.
  c.Bind(C::ViewQuickCompareAction, [] {});
  if (QToolBar* bar = ToolBarNamed(QStringLiteral("View"))) {
    if (auto* button =
            qobject_cast<QToolButton*>(bar->widgetForAction(c.Action(C::ViewQuickCompareAction)))) {
      connect(button, &QToolButton::pressed, this, [this] { QuickComparePressed(true); });
      connect(button, &QToolButton::released, this, [this] { QuickComparePressed(false); });
    }
  }
  BindDialogCommands();  // main_form_dialogs.cpp
}

// Calls a TImageForm member on the active document through a pointer to member. With no active
// document it does nothing.
void TMainForm::WithDocument(void (TImageForm::*action)()) {
  if (TImageForm* form = ActiveDocument()) (form->*action)();
}

// The int is one of kSideBySide, kStacked or kResultOnly and is cast to TArrangement. Commands are
// refreshed even when no document is active.
void TMainForm::SetArrangement(int arrangement) {
  if (TImageForm* form = ActiveDocument())
    form->SetArrangement(static_cast<TArrangement>(arrangement));
  UpdateCommands();
}

void TMainForm::QuickComparePressed(bool down) {
  if (TImageForm* form = ActiveDocument()) form->SetQuickCompare(down);
}

// Save As asks for a name and plain Save does not. Commands and status bar are refreshed
// afterwards either way.
void TMainForm::SaveActive(bool ask_name) {
  TImageForm* form = ActiveDocument();
  if (!form) return;
  if (ask_name)
    form->SaveDocumentAs();
  else
    form->SaveDocument();
  UpdateCommands();
  UpdateStatusBar();
}

void TMainForm::ShowAbout() {
  // The box is modal: exec returns only once it has been closed.
  TAboutBox about(TAboutBox::Mode::kAbout, this);
  about.exec();
}

}  // namespace qvx
