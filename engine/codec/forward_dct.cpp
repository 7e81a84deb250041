// The accurate integer forward DCT ("islow" in libjpeg): the
// Loeffler-Ligtenberg-Moschytz factorisation with 12 multiplications per
// 1-D transform, run over rows then columns. The row pass keeps two extra
// bits; the column pass removes them, so the outputs are the T.81 A.3.3
// coefficients scaled by 8, exactly as the library computes them.
#include "engine/codec/forward_dct_internal.h"
#include "engine/codec/front_end_internal.h"

namespace qvx {
namespace {

using namespace islow;

constexpr int32_t Descale(int32_t x, int n) { return (x + (int32_t{1} << (n - 1))) >> n; }

// One 1-D transform of d[0], d[stride], ... d[7*stride] into out[k*stride].
// The row pass scales up by kPass1Bits; the column pass removes that scale.
template <typename In, typename Out>
void Transform8(const In* d, int stride, Out* out, bool first_pass) {
  const int32_t tmp0 = d[0] + d[7 * stride], tmp7 = d[0] - d[7 * stride];
  const int32_t tmp1 = d[stride] + d[6 * stride], tmp6 = d[stride] - d[6 * stride];
  const int32_t tmp2 = d[2 * stride] + d[5 * stride], tmp5 = d[2 * stride] - d[5 * stride];
  const int32_t tmp3 = d[3 * stride] + d[4 * stride], tmp4 = d[3 * stride] - d[4 * stride];

  const int32_t tmp10 = tmp0 + tmp3, tmp13 = tmp0 - tmp3;
  const int32_t tmp11 = tmp1 + tmp2, tmp12 = tmp1 - tmp2;
  const int n = first_pass ? kConstBits - kPass1Bits : kConstBits + kPass1Bits;

  if (first_pass) {
    out[0] = static_cast<Out>((tmp10 + tmp11) * (1 << kPass1Bits));
    out[4 * stride] = static_cast<Out>((tmp10 - tmp11) * (1 << kPass1Bits));
  } else {
    out[0] = static_cast<Out>(Descale(tmp10 + tmp11, kPass1Bits));
    out[4 * stride] = static_cast<Out>(Descale(tmp10 - tmp11, kPass1Bits));
  }
  const int32_t z1e = (tmp12 + tmp13) * k0_541196100;
  out[2 * stride] = static_cast<Out>(Descale(z1e + tmp13 * k0_765366865, n));
  out[6 * stride] = static_cast<Out>(Descale(z1e + tmp12 * -k1_847759065, n));

  const int32_t z1 = (tmp4 + tmp7) * -k0_899976223;
  const int32_t z2 = (tmp5 + tmp6) * -k2_562915447;
  const int32_t z5 = (tmp4 + tmp6 + tmp5 + tmp7) * k1_175875602;
  const int32_t z3 = (tmp4 + tmp6) * -k1_961570560 + z5;
  const int32_t z4 = (tmp5 + tmp7) * -k0_390180644 + z5;
  out[7 * stride] = static_cast<Out>(Descale(tmp4 * k0_298631336 + z1 + z3, n));
  out[5 * stride] = static_cast<Out>(Descale(tmp5 * k2_053119869 + z2 + z4, n));
  out[3 * stride] = static_cast<Out>(Descale(tmp6 * k3_072711026 + z2 + z3, n));
  out[1 * stride] = static_cast<Out>(Descale(tmp7 * k1_501321110 + z1 + z4, n));
}

}  // namespace

void ForwardDctIslow(const uint8_t* const rows[8], int col, int16_t out[64]) {
  int32_t centred[64];
  for (int r = 0; r < 8; ++r)
    for (int c = 0; c < 8; ++c) centred[r * 8 + c] = rows[r][col + c] - 128;
  int32_t workspace[64];
  for (int r = 0; r < 8; ++r) Transform8(centred + r * 8, 1, workspace + r * 8, true);
  for (int c = 0; c < 8; ++c) Transform8(workspace + c, 8, out + c, false);
}

}  // namespace qvx
