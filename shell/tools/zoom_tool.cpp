// The zoom tool: while the left (in) or right (out) button is held, each
// tick of the main window's timer zooms a step, drifting towards the
// pointer.
#include <QMouseEvent>

#include "documents/image_document.h"
#include "documents/view_geometry.h"
#include "shell/controls/enh_scroll_box.h"
#include "shell/tools/view_tool.h"

namespace qvx {
namespace {

class ZoomViewTool final : public ViewTool {
 public:
  explicit ZoomViewTool(ViewToolHost& host) : host_(host) {}

  // Every press is the zoom tool's: the right button zooms out rather than
  // opening the context menu.
  bool Press(TEnhScrollBox* view, QMouseEvent* event) override {
    const Qt::MouseButton button = event->button();
    if (Running() || (button != Qt::LeftButton && button != Qt::RightButton)) return true;
    button_ = button;
    step_ = button == Qt::LeftButton ? kZoomToolStepIn : kZoomToolStepOut;
    Aim(view, event);
    host_.ToolShowCursor(true);
    return true;
  }

  void Move(TEnhScrollBox* view, QMouseEvent* event) override {
    if (Running()) Aim(view, event);
  }

  void Release(TEnhScrollBox*, QMouseEvent* event) override {
    if (Running() && event->button() == button_) button_ = Qt::NoButton;
  }

  TViewCursor Cursor(bool pressed) const override {
    return ViewCursorFor(TTool::kZoom, kSelRectangle, pressed);
  }

  bool Running() const override { return button_ != Qt::NoButton; }

  void Tick() override {
    if (!Running()) return;
    const std::optional<ZoomToolTick> tick =
        ZoomToolStep(host_.ToolDocument().Zoom(), step_, CentreOf(host_.ToolSourceView()->Metrics()),
                     target_);
    if (tick) host_.ToolZoom(tick->zoom, tick->scroll_to);
  }

 private:
  // The point the zoom drifts to, as a part of the picture.
  void Aim(TEnhScrollBox* view, QMouseEvent* event) {
    const QPoint at = view->ImagePoint(event->position());
    target_ = PointerFractions(host_.ToolSourceView()->Metrics(), at.x(), at.y());
  }

  ViewToolHost& host_;
  Qt::MouseButton button_ = Qt::NoButton;
  int step_ = 0;
  CentreFractions target_;
};

}  // namespace

std::unique_ptr<ViewTool> MakeZoomTool(ViewToolHost& host) {
  return std::make_unique<ZoomViewTool>(host);
}

}  // namespace qvx
