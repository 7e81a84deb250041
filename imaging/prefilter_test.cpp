/*
 * Tests the prefilter entry points against the plain disc walk of prefilter_for_test, which must
 * match byte for byte, and against outputs worked out by hand. Pictures come from seeded
 * std::mt19937 generators, so each run sees the same pixels. FirstDifference turns a comparison
 * into a string, so a failing EXPECT_EQ against "" names the first differing pixel. The other
 * tests pin down disc sizes, ranks and the walk, the per-level constants, mirrored padding, mask
 * and copy rules, argument checks, and the cross-fade and copy helpers.
 */
#include "imaging/prefilter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "imaging/errors.h"
#include "imaging/prefilter_for_test.h"
#include "imaging/prefilter_internal.h"

namespace qvx {
namespace {

using prefilter_for_test::MirrorIndex;
using prefilter_for_test::ReferencePrefilter;
using prefilter_for_test::Settings;

// Every filter except pkNone, so loops give each filter the same cases.
constexpr TPrefilterKind kKinds[] = {
    TPrefilterKind::pkSmoothing, TPrefilterKind::pkUnsharpMasking, TPrefilterKind::pkNoiseRemoving,
    TPrefilterKind::pkLumaEqualizing, TPrefilterKind::pkRangeEqualizing};

// A label for SCOPED_TRACE and failure messages, with the kind as its stored number.
std::string Describe(TPrefilterKind kind, int level, int radius) {
  return "kind " + std::to_string(static_cast<int>(kind)) + " level " + std::to_string(level) +
         " radius " + std::to_string(radius);
}

// Random pixels: `spread` 255 gives noise, a small spread gives a gentle
// gradient with small fluctuations, where the rank filters' thresholds and
// clipping are exercised on both sides.
TBitmap RandomPicture(int width, int height, RowOrder order, uint32_t seed, int spread = 255) {
  TBitmap picture(width, height, TPixelFormat::pf24bit, order);
  std::mt19937 random(seed);
  std::uniform_int_distribution<int> noise(0, spread);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      for (int c = 0; c < 3; ++c) {
        // The base is at most 255 − spread and the noise at most spread, so the byte never
        // overflows: spread 12 gives a base of 0..243 and at most 243 + 12 = 255. With spread 255
        // the base is 0 and the pixel is pure noise.
        int base = spread == 255 ? 0 : (x * 7 + y * 5 + c * 60) % (256 - spread);
        picture.ScanLine(y)[x * 3 + c] = static_cast<uint8_t>(base + noise(random));
      }
  return picture;
}

TBitmap RandomMask(int width, int height, RowOrder order, uint32_t seed) {
  TBitmap mask(width, height, TPixelFormat::pf1bit, order);
  std::mt19937 random(seed);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) mask.SetRawPixel(x, y, random() & 1);
  return mask;
}

// Always top-down. The arguments come in stored byte order (blue first), while RGBColor takes red
// first.
TBitmap Uniform(int width, int height, uint8_t b, uint8_t g, uint8_t r) {
  TBitmap picture(width, height, TPixelFormat::pf24bit, RowOrder::kTopDown);
  picture.Fill(RGBColor(r, g, b));
  return picture;
}

// Writes the bytes in the stored order blue, green, red, the order the filters index as channels
// 0, 1, 2.
void SetPixel(TBitmap& picture, int x, int y, uint8_t b, uint8_t g, uint8_t r) {
  picture.ScanLine(y)[x * 3] = b;
  picture.ScanLine(y)[x * 3 + 1] = g;
  picture.ScanLine(y)[x * 3 + 2] = r;
}

// Returned as a vector so EXPECT_EQ can compare and print all three bytes at once.
std::vector<uint8_t> PixelAt(const TBitmap& picture, int x, int y) {
  const uint8_t* p = picture.ScanLine(y) + x * 3;
  return {p[0], p[1], p[2]};
}

// The first pixel where two pictures differ, or "" when they are equal.
std::string FirstDifference(const TBitmap& a, const TBitmap& b) {
  // Sizes are checked first so the loops never read past the smaller picture. Pixels are then
  // compared three bytes at a time through ScanLine, so row padding is never compared.
  if (a.Width() != b.Width() || a.Height() != b.Height()) return "sizes differ";
  for (int y = 0; y < a.Height(); ++y)
    for (int x = 0; x < a.Width(); ++x)
      if (std::memcmp(a.ScanLine(y) + x * 3, b.ScanLine(y) + x * 3, 3) != 0)
        return "pixel (" + std::to_string(x) + ", " + std::to_string(y) + ")";
  return "";
}

TEST(DiscTest, SizesRanksAndWalk) {
  const int sizes[] = {9, 13, 29, 49, 81, 113, 149, 197, 253};
  // N is odd for every radius, so N / 2 always ends in .5 and ties-to-even rounding decides the
  // rank: 9 / 2 = 4.5 gives 4, 13 / 2 = 6.5 gives 6. LumaRank at 50 % must give the same.
  const int ranks[] = {4, 6, 14, 24, 40, 56, 74, 98, 126};
  for (int r = 1; r <= 9; ++r) {
    EXPECT_EQ(DiscSize(r), sizes[r - 1]) << r;
    EXPECT_EQ(prefilter_internal::MedianRank(sizes[r - 1]), ranks[r - 1]) << r;
    EXPECT_EQ(prefilter_internal::LumaRank(sizes[r - 1], 50), ranks[r - 1]) << r;
  }
  // Rank histograms must hold every pixel of the largest disc.
  EXPECT_EQ(DiscSize(32), 3209);

  for (int r : {1, 2, 5, 9}) {
    const ptrdiff_t stride = 1000;  // 3 × x + stride × y identifies (x, y) for |x| < 100
    std::vector<ptrdiff_t> walk = BuildDiscOffsets(r, stride);
    ASSERT_EQ(static_cast<int>(walk.size()), DiscSize(r));
    std::vector<std::pair<int, int>> visited{{0, 0}};
    ptrdiff_t at = 0;
    for (ptrdiff_t step : walk) {
      at += step;
      // Rounds the position to the nearest multiple of stride; |3x| < 300 keeps the row
      // unambiguous. Adding 500 × stride keeps the dividend positive, so the integer division
      // floors: position −3 gives (−3 + 500500) / 1000 − 500 = 0, then x = −3 / 3 = −1.
      ptrdiff_t y = (at + 500 * stride + stride / 2) / stride - 500;
      visited.push_back({static_cast<int>((at - y * stride) / 3), static_cast<int>(y)});
    }
    // The walk's last step moves to the next centre and reads nothing there, so it is dropped
    // before the comparison.
    EXPECT_EQ(visited.back(), std::make_pair(1, 0)) << "ends right of the centre";
    visited.pop_back();
    std::vector<std::pair<int, int>> expected{{0, 0}};
    // Radius 1 admits the corners (dx² + dy² = 2), giving the full 3 × 3 square. Larger radii use
    // R² and give a true disc.
    const int bound = r == 1 ? 2 : r * r;
    for (int dy = -r; dy <= r; ++dy)
      for (int dx = -r; dx <= r; ++dx)
        if (dx * dx + dy * dy <= bound && (dx != 0 || dy != 0)) expected.push_back({dx, dy});
    EXPECT_EQ(visited, expected) << "radius " << r;
  }
}

TEST(LumaTablesTest, SinglePrecisionWeights) {
  const TLumaTables& t = LumaTables();
  EXPECT_EQ(t.B[250], 29);  // round(0.114f × 250): 28.5000004
  EXPECT_EQ(t.B[255], 29);
  EXPECT_EQ(t.G[255], 150);
  EXPECT_EQ(t.R[255], 76);
  const uint8_t white[3] = {255, 255, 255};
  EXPECT_EQ(LumaOf(white), 255);
}

TEST(PrefilterConstantsTest, TellingValues) {
  using namespace prefilter_internal;
  // Radius 1 keeps (100 − level) %; larger radii keep (20 − 0.2 × level) %, so level 1 gives
  // 0.198.
  EXPECT_EQ(SmoothingWeight(1, 1), 0.99f);
  EXPECT_EQ(SmoothingWeight(100, 1), 0.0f);
  EXPECT_EQ(SmoothingWeight(1, 2), static_cast<float>(0.198L));
  EXPECT_EQ(SmoothingWeight(100, 5), 0.0f);
  // Compared with EXPECT_FLOAT_EQ because each strength is computed in extended precision and then
  // narrowed, so it may differ from the float literal in the last bits. Levels 10/11 and 50/51 sit
  // on either side of the points where the strength changes its step.
  const std::pair<int, float> strengths[] = {{1, 0.03f},  {10, 0.30f},  {11, 0.305f},
                                             {50, 0.50f}, {51, 0.506f}, {100, 0.80f}};
  for (auto [level, k] : strengths) EXPECT_FLOAT_EQ(UnsharpStrength(level), k) << level;
  // Traced: 51 → 50 + round(1 × 5) = 55, 71 → 150 + round(700 / 30) = 173, 100 → 150 + 700 = 850.
  // Levels 56 (80) and 57 (85) lie just below and above the difference 81 used in the
  // NoiseRemoving test.
  const std::pair<int, int> thresholds[] = {{1, 1},     {50, 50},  {51, 55},  {60, 100},
                                            {70, 150},  {71, 173}, {80, 383}, {90, 617},
                                            {100, 850}, {56, 80},  {57, 85}};
  for (auto [level, t] : thresholds) EXPECT_EQ(NoiseThreshold(level), t) << level;
  // A sum of 0 gets weight 0 instead of a division by zero. Sum 22 is the 10 + 12 pair of the
  // NoiseRemoving test.
  EXPECT_EQ(NoiseWeight(0), 0.0f);
  EXPECT_EQ(NoiseWeight(22), static_cast<float>(300.0L / 22));
}

// Every kernel against the plain disc walk: odd sizes, both row orders,
// pictures smaller than the disc, masks with both selectors.
TEST(PrefilterTest, EqualsTheDiscWalkEverywhere) {
  struct Picture {
    int width, height;
    RowOrder order;
    int spread;
  };
  // Pictures of 1 × 1, 2 × 11 and 13 × 2 are narrower than most discs, so mirroring runs out of
  // picture and indices are held at the edge.
  const Picture pictures[] = {{23, 17, RowOrder::kTopDown, 255}, {21, 19, RowOrder::kBottomUp, 12},
                              {5, 3, RowOrder::kTopDown, 255},   {1, 1, RowOrder::kBottomUp, 255},
                              {2, 11, RowOrder::kBottomUp, 20},  {13, 2, RowOrder::kTopDown, 255}};
  uint32_t seed = 1;
  for (const Picture& p : pictures) {
    TBitmap source = RandomPicture(p.width, p.height, p.order, ++seed, p.spread);
    // The mask may be larger than the source; only its top-left part is read.
    TBitmap mask = RandomMask(p.width + 5, p.height + 1, p.order, ++seed);
    for (TPrefilterKind kind : kKinds)
      for (int radius = 1; radius <= 9; ++radius)
        for (int level : {1, 50, 100}) {
          SCOPED_TRACE(Describe(kind, level, radius) + " picture " + std::to_string(p.width) +
                       " x " + std::to_string(p.height));
          Settings s{kind, level, radius};
          EXPECT_EQ(FirstDifference(PrefilterBitmap(source, kind, level, radius),
                                    ReferencePrefilter(source, s)),
                    "");
          // Selector 0xFF inverts every mask bit. copy_unselected is off only at level 100, where
          // unselected pixels must stay black on both sides.
          const uint8_t selector = level == 50 ? 0xFF : 0x00;
          const bool copy = level != 100;
          EXPECT_EQ(
              FirstDifference(PrefilterBitmap(source, kind, level, radius, &mask, selector, copy),
                              ReferencePrefilter(source, s, &mask, selector, copy)),
              "")
              << "with a mask";
        }
  }
}

// Large regions are split between two threads; the bytes stay the same.
TEST(PrefilterTest, LargeRegionsEqualTheDiscWalk) {
  TBitmap source = RandomPicture(400, 60, RowOrder::kBottomUp, 21, 40);
  TBitmap mask = RandomMask(400, 60, RowOrder::kTopDown, 22);
  for (TPrefilterKind kind : kKinds)
    for (int radius : {2, 9}) {
      SCOPED_TRACE(Describe(kind, 90, radius));
      TBitmap whole, masked;
      TDynRGBArray work;
      // The result starts empty, so ApplyPrefilter sizes it to the source. The rect covers the
      // whole picture in one call.
      ApplyPrefilter(source, {kind, 90, radius, {0, 0, 400, 60}}, work, whole);
      EXPECT_EQ(FirstDifference(whole, ReferencePrefilter(source, {kind, 90, radius})), "");
      // The mask is top-down and the source bottom-up; both sides read mask rows by index through
      // ScanLine. copy_unselected is left at its default of true, so the reference is given true.
      ApplyPrefilter(source, {kind, 90, radius, {0, 0, 400, 60}, &mask, 0xFF}, work, masked);
      EXPECT_EQ(FirstDifference(masked,
                                ReferencePrefilter(source, {kind, 90, radius}, &mask, 0xFF, true)),
                "");
    }
}

TEST(PrefilterTest, LargeRadiiAndLevelZero) {
  TBitmap source = RandomPicture(40, 9, RowOrder::kTopDown, 77, 30);
  for (TPrefilterKind kind : kKinds)
    for (int radius : {10, 32, 40}) {
      SCOPED_TRACE(Describe(kind, 60, radius));
      EXPECT_EQ(FirstDifference(PrefilterBitmap(source, kind, 60, radius),
                                ReferencePrefilter(source, {kind, 60, radius})),
                "");
    }
  // Level 0 filters nothing: the reference turns it into pkNone, and the output must equal the
  // source byte for byte.
  for (TPrefilterKind kind : kKinds)
    EXPECT_EQ(FirstDifference(PrefilterBitmap(source, kind, 0, 3), source), "") << "level 0";
  EXPECT_EQ(FirstDifference(PrefilterBitmap(source, TPrefilterKind::pkNone, 50, 3), source), "");
}

// How the pass cuts the picture into strips does not change a pixel.
TEST(PrefilterTest, StripsOfAnyHeightGiveTheSamePicture) {
  TBitmap source = RandomPicture(31, 26, RowOrder::kBottomUp, 5, 40);
  for (TPrefilterKind kind : kKinds)
    for (int radius : {1, 4, 9}) {
      SCOPED_TRACE(Describe(kind, 70, radius));
      TBitmap bands = PrefilterBitmap(source, kind, 70, radius);
      for (int strip : {1, 7, 26}) {
        TBitmap whole;
        TDynRGBArray work;
        // Each call writes rect row y into result row y − top. The last strip can be shorter (26
        // rows in strips of 7 give 7, 7, 7, 5), so only bottom − top rows are copied out.
        TBitmap result(31, strip, TPixelFormat::pf24bit, RowOrder::kTopDown);
        for (int top = 0; top < 26; top += strip) {
          int bottom = std::min(26, top + strip);
          ApplyPrefilter(source, {kind, 70, radius, {0, top, 31, bottom}}, work, result);
          if (whole.Empty()) whole.Reset(31, 26, TPixelFormat::pf24bit);
          for (int y = top; y < bottom; ++y)
            std::memcpy(whole.ScanLine(y), result.ScanLine(y - top), 31 * 3);
        }
        EXPECT_EQ(FirstDifference(whole, bands), "") << "strips of " << strip;
      }
      // A rectangle narrower than the picture writes its own columns only.
      TBitmap part(31, 26, TPixelFormat::pf24bit);
      TDynRGBArray work;
      // The rect's right edge is exclusive, so columns 3..11 are produced. The rest of the
      // full-size result must stay as it was created, which the test expects to be zero bytes.
      ApplyPrefilter(source, {kind, 70, radius, {3, 0, 12, 26}}, work, part);
      for (int y = 0; y < 26; ++y)
        for (int x = 0; x < 31; ++x)
          EXPECT_EQ(PixelAt(part, x, y),
                    (x >= 3 && x < 12 ? PixelAt(bands, x, y) : std::vector<uint8_t>(3, 0)));
    }
}

TEST(PrefilterTest, BottomUpSourceGivesTheSameAsTopDown) {
  TBitmap top_down = RandomPicture(17, 12, RowOrder::kTopDown, 9, 255);
  TBitmap bottom_up(17, 12, TPixelFormat::pf24bit, RowOrder::kBottomUp);
  // Rows are copied by logical index, so both bitmaps hold the same picture with their rows stored
  // in opposite orders.
  for (int y = 0; y < 12; ++y) std::memcpy(bottom_up.ScanLine(y), top_down.ScanLine(y), 17 * 3);
  for (TPrefilterKind kind : kKinds)
    EXPECT_EQ(FirstDifference(PrefilterBitmap(top_down, kind, 80, 3),
                              PrefilterBitmap(bottom_up, kind, 80, 3)),
              "");
}

TEST(ApplyPrefilterTest, MaskAndCopyRules) {
  TBitmap source = RandomPicture(9, 6, RowOrder::kTopDown, 3, 255);
  TBitmap mask(9, 6, TPixelFormat::pf1bit, RowOrder::kBottomUp);
  // Bit 1 marks the base area. With selector 0xFF that bit XORs to 0, leaving only (4, 2), whose
  // bit 0 becomes 1, selected.
  mask.Fill(1);               // base area everywhere …
  mask.SetRawPixel(4, 2, 0);  // … but one selected pixel
  TBitmap filtered = PrefilterBitmap(source, TPrefilterKind::pkSmoothing, 100, 1);
  for (bool copy : {false, true}) {
    TBitmap result(9, 3, TPixelFormat::pf24bit);
    // 0xAB marks pixels the call never wrote, so the test can tell "left as it is" from "copied".
    result.Fill(RGBColor(0xAB, 0xAB, 0xAB));
    TDynRGBArray work;
    // The selected-area pass: selector 0xFF turns the selected pixel's 0 into 1.
    ApplyPrefilter(source, {TPrefilterKind::pkSmoothing, 100, 1, {0, 1, 9, 4}, &mask, 0xFF, copy},
                   work, result);
    for (int y = 1; y < 4; ++y)
      for (int x = 0; x < 9; ++x) {
        std::vector<uint8_t> want = x == 4 && y == 2 ? PixelAt(filtered, x, y)
                                    : copy           ? PixelAt(source, x, y)
                                                     : std::vector<uint8_t>{0xAB, 0xAB, 0xAB};
        // The rect starts at row 1, so source row y lands in result row y − 1.
        EXPECT_EQ(PixelAt(result, x, y - 1), want) << x << ", " << y << " copy " << copy;
      }
  }
}

TEST(ApplyPrefilterTest, MakesTheResultAndRefusesBadArguments) {
  TBitmap source = RandomPicture(6, 5, RowOrder::kBottomUp, 4, 255);
  TBitmap result;
  TDynRGBArray work;
  // The result was empty, so it becomes 6 × 5, 24-bit, the source's size.
  ApplyPrefilter(source, {TPrefilterKind::pkRangeEqualizing, 40, 2, {0, 0, 6, 5}}, work, result);
  EXPECT_EQ(result.Width(), 6);
  EXPECT_EQ(result.Height(), 5);
  EXPECT_EQ(result.PixelFormat(), TPixelFormat::pf24bit);
  EXPECT_EQ(
      FirstDifference(result, PrefilterBitmap(source, TPrefilterKind::pkRangeEqualizing, 40, 2)),
      "");

  TBitmap band(6, 3, TPixelFormat::pf24bit);
  TBitmap small_mask(5, 5, TPixelFormat::pf1bit);
  TBitmap gray(6, 5, TPixelFormat::pf8bit);
  auto apply = [&](const TBitmap& src, TRect rect, const TBitmap* mask) {
    ApplyPrefilter(src, {TPrefilterKind::pkSmoothing, 50, 2, rect, mask}, work, band);
  };
  // An 8-bit source is refused.
  EXPECT_THROW(apply(gray, {0, 0, 6, 3}, nullptr), EInvalidGraphicOperation);
  // Rows 3..5 of a 5-row source reach past its last row; the call is expected to throw.
  EXPECT_THROW(apply(source, {0, 3, 6, 6}, nullptr), EInvalidGraphicOperation);
  EXPECT_THROW(apply(source, {0, 0, 6, 4}, nullptr), EInvalidGraphicOperation) << "4 rows into 3";
  // A 5-pixel-wide mask is narrower than the 6-pixel source.
  EXPECT_THROW(apply(source, {0, 0, 6, 3}, &small_mask), EInvalidGraphicOperation);
  // A 24-bit bitmap passed as the mask is refused because the mask must be 1-bit.
  EXPECT_THROW(apply(source, {0, 0, 6, 3}, &source), EInvalidGraphicOperation);
}

// The padded band is the picture mirrored half-sample symmetrically, indices
// held inside the picture, whatever the band and its corners.
TEST(FillPaddedBandTest, MirrorsWithoutRepeatingPastThePicture) {
  std::mt19937 random(11);
  for (int trial = 0; trial < 300; ++trial) {
    const int width = 1 + random() % 14, height = 1 + random() % 14, radius = 1 + random() % 9;
    TBitmap source(width, height, TPixelFormat::pf24bit,
                   trial % 2 ? RowOrder::kTopDown : RowOrder::kBottomUp);
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x)
        SetPixel(source, x, y, static_cast<uint8_t>(x), static_cast<uint8_t>(y), 7);
    const int left = random() % width, top = random() % height;
    // Right and bottom are exclusive, so the band lies inside the picture and is at least 1 × 1.
    const TRect band{left, top, left + 1 + static_cast<int>(random() % (width - left)),
                     top + 1 + static_cast<int>(random() % (height - top))};
    TDynRGBArray work;
    const int buffer_width = prefilter_internal::FillPaddedBand(source, band, radius, work);
    ASSERT_EQ(buffer_width, band.right - band.left + 2 * radius);
    for (int by = 0; by < band.bottom - band.top + 2 * radius; ++by)
      for (int bx = 0; bx < buffer_width; ++bx) {
        // The buffer has no row padding: pixel (bx, by) is at index by × buffer_width + bx.
        const uint8_t* p = work.Data() + (static_cast<size_t>(by) * buffer_width + bx) * 3;
        const int x = band.left - radius + bx, y = band.top - radius + by;
        ASSERT_EQ(p[0], MirrorIndex(x, width)) << "trial " << trial << " at " << x << ", " << y;
        ASSERT_EQ(p[1], MirrorIndex(y, height)) << "trial " << trial << " at " << x << ", " << y;
      }
  }
  // One step left of column 0 is column 0, two steps column 1.
  EXPECT_EQ(MirrorIndex(-1, 10), 0);
  EXPECT_EQ(MirrorIndex(-2, 10), 1);
  EXPECT_EQ(MirrorIndex(10, 10), 9);
  // −1 − (−5) = 4 would leave a 2-pixel row, so it is held at the last index, 1, instead of
  // reflecting a second time.
  EXPECT_EQ(MirrorIndex(-5, 2), 1);
}

