/*
 * Tests for the resampler check the building blocks first (kernel values at pinned points, the
 * folding of out-of-range taps, contributor lists and area-coverage tables) and then whole resizes
 * through Resample. Small helpers build 24-bit pictures (solid, seeded noise, one gray row) and
 * compare them byte by byte. The whole-picture tests pin exact bytes: constant pictures stay
 * constant, the area reducer averages or point-samples, and the two-pass output equals a plain
 * per-channel oracle. The last tests check errors, palette sources, progress reports and aborts
 * against the header's promises.
 */
#include "imaging/resampler.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "imaging/errors.h"
#include "imaging/resampler_internal.h"

namespace qvx {
namespace {

using namespace resample_internal;

// The colour is given as b, g, r and passed to RGBColor in r, g, b order.
TBitmap Solid(int w, int h, uint8_t b, uint8_t g, uint8_t r) {
  TBitmap bmp(w, h, TPixelFormat::pf24bit);
  bmp.Fill(RGBColor(r, g, b));
  return bmp;
}

// Every one of the 3·w bytes of each row comes from a Mersenne Twister with a fixed seed, so a
// seed always gives the same picture; the cast keeps the low 8 bits.
TBitmap Noise(int w, int h, unsigned seed) {
  TBitmap bmp(w, h, TPixelFormat::pf24bit);
  std::mt19937 rng(seed);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < 3 * w; ++x) bmp.ScanLine(y)[x] = static_cast<uint8_t>(rng());
  return bmp;
}

// One gray row, given as its values.
TBitmap GrayRow(const std::vector<uint8_t>& values) {
  // All three bytes of a pixel get the same value, so reading one channel is enough to check the
  // row.
  TBitmap bmp(static_cast<int>(values.size()), 1, TPixelFormat::pf24bit);
  for (size_t x = 0; x < values.size(); ++x)
    for (int c = 0; c < 3; ++c) bmp.ScanLine(0)[3 * x + c] = values[x];
  return bmp;
}

// Only the first byte of each pixel is read; for GrayRow pictures it stands for all three
// channels.
std::vector<uint8_t> BluesOfRow(const TBitmap& bmp, int y = 0) {
  std::vector<uint8_t> out;
  for (int x = 0; x < bmp.Width(); ++x) out.push_back(bmp.ScanLine(y)[3 * x]);
  return out;
}

// Only the 3·width pixel bytes of each row are compared, so any bytes past them at the row end
// never count; bitmaps of different size are never equal.
bool SamePixels(const TBitmap& a, const TBitmap& b) {
  if (a.Width() != b.Width() || a.Height() != b.Height()) return false;
  for (int y = 0; y < a.Height(); ++y)
    for (int x = 0; x < 3 * a.Width(); ++x)
      if (a.ScanLine(y)[x] != b.ScanLine(y)[x]) return false;
  return true;
}

// The expected values are exact fractions. For example, the cubic B-spline at 0.5 is (3·0.125 −
// 6·0.25 + 4)/6 = 23/48. Points at the support edge (2, 1.5) and far outside must give 0, and
// negative x checks symmetry. Mitchell at 1.5 is negative: its lobe.
TEST(ResampleKernelTest, ValuesAtPinnedPoints) {
  struct Case {
    float (*f)(float);
    float x;
    double expected;
  };
  const Case cases[] = {
      {BSplineKernel, 0.0f, 2.0 / 3},
      {BSplineKernel, 0.5f, 23.0 / 48},
      {BSplineKernel, -1.0f, 1.0 / 6},
      {BSplineKernel, 1.5f, 1.0 / 48},
      {BSplineKernel, 2.0f, 0},
      {BSplineKernel, -7.0f, 0},
      {BellKernel, 0.0f, 0.75},
      {BellKernel, -0.25f, 0.6875},
      {BellKernel, 0.5f, 0.5},
      {BellKernel, 1.0f, 0.125},
      {BellKernel, 1.5f, 0},
      {MitchellKernel, 0.0f, 8.0 / 9},
      {MitchellKernel, 0.5f, 77.0 / 144},
      {MitchellKernel, -1.0f, 1.0 / 18},
      {MitchellKernel, 1.5f, -5.0 / 144},
      {MitchellKernel, 2.0f, 0},
  };
  for (const Case& c : cases)
    EXPECT_FLOAT_EQ(c.f(c.x), static_cast<float>(c.expected)) << "x = " << c.x;
  EXPECT_STREQ(KernelByIndex(0).name, "B-Spline");
  EXPECT_STREQ(KernelByIndex(1).name, "Bell");
  EXPECT_STREQ(KernelByIndex(2).name, "Mitchell");
  EXPECT_EQ(KernelByIndex(1).support, 1.5f);
  // Any value other than 0..2 names the area reducer, including −1.
  EXPECT_STREQ(ResampleMethodName(3), "Bicubic HQ VF");
  EXPECT_STREQ(ResampleMethodName(-1), "Bicubic HQ VF");
}

// For size 5: −1 mirrors to 1 and −2 to 2 without repeating 0, while 5 → 4 and 6 → 3 repeat the
// last sample. The period is 2·size − 1. For size 2 it is 3: −3 + 3 = 0 and 4 − 3 = 1. For size 3
// it is 5: −1000001 + 200001·5 = 4, which mirrors to 1. Size 1 folds everything to 0.
TEST(ResampleContributorTest, MirrorIndexFoldsEveryTapIntoTheSource) {
  struct Case {
    int64_t j;
    int size;
    int expected;
  };
  const Case cases[] = {
      {0, 5, 0},  {4, 5, 4}, {-1, 5, 1},       {-2, 5, 2},  // left edge: no repeat of sample 0
      {5, 5, 4},  {6, 5, 3},                                // right edge: repeats the last sample
      {-3, 2, 0}, {2, 2, 1}, {3, 2, 0},        {4, 2, 1},   // beyond the first mirror image
      {-2, 1, 0}, {3, 1, 0}, {-1000001, 3, 1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(MirrorIndex(c.j, c.size), c.expected) << c.j << " in " << c.size;
}

// Tap weights are Mitchell at the tap's distance from the centre: f(±1) = 1/18 and f(0) = 8/9,
// which sum to 1. Tap 2 is at distance 2 from centre 0, where f is 0, so each edge list has 3
// taps. Tap −1 folds to 1 and tap 2 also folds to 1.
TEST(ResampleContributorTest, TwoPixelSourceEnlargedWithMitchellMirrorsAtBothEdges) {
  // 2 → 5: scale 4, centres 0, 0.25, 0.5, 0.75, 1.
  ContributorLists lists = BuildContributorLists(2, 5, KernelByIndex(kResampleMitchell));
  ASSERT_EQ(lists.first.size(), 6u);
  ASSERT_EQ(lists.Count(0), 3);
  const Contributor* left = lists.List(0);  // taps −1, 0, 1
  EXPECT_EQ(left[0].index, 1);
  EXPECT_FLOAT_EQ(left[0].weight, 1.0f / 18);
  EXPECT_EQ(left[1].index, 0);
  EXPECT_FLOAT_EQ(left[1].weight, 8.0f / 9);
  EXPECT_EQ(left[2].index, 1);
  ASSERT_EQ(lists.Count(4), 3);
  const Contributor* right = lists.List(4);  // taps 0, 1, 2
  EXPECT_EQ(right[0].index, 0);
  EXPECT_EQ(right[1].index, 1);
  EXPECT_EQ(right[2].index, 1);
  EXPECT_FLOAT_EQ(right[2].weight, 1.0f / 18);
}

// Covers 1-sample sources, where every tap folds onto sample 0, as well as shrinking and enlarging
// with each kernel; every list must be non-empty and in range, and its weights must sum to 1.
TEST(ResampleContributorTest, ListsStayInsideAndSumToOneForEverySmallSize) {
  for (int k = 0; k < kKernelCount; ++k)
    for (int src = 1; src <= 9; ++src)
      for (int dst = 1; dst <= 12; ++dst) {
        ContributorLists lists = BuildContributorLists(src, dst, KernelByIndex(k));
        for (int i = 0; i < dst; ++i) {
          ASSERT_GT(lists.Count(i), 0);
          double sum = 0;
          for (int n = 0; n < lists.Count(i); ++n) {
            const Contributor& c = lists.List(i)[n];
            ASSERT_GE(c.index, 0);
            ASSERT_LT(c.index, src);
            sum += c.weight;
          }
          EXPECT_NEAR(sum, 1.0, 1e-5) << KernelByIndex(k).name << " " << src << "→" << dst;
        }
      }
}

// A large fractional shrink, where the lists must be normalised tightly (1e-6).
TEST(ResampleContributorTest, ShrinkingWeightsSumToOneAtFractionalScales) {
  // Unscaled, Bell at 3/4 sums to as little as 0.98 at some columns.
  ContributorLists lists = BuildContributorLists(4000, 3000, KernelByIndex(kResampleBell));
  for (int i = 0; i < 3000; ++i) {
    double sum = 0;
    for (int n = 0; n < lists.Count(i); ++n) sum += lists.List(i)[n].weight;
    ASSERT_NEAR(sum, 1.0, 1e-6) << i;
  }
}

// The scale is 2/5 = 0.4 per source sample. Destination 0 takes samples 0 and 1 whole (0.4 each)
// and half of sample 2 (0.2). Advance(0) = 3 + 0 − 1 = 2, so destination 1 starts on that shared
// sample and takes the other half of it, then samples 3 and 4.
TEST(ResampleAreaTest, TablesCoverTheSourceExactlyOnce) {
  // 5 → 2: each destination sample takes 2.5 source samples.
  AreaAxis axis = BuildAreaAxis(5, 2);
  ASSERT_EQ(axis.count, (std::vector<int>{3, 3}));
  EXPECT_EQ(axis.ends_on_boundary, (std::vector<uint8_t>{0, 0}));
  EXPECT_EQ(axis.Advance(0), 2);  // sample 2 is shared
  const std::vector<float> expected = {0.4f, 0.4f, 0.2f, 0.2f, 0.4f, 0.4f};
  ASSERT_EQ(axis.weights.size(), expected.size());
  for (size_t k = 0; k < expected.size(); ++k) EXPECT_FLOAT_EQ(axis.weights[k], expected[k]);

  // At equal sizes each destination covers exactly one sample and ends on its boundary, so Advance
  // = 1 + 1 − 1 = 1.
  AreaAxis same = BuildAreaAxis(3, 3);
  EXPECT_EQ(same.count, (std::vector<int>{1, 1, 1}));
  EXPECT_EQ(same.ends_on_boundary, (std::vector<uint8_t>{1, 1, 1}));
  EXPECT_EQ(same.Advance(1), 1);

  // Each destination's weights sum to 1, so all weights of an axis together sum to dst.
  for (int src = 1; src <= 40; ++src)
    for (int dst = 1; dst <= src; ++dst) {
      AreaAxis a = BuildAreaAxis(src, dst);
      double total = 0;
      for (float w : a.weights) total += w;
      EXPECT_NEAR(total, dst, 1e-4) << src << "→" << dst;
    }
  // For halving, the point sample is the second of each pair; for 3 → 1 it is the middle sample.
  EXPECT_EQ(BuildPointSamples(8, 4), (std::vector<int>{1, 3, 5, 7}));
  EXPECT_EQ(BuildPointSamples(3, 1), (std::vector<int>{1}));
}

// 128 case: 100·256 + 100·128 + 127 = 38527, and 38527 >> 8 = 150.
TEST(ResampleTest, FidelityBlendFormula) {
  EXPECT_EQ(FidelityBlend(200, 100, 256), 200);
  EXPECT_EQ(FidelityBlend(200, 100, 0), 100);
  EXPECT_EQ(FidelityBlend(200, 100, 128), 150);  // (25600 + 12800 + 127) >> 8
  EXPECT_EQ(FidelityBlend(0, 255, 1), 254);      // (65280 − 255 + 127) >> 8
}

// With weights summing to 1 and rounding to nearest, a constant picture must come out as the same
// bytes for each method and fidelity. The sizes include enlarging, shrinking one axis, mixed
// directions, and 1×1 sources and targets.
TEST(ResampleTest, ConstantPictureStaysConstantForEveryMethodAndFidelity) {
  struct Size {
    int sw, sh, dw, dh;
  };
  const Size sizes[] = {{5, 4, 5, 4},
                        {10, 7, 7, 5},
                        {40, 30, 30, 21},
                        {12, 9, 6, 3},
                        {3, 2, 8, 9},
                        {1, 1, 4, 3},
                        {6, 4, 1, 1},
                        {9, 2, 1, 5},
                        {2, 7, 11, 1},
                        {17, 13, 16, 3},
                        // Ratios so close to 1 that the reducer corrects its drift.
                        {30000, 2, 29999, 1}};
  for (const Size& s : sizes)
    for (int method = 0; method <= 3; ++method)
      for (int fidelity : {0, 77, 256}) {
        TBitmap src = Solid(s.sw, s.sh, 3, 128, 255);
        TBitmap dst(s.dw, s.dh, TPixelFormat::pf24bit);
        Resample(src, dst, method, {}, fidelity);
        TBitmap expected = Solid(s.dw, s.dh, 3, 128, 255);
        EXPECT_TRUE(SamePixels(dst, expected)) << s.sw << "x" << s.sh << "→" << s.dw << "x" << s.dh
                                               << " method " << method << " fidelity " << fidelity;
      }
}

// The copy must be byte-exact at every fidelity, including 0, where only plain samples are used.
TEST(ResampleTest, BicubicHQAtTheSameSizeCopiesThePicture) {
  TBitmap src = Noise(13, 7, 1);
  for (int fidelity : {0, 100, 256}) {
    TBitmap dst(13, 7, TPixelFormat::pf24bit);
    Resample(src, dst, kResampleBicubicHQ, {}, fidelity);
    EXPECT_TRUE(SamePixels(dst, src)) << fidelity;
  }
}

// 10 → 5 averages pairs: (10+11)/2 = 10.5 → 10, (11+12)/2 = 11.5 → 12, 127.5 → 128 twice, and
// (7+9)/2 = 8. At fidelity 0, the second sample of each pair is used: 11, 12, 255, 254, 9.
TEST(ResampleTest, BicubicHQHalvingAveragesPairsOrPicksOneSample) {
  TBitmap src = GrayRow({10, 11, 11, 12, 0, 255, 1, 254, 7, 9});
  TBitmap averaged(5, 1, TPixelFormat::pf24bit);
  Resample(src, averaged, kResampleBicubicHQ);
  // Halves round to even: 10.5 → 10, 11.5 → 12, 127.5 → 128.
  EXPECT_EQ(BluesOfRow(averaged), (std::vector<uint8_t>{10, 12, 128, 128, 8}));

  TBitmap sampled(5, 1, TPixelFormat::pf24bit);
  Resample(src, sampled, kResampleBicubicHQ, {}, 0);
  EXPECT_EQ(BluesOfRow(sampled), (std::vector<uint8_t>{11, 12, 255, 254, 9}));
}

// The scale is 2/3: 2/3·0 + 1/3·90 = 30 and 1/3·90 + 2/3·180 = 150.
TEST(ResampleTest, BicubicHQKnownReductions) {
  TBitmap three = GrayRow({0, 90, 180});
  TBitmap two(2, 1, TPixelFormat::pf24bit);
  Resample(three, two, kResampleBicubicHQ);  // weights 2/3, 1/3 | 1/3, 2/3
  EXPECT_EQ(BluesOfRow(two), (std::vector<uint8_t>{30, 150}));

  // 4 × 4 → 2 × 2 averages 2 × 2 blocks in both directions.
  TBitmap src(4, 4, TPixelFormat::pf24bit);
  // Only the green byte is set, to 16y + 4x. The other blocks give (8+12+24+28)/4 = 18,
  // (32+36+48+52)/4 = 42 and 50.
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) src.ScanLine(y)[3 * x + 1] = static_cast<uint8_t>(16 * y + 4 * x);
  TBitmap dst(2, 2, TPixelFormat::pf24bit);
  Resample(src, dst, kResampleBicubicHQ);
  EXPECT_EQ(dst.ScanLine(0)[1], 10);  // (0 + 4 + 16 + 20) / 4
  EXPECT_EQ(dst.ScanLine(0)[4], 18);
  EXPECT_EQ(dst.ScanLine(1)[1], 42);
  EXPECT_EQ(dst.ScanLine(1)[4], 50);
}

// Both a growth in both directions and a mixed change (5×4 → 6×2) must match Mitchell byte for
// byte, with a fidelity blend and without one.
TEST(ResampleTest, EnlargingWithBicubicHQUsesMitchell) {
  TBitmap src = Noise(5, 4, 2);
  TBitmap hq(9, 7, TPixelFormat::pf24bit), mitchell(9, 7, TPixelFormat::pf24bit);
  Resample(src, hq, kResampleBicubicHQ, {}, 200);
  Resample(src, mitchell, kResampleMitchell, {}, 200);
  EXPECT_TRUE(SamePixels(hq, mitchell));
  // Wider but lower is not a reduction in both directions either.
  TBitmap hq2(6, 2, TPixelFormat::pf24bit), mitchell2(6, 2, TPixelFormat::pf24bit);
  Resample(src, hq2, kResampleBicubicHQ);
  Resample(src, mitchell2, kResampleMitchell);
  EXPECT_TRUE(SamePixels(hq2, mitchell2));
}

// Across a 0 → 255 step, the test first proves that raw Mitchell sums leave 0..255 by more than
// 0.5. It then expects each output to be clamped and rounded before the blend with the plain
// sample. Blending the unclamped sum would give other bytes.
TEST(ResampleTest, OvershootIsClampedBeforeTheFidelityBlend) {
  const std::vector<uint8_t> values = {0, 0, 0, 0, 255, 255, 255, 255};
  const int dst_width = 15;
  TBitmap src = GrayRow(values);
  // Mitchell's negative lobes take the raw sums below 0 and above 255 beside the edge.
  ContributorLists lists = BuildContributorLists(8, dst_width, KernelByIndex(kResampleMitchell));
  std::vector<float> raw(dst_width);
  int undershoots = 0, overshoots = 0;
  for (int i = 0; i < dst_width; ++i) {
    for (int n = 0; n < lists.Count(i); ++n)
      raw[i] += lists.List(i)[n].weight * values[lists.List(i)[n].index];
    undershoots += raw[i] < -0.5f;
    overshoots += raw[i] > 255.5f;
  }
  ASSERT_GT(undershoots, 0);
  ASSERT_GT(overshoots, 0);
  for (int fidelity : {256, 128, 0}) {
    TBitmap dst(dst_width, 1, TPixelFormat::pf24bit);
    Resample(src, dst, kResampleMitchell, {}, fidelity);
    for (int i = 0; i < dst_width; ++i) {
      // std::nearbyint uses the current rounding mode, by default to nearest with ties to even.
      int v = raw[i] < 0 ? 0 : raw[i] > 255 ? 255 : static_cast<int>(std::nearbyint(raw[i]));
      // The plain sample is the source sample of the list's last contributor.
      int p = values[lists.List(i)[lists.Count(i) - 1].index];
      EXPECT_EQ(dst.ScanLine(0)[3 * i], FidelityBlend(v, p, fidelity)) << i << " F " << fidelity;
    }
  }
}

// The two-pass resampler written plainly, one channel at a time: the oracle
// for the vectorised passes.
TBitmap ReferenceTwoPass(const TBitmap& src, int dw, int dh, const ResampleKernel& kernel,
                         int fidelity) {
  const int sw = src.Width(), sh = src.Height();
  // Columns are resampled into an intermediate picture of dw × sh, then rows into the result.
  ContributorLists columns = BuildContributorLists(sw, dw, kernel);
  ContributorLists rows = BuildContributorLists(sh, dh, kernel);
  auto clamp_round = [](float v) -> uint8_t {
    return v > 255 ? 255 : v < 0 ? 0 : static_cast<uint8_t>(std::nearbyint(v));
  };
  // The intermediate picture holds bytes, so the exact match below requires the real passes to
  // round to 8 bits between passes too.
  std::vector<uint8_t> work(static_cast<size_t>(dw) * sh * 3);
  for (int y = 0; y < sh; ++y)
    for (int x = 0; x < dw; ++x)
      for (int c = 0; c < 3; ++c) {
        float sum = 0;
        for (int n = 0; n < columns.Count(x); ++n) {
          const Contributor& k = columns.List(x)[n];
          sum += k.weight * src.ScanLine(y)[3 * k.index + c];
        }
        // Only the horizontal pass mixes in the plain sample, taken from the last contributor of
        // the column's list.
        int p = src.ScanLine(y)[3 * columns.List(x)[columns.Count(x) - 1].index + c];
        work[(static_cast<size_t>(y) * dw + x) * 3 + c] =
            FidelityBlend(clamp_round(sum), p, fidelity);
      }
  TBitmap dst(dw, dh, TPixelFormat::pf24bit);
  for (int x = 0; x < dw; ++x)
    for (int y = 0; y < dh; ++y)
      for (int c = 0; c < 3; ++c) {
        float sum = 0;
        for (int n = 0; n < rows.Count(y); ++n) {
          const Contributor& k = rows.List(y)[n];
          sum += k.weight * work[(static_cast<size_t>(k.index) * dw + x) * 3 + c];
        }
        // The vertical pass only clamps and rounds, with no fidelity blend.
        dst.ScanLine(y)[3 * x + c] = clamp_round(sum);
      }
  return dst;
}

// Sizes cover shrinking, enlarging, mixed directions and a 2×3 → 9×1 case; each size gets its own
// noise through the seed.
TEST(ResampleTest, TwoPassEqualsThePlainPerChannelOracle) {
  struct Size {
    int sw, sh, dw, dh;
  };
  const Size sizes[] = {{37, 23, 16, 11}, {12, 9, 31, 20}, {20, 5, 7, 14}, {2, 3, 9, 1}};
  for (const Size& s : sizes) {
    TBitmap src = Noise(s.sw, s.sh, static_cast<unsigned>(s.sw * 100 + s.dw));
    for (int method = 0; method < kKernelCount; ++method)
      for (int fidelity : {256, 90}) {
        TBitmap dst(s.dw, s.dh, TPixelFormat::pf24bit);
        Resample(src, dst, method, {}, fidelity);
        TBitmap expected = ReferenceTwoPass(src, s.dw, s.dh, KernelByIndex(method), fidelity);
        EXPECT_TRUE(SamePixels(dst, expected)) << s.sw << "x" << s.sh << "→" << s.dw << "x" << s.dh
                                               << " method " << method << " fidelity " << fidelity;
      }
  }
}

// An 8-bit palette destination must come back in 24 bits, holding the same bytes as resampling the
// To24Bit copy, for all four methods.
TEST(ResampleTest, PaletteSourceResamplesLikeItsTrueColorCopy) {
  TBitmap pal(9, 6, TPixelFormat::pf8bit);
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 9; ++x) pal.SetRawPixel(x, y, (x * 29 + y * 53) & 0xFF);
  for (int method = 0; method <= 3; ++method) {
    TBitmap from_pal(5, 4, TPixelFormat::pf8bit), from_rgb(5, 4, TPixelFormat::pf24bit);
    Resample(pal, from_pal, method);
    Resample(pal.To24Bit(), from_rgb, method);
    EXPECT_EQ(from_pal.PixelFormat(), TPixelFormat::pf24bit);
    EXPECT_TRUE(SamePixels(from_pal, from_rgb)) << method;
  }
}

TEST(ResampleTest, RefusesEmptyBitmapsAndUnknownMethods) {
  TBitmap src = Noise(4, 4, 3);
  TBitmap empty;
  TBitmap dst = Solid(3, 3, 1, 2, 3);
  // Returns what() of an EInvalidGraphicOperation, or "no exception"; other exception types pass
  // through and fail the test.
  auto message_of = [](auto&& run) -> std::string {
    try {
      run();
    } catch (const EInvalidGraphicOperation& e) {
      return e.what();
    }
    return "no exception";
  };
  EXPECT_EQ(message_of([&] { Resample(empty, dst, 0); }), "Source bitmap is not created");
  EXPECT_EQ(message_of([&] { Resample(src, empty, 0); }), "Result bitmap is not created");
  for (int method : {-1, 4, 1000})
    EXPECT_THROW(Resample(src, dst, method), EInvalidGraphicOperation);
  // After all the throwing calls, the destination must hold its old pixels.
  EXPECT_TRUE(SamePixels(dst, Solid(3, 3, 1, 2, 3)));  // nothing written
}

// Both the two-pass path and the area reducer must report non-decreasing fractions ending exactly
// at 1.0.
TEST(ResampleTest, ProgressEndsAtOneAndAnAbortPropagates) {
  TBitmap src = Noise(60, 40, 4);
  for (int method : {kResampleBSpline, kResampleBicubicHQ}) {
    std::vector<float> reports;
    TBitmap dst(31, 17, TPixelFormat::pf24bit);
    Resample(src, dst, method, [&](float f) { reports.push_back(f); });
    ASSERT_FALSE(reports.empty());
    EXPECT_EQ(reports.back(), 1.0f);
    for (size_t k = 1; k < reports.size(); ++k) EXPECT_LE(reports[k - 1], reports[k]);

    int calls = 0;
    EXPECT_THROW(Resample(src, dst, method,
                          [&](float) {
                            ++calls;
                            throw EAbort();
                          }),
                 EAbort);
    // A single call shows that the run stops at the first report and the EAbort passes out
    // unchanged.
    EXPECT_EQ(calls, 1);
  }
}

}  // namespace
}  // namespace qvx
