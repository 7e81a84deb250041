// The selection tool: draws rectangles, ellipses and polygons on either
// view into the document's selections (TSelectionDrawing holds the rules).
#include <QMouseEvent>

#include "documents/image_document.h"
#include "documents/selection_drawing.h"
#include "shell/controls/enh_scroll_box.h"
#include "shell/tools/view_tool.h"

namespace qvx {
namespace {

TSelButton SelButtonOf(Qt::MouseButton button) {
  switch (button) {
    case Qt::NoButton: return kSelNoButton;
    case Qt::LeftButton: return kSelLeftButton;
    case Qt::RightButton: return kSelRightButton;
    default: return kSelOtherButton;
  }
}

uint8_t SelButtonsOf(Qt::MouseButtons buttons) {
  uint8_t held = kSelNoButton;
  if (buttons & Qt::LeftButton) held |= kSelLeftButton;
  if (buttons & Qt::RightButton) held |= kSelRightButton;
  if (buttons & ~(Qt::LeftButton | Qt::RightButton)) held |= kSelOtherButton;
  return held;
}

TPoint SelPointOf(QPoint at) { return {at.x(), at.y()}; }

class SelectionViewTool final : public ViewTool {
 public:
  explicit SelectionViewTool(ViewToolHost& host) : host_(host) {}

  bool Press(TEnhScrollBox* view, QMouseEvent* event) override {
    TSelectionDrawing* selections = host_.ToolSelections();
    if (!selections) return false;
    const bool drawing = selections->Drawing();
    // With nothing being drawn a right click is the context menu's.
    if (event->button() == Qt::RightButton && !drawing) return false;
    const QPoint at = view->ImagePoint(event->position());
    const PixelSize image = view->ImageSize();
    const bool over_picture =
        at.x() >= 0 && at.y() >= 0 && at.x() < image.width && at.y() < image.height;
    // A shape starts and takes its corners on the picture; the right button
    // ends a polygon wherever it is pressed over its view.
    if (over_picture || (drawing && event->button() == Qt::RightButton)) {
      if (selections->Press(host_.ToolSelView(view), SelButtonOf(event->button()), SelPointOf(at),
                            Zoom()))
        host_.ToolSelectionsChanged();
    }
    return true;
  }

  void Move(TEnhScrollBox* view, QMouseEvent* event) override {
    TSelectionDrawing* selections = host_.ToolSelections();
    if (!selections) return;
    const QPoint at = view->ImagePoint(event->position());
    if (selections->Move(host_.ToolSelView(view), SelButtonsOf(event->buttons()), SelPointOf(at),
                         Zoom()))
      view->viewport()->update();
  }

  void Release(TEnhScrollBox* view, QMouseEvent* event) override {
    TSelectionDrawing* selections = host_.ToolSelections();
    if (!selections) return;
    const QPoint at = view->ImagePoint(event->position());
    if (selections->Release(host_.ToolSelView(view), SelButtonOf(event->button()), SelPointOf(at),
                            Zoom()))
      host_.ToolSelectionsChanged();
  }

  TViewCursor Cursor(bool pressed) const override {
    return ViewCursorFor(TTool::kSelection, host_.ToolDocument().SelShape(), pressed);
  }

  // A shape half drawn is dropped with the tool.
  void Deactivate() override {
    if (TSelectionDrawing* selections = host_.ToolSelections(); selections && selections->Cancel())
      host_.ToolSelectionsChanged();
  }

 private:
  int Zoom() const { return host_.ToolDocument().Zoom(); }

  ViewToolHost& host_;
};

}  // namespace

std::unique_ptr<ViewTool> MakeSelectionTool(ViewToolHost& host) {
  return std::make_unique<SelectionViewTool>(host);
}

}  // namespace qvx
