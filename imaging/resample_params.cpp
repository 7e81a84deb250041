/*
 * Turns ResampleSettings into a target pixel size and a list caption. CalcTargetSize chooses the
 * thumbnail or resized-image rule by Purpose. ResampleNotNeeded and CreateTargetBitmap both start
 * from its result, and CreateTargetBitmap checks that size against the picture limits before
 * making a 24-bit top-down bitmap. Every computed side passes through RoundSide.
 */
#include "imaging/resample_params.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "imaging/limits.h"
#include "imaging/resampler.h"
#include "imaging/rounding.h"

namespace qvx {
namespace {

// Rounds a computed side to an integer, limited far beyond any picture size
// so that absurd parameters cannot overflow the conversion.
int64_t RoundSide(long double v) {
  constexpr long double kLimit = 1e15L;
  // The negated test also catches NaN and sends it to the lower limit.
  if (!(v > -kLimit)) v = -kLimit;
  if (v > kLimit) v = kLimit;
  return Round(v);
}

// round(side × percent × 0.01); sides and percentages are whole numbers.
int64_t PercentOf(int64_t side, int64_t percent) {
  return RoundSide(static_cast<long double>(side) * static_cast<long double>(percent) * 0.01L);
}

TargetSize ThumbnailSize(const ResampleSettings& p, int64_t w, int64_t h, float aspect) {
  // A zero height would divide by zero here; a zero width needs no check, because its box_aspect
  // of 0 takes the else branch and gives width 0, height 0.
  if (p.Height == 0) return {0, 0};
  auto box_aspect = static_cast<float>(static_cast<long double>(p.Width) / p.Height);
  TargetSize size;
  // The binding side is kept; e.g. box 100×100, picture 800×400: box_aspect 1 < 2, so width 100,
  // height round(100 / 2) = 50.
  if (box_aspect >= aspect) {
    size.Height = p.HUnits == kUnitsPercent ? PercentOf(h, p.Height) : p.Height;
    size.Width = RoundSide(static_cast<long double>(aspect) * size.Height);
  } else {
    size.Width = p.WUnits == kUnitsPercent ? PercentOf(w, p.Width) : p.Width;
    size.Height = RoundSide(size.Width / static_cast<long double>(aspect));
  }
  return size;
}

TargetSize ResizedImageSize(const ResampleSettings& p, int64_t w, int64_t h, float aspect) {
  TargetSize size{p.Width, p.Height};
  if (p.WUnits == kUnitsPercent) size.Width = PercentOf(w, p.Width);
  if (p.HUnits == kUnitsPercent) size.Height = PercentOf(h, p.Height);
  // When WUnits is inches, both sides are read as thousandths, whatever HUnits says; e.g. 2000 at
  // 300 dpi gives 300 × 2000 × 0.001 = 600 pixels.
  if (p.WUnits == kUnitsInches) {
    // Thousandths of an inch at the given resolution.
    size.Width = RoundSide(static_cast<long double>(p.HorzDPI) * p.Width * 0.001L);
    size.Height = RoundSide(static_cast<long double>(p.VertDPI) * p.Height * 0.001L);
  }
  // A zero side follows the other through the aspect; when both are zero, both stay zero, which
  // means no resizing.
  if (size.Width == 0) size.Width = RoundSide(static_cast<long double>(aspect) * size.Height);
  if (size.Height == 0) size.Height = RoundSide(size.Width / static_cast<long double>(aspect));
  return size;
}

const char* UnitName(int32_t units) {
  if (units == kUnitsPercent) return "%";
  if (units == kUnitsInches) return "inches";
  return "pixels";
}

// "Width:800 pixels " or "Width:2.00 inches ", empty for a side that is not given.
std::string SidePart(const char* label, int32_t value, int32_t units) {
  if (value <= 0) return {};
  char text[96];
  if (units == kUnitsInches)
    std::snprintf(text, sizeof text, "%s:%4.2Lf %s ", label, value * 0.001L, UnitName(units));
  else
    std::snprintf(text, sizeof text, "%s:%d %s ", label, value, UnitName(units));
  return text;
}

}  // namespace

TargetSize CalcTargetSize(const ResampleSettings& params, int64_t w, int64_t h) {
  // An empty source is returned unchanged before the division by h.
  if (w <= 0 || h <= 0) return {w, h};
  auto aspect = static_cast<float>(static_cast<long double>(w) / h);
  return params.Purpose != 0 ? ThumbnailSize(params, w, h, aspect)
                             : ResizedImageSize(params, w, h, aspect);
}

bool ResampleNotNeeded(const ResampleSettings& params, int64_t w, int64_t h) {
  TargetSize size = CalcTargetSize(params, w, h);
  if (size.Width + size.Height == 0) return true;
  // A thumbnail never enlarges, so a box at least as large as the picture leaves nothing to do.
  if (params.Purpose != 0) return size.Width >= w && size.Height >= h;
  // Only the sides the settings give are compared; a derived side is not.
  return (params.Width == 0 || size.Width == w) && (params.Height == 0 || size.Height == h);
}

TBitmap CreateTargetBitmap(const ResampleSettings& params, int64_t w, int64_t h,
                           const ImageLimits& limits) {
  TargetSize size = CalcTargetSize(params, w, h);
  CheckPictureSize(size.Width, size.Height, 24, limits);
  return TBitmap(static_cast<int>(size.Width), static_cast<int>(size.Height), TPixelFormat::pf24bit,
                 RowOrder::kTopDown, limits);
}

std::string DescribeResampleParams(const ResampleSettings& entry) {
  std::string text = entry.Purpose == 0 ? "Resized Image" : "Thumbnail";
  text += ' ';
  text += SidePart("Width", entry.Width, entry.WUnits);
  text += SidePart("Height", entry.Height, entry.HUnits);
  text += '{';
  text += ResampleMethodName(entry.Method);
  text += '}';
  return text;
}

}  // namespace qvx