// The outputs the filters are defined by, on small hand-made neighbourhoods.
TEST(PrefilterValuesTest, MeanFilters) {
  TBitmap source = Uniform(5, 5, 100, 100, 100);
  // The 3 × 3 blue sum is 8 × 100 + 190 = 990, mean 110. Smoothing at 50 keeps half of 190 − 110,
  // giving 150. Unsharp pulls 190 towards 110 by 0.5 (150) or 0.8 (126). Smoothing at 100 keeps
  // nothing and gives the mean, 110.
  SetPixel(source, 2, 2, 190, 100, 100);
  struct Case {
    TPrefilterKind kind;
    int level, out;
  };
  for (const Case& c :
       {Case{TPrefilterKind::pkSmoothing, 50, 150}, Case{TPrefilterKind::pkUnsharpMasking, 50, 150},
        Case{TPrefilterKind::pkUnsharpMasking, 100, 126},
        Case{TPrefilterKind::pkSmoothing, 100, 110}}) {
    TBitmap out = PrefilterBitmap(source, c.kind, c.level, 1);
    EXPECT_EQ(PixelAt(out, 2, 2), (std::vector<uint8_t>{static_cast<uint8_t>(c.out), 100, 100}))
        << Describe(c.kind, c.level, 1);
  }
  // Radius 5 at level 100: the rounded mean over the 81-pixel disc.
  TBitmap big = Uniform(11, 11, 0, 0, 0);
  SetPixel(big, 5, 5, 200, 0, 0);  // 200 / 81 = 2.47
  SetPixel(big, 0, 5, 250, 0, 0);  // on the disc's edge: (250 + 200) / 81 = 5.56
  // At radius 5, level 100 keeps (20 − 20) % = 0 of the pixel, so the output is the rounded disc
  // mean.
  EXPECT_EQ(PixelAt(PrefilterBitmap(big, TPrefilterKind::pkSmoothing, 100, 5), 5, 5)[0], 6);
}

