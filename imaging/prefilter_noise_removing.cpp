// Noise Removing: a pixel is replaced by the per-channel rank values of its
// disc (one rank above the median) when it differs from them only a little,
// measured relatively: each channel's difference is scaled by
// 300 / (pixel + rank value), so the same step counts more in dark areas.
// A single bright pixel on a dark ground differs a lot and stays.
#include <array>
#include <cstdlib>
#include <memory>

#include "imaging/prefilter_internal.h"
#include "imaging/prefilter_window.h"
#include "imaging/rounding.h"

namespace qvx::prefilter_internal {

int NoiseThreshold(int level) {
  if (level <= 50) return level;
  if (level <= 70) return 50 + RoundToInt((level - 50) * 100 * 0.05L);
  return 150 + RoundToInt((level - 70) * 700 / 30.0L);
}

float NoiseWeight(int sum) { return sum == 0 ? 0.0f : static_cast<float>(300.0L / sum); }

namespace {

class NoiseRemovingKernel final : public PrefilterKernel {
 public:
  NoiseRemovingKernel(const DiscShape& disc, int level)
      : disc_(disc), rank_(MedianRank(disc.size)), threshold_(NoiseThreshold(level)) {
    for (int i = 0; i < static_cast<int>(weights_.size()); ++i) weights_[i] = NoiseWeight(i);
  }

  void Run(const RegionJob& job) override {
    for (int row = 0; row < job.rows; ++row) {
      const uint8_t* centre = job.centre + row * job.stride;
      uint8_t* out = job.out + row * job.out_stride;
      ranks_.Start(disc_, centre, job.stride, rank_);
      for (int x = 0; x < job.columns; ++x, centre += 3, out += 3) {
        if (x > 0) ranks_.StepRight(centre - 3);
        if (job.Selected(x, row)) FilterPixel(centre, out);
      }
    }
  }

 private:
  void FilterPixel(const uint8_t* pixel, uint8_t* out) {
    int selected[3];
    int difference = 0;
    for (int c = 0; c < 3; ++c) {
      selected[c] = ranks_.Value(c);
      const double scaled =
          std::abs(pixel[c] - selected[c]) * static_cast<double>(weights_[pixel[c] + selected[c]]);
      difference += RoundToInt(scaled);
    }
    for (int c = 0; c < 3; ++c)
      out[c] = static_cast<uint8_t>(difference <= threshold_ ? selected[c] : pixel[c]);
  }

  const DiscShape& disc_;
  const int rank_;
  const int threshold_;
  std::array<float, 511> weights_;
  SlidingRanks<3> ranks_;
};

}  // namespace

std::unique_ptr<PrefilterKernel> MakeNoiseRemovingKernel(const DiscShape& disc, int level) {
  return std::make_unique<NoiseRemovingKernel>(disc, level);
}

}  // namespace qvx::prefilter_internal
