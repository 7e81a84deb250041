// Selections drawn with the mouse: rectangles, ellipses and polygons kept
// in the document's engine in resolution-free units, so that a shape stays
// on the same part of the picture at every zoom and after a resize.
//
// TSelectionDrawing is the drawing state machine of one document's two
// views, without a toolkit: the window feeds it the mouse events of the
// selection tool in view coordinates (the zoomed picture's pixels) and
// paints the outlines it returns. A shape being drawn stays here until it
// is finished, so a running compression never sees it; only kept shapes
// (all finished) enter the engine's list, and every change of that list in
// selective mode first ends the compression that reads it.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "documents/image_document.h"
#include "engine/selection.h"
#include "imaging/geometry.h"
#include "imaging/shapes.h"

namespace qvx {

// Which of the document's views an event comes from.
enum class TSelView : uint8_t { kSource, kResult };

// Mouse buttons, as a set for what is held.
enum TSelButton : uint8_t {
  kSelNoButton = 0,
  kSelLeftButton = 1,
  kSelRightButton = 2,
  kSelOtherButton = 4,
};

// --- Coordinates -------------------------------------------------------------
// View coordinates are the zoomed picture's: pixels × zoom ÷ 100. Each
// step rounds to the nearest integer, ties to even, with the scale factors
// held in single precision as the views hold them.
TPoint ViewToPixels(TPoint view, int zoom);
TPoint PixelsToView(TPoint pixels, int zoom);
TUnitPoint ViewToUnits(TPoint view, int zoom, PixelSize picture);
TPoint UnitsToPixelPoint(TUnitPoint units, PixelSize picture);
TPoint UnitsToView(TUnitPoint units, int zoom, PixelSize picture);

// A shape drawn on the two corners is kept only when its corners, in
// pixels, lie more than 2 pixels apart both ways.
bool LargeEnoughToKeep(TUnitPoint start, TUnitPoint end, PixelSize picture);

// An outline to paint, in view coordinates: a rectangle or an ellipse in
// the rectangle of two corners, or a closed polygon through its points.
struct TOutline {
  uint8_t shape = kSelRectangle;
  std::vector<TPoint> points;
  friend bool operator==(const TOutline&, const TOutline&) = default;
};

// The outline of a record at `zoom`; a polygon being drawn also shows the
// edges to the pointer (its end) once the pointer has moved.
TOutline OutlineOf(const TSelectionRecord& record, int zoom, PixelSize picture);

class TSelectionDrawing {
 public:
  // `document` outlives this.
  explicit TSelectionDrawing(TImageDocument& document);

  // --- Mouse events of the views, with the selection tool ---------------------
  // `at` is the pointer in the view's coordinates at `zoom`. Each returns
  // whether what the views show changed. Events of the other view are
  // ignored while a shape is drawn on one; nothing happens with another
  // tool.
  bool Press(TSelView view, TSelButton button, TPoint at, int zoom);
  bool Move(TSelView view, uint8_t held, TPoint at, int zoom);
  bool Release(TSelView view, TSelButton button, TPoint at, int zoom);
  // Drops the shape being drawn (another tool was chosen).
  bool Cancel();

  bool Drawing() const { return in_progress_.has_value(); }
  std::optional<TSelView> DrawingOn() const;
  // The shape being drawn, or none.
  const TSelectionRecord* InProgress() const;

  // --- Commands ----------------------------------------------------------------
  // Delete removes the last selection (the one being drawn, if any);
  // Delete All removes them all. In selective mode each records a change.
  void DeleteLast();
  void DeleteAll();
  // Hide All, and its undoing when the selection tool is chosen.
  void ToggleHide();
  void Show();

  // The selections, the one being drawn included.
  int SelectionCount() const;
  // Copy and Crop can take a part: the last selection is a rectangle, none
  // is being drawn, and the rectangle covers some of the picture.
  bool CanCrop() const;
  // That rectangle's corners in pixels, as entered but held to the
  // picture, when CanCrop holds.
  std::optional<TRect> CropPixels() const;

  // What a view paints over its picture: the result view shows every kept
  // selection unless they are hidden; a view shows the shape being drawn on
  // it.
  std::vector<TOutline> Outlines(TSelView view, int zoom) const;

 private:
  PixelSize Picture() const;
  void Begin(TSelView view, TPoint at, int zoom);
  bool Finish(bool keep);
  void Keep(TSelectionRecord record);
  void EndWorkIfSelective();

  TImageDocument& document_;
  std::optional<TSelectionRecord> in_progress_;
  TSelView drawing_on_ = TSelView::kSource;
};

}  // namespace qvx