TEST(PrefilterValuesTest, UniformPicturesStayUniform) {
  TBitmap source = Uniform(12, 7, 17, 140, 233);
  for (TPrefilterKind kind : kKinds)
    for (int radius : {1, 3, 9})
      for (int level : {1, 50, 100}) {
        // On a flat picture the mean, the rank values and the rank luma all equal the pixel, so
        // every blend gives the pixel back. Noise Removing finds difference 0 and replaces the
        // pixel with its own value.
        EXPECT_EQ(FirstDifference(PrefilterBitmap(source, kind, level, radius), source), "")
            << Describe(kind, level, radius);
      }
}

TEST(PrefilterValuesTest, NoiseRemoving) {
  // (10, 10, 10) among (12, 12, 12): D = 3 × round(2 × 300 / 22) = 81.
  TBitmap source = Uniform(3, 3, 12, 12, 12);
  // The 4th largest of eight 12s and one 10 is 12. Each channel scores round(2 × 300 / 22 = 27.27)
  // = 27, 81 in all.
  SetPixel(source, 1, 1, 10, 10, 10);
  EXPECT_EQ(PixelAt(PrefilterBitmap(source, TPrefilterKind::pkNoiseRemoving, 56, 1), 1, 1),
            (std::vector<uint8_t>{10, 10, 10}));
  EXPECT_EQ(PixelAt(PrefilterBitmap(source, TPrefilterKind::pkNoiseRemoving, 57, 1), 1, 1),
            (std::vector<uint8_t>{12, 12, 12}));
  // A lone bright pixel differs by 3 × 300 = 900 > 850 and stays.
  TBitmap bright = Uniform(3, 3, 0, 0, 0);
  SetPixel(bright, 1, 1, 255, 255, 255);
  // The 4th largest of eight 0s and one 255 is 0, and the weight is 300 / 255.
  EXPECT_EQ(PixelAt(PrefilterBitmap(bright, TPrefilterKind::pkNoiseRemoving, 100, 1), 1, 1),
            (std::vector<uint8_t>{255, 255, 255}));
  // Black with black rank values: weight 0, replaced by itself.
  TBitmap black = Uniform(3, 3, 0, 0, 0);
  SetPixel(black, 0, 0, 9, 9, 9);
  // Only one neighbour is nonzero, so the counts never reach rank 4 and the rank value is 0. Its
  // weight index 0 + 0 gives weight 0 and difference 0 ≤ 1.
  EXPECT_EQ(PixelAt(PrefilterBitmap(black, TPrefilterKind::pkNoiseRemoving, 1, 1), 1, 1),
            (std::vector<uint8_t>{0, 0, 0}));
}

