/*
 * Table tests for the resize-parameter functions. Resized and Thumbnail build settings that use
 * one unit for both sides, and each case names the rule it checks, from unit conversion and
 * aspect-derived sides to overflow clamping, no-op detection, bitmap limits and captions.
 */
#include "imaging/resample_params.h"

#include <gtest/gtest.h>

#include "imaging/errors.h"

namespace qvx {
namespace {

ResampleSettings Resized(int32_t width, int32_t height, int32_t units) {
  ResampleSettings p;
  p.Purpose = 0;
  p.Width = width;
  p.Height = height;
  p.WUnits = p.HUnits = units;
  p.KeepAspect = true;
  p.Method = 3;
  p.Fidelity = 256;
  return p;
}

ResampleSettings Thumbnail(int32_t width, int32_t height) {
  // Thumbnail shares Resized's defaults, so its sides are in pixels unless a test changes WUnits.
  ResampleSettings p = Resized(width, height, 0);
  p.Purpose = 1;
  return p;
}

TEST(CalcTargetSizeTest, UnitsPercentInchesThumbnailsAndAspect) {
  ResampleSettings inches = Resized(2000, 0, 2);
  inches.HorzDPI = inches.VertDPI = 300;
  ResampleSettings inches_both = Resized(2000, 1500, 2);
  inches_both.HorzDPI = 300;
  inches_both.VertDPI = 100;
  ResampleSettings mixed = Resized(50, 300, 1);
  mixed.HUnits = 0;
  struct Case {
    const char* name;
    ResampleSettings params;
    int64_t w, h;
    TargetSize expected;
  };
  // The cases expect ties to go to even: 801 × 50 % = 400.5 gives 400 and 603 × 50 % = 301.5 gives
  // 302. With height 0, 400 / (801 / 601) ≈ 300.1 gives 300. For inches, 2000 at 300 dpi is 600,
  // and the derived height is 600 / (800 / 600) = 450. With two resolutions, 100 × 1.500 = 150.
  const Case cases[] = {
      {"pixels", Resized(640, 480, 0), 800, 600, {640, 480}},
      {"pixels, height from the aspect", Resized(400, 0, 0), 800, 600, {400, 300}},
      {"pixels, width from the aspect", Resized(0, 300, 0), 800, 600, {400, 300}},
      {"percent", Resized(50, 25, 1), 800, 600, {400, 150}},
      {"percent ties go to even", Resized(50, 50, 1), 801, 603, {400, 302}},
      {"percent, height 0 keeps the aspect", Resized(50, 0, 1), 801, 601, {400, 300}},
      {"percent width, pixel height", mixed, 800, 600, {400, 300}},
      {"2.00 inches at 300 dpi", inches, 800, 600, {600, 450}},
      {"inches with two resolutions", inches_both, 800, 600, {600, 150}},
      {"thumbnail of a wide picture", Thumbnail(100, 100), 800, 400, {100, 50}},
      {"thumbnail of a tall picture", Thumbnail(100, 100), 400, 800, {50, 100}},
      {"thumbnail box larger than the picture", Thumbnail(1000, 1000), 800, 400, {1000, 500}},
      {"thumbnail with height 0", Thumbnail(100, 0), 800, 400, {0, 0}},
      {"thumbnail with width 0", Thumbnail(0, 100), 800, 400, {0, 0}},
      {"nothing given", Resized(0, 0, 0), 800, 600, {0, 0}},
      {"empty source", Resized(100, 100, 0), 0, 0, {0, 0}},
  };
  for (const Case& c : cases) EXPECT_EQ(CalcTargetSize(c.params, c.w, c.h), c.expected) << c.name;
}

TEST(CalcTargetSizeTest, AbsurdValuesDoNotOverflow) {
  // aspect 2^62 times a height of 2^31 − 1 is far beyond 64 bits.
  const int64_t w = int64_t{1} << 62;
  // The derived width 2^62 × (2^31 − 1) is clamped by RoundSide to 1e15 instead of overflowing
  // int64.
  ResampleSettings p = Resized(0, INT32_MAX, 0);
  EXPECT_EQ(CalcTargetSize(p, w, 1), (TargetSize{1'000'000'000'000'000, INT32_MAX}));
  // The limits check rejects that width, throwing before any allocation.
  EXPECT_THROW(CreateTargetBitmap(p, w, 1), EInvalidGraphic);
}

TEST(ResampleNotNeededTest, Cases) {
  struct Case {
    const char* name;
    ResampleSettings params;
    int64_t w, h;
    bool expected;
  };
  // '100 percent' rounds 800 × 100 × 0.01 back to 800; 'thumbnail height 0' counts as not needed
  // because CalcTargetSize gives 0 × 0.
  const Case cases[] = {
      {"same size", Resized(800, 600, 0), 800, 600, true},
      {"same width, height derived", Resized(800, 0, 0), 800, 600, true},
      {"100 percent", Resized(100, 100, 1), 800, 600, true},
      {"other width", Resized(640, 0, 0), 800, 600, false},
      {"other height", Resized(800, 500, 0), 800, 600, false},
      {"nothing given", Resized(0, 0, 0), 800, 600, true},
      {"thumbnail box larger", Thumbnail(1000, 1000), 800, 400, true},
      {"thumbnail box equal", Thumbnail(800, 400), 800, 400, true},
      {"thumbnail box smaller", Thumbnail(100, 100), 800, 400, false},
      {"thumbnail height 0", Thumbnail(100, 0), 800, 400, true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ResampleNotNeeded(c.params, c.w, c.h), c.expected) << c.name;
}

TEST(CreateTargetBitmapTest, MakesA24BitBitmapOrRefusesTheSize) {
  TBitmap bmp = CreateTargetBitmap(Resized(50, 0, 1), 801, 601);
  EXPECT_EQ(bmp.Width(), 400);
  EXPECT_EQ(bmp.Height(), 300);
  EXPECT_EQ(bmp.PixelFormat(), TPixelFormat::pf24bit);
  // A width of 70000 and a 0 × 0 thumbnail target both break the limits; with max_pixels 1000, 100
  // × 100 = 10000 pixels is too many.
  EXPECT_THROW(CreateTargetBitmap(Resized(70000, 10, 0), 800, 600), EInvalidGraphic);
  EXPECT_THROW(CreateTargetBitmap(Thumbnail(100, 0), 800, 600), EInvalidGraphic);
  ImageLimits small;
  small.max_pixels = 1000;
  EXPECT_THROW(CreateTargetBitmap(Resized(100, 100, 0), 800, 600, small), EInvalidGraphic);
}

TEST(DescribeResampleParamsTest, Captions) {
  // The cases show 1505 thousandths printed with two decimals as 1.50, a zero Height left out of
  // the thumbnail caption, unknown units 7 shown as pixels, and the out-of-range method 9 named
  // "Bicubic HQ VF".
  ResampleSettings inches = Resized(2000, 1505, 2);
  inches.Method = 2;
  ResampleSettings percent = Thumbnail(50, 0);
  percent.WUnits = 1;
  percent.Method = 0;
  ResampleSettings height_only = Resized(0, 600, 0);
  height_only.Method = 1;
  ResampleSettings odd = Resized(640, 480, 7);
  odd.Method = 9;
  EXPECT_EQ(DescribeResampleParams(Resized(800, 0, 0)),
            "Resized Image Width:800 pixels {Bicubic HQ VF}");
  EXPECT_EQ(DescribeResampleParams(inches),
            "Resized Image Width:2.00 inches Height:1.50 inches {Mitchell}");
  EXPECT_EQ(DescribeResampleParams(percent), "Thumbnail Width:50 % {B-Spline}");
  EXPECT_EQ(DescribeResampleParams(height_only), "Resized Image Height:600 pixels {Bell}");
  EXPECT_EQ(DescribeResampleParams(odd),
            "Resized Image Width:640 pixels Height:480 pixels {Bicubic HQ VF}");
}

}  // namespace
}  // namespace qvx
