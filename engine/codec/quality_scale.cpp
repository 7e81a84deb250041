#include "engine/codec/quality_scale.h"

#include <algorithm>

namespace qvx {

int QualityScale(int quality, bool luma) {
  int q = std::clamp(quality, 1, 100);
  if (q < 5) return luma ? 5000 / (q + 1) : 2100 / q;
  if (q < 20) return luma ? 4000 / q : 4800 / (q + 5);
  // trunc(250 − 2.5 q) without floating point: (500 − 5 q) / 2 is never negative here.
  return (500 - 5 * q) / 2;
}

}  // namespace qvx
