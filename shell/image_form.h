// TImageForm: a document window. It shows the source picture and the
// compressed result in two views that always show the same part at the same
// zoom, in one of three arrangements, with the document's status panels
// below them. The result view stays empty until the document has a result.
#pragma once

#include <QMdiSubWindow>
#include <QMenu>
#include <QPointer>
#include <memory>
#include <optional>
#include <string>

#include "documents/command_state.h"
#include "documents/status_figures.h"
#include "documents/view_geometry.h"
#include "io/picture_loader.h"

namespace qvx {

class TEnhScrollBox;
class DocumentPane;

class TImageForm : public QMdiSubWindow {
  Q_OBJECT
 public:
  // Loads `file`; nullptr with `error` set when it cannot be loaded.
  static TImageForm* Open(const std::string& file, const TFileFormatList& formats,
                          std::string& error);
  ~TImageForm() override;

  const std::string& Path() const { return path_; }
  const TImageFileInfo& Info() const { return info_; }
  const TBitmap& SourceBitmap() const { return *source_; }
  TEnhScrollBox* SourceView() const;
  TEnhScrollBox* ResultView() const;

  // --- View ------------------------------------------------------------------
  int Zoom() const { return zoom_; }
  void SetZoom(int zoom);
  void SetZoomKeepCentre(int zoom);
  void ZoomIn();
  void ZoomOut();
  void ZoomToFit();
  bool IsFitted() const;
  void CentreViews();
  // The zoom a new window opens at, then both views centred.
  void ApplyInitialZoom();
  void ScrollBothTo(CentreFractions centre);

  TArrangement Arrangement() const { return arrangement_; }
  void SetArrangement(TArrangement arrangement);

  // Resizes the window so that its views show the whole zoomed picture where
  // `area` (the main window's free area) allows.
  void FitWindow(QSize area);

  void SetQuickCompare(bool on);
  bool QuickCompare() const { return quick_compare_; }

  void SetTool(TTool tool);
  TTool Tool() const { return tool_; }
  bool ZoomToolActive() const { return zoom_tool_button_ != Qt::NoButton; }
  // One tick of the zoom tool; the main window's timer drives it.
  void ZoomToolTick();

  // What the command rules need to know about this document.
  TDocumentFacts Facts() const;

  // "ImageInfoOptions" for the status panels.
  void SetImageInfoOptions(int options);
  // The menu opened by a right click on the views or the status panels.
  void SetContextMenu(QMenu* menu) { context_menu_ = menu; }

 signals:
  // The zoom or the part shown changed.
  void viewChanged();

 private:
  TImageForm();
  void ConnectView(TEnhScrollBox* view);
  void Synchronise(TEnhScrollBox* leader, ScrollPosition position);
  void UpdateImageSizes();
  void UpdateTitle();
  void PressView(TEnhScrollBox* view, QMouseEvent* event);
  void MoveInView(TEnhScrollBox* view, QMouseEvent* event);
  void ReleaseView(TEnhScrollBox* view, QMouseEvent* event);
  void WheelZoom(TEnhScrollBox* view, int steps, QPointF viewport_point);
  void UpdateCursors(bool pressed);
  PixelSize ResultSize() const;

  std::string path_;
  TPicture picture_;
  TImageFileInfo info_;
  const TBitmap* source_ = nullptr;  // the picture's bitmap
  DocumentPane* pane_ = nullptr;
  int zoom_ = kActualSizeZoom;
  TArrangement arrangement_ = kSideBySide;
  bool quick_compare_ = false;
  bool synchronising_ = false;
  TTool tool_ = TTool::kMove;
  MoveTool move_tool_;
  bool moving_ = false;
  Qt::MouseButton zoom_tool_button_ = Qt::NoButton;
  int zoom_tool_step_ = 0;
  CentreFractions zoom_tool_target_;
  QPointer<QMenu> context_menu_;
};

// The document's status panels: source and result sizes side by side.
class DocumentStatusBar : public QWidget {
  Q_OBJECT
 public:
  explicit DocumentStatusBar(QWidget* parent);
  void SetPanels(DocumentPanel source, DocumentPanel result);
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void PaintPanel(QPainter& painter, const QRect& rect, const DocumentPanel& panel) const;
  DocumentPanel source_, result_;
};

}  // namespace qvx
