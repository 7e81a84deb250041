// Smoothing: each pixel moves towards the mean of its disc. The level sets
// how much of the unfiltered pixel is kept: with radius 1 from 99 % (level 1)
// to none (level 100); with larger discs, whose mean is much flatter, from
// 19.8 % down to none.
#include <memory>

#include "imaging/prefilter_internal.h"
#include "imaging/prefilter_window.h"
#include "imaging/rounding.h"

namespace qvx::prefilter_internal {

float SmoothingWeight(int level, int radius) {
  const long double s = radius == 1 ? (100 - level) * 0.01L : (20 - 0.2L * level) * 0.01L;
  return static_cast<float>(s);
}

namespace {

class SmoothingKernel final : public PrefilterKernel {
 public:
  SmoothingKernel(const DiscShape& disc, int level)
      : disc_(disc),
        inverse_(static_cast<float>(1.0L / disc.size)),
        keep_(SmoothingWeight(level, disc.radius)) {}

  void Run(const RegionJob& job) override {
    for (int row = 0; row < job.rows; ++row) {
      const uint8_t* centre = job.centre + row * job.stride;
      uint8_t* out = job.out + row * job.out_stride;
      sums_.Compute(disc_, centre, job.stride, job.columns);
      const int32_t* sums = sums_.Sums();
      const size_t n = static_cast<size_t>(job.columns) * 3;
      uint8_t* values = values_.Get(n);
      for (size_t j = 0; j < n; ++j) {
        const double mean = sums[j] * inverse_;
        values[j] = static_cast<uint8_t>(RoundNonNegativeToInt(mean + (centre[j] - mean) * keep_));
      }
      WriteSelected(values, job, row, out);
    }
  }

 private:
  const DiscShape& disc_;
  const double inverse_;  // 1 / N held in single precision
  const double keep_;
  DiscRowSums sums_;
  Scratch<uint8_t> values_;  // one row of results, selected or not
};

}  // namespace

std::unique_ptr<PrefilterKernel> MakeSmoothingKernel(const DiscShape& disc, int level) {
  return std::make_unique<SmoothingKernel>(disc, level);
}

}  // namespace qvx::prefilter_internal