TEST(PrefilterValuesTest, RangeAndLumaEqualizing) {
  TBitmap lone = Uniform(3, 3, 0, 0, 0);
  SetPixel(lone, 1, 1, 255, 255, 255);
  // The rank value is 0 and strength 1, so the pixel becomes 0.
  EXPECT_EQ(PixelAt(PrefilterBitmap(lone, TPrefilterKind::pkRangeEqualizing, 100, 1), 1, 1),
            (std::vector<uint8_t>{0, 0, 0}));
  // Q = 1, Yc = 256: 255 × 1 / 256 rounds to 1.
  EXPECT_EQ(PixelAt(PrefilterBitmap(lone, TPrefilterKind::pkLumaEqualizing, 100, 1), 1, 1),
            (std::vector<uint8_t>{1, 1, 1}));

  // Level 50: the midpoint, ties to even: 12.5 → 12, 13.5 → 14.
  TBitmap mid = Uniform(3, 3, 15, 15, 0);
  SetPixel(mid, 1, 1, 10, 12, 0);
  EXPECT_EQ(PixelAt(PrefilterBitmap(mid, TPrefilterKind::pkRangeEqualizing, 50, 1), 1, 1),
            (std::vector<uint8_t>{12, 14, 0}));

  // Black stays black under Luma Equalizing, however bright around it.
  TBitmap dark = Uniform(3, 3, 200, 200, 200);
  SetPixel(dark, 1, 1, 0, 0, 0);
  // Every channel is multiplied by one common factor, so zero stays zero whatever the factor (here
  // 201).
  EXPECT_EQ(PixelAt(PrefilterBitmap(dark, TPrefilterKind::pkLumaEqualizing, 100, 1), 1, 1),
            (std::vector<uint8_t>{0, 0, 0}));
  // A dark pixel in a bright area: scaled by Q / Yc = 201 / 11; the blue
  // channel clips at 255 while the others keep their ratio.
  SetPixel(dark, 1, 1, 20, 10, 6);  // luma 2 + 6 + 2 = 10
  EXPECT_EQ(PixelAt(PrefilterBitmap(dark, TPrefilterKind::pkLumaEqualizing, 100, 1), 1, 1),
            (std::vector<uint8_t>{255, 183, 110}));
  // A pixel whose luma + 1 is the rank luma + 1 does not change.
  TBitmap even = Uniform(3, 3, 90, 90, 90);
  SetPixel(even, 1, 1, 30, 100, 80);  // luma 3 + 59 + 24 = 86; 90 + 1 vs 86 + 1 differ …
  SetPixel(even, 0, 0, 30, 100, 80);  // … unless enough neighbours share its luma
  SetPixel(even, 2, 0, 30, 100, 80);
  SetPixel(even, 0, 2, 30, 100, 80);
  // Four lumas of 86 (the centre and three corners) and five of 90: the 4th smallest is 86, so the
  // target equals luma + 1 and the factor is 1 at every level.
  for (int level : {1, 50, 100})
    EXPECT_EQ(PixelAt(PrefilterBitmap(even, TPrefilterKind::pkLumaEqualizing, level, 1), 1, 1),
              (std::vector<uint8_t>{30, 100, 80}));
}

