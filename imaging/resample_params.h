// Resize parameters turned into a target size, and their captions.
#pragma once

#include <cstdint>
#include <string>

#include "imaging/bitmap.h"
#include "imaging/resample_settings.h"

namespace qvx {

// The units of a resize request's sides (ResampleSettings::WUnits, HUnits).
inline constexpr int32_t kUnitsPixels = 0;
inline constexpr int32_t kUnitsPercent = 1;
inline constexpr int32_t kUnitsInches = 2;

struct TargetSize {
  int64_t Width = 0;
  int64_t Height = 0;
  friend bool operator==(const TargetSize&, const TargetSize&) = default;
};

// The size a picture of w × h pixels gets from `params`. Percentages are of
// the source side, inches (thousandths) are converted with HorzDPI/VertDPI, a
// zero side of a resized image follows the other side and the source aspect,
// and a thumbnail fits inside Width × Height keeping the aspect. A thumbnail
// box with a zero height, like one with a zero width, gives 0 × 0: no
// resizing. An empty source keeps its size.
TargetSize CalcTargetSize(const ResampleSettings& params, int64_t w, int64_t h);

// True when resizing a w × h picture with `params` would change nothing (or
// make nothing): a resized image whose given sides already match, a
// thumbnail box at least as large as the picture, or a 0 × 0 target.
bool ResampleNotNeeded(const ResampleSettings& params, int64_t w, int64_t h);

// A new 24-bit bitmap of the target size. Throws EInvalidGraphic when that
// size breaks the picture limits (including a zero side).
TBitmap CreateTargetBitmap(const ResampleSettings& params, int64_t w, int64_t h,
                           const ImageLimits& limits = {});

// The caption of a list entry, e.g. "Resized Image Width:800 pixels {Bicubic HQ VF}".
std::string DescribeResampleParams(const ResampleSettings& entry);

}  // namespace qvx
