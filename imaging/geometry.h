// Rectangles of pixels, the one geometry type every layer shares.
#pragma once

#include <cstdint>

namespace qvx {

// Columns left..right − 1 and rows top..bottom − 1: the right and bottom
// edges lie outside. Width and height are computed in 64 bits so that
// corners read from a file cannot overflow them.
struct TRect {
  int left = 0, top = 0, right = 0, bottom = 0;

  int64_t Width() const { return int64_t{right} - left; }
  int64_t Height() const { return int64_t{bottom} - top; }
  // True when the rectangle holds no pixel.
  bool Empty() const { return left >= right || top >= bottom; }
  friend bool operator==(const TRect&, const TRect&) = default;
};

}  // namespace qvx
