/*
 * Exercises the ratio search and the size-ceiling search in two ways. Some tests go through
 * TJPEGImage::CompressHeld on generated photo-like pictures. Others call the searches directly
 * with made-up pass functions whose ratio or size depends only on the luma level. Those passes
 * read the working profile the search has just written, which is how the next levels reach them.
 * The direct tests trace the step rules with exact numbers. The image tests check attempt counts,
 * the size limit, the untouched user settings and the output kept after an abort.
 */
#include <gtest/gtest.h>

#include "engine/jpeg_image.h"
#include "engine/ratio_search.h"
#include "engine/test_pictures.h"
#include "imaging/errors.h"

namespace qvx {
namespace {

using testing::MakePhotoLike;

// Uncompressed 24-bit size over compressed size: the ratio the search holds.
double RatioOf(const TJPEGImage& e) {
  return static_cast<double>(e.Width()) * e.Height() * 3 / static_cast<double>(e.CompressedSize());
}

TEST(HoldRatioTest, WithoutTargetOnePass) {
  TJPEGImage image;
  image.AssignBitmap(MakePhotoLike(64, 64));
  image.CompressHeld();
  // With ComprRatio left at 0 there is no target, so no attempt is counted and no ratio is
  // recorded in LastProfile.
  EXPECT_EQ(image.AttemptCount(), 0);
  EXPECT_EQ(image.LastProfile.ComprRatio, 0);
}

TEST(HoldRatioTest, MeetsAReachableTargetWithinTheAttempts) {
  TJPEGImage image;
  image.AssignBitmap(MakePhotoLike(128, 96));
  image.settings.ComprRatio = 15;
  image.CompressHeld();
  ASSERT_GT(image.CompressedSize(), 0);
  EXPECT_LE(image.AttemptCount(), 10);
  // The bound allows 15 % either way of the target.
  EXPECT_NEAR(RatioOf(image), 15.0, 15.0 * 0.15);
  EXPECT_EQ(image.SuggestedRatio, 15);
  // The user's levels stay; the search moved only WorkingProfile.
  EXPECT_EQ(image.settings.LumQuality, 50);
  EXPECT_EQ(image.LastProfile.ComprRatio, 15);
}

TEST(HoldRatioTest, NeverMoreThanMaxAttempts) {
  TJPEGImage image;
  image.AssignBitmap(MakePhotoLike(32, 32));
  image.settings.ComprRatio = 5000;  // unreachable
  image.settings.MaxAttempts = 4;
  int passes = 0;
  // Each kStarting event marks one pass, and the count must equal AttemptCount.
  image.OnProgress = [&](TProgressStage stage, int, bool, const TRect&) {
    if (stage == TProgressStage::kStarting) ++passes;
  };
  image.CompressHeld();
  EXPECT_LE(passes, 4);
  EXPECT_EQ(passes, image.AttemptCount());
}

TEST(HoldRatioTest, FirstCorrectionMovesLevelsByFour) {
  TJPEGImage image;
  image.AssignBitmap(MakePhotoLike(64, 64));
  image.settings.ComprRatio = 1000;  // far too small a file: compress harder
  // Only two passes are allowed: one at the starting levels and one after the first correction. A
  // ratio of 1000 is below every result, so that correction goes down.
  image.settings.MaxAttempts = 2;
  image.CompressHeld();
  // Levels (50, 50) normalise to (50, 50); the first step takes 4 off each.
  EXPECT_EQ(image.WorkingProfile.LumQuality, 46);
  EXPECT_EQ(image.WorkingProfile.ChromQuality, 46);
}

TEST(HoldRatioTest, AbortRestoresThePreviousData) {
  TJPEGImage image;
  image.AssignBitmap(MakePhotoLike(32, 32));
  image.CompressHeld();
  std::vector<uint8_t> before = image.JPEGBytes();
  image.settings.ComprRatio = 40;
  int starts = 0;
  image.OnProgress = [&](TProgressStage stage, int, bool, const TRect&) {
    // Throwing from the second pass's progress callback aborts the search mid-way; SearchRatio
    // lets the exception pass through.
    if (stage == TProgressStage::kStarting && ++starts == 2) throw EAbort();
  };
  image.CompressHeld();
  EXPECT_EQ(image.JPEGBytes(), before);
  EXPECT_EQ(image.LastProfile.ComprRatio, 0) << "an aborted search leaves LastProfile";
}

// The search alone, over a pass whose ratio falls as the luma level rises.
TEST(SearchRatioTest, ConvergesOnAModelPassAndStaysWithinTheScales) {
  TJPEGProfile working = TJPEGProfile::Zero();
  TJPEGProfile request = TJPEGProfile::Zero();
  request.LumQuality = request.ChromQuality = 50;
  request.ComprRatio = 30;
  std::vector<int> levels;
  auto pass = [&]() -> std::optional<float> {
    levels.push_back(working.LumQuality);
    return 60.0f - 0.5f * working.LumQuality;  // level 60 gives ratio 30
  };
  // The last profile has ComprRatio 0, so the search starts at the request's levels (50, 50).
  // Level 50 gives ratio 35, above 30, so luma rises by 4 to 54 (ratio 33). The next step scales 4
  // by the remaining 3 over the change of 2, giving 6 and level 60.
  SearchRatio(working, request, TJPEGProfile::Zero(), {30, 5, 10}, pass);
  ASSERT_GE(levels.size(), 2u);
  EXPECT_EQ(levels[0], 50);
  EXPECT_EQ(levels[1], 54) << "the first correction moves by four, up for too small a file";
  EXPECT_NEAR(60.0f - 0.5f * working.LumQuality, 30.0f, 30 * 0.05f);
  EXPECT_LE(levels.size(), 10u);
}

TEST(SearchRatioTest, EqualRatiosTwiceStillGiveAFiniteStep) {
  TJPEGProfile working = TJPEGProfile::Zero();
  TJPEGProfile request = TJPEGProfile::Zero();
  request.LumQuality = request.ChromQuality = 95;
  request.ComprRatio = 100;
  int passes = 0;
  auto flat = [&]() -> std::optional<float> {
    ++passes;
    EXPECT_GE(working.LumQuality, 1);
    EXPECT_LE(working.LumQuality, 100);
    return 10.0f;
  };
  // After 95 → 91 the equal ratios nudge the earlier one by 0.01, so the growth caps at 5 and the
  // next step is 20, to 71.
  SearchRatio(working, request, TJPEGProfile::Zero(), {100, 5, 6}, flat);
  EXPECT_LE(passes, 6);
  EXPECT_LT(working.LumQuality, 95) << "too large a file: the levels went down";
}

TEST(SearchRatioTest, APassWithoutDataEndsTheSearch) {
  TJPEGProfile working = TJPEGProfile::Zero();
  TJPEGProfile request = TJPEGProfile::Zero();
  request.LumQuality = request.ChromQuality = 50;
  int passes = 0;
  // The target comes from the limits alone, and the first pass's missing result ends the search at
  // once.
  SearchRatio(working, request, TJPEGProfile::Zero(), {20, 5, 10}, [&]() -> std::optional<float> {
    ++passes;
    return std::nullopt;
  });
  EXPECT_EQ(passes, 1);
}

// The ceiling search on a made-up size curve: the size falls by 100 bytes
// a level from 10,100 bytes at level 100 (quality 1: 100 bytes).
TEST(SizeCeilingTest, EndsAtTheHighestQualityThatFits) {
  struct Case {
    int start_luma;
    uint64_t limit;
    bool reached;
    int luma;  // where it ends
  } cases[] = {
      {80, 8000, true, 80},  // fits already: no pass
      {80, 7999, true, 79},  {80, 7950, true, 79}, {80, 5000, true, 50},
      {80, 4321, true, 43},  {80, 100, true, 1},   {80, 99, false, 1},
      {3, 150, true, 1},     {1, 50, false, 1},
  };
  // For the 4321 limit, the levels 79, 78, 76, 72, 64 and 48 are too large and 16 fits. Halving
  // then tries 32, 40 and 42, which fit, and 44, which does not, then ends at 43 after 12 passes.
  for (const Case& c : cases) {
    TJPEGProfile working;
    working.LumQuality = static_cast<uint8_t>(c.start_luma);
    working.ChromQuality = static_cast<uint8_t>(c.start_luma);
    int passes = 0;
    uint64_t last = 0;
    // The size passed in is start_luma × 100, on the same curve as the pass.
    const bool reached = SearchSizeCeiling(
        working, static_cast<uint64_t>(c.start_luma) * 100, c.limit,
        [&]() -> std::optional<uint64_t> {
          ++passes;
          last = uint64_t{working.LumQuality} * 100;
          return last;
        });
    EXPECT_EQ(reached, c.reached) << c.limit;
    EXPECT_EQ(working.LumQuality, c.luma) << c.limit;
    // A search that ran passes must end with its last pass at the final level.
    if (passes > 0) {
      EXPECT_EQ(last, uint64_t{working.LumQuality} * 100) << "the last pass is kept";
    }
    if (c.reached) {
      EXPECT_LE(uint64_t{working.LumQuality} * 100, c.limit);
    }
    EXPECT_LE(passes, 16) << c.limit;
  }
}

TEST(SizeCeilingTest, ChromaFollowsTheLumaLevelDownToOne) {
  TJPEGProfile working;
  working.LumQuality = 81;
  working.ChromQuality = 41;
  // Chroma becomes 1 + round(40 × (L − 1) / 80); L = 65 gives 33. Only level 1 yields 5 bytes,
  // under the limit of 10.
  SearchSizeCeiling(working, 1000, 10, [&]() -> std::optional<uint64_t> {
    EXPECT_LE(working.ChromQuality, working.LumQuality);
    return working.LumQuality == 1 ? 5 : 1000;
  });
  EXPECT_EQ(working.LumQuality, 1);
  EXPECT_EQ(working.ChromQuality, 1);
}

// A held ratio with a size limit: whatever side of the target the search
// lands on, the result never has more bytes than the limit.
TEST(SizeCeilingTest, AHeldRatioWithALimitEndsAtOrBelowIt) {
  const TBitmap picture = MakePhotoLike(160, 120);
  const double raw = 160.0 * 120 * 3;
  // Each target ratio is the one an output of exactly `limit` bytes would have.
  for (uint64_t limit = 2500; limit <= 25000; limit += 1300) {
    TJPEGImage image;
    image.AssignBitmap(picture);
    image.settings.ComprRatio = static_cast<float>(raw / static_cast<double>(limit));
    image.SizeLimit = limit;
    image.CompressHeld();
    ASSERT_TRUE(image.HasJPEGData()) << limit;
    EXPECT_LE(static_cast<uint64_t>(image.CompressedSize()), limit);
    // Not far below either, unless the best levels give no more.
    const bool best = image.WorkingProfile.LumQuality == 100;
    // A result is accepted below 70 % of the limit only at luma level 100.
    EXPECT_TRUE(best || static_cast<uint64_t>(image.CompressedSize()) >= limit * 7 / 10)
        << image.CompressedSize() << " for " << limit;
  }
}

}  // namespace
}  // namespace qvx
