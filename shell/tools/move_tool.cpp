// The move tool: dragging with the left button scrolls the views.
#include <QMouseEvent>

#include "documents/view_geometry.h"
#include "shell/controls/enh_scroll_box.h"
#include "shell/tools/view_tool.h"

namespace qvx {
namespace {

// Scrolls by the offsets MoveTool works out from successive image points. moving_ holds from a
// left press until the left release, so only a drag begun by this tool's left press scrolls.
class MoveViewTool final : public ViewTool {
 public:
  explicit MoveViewTool(ViewToolHost& host) : host_(host) {}

  bool Press(TEnhScrollBox* view, QMouseEvent* event) override {
    // Other buttons return false, which leaves a right click to the context menu.
    if (event->button() != Qt::LeftButton) return false;
    const QPoint at = view->ImagePoint(event->position());
    drag_.Press(at.x(), at.y());
    moving_ = true;
    host_.ToolShowCursor(true);
    return true;
  }

  void Move(TEnhScrollBox* view, QMouseEvent* event) override {
    // A move with any other button also held, or with a modifier key down, is ignored.
    if (!moving_ || event->buttons() != Qt::LeftButton || event->modifiers() != Qt::NoModifier)
      return;
    const QPoint at = view->ImagePoint(event->position());
    if (std::optional<ScrollPosition> by = drag_.Drag(at.x(), at.y())) {
      const ScrollPosition now = view->Position();
      // The offset is added to the current position: at (100, 40) an offset of (-5, 3) scrolls to
      // (95, 43).
      view->ScrollTo({now.x + by->x, now.y + by->y});
    }
  }

  void Release(TEnhScrollBox*, QMouseEvent* event) override {
    // Releasing any other button keeps the drag going.
    if (event->button() == Qt::LeftButton) moving_ = false;
  }

  TViewCursor Cursor(bool pressed) const override {
    return ViewCursorFor(TTool::kMove, kSelRectangle, pressed);
  }

 private:
  ViewToolHost& host_;
  MoveTool drag_;
  bool moving_ = false;
};

}  // namespace

std::unique_ptr<ViewTool> MakeMoveTool(ViewToolHost& host) {
  return std::make_unique<MoveViewTool>(host);
}

}  // namespace qvx
