// Pieces shared by the prefilter driver and the five filter families: the
// disc's shape, the region a kernel runs over, the kernels' interface, the
// mirrored border copy, and the per-level constants (exposed for tests).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "imaging/prefilter.h"

namespace qvx::prefilter_internal {

// The disc as row spans: row dy (−R..R) holds columns −HalfWidth(dy)..HalfWidth(dy).
struct DiscShape {
  int radius = 1;
  int size = 0;                 // N
  std::vector<int> half_width;  // indexed by dy + radius
  int HalfWidth(int dy) const { return half_width[static_cast<size_t>(dy + radius)]; }
};
DiscShape MakeDiscShape(int radius);

// A rectangle of output pixels whose every disc can be read from memory:
// the source pixel of output (column c, row r) is centre + r × stride + 3c,
// and its disc reaches R pixels and R rows around it.
struct RegionJob {
  const uint8_t* centre = nullptr;
  ptrdiff_t stride = 0;
  int columns = 0;
  int rows = 0;
  uint8_t* out = nullptr;  // output pixel (c, r) at out + r × out_stride + 3c
  ptrdiff_t out_stride = 0;
  // One flag per output pixel, rows `selected_stride` apart; nonzero means
  // filter it. Null: every pixel. Unselected pixels are not written.
  const uint8_t* selected = nullptr;
  ptrdiff_t selected_stride = 0;

  bool Selected(int column, int row) const {
    return selected == nullptr || selected[row * selected_stride + column] != 0;
  }
};

// One filter with its constants fixed for a call. Kernels keep scratch
// memory, so each thread uses its own.
class PrefilterKernel {
 public:
  virtual ~PrefilterKernel() = default;
  virtual void Run(const RegionJob& job) = 0;
};

std::unique_ptr<PrefilterKernel> MakeSmoothingKernel(const DiscShape& disc, int level);
std::unique_ptr<PrefilterKernel> MakeUnsharpMaskingKernel(const DiscShape& disc, int level);
std::unique_ptr<PrefilterKernel> MakeNoiseRemovingKernel(const DiscShape& disc, int level);
std::unique_ptr<PrefilterKernel> MakeLumaEqualizingKernel(const DiscShape& disc, int level,
                                                          int percentile);
std::unique_ptr<PrefilterKernel> MakeRangeEqualizingKernel(const DiscShape& disc, int level);

// Per-level constants. Level-dependent factors are computed in extended
// precision from the integers and kept as single-precision values.
float SmoothingWeight(int level, int radius);  // weight of the unfiltered pixel
float UnsharpStrength(int level);              // pull towards the mean
int NoiseThreshold(int level);                 // largest summed difference replaced
float NoiseWeight(int sum);                    // 300 / sum, 0 for 0; sum 0..510
float EqualizingStrength(int level);           // level / 100
int MedianRank(int disc_size);                 // max(1, round(N / 2))
int LumaRank(int disc_size, int percentile);   // max(1, round(N × P / 100))

// Copies `band` enlarged by R on every side into `work` (as wide as the
// enlarged band, no row padding), filling what lies outside the picture by
// mirroring: margins first (top, left, right, bottom, each from the picture
// part of the copy, indices clamped to it), then the corners split along
// their diagonals. Returns the buffer's width in pixels.
int FillPaddedBand(const TBitmap& source, const TRect& band, int radius, TDynRGBArray& work);

}  // namespace qvx::prefilter_internal
