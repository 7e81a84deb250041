// Unsharp Masking, as this program uses the name: the blurred picture is
// blended into the original, pulling each pixel towards its disc mean by a
// strength k that grows piecewise linearly with the level (0.03 at level 1,
// 0.30 at 10, 0.50 at 50, 0.80 at 100), so some of the pixel always remains.
#include <memory>

#include "imaging/prefilter_internal.h"
#include "imaging/prefilter_window.h"
#include "imaging/rounding.h"

namespace qvx::prefilter_internal {

float UnsharpStrength(int level) {
  long double k;
  if (level <= 10)
    k = 0.03L * level;
  else if (level <= 50)
    k = (30 + 0.5L * (level - 10)) * 0.01L;
  else
    k = (50 + 0.6L * (level - 50)) * 0.01L;
  return static_cast<float>(k);
}

std::unique_ptr<PrefilterKernel> MakeUnsharpMaskingKernel(const DiscShape& disc, int level) {
  const double strength = UnsharpStrength(level);
  auto blend = [strength](double mean, double pixel) { return pixel + (mean - pixel) * strength; };
  return std::make_unique<DiscMeanKernel<decltype(blend)>>(disc, blend);
}

}  // namespace qvx::prefilter_internal
