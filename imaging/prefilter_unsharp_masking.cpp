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

namespace {

class UnsharpMaskingKernel final : public PrefilterKernel {
 public:
  UnsharpMaskingKernel(const DiscShape& disc, int level)
      : disc_(disc),
        inverse_(static_cast<float>(1.0L / disc.size)),
        strength_(UnsharpStrength(level)) {}

  void Run(const RegionJob& job) override {
    for (int row = 0; row < job.rows; ++row) {
      const uint8_t* centre = job.centre + row * job.stride;
      uint8_t* out = job.out + row * job.out_stride;
      sums_.Compute(disc_, centre, job.stride, job.columns);
      const int32_t* sums = sums_.Sums();
      for (int x = 0; x < job.columns; ++x) {
        if (!job.Selected(x, row)) continue;
        for (int c = 0; c < 3; ++c) {
          const double mean = sums[3 * x + c] * inverse_;
          const double pixel = centre[3 * x + c];
          out[3 * x + c] = static_cast<uint8_t>(RoundToInt(pixel + (mean - pixel) * strength_));
        }
      }
    }
  }

 private:
  const DiscShape& disc_;
  const double inverse_;  // 1 / N held in single precision
  const double strength_;
  DiscRowSums sums_;
};

}  // namespace

std::unique_ptr<PrefilterKernel> MakeUnsharpMaskingKernel(const DiscShape& disc, int level) {
  return std::make_unique<UnsharpMaskingKernel>(disc, level);
}

}  // namespace qvx::prefilter_internal
