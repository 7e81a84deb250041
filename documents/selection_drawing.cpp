#include "documents/selection_drawing.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

#include "engine/selective.h"
#include "imaging/rounding.h"

namespace qvx {

// --- Coordinates ---------------------------------------------------------------------

TPoint ViewToPixels(TPoint view, int zoom) {
  const float to_pixels = 100.0f / static_cast<float>(zoom);
  return {RoundToInt(static_cast<float>(view.X) * to_pixels),
          RoundToInt(static_cast<float>(view.Y) * to_pixels)};
}

TPoint PixelsToView(TPoint pixels, int zoom) {
  const float to_view = static_cast<float>(zoom) / 100.0f;
  return {RoundToInt(static_cast<float>(pixels.X) * to_view),
          RoundToInt(static_cast<float>(pixels.Y) * to_view)};
}

TUnitPoint ViewToUnits(TPoint view, int zoom, PixelSize picture) {
  const TPoint pixels = ViewToPixels(view, zoom);
  return PixelToUnits(pixels.X, pixels.Y, picture.width, picture.height);
}

TPoint UnitsToPixelPoint(TUnitPoint units, PixelSize picture) {
  return {UnitsToPixels(units.x, picture.width), UnitsToPixels(units.y, picture.height)};
}

TPoint UnitsToView(TUnitPoint units, int zoom, PixelSize picture) {
  return PixelsToView(UnitsToPixelPoint(units, picture), zoom);
}

bool LargeEnoughToKeep(TUnitPoint start, TUnitPoint end, PixelSize picture) {
  const TPoint a = UnitsToPixelPoint(start, picture), b = UnitsToPixelPoint(end, picture);
  return std::abs(b.X - a.X) > 2 && std::abs(b.Y - a.Y) > 2;
}

TOutline OutlineOf(const TSelectionRecord& record, int zoom, PixelSize picture) {
  TOutline outline;
  outline.shape = record.shape;
  auto view = [&](TUnitPoint p) { return UnitsToView(p, zoom, picture); };
  // Until the pointer has moved, a shape being drawn has nothing to show.
  const bool pointer_known = record.finished || record.outline_drawn;
  switch (record.shape) {
    case kSelRectangle:
    case kSelEllipse:
      if (pointer_known) outline.points = {view(record.start), view(record.end)};
      break;
    case kSelPolygon:
      for (const TUnitPoint& vertex : record.vertices) outline.points.push_back(view(vertex));
      // The edge to the pointer and the one closing back from it.
      if (!record.finished && record.outline_drawn) outline.points.push_back(view(record.end));
      if (outline.points.size() < 2) outline.points.clear();
      break;
    default: break;  // a shape of a newer program: carried along, not shown
  }
  return outline;
}

// --- Drawing ---------------------------------------------------------------------------

TSelectionDrawing::TSelectionDrawing(TImageDocument& document) : document_(document) {}

PixelSize TSelectionDrawing::Picture() const {
  return {document_.Source().Width(), document_.Source().Height()};
}

std::optional<TSelView> TSelectionDrawing::DrawingOn() const {
  if (!in_progress_) return std::nullopt;
  return drawing_on_;
}

const TSelectionRecord* TSelectionDrawing::InProgress() const {
  return in_progress_ ? &*in_progress_ : nullptr;
}

bool TSelectionDrawing::Press(TSelView view, TSelButton button, TPoint at, int zoom) {
  const PixelSize picture = Picture();
  if (document_.Tool() != TTool::kSelection || zoom <= 0 || picture.width <= 0 || picture.height <= 0)
    return false;
  if (!in_progress_) {
    if (button != kSelLeftButton) return false;
    Begin(view, at, zoom);
    return true;
  }
  // Only a polygon takes presses after its first, and only on its view.
  if (view != drawing_on_ || in_progress_->shape != kSelPolygon) return false;
  TSelectionRecord& polygon = *in_progress_;
  const TUnitPoint point = ViewToUnits(at, zoom, picture);
  if (button == kSelLeftButton) {
    polygon.vertices.push_back(point);
    if (polygon.vertices.size() == 2) polygon.vertex_added = true;
    return true;
  }
  if (button != kSelRightButton) return false;
  // The right button ends the polygon at the pointer; a single vertex is
  // no area.
  polygon.finished = true;
  polygon.end = point;
  const bool keep = polygon.vertices.size() > 1;
  if (keep) polygon.vertices.push_back(point);
  return Finish(keep);
}

void TSelectionDrawing::Begin(TSelView view, TPoint at, int zoom) {
  TSelectionRecord record;
  record.shape = static_cast<uint8_t>(document_.SelShape());
  record.start = ViewToUnits(at, zoom, Picture());
  if (record.shape == kSelPolygon) record.vertices.push_back(record.start);
  in_progress_ = std::move(record);
  drawing_on_ = view;
}

bool TSelectionDrawing::Move(TSelView view, uint8_t held, TPoint at, int zoom) {
  if (!in_progress_ || view != drawing_on_ || zoom <= 0) return false;
  TSelectionRecord& record = *in_progress_;
  // Corners follow a drag; a polygon's open edge follows the free pointer.
  const uint8_t wanted = record.shape == kSelPolygon ? kSelNoButton : kSelLeftButton;
  if (held != wanted) return false;
  const TUnitPoint point = ViewToUnits(at, zoom, Picture());
  if (record.outline_drawn && point == record.end) return false;
  record.prev_end = record.end;
  record.end = point;
  record.outline_drawn = true;
  return true;
}

bool TSelectionDrawing::Release(TSelView view, TSelButton button, TPoint at, int zoom) {
  if (!in_progress_ || view != drawing_on_ || zoom <= 0 || button != kSelLeftButton ||
      in_progress_->shape == kSelPolygon)
    return false;
  TSelectionRecord& record = *in_progress_;
  record.finished = true;
  record.end = ViewToUnits(at, zoom, Picture());
  return Finish(LargeEnoughToKeep(record.start, record.end, Picture()));
}

bool TSelectionDrawing::Cancel() {
  if (!in_progress_) return false;
  in_progress_.reset();
  return true;
}

bool TSelectionDrawing::Finish(bool keep) {
  TSelectionRecord record = std::move(*in_progress_);
  // Drawing has ended before a running compression is waited for: the
  // events served meanwhile may start the next shape.
  in_progress_.reset();
  if (keep) {
    record.outline_drawn = false;
    Keep(std::move(record));
  }
  return true;
}

void TSelectionDrawing::EndWorkIfSelective() {
  // Only a selective pass reads the list; a plain one may run on.
  if (document_.ResultJPEG.settings.SelectiveCompression) document_.BeginEdit();
}

void TSelectionDrawing::Keep(TSelectionRecord record) {
  EndWorkIfSelective();
  document_.ResultJPEG.Selections.push_back(std::move(record));
  if (document_.ResultJPEG.settings.SelectiveCompression) document_.NoteChange(true);
}

// --- Commands --------------------------------------------------------------------------

void TSelectionDrawing::DeleteLast() {
  if (Cancel()) return;
  std::vector<TSelectionRecord>& list = document_.ResultJPEG.Selections;
  if (list.empty()) return;
  EndWorkIfSelective();
  if (list.empty()) return;
  list.pop_back();
  if (document_.ResultJPEG.settings.SelectiveCompression) document_.NoteChange(true);
}

void TSelectionDrawing::DeleteAll() {
  Cancel();
  std::vector<TSelectionRecord>& list = document_.ResultJPEG.Selections;
  if (list.empty()) return;
  EndWorkIfSelective();
  list.clear();
  if (document_.ResultJPEG.settings.SelectiveCompression) document_.NoteChange(true);
}

void TSelectionDrawing::ToggleHide() { document_.SetHideSelections(!document_.HideSelections()); }

void TSelectionDrawing::Show() { document_.SetHideSelections(false); }

int TSelectionDrawing::SelectionCount() const {
  return static_cast<int>(document_.ResultJPEG.Selections.size()) + (Drawing() ? 1 : 0);
}

bool TSelectionDrawing::CanCrop() const { return CropPixels().has_value(); }

std::optional<TRect> TSelectionDrawing::CropPixels() const {
  const std::vector<TSelectionRecord>& list = document_.ResultJPEG.Selections;
  if (Drawing() || list.empty() || list.back().shape != kSelRectangle) return std::nullopt;
  // Only the picture can be cut out: a corner dragged beyond its edge, or
  // a profile's rectangle of any size, is held to the picture, so a copy
  // never holds more than the picture has.
  const PixelSize picture = Picture();
  auto on_picture = [&](TUnitPoint units) {
    const TPoint p = UnitsToPixelPoint(units, picture);
    return TPoint{std::clamp(p.X, 0, picture.width), std::clamp(p.Y, 0, picture.height)};
  };
  const TPoint a = on_picture(list.back().start), b = on_picture(list.back().end);
  if (a.X == b.X || a.Y == b.Y) return std::nullopt;
  return TRect{a.X, a.Y, b.X, b.Y};
}

std::vector<TOutline> TSelectionDrawing::Outlines(TSelView view, int zoom) const {
  std::vector<TOutline> outlines;
  if (zoom <= 0) return outlines;
  const PixelSize picture = Picture();
  auto add = [&](const TSelectionRecord& record) {
    TOutline outline = OutlineOf(record, zoom, picture);
    if (!outline.points.empty()) outlines.push_back(std::move(outline));
  };
  if (view == TSelView::kResult && !document_.HideSelections())
    for (const TSelectionRecord& record : document_.ResultJPEG.Selections) add(record);
  // The shape under the person's hand shows on its view even while the
  // others are hidden.
  if (in_progress_ && drawing_on_ == view) add(*in_progress_);
  return outlines;
}

}  // namespace qvx
