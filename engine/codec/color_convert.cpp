// RGB to JFIF YCbCr (JFIF 1.02, section "Conversion to and from RGB") in
// the 16-bit fixed-point arithmetic that libjpeg uses, so that our samples
// are the library's: products of integer inputs with rounded constants,
// one half added for rounding (one half minus one for the chroma channels,
// which keeps 255 in range), and an arithmetic shift.
#include "engine/codec/color_convert_internal.h"
#include "engine/codec/front_end_internal.h"

namespace qvx {

void ConvertRowToYCbCr(const uint8_t* bgr, int width, uint8_t* y, uint8_t* cb, uint8_t* cr) {
  using namespace ycc;
  for (int x = 0; x < width; ++x, bgr += 3) {
    const int32_t b = bgr[0], g = bgr[1], r = bgr[2];
    y[x] = static_cast<uint8_t>((kRY * r + kGY * g + kBY * b + kOneHalf) >> kScaleBits);
    cb[x] = static_cast<uint8_t>((kRCb * r + kGCb * g + kHalf * b + kChromaBias) >> kScaleBits);
    cr[x] = static_cast<uint8_t>((kHalf * r + kGCr * g + kBCr * b + kChromaBias) >> kScaleBits);
  }
}

void ConvertRowToGray(const uint8_t* bgr, int width, uint8_t* y) {
  using namespace ycc;
  for (int x = 0; x < width; ++x, bgr += 3) {
    const int32_t b = bgr[0], g = bgr[1], r = bgr[2];
    y[x] = static_cast<uint8_t>((kRY * r + kGY * g + kBY * b + kOneHalf) >> kScaleBits);
  }
}

}  // namespace qvx
