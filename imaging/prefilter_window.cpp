#include "imaging/prefilter_window.h"

#include <algorithm>

namespace qvx::prefilter_internal {

namespace {

// Pixels per pass over the delta rows, so they stay in the first-level cache.
constexpr int kChunkPixels = 512;

// delta[j] += enter[j] − leave[j] for j < n; written so the compiler turns it
// into wide vector arithmetic.
void AccumulateEdge(int16_t* __restrict delta, const uint8_t* __restrict enter,
                    const uint8_t* __restrict leave, size_t n) {
  for (size_t j = 0; j < n; ++j)
    delta[j] = static_cast<int16_t>(delta[j] + (static_cast<int16_t>(enter[j]) - leave[j]));
}

}  // namespace

void DiscRowSums::Compute(const DiscShape& disc, const uint8_t* centre, ptrdiff_t stride,
                          int count) {
  sums_ = sum_store_.Get(static_cast<size_t>(count) * 3);
  int16_t* delta = delta_.Get(static_cast<size_t>(kChunkPixels) * 3);
  int32_t first[3] = {0, 0, 0};
  for (int dy = -disc.radius; dy <= disc.radius; ++dy) {
    const int w = disc.HalfWidth(dy);
    const uint8_t* p = centre + dy * stride - w * 3;
    for (int dx = -w; dx <= w; ++dx, p += 3)
      for (int c = 0; c < 3; ++c) first[c] += p[c];
  }
  std::copy(first, first + 3, sums_);

  // Sums of pixel x + 1 = sums of pixel x + (right edge of x + 1) − (left edge of x).
  // The edge differences of at most 65 rows of bytes fit 16 bits.
  for (int start = 0; start + 1 < count; start += kChunkPixels) {
    const int steps = std::min(kChunkPixels, count - 1 - start);
    const size_t n = static_cast<size_t>(steps) * 3;
    std::fill(delta, delta + n, int16_t{0});
    const uint8_t* base = centre + static_cast<ptrdiff_t>(start) * 3;
    for (int dy = -disc.radius; dy <= disc.radius; ++dy) {
      const int w = disc.HalfWidth(dy);
      const uint8_t* row = base + dy * stride;
      AccumulateEdge(delta, row + (w + 1) * 3, row - w * 3, n);
    }
    int32_t* s = sums_ + static_cast<ptrdiff_t>(start) * 3;
    for (size_t j = 0; j < n; ++j) s[j + 3] = s[j] + delta[j];
  }
}

void WriteSelected(const uint8_t* values, const RegionJob& job, int row, uint8_t* out) {
  if (job.selected == nullptr) {
    std::memcpy(out, values, static_cast<size_t>(job.columns) * 3);
    return;
  }
  for (int x = 0; x < job.columns; ++x)
    if (job.Selected(x, row)) std::memcpy(out + x * 3, values + x * 3, 3);
}

}  // namespace qvx::prefilter_internal
