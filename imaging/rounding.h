// The one rounding rule of the program: real values become integers by
// rounding to the nearest integer, ties to even, unless a caller truncates on
// purpose (and then writes static_cast or std::trunc where it does).
#pragma once

#include <cmath>
#include <cstdint>

namespace qvx {

// Nearest integer, ties to even, independent of the floating-point
// environment's current rounding mode.
template <typename Real>
constexpr Real RoundHalfEvenReal(Real v) {
  Real floor_v = std::floor(v);
  Real diff = v - floor_v;
  // Written without branches: pixel arithmetic rounds values whose fractions
  // are as good as random, and mispredicted branches would dominate there.
  // floor_v / 2 and back is exact for every integral value.
  bool odd = floor_v != std::floor(floor_v * Real(0.5)) * Real(2);
  bool up = (diff > Real(0.5)) | ((diff == Real(0.5)) & odd);
  return floor_v + (up ? Real(1) : Real(0));
}

inline int64_t Round(long double v) { return static_cast<int64_t>(RoundHalfEvenReal(v)); }
inline int64_t Round(double v) { return static_cast<int64_t>(RoundHalfEvenReal(v)); }
inline int64_t Round(float v) { return static_cast<int64_t>(RoundHalfEvenReal(v)); }

inline int RoundToInt(long double v) { return static_cast<int>(RoundHalfEvenReal(v)); }
inline int RoundToInt(double v) { return static_cast<int>(RoundHalfEvenReal(v)); }
inline int RoundToInt(float v) { return static_cast<int>(RoundHalfEvenReal(v)); }

// RoundToInt for 0 <= v < 2^31, the range of pixel arithmetic: truncation is
// the floor there, so one conversion does, and loops over rows of values
// written with it vectorise.
inline int RoundNonNegativeToInt(double v) {
  int floor_v = static_cast<int>(v);
  double diff = v - floor_v;
  return floor_v + ((diff > 0.5) | ((diff == 0.5) & (floor_v & 1)));
}

}  // namespace qvx
