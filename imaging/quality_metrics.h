// How close a compressed picture's brightness stays to its source: PSNR and
// SSIM of the luma (0.299 R + 0.587 G + 0.114 B), the figures users compare
// encoders and settings by.
#pragma once

#include "imaging/bitmap.h"

namespace qvx {

struct TLumaMetrics {
  double psnr = 0;  // decibels; infinite for identical pictures
  double ssim = 0;  // mean over 8 × 8 blocks, 1 for identical pictures
};

// The metrics of `result` against `source` (any pixel formats, brought to
// 24 bits). Throws EInvalidGraphicOperation when the sizes differ or a
// picture is empty.
TLumaMetrics CompareLuma(const TBitmap& source, const TBitmap& result);

}  // namespace qvx
