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
  TJPEGImage image;
  image.AssignBitmap(MakePhotoLike(64, 64));
  image.CompressHeld();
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
    if (stage == TProgressStage::kStarting && ++starts == 2) throw EAbort();
  };
  image.CompressHeld();
  EXPECT_EQ(image.JPEGBytes(), before);
  EXPECT_EQ(image.LastProfile.ComprRatio, 0) << "an aborted search leaves LastProfile";
}

TEST(HoldRatioTest, ProgressSpreadsTheAttemptsOverTheWholeBar) {
  // With ten attempts, attempts 1..7 fill 0..90 percent and 8..10 the rest.
  TJPEGImage image;
  image.AssignBitmap(MakePhotoLike(32, 32));
  image.settings.ComprRatio = 5000;
  std::vector<int> ends;
  image.OnProgress = [&](TProgressStage stage, int percent, bool, const TRect&) {
    if (stage == TProgressStage::kEnding) ends.push_back(percent);
  };
  image.CompressHeld();
  std::vector<int> expected{12, 25, 38, 51, 64, 77, 90, 93, 96, 100};
  ASSERT_GE(ends.size(), 3u);
  EXPECT_TRUE(std::equal(ends.begin(), ends.end(), expected.begin()));
  EXPECT_EQ(image.MapProgress(50), 50) << "outside a search the pass percentage stands";
}

}  // namespace
}  // namespace qvx
