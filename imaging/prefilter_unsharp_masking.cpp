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
      const size_t n = static_cast<size_t>(job.columns) * 3;
      uint8_t* values = values_.Get(n);
      for (size_t j = 0; j < n; ++j) {
        const double mean = sums[j] * inverse_, pixel = centre[j];
        values[j] = static_cast<uint8_t>(RoundNonNegativeToInt(pixel + (mean - pixel) * strength_));
      }
      WriteSelected(values, job, row, out);
    }
  }

 private:
  const DiscShape& disc_;
  const double inverse_;  // 1 / N held in single precision
  const double strength_;
  DiscRowSums sums_;
  Scratch<uint8_t> values_;  // one row of results, selected or not
};

}  // namespace

std::unique_ptr<PrefilterKernel> MakeUnsharpMaskingKernel(const DiscShape& disc, int level) {
  return std::make_unique<UnsharpMaskingKernel>(disc, level);
}

}  // namespace qvx::prefilter_internal
