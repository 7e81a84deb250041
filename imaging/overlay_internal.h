// Pieces of the watermark blending shared with its tests.
#pragma once

#include <array>
#include <cstdint>

namespace qvx {

// d[v] = (min((channel − v)², 8192) + 15) div 96, at most 85, so the sum over
// three channels fits a byte.
std::array<uint8_t, 256> ColorDistanceTable(uint8_t channel);

// min(|opacity|, 100) × 0.01 as a single-precision value.
float OpacityFactor(int32_t opacity);

// round(in + (target − in) × factor), ties to even, for bytes in and target,
// from a table instead of a rounding per channel. The value in + d × factor
// is exact in double precision (a float times a 9-bit integer, plus a byte),
// so its rounding depends only on d and on the parity of in.
class TBlendTable {
 public:
  explicit TBlendTable(float factor);
  uint8_t Blend(uint8_t in, uint8_t target) const {
    return static_cast<uint8_t>(in + delta_[in & 1][target - in + 255]);
  }

 private:
  int16_t delta_[2][511];
};

}  // namespace qvx
