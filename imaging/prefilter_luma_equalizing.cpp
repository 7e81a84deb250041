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
    const int r = disc_.radius;
    FillLumaPlane(job);
    const ptrdiff_t plane_stride = job.columns + 2 * r;
    for (int row = 0; row < job.rows; ++row) {
      const uint8_t* pixel = job.centre + row * job.stride;
      uint8_t* out = job.out + row * job.out_stride;
      const uint8_t* luma = lumas_ + (row + r) * plane_stride + r;
      ranks_.Start(disc_, luma, plane_stride, rank_from_top_);
      for (int x = 0; x < job.columns; ++x, pixel += 3, out += 3, ++luma) {
        if (x > 0) ranks_.StepRight(luma - 1);
        if (job.Selected(x, row)) FilterPixel(pixel, *luma, ranks_.Value(0), out);
      }
    }
  }

 private:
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
  SlidingRanks<1> ranks_;
};

}  // namespace

std::unique_ptr<PrefilterKernel> MakeLumaEqualizingKernel(const DiscShape& disc, int level,
                                                          int percentile) {
  return std::make_unique<LumaEqualizingKernel>(disc, level, percentile);
}

}  // namespace qvx::prefilter_internal
