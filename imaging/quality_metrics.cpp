/*
 * Measures how far one picture strays from another. CompareLuma checks both pictures, turns each
 * into a flat row-major array of luma values, and derives PSNR from their mean squared error. It
 * then tiles the picture into 8 × 8 blocks and averages the SSIM of every block. ComparePictures
 * reuses CompareLuma, then walks the 24-bit rows directly to get the red, green and blue PSNR and
 * the largest sample gap.
 */
#include "imaging/quality_metrics.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <vector>

#include "imaging/errors.h"

namespace qvx {
namespace {

// The block SSIM is taken over, and its stabilising constants for 8-bit
// samples (K1 = 0.01, K2 = 0.03 of the range 255).
constexpr int kBlock = 8;
constexpr double kC1 = (0.01 * 255) * (0.01 * 255);
constexpr double kC2 = (0.03 * 255) * (0.03 * 255);

// Decibels of a mean squared error over 8-bit samples; infinite for none.
double PsnrOf(double mse) {
  // Worked case: an MSE of 1 gives 10 · log10(65025) ≈ 48.1 dB, and halving the MSE adds about 3
  // dB.
  return mse == 0 ? std::numeric_limits<double>::infinity() : 10 * std::log10(255.0 * 255.0 / mse);
}

TBitmap As24Bit(const TBitmap& picture) {
  return picture.PixelFormat() == TPixelFormat::pf24bit ? picture : picture.To24Bit();
}

std::vector<double> LumaOf(const TBitmap& picture) {
  const TBitmap bgr = As24Bit(picture);
  std::vector<double> luma;
  luma.reserve(static_cast<size_t>(bgr.Width()) * static_cast<size_t>(bgr.Height()));
  for (int y = 0; y < bgr.Height(); ++y) {
    const uint8_t* row = bgr.ScanLine(y);
    // Pixels sit in blue, green, red byte order, so row[0] takes blue's 0.114 weight.
    for (int x = 0; x < bgr.Width(); ++x, row += 3)
      luma.push_back(0.114 * row[0] + 0.587 * row[1] + 0.299 * row[2]);
  }
  return luma;
}

// SSIM of one block of up to kBlock × kBlock samples at (x0, y0).
double BlockSsim(const std::vector<double>& a, const std::vector<double>& b, int width, int height,
                 int x0, int y0) {
  // Blocks at the right and bottom edges are clipped: for a width of 10, the blocks span columns
  // 0..7 and 8..9.
  const int x1 = std::min(x0 + kBlock, width), y1 = std::min(y0 + kBlock, height);
  double sum_a = 0, sum_b = 0, sum_aa = 0, sum_bb = 0, sum_ab = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) {
      const size_t i = static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x);
      sum_a += a[i];
      sum_b += b[i];
      sum_aa += a[i] * a[i];
      sum_bb += b[i] * b[i];
      sum_ab += a[i] * b[i];
    }
  const double n = static_cast<double>((x1 - x0) * (y1 - y0));
  const double mean_a = sum_a / n, mean_b = sum_b / n;
  // Variance comes from E[x²] − mean², which needs only the five running sums.
  const double var_a = sum_aa / n - mean_a * mean_a, var_b = sum_bb / n - mean_b * mean_b;
  const double covariance = sum_ab / n - mean_a * mean_b;
  // kC1 and kC2 keep the ratio finite for flat blocks whose means are zero or whose variances are
  // zero.
  return ((2 * mean_a * mean_b + kC1) * (2 * covariance + kC2)) /
         ((mean_a * mean_a + mean_b * mean_b + kC1) * (var_a + var_b + kC2));
}

}  // namespace

TLumaMetrics CompareLuma(const TBitmap& source, const TBitmap& result) {
  if (source.Empty() || result.Empty())
    throw EInvalidGraphicOperation("Cannot compare an empty picture");
  if (source.Width() != result.Width() || source.Height() != result.Height())
    throw EInvalidGraphicOperation("Cannot compare pictures of different sizes");
  const int width = source.Width(), height = source.Height();
  const std::vector<double> a = LumaOf(source), b = LumaOf(result);
  double squared_error = 0;
  for (size_t i = 0; i < a.size(); ++i) squared_error += (a[i] - b[i]) * (a[i] - b[i]);
  const double mse = squared_error / static_cast<double>(a.size());
  TLumaMetrics metrics;
  metrics.psnr = PsnrOf(mse);
  double ssim_sum = 0;
  int blocks = 0;
  for (int y = 0; y < height; y += kBlock)
    for (int x = 0; x < width; x += kBlock, ++blocks)
      ssim_sum += BlockSsim(a, b, width, height, x, y);
  metrics.ssim = ssim_sum / blocks;
  return metrics;
}

TPictureDifference ComparePictures(const TBitmap& a, const TBitmap& b) {
  TPictureDifference difference;
  // This runs first so that a size mismatch throws before the loops below read rows of b.
  difference.luma = CompareLuma(a, b);  // checks the sizes first
  // Converted only when they are not 24-bit already.
  TBitmap converted_a, converted_b;
  const bool a_ready = a.PixelFormat() == TPixelFormat::pf24bit;
  const bool b_ready = b.PixelFormat() == TPixelFormat::pf24bit;
  if (!a_ready) converted_a = a.To24Bit();
  if (!b_ready) converted_b = b.To24Bit();
  // These references bind to the caller's bitmap when it is already 24-bit, so only the other
  // formats are converted.
  const TBitmap& a24 = a_ready ? a : converted_a;
  const TBitmap& b24 = b_ready ? b : converted_b;
  double squared_error = 0;
  for (int y = 0; y < a24.Height(); ++y) {
    const uint8_t* row_a = a24.ScanLine(y);
    const uint8_t* row_b = b24.ScanLine(y);
    for (int i = 0; i < 3 * a24.Width(); ++i) {
      const int d = std::abs(row_a[i] - row_b[i]);
      squared_error += static_cast<double>(d) * d;
      difference.max_difference = std::max(difference.max_difference, d);
    }
  }
  // Each pixel holds three samples, so a 2 × 2 picture divides by 12.
  const double samples = 3.0 * a24.Width() * a24.Height();
  difference.rgb_psnr = PsnrOf(squared_error / samples);
  return difference;
}

}  // namespace qvx
