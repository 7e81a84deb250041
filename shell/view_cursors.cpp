/*
 * Builds the views' cursors from SVG resources. ImageOf picks the image and hot spot for each
 * TViewCursor, and ViewCursor renders that image into a pixmap sized for the screen's pixel ratio.
 */
#include "shell/view_cursors.h"

#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>
#include <cmath>

namespace qvx {
namespace {

constexpr int kCursorSide = 32;  // logical pixels, as the images are drawn

// One cursor's SVG resource path and its hot spot, in the coordinates of the 32-pixel drawing.
struct CursorImage {
  const char* resource;
  QPoint hot_spot;  // where the pointer is: the crosshair's centre, the lens's centre
};

CursorImage ImageOf(TViewCursor which) {
  switch (which) {
    case TViewCursor::kHand: return {":/cursors/hand1.svg", {16, 16}};
    case TViewCursor::kHandPressed: return {":/cursors/hand2.svg", {16, 16}};
    case TViewCursor::kSelectRectangle: return {":/cursors/selrect.svg", {8, 8}};
    case TViewCursor::kSelectEllipse: return {":/cursors/selellipt.svg", {8, 8}};
    case TViewCursor::kSelectPolygon: return {":/cursors/selpoly.svg", {8, 8}};
    case TViewCursor::kZoom: return {":/cursors/movezoom1.svg", {12, 12}};
    case TViewCursor::kZoomPressed: return {":/cursors/movezoom2.svg", {12, 12}};
  }
  // Reached only by a value outside the enumerators; it falls back to the open hand.
  return {":/cursors/hand1.svg", {16, 16}};
}

}  // namespace

QCursor ViewCursor(TViewCursor which, qreal device_pixel_ratio) {
  const CursorImage image = ImageOf(which);
  // Ratios below 1 are raised to 1, so the pixmap is never smaller than 32 pixels.
  const qreal ratio = std::max<qreal>(1, device_pixel_ratio);
  // Rounded to whole pixels: a ratio of 1.5 gives 48, and 1.25 gives 40.
  const int side = static_cast<int>(std::lround(kCursorSide * ratio));
  QPixmap pixmap(side, side);
  pixmap.fill(Qt::transparent);
  QSvgRenderer renderer(QString::fromLatin1(image.resource));
  QPainter painter(&pixmap);
  renderer.render(&painter);
  painter.end();
  // With the ratio set on it, the 48-pixel pixmap of the 1.5 case still shows as a 32-pixel
  // cursor.
  pixmap.setDevicePixelRatio(ratio);
  return QCursor(pixmap, image.hot_spot.x(), image.hot_spot.y());
}

}  // namespace qvx
