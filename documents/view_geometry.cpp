// The view arithmetic. The decimal factors of the rules (× 0.01, × 1.8,
// × 3.33, ÷ 1.5, …) are written as quotients of integers, so that a value
// that lies exactly halfway rounds to even as its exact value does, rather
// than up or down as the binary approximation of the factor happens to fall.
#include "documents/view_geometry.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "imaging/rounding.h"

namespace qvx {
namespace {

// round(numerator ÷ denominator) for |numerator| < 2^53: the double quotient
// of two exactly held integers is correctly rounded, so a true half stays a
// half and no other value crosses one.
int64_t RoundQuotient(int64_t numerator, int64_t denominator) {
  return Round(static_cast<double>(numerator) / static_cast<double>(denominator));
}

int ClampToInt(int64_t v) { return static_cast<int>(std::clamp<int64_t>(v, INT_MIN, INT_MAX)); }

// The scroll position along one axis that puts `fraction` of the image at
// the middle of the client area.
int ScrollAlong(int image_extent, int client_extent, float fraction) {
  if (!std::isfinite(fraction)) fraction = 0.5f;
  double exact = static_cast<double>(image_extent) * static_cast<double>(fraction);
  int64_t centre = Round(std::clamp(exact, double{INT_MIN}, double{INT_MAX}));
  return ClampToInt(std::max<int64_t>(0, centre - client_extent / 2));
}

// The centre of the client area along one axis as a fraction of the image.
float FractionAlong(int image_extent, int client_extent, int scroll) {
  if (image_extent == 0) return 0.5f;
  int half_visible = std::min(image_extent, client_extent) / 2;
  return static_cast<float>(static_cast<double>(half_visible + int64_t{scroll}) / image_extent);
}

float Drift(float from, float to) {
  return static_cast<float>(from + (static_cast<double>(to) - from) * 0.12);
}

}  // namespace

int ZoomInStep(int zoom) {
  zoom = std::max(zoom, 1);
  if (zoom < 100) {
    int64_t n = RoundQuotient(100, zoom);
    int64_t next = RoundQuotient(100, std::max<int64_t>(1, n - 1));
    // Below 7 % the next 100 ÷ n rounds back to the same zoom (a huge
    // picture opens there); the command has to move all the same.
    return ClampToInt(std::max<int64_t>(next, zoom + 1));
  }
  return ClampToInt(RoundQuotient(zoom, 100) * 100 + 100);
}

int ZoomOutStep(int zoom) {
  zoom = std::max(zoom, 1);
  if (zoom <= 100) {
    int64_t n = RoundQuotient(100, zoom);
    return ClampToInt(RoundQuotient(100, n + 1));
  }
  return ClampToInt(std::max<int64_t>(1, RoundQuotient(zoom, 100) - 1) * 100);
}

PixelSize ZoomedSize(PixelSize picture, int zoom) {
  return {ClampToInt(RoundQuotient(int64_t{zoom} * picture.width, 100)),
          ClampToInt(RoundQuotient(int64_t{zoom} * picture.height, 100))};
}

std::optional<int> InitialZoom(PixelSize picture, int client_width, int client_height) {
  if (picture.width <= 0 || picture.height <= 0) return std::nullopt;
  int64_t by_height = RoundQuotient(int64_t{client_height} * 100, picture.height);
  int64_t by_width = RoundQuotient(int64_t{client_width} * 100, picture.width);
  int64_t larger = std::max(by_height, by_width);
  if (larger >= 100) return std::nullopt;
  return ClampToInt(larger + 1);
}

std::optional<int> FitZoom(PixelSize source, PixelSize result, int client_width,
                           int client_height) {
  int width = std::max(source.width, result.width);
  int height = std::max(source.height, result.height);
  if (width <= 0 || height <= 0 || client_width <= 0 || client_height <= 0) return std::nullopt;
  double by_height = static_cast<double>(int64_t{client_height} * 100) / height;
  double by_width = static_cast<double>(int64_t{client_width} * 100) / width;
  // A picture over 200 times the view's size would round to 0 %, which no
  // view can show; 1 % is as far as fitting goes.
  return ClampToInt(std::max<int64_t>(1, Round(std::min(by_height, by_width))));
}

int SliderToZoom(int position) {
  int p = std::clamp(position, 0, 100);
  if (p >= 50) return 100 - static_cast<int>(RoundQuotient(int64_t{9} * (p - 50), 5));  // × 1.8
  if (p < 20) return 300 - 5 * p;
  return 200 - static_cast<int>(RoundQuotient(int64_t{333} * (p - 20), 100));  // × 3.33
}

int ZoomToSlider(int zoom) {
  int z = std::clamp(zoom, 10, 300);
  if (z >= 200) return 20 - static_cast<int>(RoundQuotient(z - 200, 5));  // × 0.2
  // 105.5 − z ÷ 1.8 = (1899 − 10 z) ÷ 18
  if (z < 100) return static_cast<int>(RoundQuotient(1899 - int64_t{10} * z, 18));
  return 50 - static_cast<int>(RoundQuotient(int64_t{3} * (z - 100), 10));  // × 0.3
}

CentreFractions CentreOf(const ViewMetrics& view) {
  return {FractionAlong(view.image_width, view.client_width, view.scroll_x),
          FractionAlong(view.image_height, view.client_height, view.scroll_y)};
}

CentreFractions PointerFractions(const ViewMetrics& view, int x, int y) {
  auto along = [](int position, int extent) {
    return extent > 0 ? static_cast<float>(static_cast<double>(position) / extent) : 0.5f;
  };
  return {along(x, view.image_width), along(y, view.image_height)};
}

ScrollPosition ScrollToCentre(const ViewMetrics& view, CentreFractions centre) {
  return {ScrollAlong(view.image_width, view.client_width, centre.x),
          ScrollAlong(view.image_height, view.client_height, centre.y)};
}

int WheelZoom(int zoom, int steps) {
  for (; steps > 0 && CanZoomIn(zoom); --steps) zoom = ZoomInStep(zoom);
  for (; steps < 0 && CanZoomOut(zoom); ++steps) zoom = ZoomOutStep(zoom);
  return zoom;
}

ScrollPosition ScrollKeepingPoint(CentreFractions point, PixelSize size, double pointer_x,
                                  double pointer_y) {
  auto along = [](float fraction, int extent, double pointer) {
    return std::max(0, static_cast<int>(std::lround(fraction * extent - pointer)));
  };
  return {along(point.x, size.width, pointer_x), along(point.y, size.height, pointer_y)};
}

int WheelNotches::Add(int angle_delta) {
  remainder_ += angle_delta;
  const int notches = remainder_ / kNotch;
  remainder_ -= notches * kNotch;
  return notches;
}

std::optional<WheelZoomStep> WheelZoomAt(int zoom, int steps, const ViewMetrics& view,
                                         PixelSize picture, double pointer_x, double pointer_y) {
  const int zoomed = WheelZoom(zoom, steps);
  if (zoomed == zoom) return std::nullopt;
  // The image control point under the pointer, as the view finds it.
  const int x = static_cast<int>(std::floor(pointer_x)) + view.scroll_x;
  const int y = static_cast<int>(std::floor(pointer_y)) + view.scroll_y;
  const CentreFractions point = PointerFractions(view, x, y);
  return WheelZoomStep{
      zoomed, ScrollKeepingPoint(point, ZoomedSize(picture, zoomed), pointer_x, pointer_y)};
}

void MoveTool::Press(int x, int y) {
  last_x_ = x;
  last_y_ = y;
}

std::optional<ScrollPosition> MoveTool::Drag(int x, int y) {
  ++move_events_;
  // Skipping every fourth event keeps the view from racing ahead of the
  // pointer: the image control moves under the pointer while it scrolls.
  if (move_events_ % 4 == 0) return std::nullopt;
  ScrollPosition delta{ClampToInt(RoundQuotient(2 * (int64_t{x} - last_x_), 3)),  // ÷ 1.5
                       ClampToInt(RoundQuotient(2 * (int64_t{y} - last_y_), 3))};
  last_x_ = x;
  last_y_ = y;
  return delta;
}

std::optional<ZoomToolTick> ZoomToolStep(int zoom, int step, CentreFractions centre,
                                         CentreFractions target) {
  bool going = (step > 0 && CanZoomIn(zoom)) || (step < 0 && CanZoomOut(zoom));
  if (!going) return std::nullopt;
  return ZoomToolTick{zoom + step, {Drift(centre.x, target.x), Drift(centre.y, target.y)}};
}

ViewLayout ArrangeViews(TArrangement arrangement, int client_width, int client_height,
                        int status_bar_height) {
  const int width = std::max(0, client_width);
  const int height = std::max(0, client_height - status_bar_height);
  ViewLayout layout;
  layout.first_status_panel_width = width / 2;
  switch (arrangement) {
    case kSideBySide: {
      int view_width = std::max(0, (width - kViewSpacing) / 2);
      layout.source = {0, 0, view_width, height};
      layout.spacer = {view_width, 0, width - 2 * view_width, height};
      layout.result = {width - view_width, 0, view_width, height};
      break;
    }
    case kStacked: {
      int view_height = std::max(0, (height - kViewSpacing) / 2);
      layout.source = {0, 0, width, view_height};
      layout.spacer = {0, view_height, width, height - 2 * view_height};
      layout.result = {0, height - view_height, width, view_height};
      break;
    }
    default:
      layout.source_visible = false;
      layout.result = {0, 0, width, height};
      break;
  }
  return layout;
}

ViewRect FitWindowBounds(TArrangement arrangement, const ViewMetrics& source,
                         const ViewMetrics& result, const ViewRect& window, PixelSize area) {
  int64_t extra_x = int64_t{source.image_width} - source.client_width;
  int64_t extra_y = int64_t{source.image_height} - source.client_height;
  if (arrangement == kSideBySide) {
    extra_x *= 2;
  } else if (arrangement == kStacked) {
    extra_y *= 2;
  } else {
    extra_x = int64_t{result.image_width} - result.client_width;
    extra_y = int64_t{result.image_height} - result.client_height;
  }
  const int64_t free_width = std::max(0, area.width - 5);
  const int64_t free_height = std::max(0, area.height - 5);
  int64_t width = std::clamp<int64_t>(window.width + extra_x, 0, free_width);
  int64_t height = std::clamp<int64_t>(window.height + extra_y, 0, free_height);
  int64_t left = std::max<int64_t>(0, std::min<int64_t>(free_width - width, window.x));
  int64_t top = std::max<int64_t>(0, std::min<int64_t>(free_height - height, window.y));
  return {ClampToInt(left), ClampToInt(top), ClampToInt(width), ClampToInt(height)};
}

std::optional<PaintedPart> PaintedSource(PixelSize bitmap, const ViewMetrics& view) {
  if (bitmap.width <= 0 || bitmap.height <= 0) return std::nullopt;
  if (view.image_width <= 0 || view.image_height <= 0) return std::nullopt;
  // The image control sits at (−scroll_x, −scroll_y) in the client area.
  int64_t shown_width =
      std::min<int64_t>(view.client_width, int64_t{view.image_width} - view.scroll_x);
  int64_t shown_height =
      std::min<int64_t>(view.client_height, int64_t{view.image_height} - view.scroll_y);
  if (shown_width <= 0 || shown_height <= 0) return std::nullopt;
  // The rectangle may reach one sample past the bitmap's edge when two
  // halves round up; the nearest-sample stretch clamps its samples.
  PaintedPart part;
  part.source = {
      ClampToInt(RoundQuotient(int64_t{bitmap.width} * view.scroll_x, view.image_width)),
      ClampToInt(RoundQuotient(int64_t{bitmap.height} * view.scroll_y, view.image_height)),
      ClampToInt(RoundQuotient(bitmap.width * shown_width, view.image_width)),
      ClampToInt(RoundQuotient(bitmap.height * shown_height, view.image_height))};
  part.dest = {ClampToInt(shown_width), ClampToInt(shown_height)};
  return part;
}

std::string DocumentTitle(const std::string& path, int zoom) {
  char tail[48];
  std::snprintf(tail, sizeof tail, "  [%s:%d%s]", "zoom", zoom, "%");
  return path + tail;
}

}  // namespace qvx
