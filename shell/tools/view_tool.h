// ViewTool: one mouse tool of a document window's views. The window asks
// its current tool what a press, a move or a release over either view
// does and which cursor the views show; a tool reaches the window only
// through ViewToolHost. A new tool is a new file here, its TTool value and
// one line in MakeViewTool.
#pragma once

#include <memory>

#include "documents/command_state.h"
#include "documents/selection_drawing.h"
#include "documents/view_geometry.h"

class QMouseEvent;

namespace qvx {

class TEnhScrollBox;
class TImageDocument;

// What a tool may use of the window it works in.
class ViewToolHost {
 public:
  virtual ~ViewToolHost() = default;
  virtual TImageDocument& ToolDocument() = 0;
  // The source view, whose metrics stand for both views.
  virtual TEnhScrollBox* ToolSourceView() = 0;
  // The document's selections; none while the window has no document.
  virtual TSelectionDrawing* ToolSelections() = 0;
  virtual TSelView ToolSelView(const TEnhScrollBox* view) const = 0;
  // The selections changed: both views repaint and the commands follow.
  virtual void ToolSelectionsChanged() = 0;
  // Sets the zoom and scrolls both views to `centre`.
  virtual void ToolZoom(int zoom, CentreFractions centre) = 0;
  // The views show the tool's cursor, pressed or not.
  virtual void ToolShowCursor(bool pressed) = 0;
};

class ViewTool {
 public:
  virtual ~ViewTool() = default;
  // A button went down over `view`; false when the tool leaves the press
  // alone (a right click then opens the context menu).
  virtual bool Press(TEnhScrollBox* view, QMouseEvent* event) = 0;
  virtual void Move(TEnhScrollBox* view, QMouseEvent* event) = 0;
  virtual void Release(TEnhScrollBox* view, QMouseEvent* event) = 0;
  virtual TViewCursor Cursor(bool pressed) const = 0;
  // Another tool is chosen: what is half done is dropped.
  virtual void Deactivate() {}
  // The zoom tool runs on the main window's timer while a button is held.
  virtual bool Running() const { return false; }
  virtual void Tick() {}
};

std::unique_ptr<ViewTool> MakeMoveTool(ViewToolHost& host);
std::unique_ptr<ViewTool> MakeZoomTool(ViewToolHost& host);
std::unique_ptr<ViewTool> MakeSelectionTool(ViewToolHost& host);
std::unique_ptr<ViewTool> MakeViewTool(TTool tool, ViewToolHost& host);

}  // namespace qvx
