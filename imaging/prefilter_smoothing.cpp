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

std::unique_ptr<PrefilterKernel> MakeSmoothingKernel(const DiscShape& disc, int level) {
  const double keep = SmoothingWeight(level, disc.radius);
  auto blend = [keep](double mean, double pixel) { return mean + (pixel - mean) * keep; };
  return std::make_unique<DiscMeanKernel<decltype(blend)>>(disc, blend);
}

}  // namespace qvx::prefilter_internal
