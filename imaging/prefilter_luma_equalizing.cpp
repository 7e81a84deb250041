// Luma Equalizing: the three channels of a pixel are scaled by one common
// factor that pulls the pixel's luma towards a rank luma of its disc (one
// rank below the median), so brightness is evened out while the colour
// ratios stay, except where a channel clips at 255.
#include <algorithm>
#include <memory>

#include "imaging/prefilter_internal.h"
#include "imaging/prefilter_window.h"
#include "imaging/rounding.h"

namespace qvx::prefilter_internal {

namespace {

class LumaEqualizingKernel final : public PrefilterKernel {
 public:
  LumaEqualizingKernel(const DiscShape& disc, int level, int percentile)
      : disc_(disc),
        // The k-th smallest luma is the (N − k + 1)-th largest.
        rank_from_top_(disc.size - LumaRank(disc.size, percentile) + 1),
        strength_(EqualizingStrength(level)) {}

  void Run(const RegionJob& job) override {
    FillLumaPlane(job);
    FillPairedPlane(job);
    int row = 0;
    for (; row + 1 < job.rows; row += 2) RunRowPair(job, row);
    if (row < job.rows) RunRow(job, row);
  }

 private:
  // One histogram per row would make every step one long chain of dependent
  // counter updates; two rows at once interleave two independent chains.
  void RunRowPair(const RegionJob& job, int row) {
    const int r = disc_.radius;
    const ptrdiff_t stride = 2 * static_cast<ptrdiff_t>(job.columns + 2 * r);
    const uint8_t* lumas = pairs_ + (row + r) * stride + 2 * r;
    pair_ranks_.Start(disc_, lumas, stride, rank_from_top_);
    for (int x = 0; x < job.columns; ++x, lumas += 2) {
      if (x > 0) pair_ranks_.StepRight(lumas - 2);
      for (int half = 0; half < 2; ++half) {
        const ptrdiff_t at = (row + half) * job.stride + x * 3;
        if (job.Selected(x, row + half))
          FilterPixel(job.centre + at, lumas[half], pair_ranks_.Value(half),
                      job.out + (row + half) * job.out_stride + x * 3);
      }
    }
  }

  void RunRow(const RegionJob& job, int row) {
    const int r = disc_.radius;
    const ptrdiff_t plane_stride = job.columns + 2 * r;
    const uint8_t* pixel = job.centre + row * job.stride;
    uint8_t* out = job.out + row * job.out_stride;
    const uint8_t* luma = lumas_ + (row + r) * plane_stride + r;
    ranks_.Start(disc_, luma, plane_stride, rank_from_top_);
    for (int x = 0; x < job.columns; ++x, pixel += 3, out += 3, ++luma) {
      if (x > 0) ranks_.StepRight(luma - 1);
      if (job.Selected(x, row)) FilterPixel(pixel, *luma, ranks_.Value(0), out);
    }
  }

  // Each luma beside the one below it: (L(x, y), L(x, y + 1)), so a disc over
  // these pairs is the discs of two vertically adjacent pixels.
  void FillPairedPlane(const RegionJob& job) {
    const int r = disc_.radius;
    const size_t width = static_cast<size_t>(job.columns + 2 * r);
    const int rows = job.rows + 2 * r - 1;
    if (rows <= 0) return;
    pairs_ = pair_store_.Get(width * 2 * static_cast<size_t>(rows));
    for (int y = 0; y < rows; ++y) {
      const uint8_t* upper = lumas_ + y * width;
      const uint8_t* lower = upper + width;
      uint8_t* pair = pairs_ + y * width * 2;
      for (size_t x = 0; x < width; ++x) {
        pair[2 * x] = upper[x];
        pair[2 * x + 1] = lower[x];
      }
    }
  }

  // The lumas of every pixel the region's discs reach.
  void FillLumaPlane(const RegionJob& job) {
    const int r = disc_.radius;
    const int width = job.columns + 2 * r;
    lumas_ = luma_store_.Get(static_cast<size_t>(width) * (job.rows + 2 * r));
    uint8_t* luma = lumas_;
    for (int y = -r; y < job.rows + r; ++y) {
      const uint8_t* p = job.centre + y * job.stride - r * 3;
      for (int x = 0; x < width; ++x, p += 3) *luma++ = LumaOf(p);
    }
  }

  void FilterPixel(const uint8_t* pixel, int luma, int rank_luma, uint8_t* out) const {
    const double target = rank_luma + 1;
    const double factor = 1 + (target / (luma + 1) - 1) * strength_;
    for (int c = 0; c < 3; ++c)
      out[c] = static_cast<uint8_t>(std::min(RoundToInt(pixel[c] * factor), 255));
  }

  const DiscShape& disc_;
  const int rank_from_top_;
  const double strength_;
  Scratch<uint8_t> luma_store_;
  uint8_t* lumas_ = nullptr;
  Scratch<uint8_t> pair_store_;
  uint8_t* pairs_ = nullptr;
  SlidingRanks<1> ranks_;
  SlidingRanks<2> pair_ranks_;
};

}  // namespace

std::unique_ptr<PrefilterKernel> MakeLumaEqualizingKernel(const DiscShape& disc, int level,
                                                          int percentile) {
  return std::make_unique<LumaEqualizingKernel>(disc, level, percentile);
}

}  // namespace qvx::prefilter_internal
