// Vectorised quantization of whole rows of blocks with one slot; equals
// QuantizeCoefficient value for value (single-precision product, rounding
// to nearest with ties to even whatever the floating-point environment).
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "engine/codec/quantize_hwy.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

#include "engine/codec/quantize_internal.h"
#include "engine/codec/simd_dispatch_internal.h"

HWY_BEFORE_NAMESPACE();
namespace qvx {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

void QuantizeBlocks(const int16_t* in, int16_t* out, int count, const float* divisors) {
  const hn::ScalableTag<float> df;
  const hn::Rebind<int32_t, decltype(df)> di;
  const hn::Rebind<int16_t, decltype(df)> d16;
  const size_t n = hn::Lanes(df);
  for (int b = 0; b < count; ++b, in += 64, out += 64) {
    for (size_t k = 0; k < 64; k += n) {
      const auto x = hn::ConvertTo(df, hn::PromoteTo(di, hn::LoadU(d16, in + k)));
      const auto rounded = hn::Round(hn::Mul(x, hn::LoadU(df, divisors + k)));
      hn::StoreU(hn::DemoteTo(d16, hn::ConvertTo(di, rounded)), d16, out + k);
    }
  }
}

}  // namespace HWY_NAMESPACE
}  // namespace qvx
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace qvx {
QVX_SIMD_EXPORT(QuantizeBlocks);

void QuantizeBlocksFast(const int16_t* in, int16_t* out, int count, const float* divisors) {
  QVX_SIMD_DISPATCH(QuantizeBlocks)(in, out, count, divisors);
}
}  // namespace qvx
#endif
