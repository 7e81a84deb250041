/*
 * Builds the upright picture pixel by pixel. For each output pixel, SourceOf names the source
 * pixel it comes from, and a memcpy of one pixel's bytes copies it across. Formats other than 24
 * and 32 bits are first converted to 24 bits, so every pixel is a whole number of bytes.
 */
#include "imaging/orientation.h"

#include <cstring>

namespace qvx {
namespace {

struct Point {
  int x, y;
};

// Where the pixel (x, y) of the upright picture comes from in a source of
// `width` × `height`.
Point SourceOf(int orientation, int x, int y, int width, int height) {
  switch (orientation) {
    case 2: return {width - 1 - x, y};
    case 3: return {width - 1 - x, height - 1 - y};
    case 4: return {x, height - 1 - y};
    case 5: return {y, x};
    case 6: return {y, height - 1 - x};
    // For 7 on a 3 × 2 source the upright picture is 2 × 3, and its pixel (0, 0) comes from (2,
    // 1), the last source pixel.
    case 7: return {width - 1 - y, height - 1 - x};
    case 8: return {width - 1 - y, x};
    default: return {x, y};
  }
}

}  // namespace

bool OrientationTurns(int orientation) { return orientation >= 2 && orientation <= 8; }

bool OrientationSwapsSides(int orientation) { return orientation >= 5 && orientation <= 8; }

TBitmap OrientedBitmap(const TBitmap& picture, int orientation) {
  if (!OrientationTurns(orientation) || picture.Empty()) return picture;
  const bool whole_pixels = picture.PixelFormat() == TPixelFormat::pf24bit ||
                            picture.PixelFormat() == TPixelFormat::pf32bit;
  const TBitmap source = whole_pixels ? picture : picture.To24Bit();
  const int width = source.Width(), height = source.Height();
  const bool swap = OrientationSwapsSides(orientation);
  // Orientations 5 to 8 swap the sides, so the output takes the source's height as its width.
  TBitmap upright(swap ? height : width, swap ? width : height, source.PixelFormat());
  const size_t pixel_bytes = static_cast<size_t>(source.BitsPerPixel() / 8);
  for (int y = 0; y < upright.Height(); ++y) {
    uint8_t* out = upright.ScanLine(y);
    for (int x = 0; x < upright.Width(); ++x) {
      const Point from = SourceOf(orientation, x, y, width, height);
      std::memcpy(out + static_cast<size_t>(x) * pixel_bytes,
                  source.ScanLine(from.y) + static_cast<size_t>(from.x) * pixel_bytes, pixel_bytes);
    }
  }
  return upright;
}

}  // namespace qvx
