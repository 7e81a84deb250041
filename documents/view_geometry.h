// The arithmetic of a document window's two views: zoom steps, the zoom
// slider, keeping the centre while zooming, the zoom of a newly opened
// picture, fitting, the move and zoom tools, laying the views out in their
// three arrangements, fitting the window to the picture, the part of the
// bitmap a view paints, and the window title.
//
// Everything is in device pixels; a zoom is a percentage (100: one picture
// pixel per device pixel). Values that round go to the nearest integer with
// ties to even, computed from the exact quotient of the integers involved.
#pragma once

#include <optional>
#include <string>

namespace qvx {

// How the two views share the window.
enum TArrangement : int {
  kSideBySide = 0,  // source left, result right
  kStacked = 1,     // source above, result below
  kResultOnly = 2,  // the source view is hidden
};

struct PixelSize {
  int width = 0;
  int height = 0;
  friend bool operator==(const PixelSize&, const PixelSize&) = default;
};

struct ViewRect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  friend bool operator==(const ViewRect&, const ViewRect&) = default;
};

// One view as the arithmetic sees it: the visible client area, the zoomed
// picture shown in it (the image control) and the scroll position, so that
// a picture point is a client point plus the scroll position.
struct ViewMetrics {
  int client_width = 0;
  int client_height = 0;
  int image_width = 0;
  int image_height = 0;
  int scroll_x = 0;
  int scroll_y = 0;
};

// --- Zoom --------------------------------------------------------------------

inline constexpr int kActualSizeZoom = 100;

// The zoom commands' enabling: Zoom In below 300 %, Zoom Out above 10 %.
constexpr bool CanZoomIn(int zoom) { return zoom < 300; }
constexpr bool CanZoomOut(int zoom) { return zoom > 10; }
constexpr bool IsActualSize(int zoom) { return zoom == kActualSizeZoom; }

// The next zoom of Zoom In: below 100 % through 100 ÷ n (…, 25, 33, 50,
// 100), from 100 % on in whole hundreds (200, 300).
int ZoomInStep(int zoom);
// The next zoom of Zoom Out: 50, 33, 25, 20, … below 100 %, whole hundreds
// down to 100 % above it.
int ZoomOutStep(int zoom);

// The image control's size for a picture of `picture` pixels at `zoom`.
PixelSize ZoomedSize(PixelSize picture, int zoom);

// The zoom a newly opened picture gets in a view of the given client size:
// the larger of the two fitting zooms plus one when that is below 100, else
// none (the zoom stays). None as well for a picture without pixels.
std::optional<int> InitialZoom(PixelSize picture, int client_width, int client_height);

// Zoom to Fit: the zoom at which the larger of source and result fits the
// result view, at least 1. None when either side of that size is 0 or the
// view has no room.
std::optional<int> FitZoom(PixelSize source, PixelSize result, int client_width, int client_height);

// A document counts as fitted when there is nothing to fit or the zoom is
// already the fitting one.
constexpr bool IsFitted(int zoom, std::optional<int> fit_zoom) {
  return !fit_zoom || *fit_zoom == zoom;
}

// The vertical zoom slider: position 0 is 300 %, 20 is 200 %, 50 is 100 %
// and 100 is 10 %. Positions outside 0..100 and zooms outside 10..300 are
// taken as the nearest end.
int SliderToZoom(int position);
int ZoomToSlider(int zoom);

// --- Scrolling ----------------------------------------------------------------

struct CentreFractions {
  float x = 0.5f;
  float y = 0.5f;
};

struct ScrollPosition {
  int x = 0;
  int y = 0;
  friend bool operator==(const ScrollPosition&, const ScrollPosition&) = default;
};

// The point of the picture at the centre of the view, as fractions of the
// image control's size (0.5 for an empty control).
CentreFractions CentreOf(const ViewMetrics& view);

// A pointer at (x, y) in image control coordinates as fractions of the
// control's size (0.5 along an empty side): the zoom tool's target.
CentreFractions PointerFractions(const ViewMetrics& view, int x, int y);

// The scroll position that puts `centre` at the middle of the view; never
// negative (the scroll bar clamps the far end to its range). A fraction
// that is not a number counts as the middle.
ScrollPosition ScrollToCentre(const ViewMetrics& view, CentreFractions centre);

