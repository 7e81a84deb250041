#include "imaging/quality_metrics.h"

#include <gtest/gtest.h>

#include <cmath>

#include "imaging/errors.h"

namespace qvx {
namespace {

TBitmap Gray(int width, int height, uint8_t (*value)(int, int)) {
  TBitmap bitmap(width, height, TPixelFormat::pf24bit);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      for (int c = 0; c < 3; ++c) bitmap.ScanLine(y)[x * 3 + c] = value(x, y);
  return bitmap;
}

TEST(QualityMetrics, IdenticalPicturesAreInfinitelyCloseAndFullySimilar) {
  TBitmap a = Gray(13, 9, [](int x, int y) { return static_cast<uint8_t>(x * 17 + y * 5); });
  TLumaMetrics m = CompareLuma(a, a);
  EXPECT_TRUE(std::isinf(m.psnr));
  EXPECT_DOUBLE_EQ(m.ssim, 1.0);
}

TEST(QualityMetrics, AnEvenErrorGivesItsPsnr) {
  // Every sample off by 5: MSE 25, PSNR 10·log10(255² / 25).
  TBitmap a = Gray(16, 16, [](int x, int y) { return static_cast<uint8_t>(100 + x + y); });
  TBitmap b = Gray(16, 16, [](int x, int y) { return static_cast<uint8_t>(105 + x + y); });
  TLumaMetrics m = CompareLuma(a, b);
  EXPECT_NEAR(m.psnr, 10 * std::log10(255.0 * 255.0 / 25), 1e-9);
  EXPECT_LT(m.ssim, 1.0);
  EXPECT_GT(m.ssim, 0.9);  // a small shift of brightness keeps the structure
  // Structure lost: a flat picture against a checkerboard.
  TBitmap flat = Gray(16, 16, [](int, int) { return uint8_t{128}; });
  TBitmap checks =
      Gray(16, 16, [](int x, int y) { return static_cast<uint8_t>((x + y) % 2 ? 0 : 255); });
  EXPECT_LT(CompareLuma(checks, flat).ssim, 0.1);
}

TEST(QualityMetrics, RefusesPicturesOfDifferentSizes) {
  TBitmap a(4, 4, TPixelFormat::pf24bit), b(4, 5, TPixelFormat::pf24bit);
  EXPECT_THROW(CompareLuma(a, b), EInvalidGraphicOperation);
  EXPECT_THROW(CompareLuma(TBitmap(), TBitmap()), EInvalidGraphicOperation);
}

TEST(QualityMetrics, SampleFiguresSeeEveryChannel) {
  // Luma cannot see a change that cancels out between channels; the sample
  // figures must. Blue +10 and red −2 on one pixel of 4 × 4: luma moves by
  // 0.114·10 − 0.299·2 = 0.542, the samples' squared error is 104 over 48.
  TBitmap a = Gray(4, 4, [](int x, int y) { return static_cast<uint8_t>(50 + 10 * x + y); });
  TBitmap b = a;
  b.ScanLine(2)[3 * 1 + 0] += 10;
  b.ScanLine(2)[3 * 1 + 2] -= 2;
  const TPictureDifference d = ComparePictures(a, b);
  EXPECT_EQ(d.max_difference, 10);
  EXPECT_NEAR(d.rgb_psnr, 10 * std::log10(255.0 * 255.0 / (104.0 / 48)), 1e-9);
  EXPECT_NEAR(d.luma.psnr, 10 * std::log10(255.0 * 255.0 / (0.542 * 0.542 / 16)), 1e-6);
  // A picture against its own copy.
  const TPictureDifference same = ComparePictures(a, a.To24Bit());
  EXPECT_TRUE(std::isinf(same.rgb_psnr));
  EXPECT_EQ(same.max_difference, 0);
  EXPECT_THROW(ComparePictures(a, TBitmap(4, 5, TPixelFormat::pf24bit)), EInvalidGraphicOperation);
}

}  // namespace
}  // namespace qvx
