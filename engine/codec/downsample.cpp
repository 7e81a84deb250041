// Downsampling as libjpeg does it with smoothing off: each output sample is
// the mean of an h_expand × v_expand box of input samples. For 2×1 and 2×2
// boxes libjpeg rounds with a bias that alternates along the row (0,1 and
// 1,2) so that halves do not all round the same way; other integral boxes
// round half up. Full-size components are copied.
#include <cstring>

#include "engine/codec/front_end_internal.h"

namespace qvx {
namespace {

void DownsampleH2V1(const uint8_t* in, int out_width, uint8_t* out) {
  int bias = 0;
  for (int x = 0; x < out_width; ++x, in += 2) {
    out[x] = static_cast<uint8_t>((in[0] + in[1] + bias) >> 1);
    bias ^= 1;
  }
}

void DownsampleH2V2(const uint8_t* in0, const uint8_t* in1, int out_width, uint8_t* out) {
  int bias = 1;
  for (int x = 0; x < out_width; ++x, in0 += 2, in1 += 2) {
    out[x] = static_cast<uint8_t>((in0[0] + in0[1] + in1[0] + in1[1] + bias) >> 2);
    bias ^= 3;
  }
}

void DownsampleIntegral(const uint8_t* const* in, int h_expand, int v_expand, int out_width,
                        uint8_t* out) {
  const int numpix = h_expand * v_expand;
  const int half = numpix / 2;
  for (int x = 0; x < out_width; ++x) {
    int sum = 0;
    for (int v = 0; v < v_expand; ++v)
      for (int h = 0; h < h_expand; ++h) sum += in[v][x * h_expand + h];
    out[x] = static_cast<uint8_t>((sum + half) / numpix);
  }
}

}  // namespace

void DownsampleRow(const uint8_t* const* in, int h_expand, int v_expand, int out_width,
                   uint8_t* out) {
  if (h_expand == 1 && v_expand == 1) {
    std::memcpy(out, in[0], static_cast<size_t>(out_width));
  } else if (h_expand == 2 && v_expand == 1) {
    DownsampleH2V1(in[0], out_width, out);
  } else if (h_expand == 2 && v_expand == 2) {
    DownsampleH2V2(in[0], in[1], out_width, out);
  } else {
    DownsampleIntegral(in, h_expand, v_expand, out_width, out);
  }
}

}  // namespace qvx
