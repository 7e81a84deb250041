// The accurate integer forward DCT over several blocks at once: the same
// arithmetic as ForwardDctIslow, arranged with one block per lane so that
// each target's compiler vectorises it; equal to it value for value.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "engine/codec/forward_dct_hwy.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

#include "engine/codec/forward_dct_internal.h"
#include "engine/codec/front_end_internal.h"
#include "engine/codec/simd_dispatch_internal.h"

HWY_BEFORE_NAMESPACE();
namespace qvx {
namespace HWY_NAMESPACE {

// Blocks transformed together.
constexpr int kLanes = 8;
using Lanes = int32_t[kLanes];

// One 8-point pass over eight blocks at once: d and out address eight elements spaced `stride`
// apart, each element holding that position's value for every block. The row pass uses stride 1
// and the column pass uses stride 8. The first pass keeps kPass1Bits extra bits, so n = 13 - 2 =
// 11. The second pass removes them as well, so n = 13 + 2 = 15.
template <bool kFirstPass>
HWY_INLINE void Transform8Lanes(const Lanes* d, int stride, Lanes* out) {
  using namespace islow;
  constexpr int n = kFirstPass ? kConstBits - kPass1Bits : kConstBits + kPass1Bits;
  // Adding half of 2^n before shifting right by n rounds to nearest: for n = 11, round = 1024.
  constexpr int32_t round = int32_t{1} << (n - 1);
  for (int b = 0; b < kLanes; ++b) {
    const int32_t tmp0 = d[0][b] + d[7 * stride][b], tmp7 = d[0][b] - d[7 * stride][b];
    const int32_t tmp1 = d[stride][b] + d[6 * stride][b], tmp6 = d[stride][b] - d[6 * stride][b];
    const int32_t tmp2 = d[2 * stride][b] + d[5 * stride][b];
    const int32_t tmp5 = d[2 * stride][b] - d[5 * stride][b];
    const int32_t tmp3 = d[3 * stride][b] + d[4 * stride][b];
    const int32_t tmp4 = d[3 * stride][b] - d[4 * stride][b];
    const int32_t tmp10 = tmp0 + tmp3, tmp13 = tmp0 - tmp3;
    const int32_t tmp11 = tmp1 + tmp2, tmp12 = tmp1 - tmp2;
    if (kFirstPass) {
      // Outputs 0 and 4 have no constant multiply in the first pass, so they are scaled up by 4
      // here to match the precision of the rotated outputs.
      out[0][b] = (tmp10 + tmp11) * (1 << kPass1Bits);
      out[4 * stride][b] = (tmp10 - tmp11) * (1 << kPass1Bits);
    } else {
      constexpr int32_t half = int32_t{1} << (kPass1Bits - 1);
      // With kPass1Bits = 2, half = 2: a sum of 6 gives (6 + 2) >> 2 = 2.
      out[0][b] = (tmp10 + tmp11 + half) >> kPass1Bits;
      out[4 * stride][b] = (tmp10 - tmp11 + half) >> kPass1Bits;
    }
    // z1e is the term shared by the rotation that yields both outputs 2 and 6.
    const int32_t z1e = (tmp12 + tmp13) * k0_541196100;
    out[2 * stride][b] = (z1e + tmp13 * k0_765366865 + round) >> n;
    out[6 * stride][b] = (z1e + tmp12 * -k1_847759065 + round) >> n;
    // The odd part: z1..z5 are partial products that are shared among outputs 1, 3, 5 and 7.
    const int32_t z1 = (tmp4 + tmp7) * -k0_899976223;
    const int32_t z2 = (tmp5 + tmp6) * -k2_562915447;
    const int32_t z5 = (tmp4 + tmp6 + tmp5 + tmp7) * k1_175875602;
    const int32_t z3 = (tmp4 + tmp6) * -k1_961570560 + z5;
    const int32_t z4 = (tmp5 + tmp7) * -k0_390180644 + z5;
    out[7 * stride][b] = (tmp4 * k0_298631336 + z1 + z3 + round) >> n;
    out[5 * stride][b] = (tmp5 * k2_053119869 + z2 + z4 + round) >> n;
    out[3 * stride][b] = (tmp6 * k3_072711026 + z2 + z3 + round) >> n;
    out[1 * stride][b] = (tmp7 * k1_501321110 + z1 + z4 + round) >> n;
  }
}

// kLanes adjacent blocks starting at column `col`.
void DctGroup(const uint8_t* const rows[8], int col, int16_t* out) {
  // Each array is indexed [row * 8 + column][block], so one Lanes element carries the same sample
  // position of all eight blocks.
  alignas(64) Lanes samples[64], workspace[64], result[64];
  for (int r = 0; r < 8; ++r) {
    const uint8_t* row = rows[r] + col;
    for (int b = 0; b < kLanes; ++b)
      for (int c = 0; c < 8; ++c) samples[r * 8 + c][b] = row[8 * b + c] - 128;
  }
  // Rows first, writing into workspace. Then each column c is read with stride 8, so the second
  // pass sees column c of all eight rows.
  for (int r = 0; r < 8; ++r) Transform8Lanes<true>(samples + r * 8, 1, workspace + r * 8);
  for (int c = 0; c < 8; ++c) Transform8Lanes<false>(workspace + c, 8, result + c);
  for (int b = 0; b < kLanes; ++b)
    for (int k = 0; k < 64; ++k) out[b * 64 + k] = static_cast<int16_t>(result[k][b]);
}

void DctBlocks(const uint8_t* const rows[8], int col, int count, int16_t* out) {
  int b = 0;
  // Whole groups of eight go through the lane kernel and the remainder through the scalar DCT: a
  // count of 13 gives one group (blocks 0 to 7) and then 5 scalar blocks.
  for (; b + kLanes <= count; b += kLanes) DctGroup(rows, col + 8 * b, out + 64 * b);
  for (; b < count; ++b) ForwardDctIslow(rows, col + 8 * b, out + 64 * b);
}

}  // namespace HWY_NAMESPACE
}  // namespace qvx
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace qvx {
QVX_SIMD_EXPORT(DctBlocks);

void ForwardDctIslowFast(const uint8_t* const rows[8], int col, int count, int16_t* out) {
  // The dispatch picks the DctBlocks compiled for the running CPU's target.
  QVX_SIMD_DISPATCH(DctBlocks)(rows, col, count, out);
}
}  // namespace qvx
#endif
