// Small synthetic pictures for the engine's tests.
#pragma once

#include <cstdint>

#include "imaging/bitmap.h"

namespace qvx::testing {

// A smooth gradient with some texture, so levels change the file size.
inline TBitmap MakePhotoLike(int width, int height, RowOrder order = RowOrder::kTopDown) {
  TBitmap b(width, height, TPixelFormat::pf24bit, order);
  uint32_t seed = 12345;
  for (int y = 0; y < height; ++y) {
    uint8_t* row = b.ScanLine(y);
    for (int x = 0; x < width; ++x) {
      seed = seed * 1103515245u + 12345u;
      int noise = static_cast<int>((seed >> 16) & 31) - 16;
      auto clamp = [](int v) { return static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v); };
      row[3 * x] = clamp(x * 255 / (width > 1 ? width - 1 : 1) + noise);
      row[3 * x + 1] = clamp(y * 255 / (height > 1 ? height - 1 : 1) - noise);
      row[3 * x + 2] = clamp(((x ^ y) & 63) * 4 + noise);
    }
  }
  return b;
}

}  // namespace qvx::testing
