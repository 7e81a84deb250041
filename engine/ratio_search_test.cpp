#include <gtest/gtest.h>

#include "engine/jpeg_image.h"
#include "engine/test_pictures.h"
#include "imaging/errors.h"

namespace qvx {
namespace {

using testing::MakePhotoLike;

double RatioOf(const TJPEGImage& e) {
  return static_cast<double>(e.Width()) * e.Height() * 3 / static_cast<double>(e.CompressedSize());
}

TEST(HoldRatioTest, WithoutTargetOnePass) {
  TJPEGImage engine;
  engine.AssignBitmap(MakePhotoLike(64, 64));
  engine.CompressHeld();
  EXPECT_EQ(engine.AttemptCount(), 0);
  EXPECT_EQ(engine.LastProfile.ComprRatio, 0);
}

TEST(HoldRatioTest, MeetsAReachableTargetWithinTheAttempts) {
  TJPEGImage engine;
  engine.AssignBitmap(MakePhotoLike(128, 96));
  engine.settings.ComprRatio = 15;
  engine.CompressHeld();
  ASSERT_GT(engine.CompressedSize(), 0);
  EXPECT_LE(engine.AttemptCount(), 10);
  EXPECT_NEAR(RatioOf(engine), 15.0, 15.0 * 0.15);
  EXPECT_EQ(engine.SuggestedRatio, 15);
  // The user's levels stay; the search moved only WorkingProfile.
  EXPECT_EQ(engine.settings.LumQuality, 50);
  EXPECT_EQ(engine.LastProfile.ComprRatio, 15);
}

TEST(HoldRatioTest, NeverMoreThanMaxAttempts) {
  TJPEGImage engine;
  engine.AssignBitmap(MakePhotoLike(32, 32));
  engine.settings.ComprRatio = 5000;  // unreachable
  engine.settings.MaxAttempts = 4;
  int passes = 0;
  engine.OnProgress = [&](TProgressStage stage, int, bool, const TRect&) {
    if (stage == TProgressStage::kStarting) ++passes;
  };
  engine.CompressHeld();
  EXPECT_LE(passes, 4);
  EXPECT_EQ(passes, engine.AttemptCount());
}

TEST(HoldRatioTest, FirstCorrectionMovesLevelsByFour) {
  TJPEGImage engine;
  engine.AssignBitmap(MakePhotoLike(64, 64));
  engine.settings.ComprRatio = 1000;  // far too small a file: compress harder
  engine.settings.MaxAttempts = 2;
  engine.CompressHeld();
  // Levels (50, 50) normalise to (50, 50); the first step takes 4 off each.
  EXPECT_EQ(engine.WorkingProfile.LumQuality, 46);
  EXPECT_EQ(engine.WorkingProfile.ChromQuality, 46);
}

TEST(HoldRatioTest, AbortRestoresThePreviousData) {
  TJPEGImage engine;
  engine.AssignBitmap(MakePhotoLike(32, 32));
  engine.CompressHeld();
  std::vector<uint8_t> before = engine.JPEGBytes();
  engine.settings.ComprRatio = 40;
  int starts = 0;
  engine.OnProgress = [&](TProgressStage stage, int, bool, const TRect&) {
    if (stage == TProgressStage::kStarting && ++starts == 2) throw EAbort();
  };
  engine.CompressHeld();
  EXPECT_EQ(engine.JPEGBytes(), before);
  EXPECT_EQ(engine.LastProfile.ComprRatio, 0) << "an aborted search leaves LastProfile";
}

TEST(HoldRatioTest, ProgressSpreadsTheAttemptsOverTheWholeBar) {
  // With ten attempts, attempts 1..7 fill 0..90 percent and 8..10 the rest.
  TJPEGImage engine;
  engine.AssignBitmap(MakePhotoLike(32, 32));
  engine.settings.ComprRatio = 5000;
  std::vector<int> ends;
  engine.OnProgress = [&](TProgressStage stage, int percent, bool, const TRect&) {
    if (stage == TProgressStage::kEnding) ends.push_back(percent);
  };
  engine.CompressHeld();
  std::vector<int> expected{12, 25, 38, 51, 64, 77, 90, 93, 96, 100};
  ASSERT_GE(ends.size(), 3u);
  EXPECT_TRUE(std::equal(ends.begin(), ends.end(), expected.begin()));
  EXPECT_EQ(engine.MapProgress(50), 50) << "outside a search the pass percentage stands";
}

}  // namespace
}  // namespace qvx
