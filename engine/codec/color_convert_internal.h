// The fixed-point constants of libjpeg's RGB to YCbCr conversion.
#pragma once

#include <cstdint>

namespace qvx::ycc {

inline constexpr int kScaleBits = 16;
constexpr int32_t Fix(double x) { return static_cast<int32_t>(x * (1 << kScaleBits) + 0.5); }

inline constexpr int32_t kOneHalf = int32_t{1} << (kScaleBits - 1);
// Chroma is centred on 128; the rounding half is one less so 255 stays 255.
inline constexpr int32_t kChromaBias = (int32_t{128} << kScaleBits) + kOneHalf - 1;
inline constexpr int32_t kRY = Fix(0.29900), kGY = Fix(0.58700), kBY = Fix(0.11400);
inline constexpr int32_t kRCb = -Fix(0.16874), kGCb = -Fix(0.33126);
inline constexpr int32_t kHalf = Fix(0.50000);  // B to Cb and R to Cr
inline constexpr int32_t kGCr = -Fix(0.41869), kBCr = -Fix(0.08131);

}  // namespace qvx::ycc
