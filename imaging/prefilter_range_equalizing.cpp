// Range Equalizing: each channel moves towards its rank value in the disc
// (one rank above the median), by the level's share: a per-channel median
// filter blended with the unfiltered pixel, which evens out isolated extremes.
#include <memory>

#include "imaging/prefilter_internal.h"
#include "imaging/prefilter_window.h"
#include "imaging/rounding.h"

namespace qvx::prefilter_internal {

namespace {

class RangeEqualizingKernel final : public PrefilterKernel {
 public:
  RangeEqualizingKernel(const DiscShape& disc, int level)
      : disc_(disc), rank_(MedianRank(disc.size)), strength_(EqualizingStrength(level)) {}

  void Run(const RegionJob& job) override {
    for (int row = 0; row < job.rows; ++row) {
      const uint8_t* centre = job.centre + row * job.stride;
      uint8_t* out = job.out + row * job.out_stride;
      ranks_.Start(disc_, centre, job.stride, rank_);
      for (int x = 0; x < job.columns; ++x, centre += 3, out += 3) {
        if (x > 0) ranks_.StepRight(centre - 3);
        if (!job.Selected(x, row)) continue;
        for (int c = 0; c < 3; ++c) {
          const double pixel = centre[c];
          out[c] = static_cast<uint8_t>(RoundToInt(pixel + (ranks_.Value(c) - pixel) * strength_));
        }
      }
    }
  }

 private:
  const DiscShape& disc_;
  const int rank_;
  const double strength_;
  SlidingRanks<3> ranks_;
};

}  // namespace

std::unique_ptr<PrefilterKernel> MakeRangeEqualizingKernel(const DiscShape& disc, int level) {
  return std::make_unique<RangeEqualizingKernel>(disc, level);
}

}  // namespace qvx::prefilter_internal
