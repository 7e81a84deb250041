// Arbitrary bytes into the bitmap file reader: it may refuse them, never crash.
#include <cstddef>
#include <cstdint>
#include <span>

#include "imaging/errors.h"
#include "io/bmp_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  qvx::ImageLimits limits;
  limits.max_pixels = 4'000'000;
  try {
    qvx::TBitmap b = qvx::ReadBmp(std::span<const uint8_t>(data, size), limits);
    (void)qvx::EncodeBmp(b);
  } catch (const qvx::EQvxError&) {
  }
  return 0;
}
