// How close a compressed picture's brightness stays to its source: PSNR and
// SSIM of the luma (0.299 R + 0.587 G + 0.114 B), the figures users compare
// encoders and settings by; and for two pictures at large, PSNR over the
// red, green and blue samples and the largest difference of any sample.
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

struct TPictureDifference {
  TLumaMetrics luma;
  double rgb_psnr = 0;     // decibels over every R, G and B sample; infinite when equal
  int max_difference = 0;  // largest |a - b| of one R, G or B sample, 0..255
};

// CompareLuma's metrics and the sample figures of `b` against `a`, which
// must be of the same size (throws as CompareLuma does).
TPictureDifference ComparePictures(const TBitmap& a, const TBitmap& b);

}  // namespace qvx
