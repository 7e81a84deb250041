// Vectorised RGB to YCbCr and gray with libjpeg's fixed-point arithmetic;
// equal byte for byte to ConvertRowToYCbCr / ConvertRowToGray.
#undef HWY_TARGET_INCLUDE
// Defining HWY_TARGET_INCLUDE before including foreach_target makes Highway re-include this file
// once per enabled SIMD target, so the code between HWY_BEFORE_NAMESPACE and HWY_AFTER_NAMESPACE
// is built for each target, while the HWY_ONCE block is built a single time.
#define HWY_TARGET_INCLUDE "engine/codec/color_convert_hwy.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

#include "engine/codec/color_convert_internal.h"
#include "engine/codec/front_end_internal.h"
#include "engine/codec/simd_dispatch_internal.h"

HWY_BEFORE_NAMESPACE();
namespace qvx {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

// One group of pixels: 32-bit lanes, one pixel each.
template <class D32, class V>
V Weighted(D32 d, V r, V g, V b, int32_t kr, int32_t kg, int32_t kb, int32_t bias) {
  // The bias is added first and the products after, but 32-bit integer addition is exact in any
  // order here: the largest sum is about 255 × 65536 plus the chroma bias, well within int32. The
  // result therefore equals the scalar expression.
  V sum = hn::Add(hn::Mul(r, hn::Set(d, kr)), hn::Set(d, bias));
  sum = hn::Add(hn::Mul(g, hn::Set(d, kg)), sum);
  sum = hn::Add(hn::Mul(b, hn::Set(d, kb)), sum);
  // ShiftRight on signed lanes is arithmetic, matching the scalar >>.
  return hn::ShiftRight<ycc::kScaleBits>(sum);
}

void ToYCbCr(const uint8_t* bgr, int width, uint8_t* y, uint8_t* cb, uint8_t* cr) {
  using namespace ycc;
  const hn::ScalableTag<int32_t> d32;
  const hn::Rebind<uint8_t, decltype(d32)> d8;
  // The uint8 descriptor is rebound from the int32 one, so it has the same lane count n.
  // LoadInterleaved3 then reads 3n bytes, which is n pixels.
  const int n = static_cast<int>(hn::Lanes(d32));
  int x = 0;
  for (; x + n <= width; x += n) {
    hn::Vec<decltype(d8)> b8, g8, r8;
    hn::LoadInterleaved3(d8, bgr + 3 * x, b8, g8, r8);
    const auto b = hn::PromoteTo(d32, b8), g = hn::PromoteTo(d32, g8), r = hn::PromoteTo(d32, r8);
    // The sums already lie in 0..255. For Y, the weights add to 65536, so white gives (255 × 65536
    // + 32768) >> 16 = 255. For Cb, pure yellow gives 65535 >> 16 = 0. Saturating DemoteTo
    // therefore yields the same bytes as the scalar static_cast.
    hn::StoreU(hn::DemoteTo(d8, Weighted(d32, r, g, b, kRY, kGY, kBY, kOneHalf)), d8, y + x);
    hn::StoreU(hn::DemoteTo(d8, Weighted(d32, r, g, b, kRCb, kGCb, kHalf, kChromaBias)), d8,
               cb + x);
    hn::StoreU(hn::DemoteTo(d8, Weighted(d32, r, g, b, kHalf, kGCr, kBCr, kChromaBias)), d8,
               cr + x);
  }
  // Pixels left after the last full vector go to the scalar routine, which computes identical
  // values. For example, with n = 8 and a width of 13, 8 pixels are done by vector and 5 by
  // ConvertRowToYCbCr.
  if (x < width) ConvertRowToYCbCr(bgr + 3 * x, width - x, y + x, cb + x, cr + x);
}

void ToGray(const uint8_t* bgr, int width, uint8_t* y) {
  using namespace ycc;
  const hn::ScalableTag<int32_t> d32;
  const hn::Rebind<uint8_t, decltype(d32)> d8;
  const int n = static_cast<int>(hn::Lanes(d32));
  int x = 0;
  for (; x + n <= width; x += n) {
    hn::Vec<decltype(d8)> b8, g8, r8;
    hn::LoadInterleaved3(d8, bgr + 3 * x, b8, g8, r8);
    const auto b = hn::PromoteTo(d32, b8), g = hn::PromoteTo(d32, g8), r = hn::PromoteTo(d32, r8);
    hn::StoreU(hn::DemoteTo(d8, Weighted(d32, r, g, b, kRY, kGY, kBY, kOneHalf)), d8, y + x);
  }
  // The same vector-then-scalar split as in ToYCbCr, with only the Y channel.
  if (x < width) ConvertRowToGray(bgr + 3 * x, width - x, y + x);
}

}  // namespace HWY_NAMESPACE
}  // namespace qvx
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace qvx {
QVX_SIMD_EXPORT(ToYCbCr);
QVX_SIMD_EXPORT(ToGray);

// Has the same signature and output as ConvertRowToYCbCr; the call goes to the ToYCbCr instance
// chosen by QVX_SIMD_DISPATCH.
void ConvertRowToYCbCrFast(const uint8_t* bgr, int width, uint8_t* y, uint8_t* cb, uint8_t* cr) {
  QVX_SIMD_DISPATCH(ToYCbCr)(bgr, width, y, cb, cr);
}
void ConvertRowToGrayFast(const uint8_t* bgr, int width, uint8_t* y) {
  QVX_SIMD_DISPATCH(ToGray)(bgr, width, y);
}
}  // namespace qvx
#endif