// The zoom after `steps` notches of the wheel (positive zooms in), a zoom
// step each, stopping at the smallest and the largest zoom.
int WheelZoom(int zoom, int steps);
// The scroll position that keeps the picture point `point` (fractions of the
// picture) under the pointer at (`pointer_x`, `pointer_y`) device pixels in
// the viewport once the picture is `size` device pixels large; never negative.
ScrollPosition ScrollKeepingPoint(CentreFractions point, PixelSize size, double pointer_x,
                                  double pointer_y);

// A wheel's turns, in eighths of a degree (120 a notch). Fine-grained
// wheels send parts of a notch; a zoom step needs a whole one, so the parts
// add up until one is complete.
class WheelNotches {
 public:
  static constexpr int kNotch = 120;
  // Adds a turn of `angle_delta`; returns the whole notches completed
  // (negative towards the user) and keeps the rest.
  int Add(int angle_delta);
  // The wheel turned for something else: parts collected so far are dropped.
  void Reset() { remainder_ = 0; }

 private:
  int remainder_ = 0;
};

// The wheel turned `steps` notches with Ctrl held over a view that shows a
// picture of `picture` pixels (none: the view shows nothing) at `zoom`,
// the pointer at (`pointer_x`, `pointer_y`) device pixels in its viewport:
// the new zoom and the scroll position for both views that keeps the
// picture point under the pointer there. None when the zoom stays.
struct WheelZoomStep {
  int zoom = 0;
  ScrollPosition scroll_to;
};
std::optional<WheelZoomStep> WheelZoomAt(int zoom, int steps, const ViewMetrics& view,
                                         PixelSize picture, double pointer_x, double pointer_y);

// --- Mouse tools ------------------------------------------------------------------

// The move tool: a drag with the left button scrolls the view by two thirds
// of the pointer's travel, skipping every fourth move event.
class MoveTool {
 public:
  // The left button went down at (x, y), image control coordinates.
  void Press(int x, int y);
  // The pointer moved to (x, y) with only the left button held: the amount
  // to add to the view's scroll position, or none for a skipped event.
  std::optional<ScrollPosition> Drag(int x, int y);

 private:
  int last_x_ = 0;
  int last_y_ = 0;
  unsigned move_events_ = 0;
};

// The continuous zoom of the zoom tool: +2 % per timer tick for the left
// button, −2 % for the right one, drifting the centre towards the target.
inline constexpr int kZoomToolStepIn = 2;
inline constexpr int kZoomToolStepOut = -2;

struct ZoomToolTick {
  int zoom = 0;
  CentreFractions scroll_to;  // for both views, after the zoom is set
};

// One tick of the zoom tool at `zoom` with the view's current centre and
// the pointer's target point; none once the zoom has reached its end.
std::optional<ZoomToolTick> ZoomToolStep(int zoom, int step, CentreFractions centre,
                                         CentreFractions target);

// --- Layout ------------------------------------------------------------------------

inline constexpr int kViewSpacing = 10;

struct ViewLayout {
  ViewRect source;
  ViewRect result;
  ViewRect spacer;
  bool source_visible = true;
  int first_status_panel_width = 0;  // the source panel: half the client width
};

// Where the two views go in a window client area of the given size above a
// status bar of `status_bar_height`.
ViewLayout ArrangeViews(TArrangement arrangement, int client_width, int client_height,
                        int status_bar_height);

// Fit window to image: the window bounds that show the whole zoomed picture
// where the free area of the main window allows. `window` is the document
// window's current frame, `area` the main window's free area (client area
// without docks and status bar). The window never leaves the area's top
// left corner and never grows beyond the area less 5 pixels.
ViewRect FitWindowBounds(TArrangement arrangement, const ViewMetrics& source,
                         const ViewMetrics& result, const ViewRect& window, PixelSize area);

// --- Painting ---------------------------------------------------------------------

// What a view paints: `source` of the bitmap stretched by nearest sample to
// the client rectangle (0, 0, dest.width, dest.height).
struct PaintedPart {
  ViewRect source;
  PixelSize dest;
  friend bool operator==(const PaintedPart&, const PaintedPart&) = default;
};

// The part of a `bitmap`-sized picture that `view` shows; none when the
// view shows nothing of it.
std::optional<PaintedPart> PaintedSource(PixelSize bitmap, const ViewMetrics& view);

// --- Title ------------------------------------------------------------------------------

// "path  [zoom:100%]".
std::string DocumentTitle(const std::string& path, int zoom);

}  // namespace qvx
