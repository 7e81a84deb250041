// Shape rasterising: filled rectangles, ellipses and polygons into 1-bit
// masks (selection masks, watermark masks) and outlines drawn by inverting
// pixels (selection outlines, erased by drawing them a second time).
//
// Coordinates are pixels, x to the right and y downwards, row 0 at the top
// whatever the bitmap's row order. Every routine clips to the bitmap: shapes
// may reach far outside it, and the work done is bounded by the rows and
// spans that fall inside it, never by the shape's full size.
//
// Coverage follows the filled shapes of a raster display with a one-pixel
// outline:
// - Rectangle (x1, y1, x2, y2): the columns min(x1, x2) .. max(x1, x2) − 1 and
//   the rows min(y1, y2) .. max(y1, y2) − 1; equal corners give nothing.
// - Ellipse: inscribed in the same rectangle of w × h pixels. Its axes run
//   through the centres of the rectangle's outermost pixels (semi-axes
//   (w − 1) / 2 and (h − 1) / 2). A pixel is covered when the one-pixel
//   horizontal or vertical segment through its centre meets the closed
//   ellipse. So the covered pixels have exactly the rectangle's bounding rows
//   and columns, are mirror-symmetric in both axes, form one span per row, and
//   a one-pixel-wide rectangle gives a one-pixel-wide ellipse.
// - Polygon: vertices sit on pixel centres. The interior is sampled at pixel
//   centres with the even-odd rule; the one-pixel outline along every edge
//   (closing edge included, both end pixels included) is covered as well, so
//   a polygon through (0, 0), (10, 0), (10, 10), (0, 10) covers 11 × 11
//   pixels, and a line or a single point still covers its outline pixels.
// - Line pixels: along the longer axis one pixel per column (or row), the
//   other coordinate rounded to nearest from the end with the smaller major
//   coordinate, ties away from it; the pixels do not depend on the direction
//   the line is given in.
#pragma once

#include <span>

#include "imaging/bitmap.h"

namespace qvx {

struct TPoint {
  int X = 0;
  int Y = 0;
  friend bool operator==(const TPoint&, const TPoint&) = default;
};

// Sets the covered pixels of a 1-bit `mask` (either row order) to `bit`.
// Throws EInvalidGraphicOperation when `mask` is not 1-bit.
void FillRectangle(TBitmap& mask, int x1, int y1, int x2, int y2, bool bit);
void FillEllipse(TBitmap& mask, int x1, int y1, int x2, int y2, bool bit);
void FillPolygon(TBitmap& mask, std::span<const TPoint> vertices, bool bit);

// Inverts every bit of the stored value of each outline pixel, exactly once
// per call even where edges meet or overlap, so a second identical call
// restores the bitmap. Any pixel format (15-bit pixels keep their unused bit).
// The rectangle and ellipse outlines are the pixels of the filled shape above
// that touch an uncovered pixel left, right, above or below.
void InvertRectangleOutline(TBitmap& bitmap, int x1, int y1, int x2, int y2);
void InvertEllipseOutline(TBitmap& bitmap, int x1, int y1, int x2, int y2);
// The line pixels of each edge between consecutive points, end pixels
// included, and of the edge from the last point back to the first when
// `closed`. A single point inverts its pixel; no points invert nothing.
void InvertPolyline(TBitmap& bitmap, std::span<const TPoint> points, bool closed);

}  // namespace qvx