TEST(BitmapBitsTest, CrossFadeAndCopy) {
  TBitmap a = Uniform(3, 2, 200, 101, 0), b = Uniform(3, 2, 100, 100, 255),
          out = Uniform(3, 2, 1, 1, 1);
  // Percent 0 gives B unchanged.
  CrossFadeBitmaps(out, &a, b, 0);
  EXPECT_EQ(PixelAt(out, 2, 1), (std::vector<uint8_t>{100, 100, 255}));
  // |−150| is capped at 100, giving A.
  CrossFadeBitmaps(out, &a, b, -150);
  EXPECT_EQ(PixelAt(out, 2, 1), (std::vector<uint8_t>{200, 101, 0}));
  CrossFadeBitmaps(out, &a, b, 50);  // 150, 100.5 → 100, 127.5 → 128
  EXPECT_EQ(PixelAt(out, 0, 0), (std::vector<uint8_t>{150, 100, 128}));
  // A null A leaves the destination untouched.
  CrossFadeBitmaps(out, nullptr, b, 0);
  EXPECT_EQ(PixelAt(out, 0, 0), (std::vector<uint8_t>{150, 100, 128}));
  TBitmap other(4, 2, TPixelFormat::pf24bit, RowOrder::kTopDown);
  // A 4-pixel-wide A does not match the 3-pixel destination, so the call throws.
  EXPECT_THROW(CrossFadeBitmaps(out, &other, b, 10), EInvalidGraphicOperation);

  CopyBitmapBits(a, out);
  EXPECT_EQ(PixelAt(out, 1, 1), (std::vector<uint8_t>{200, 101, 0}));
  CopyBitmapBits(other, out);  // different layout: nothing happens
  EXPECT_EQ(PixelAt(out, 1, 1), (std::vector<uint8_t>{200, 101, 0}));
}

}  // namespace
}  // namespace qvx
