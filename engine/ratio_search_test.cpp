#include <gtest/gtest.h>

#include "engine/jpeg_image.h"
#include "engine/ratio_search.h"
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
  SearchRatio(working, request, TJPEGProfile::Zero(), {100, 5, 6}, flat);
  EXPECT_LE(passes, 6);
  EXPECT_LT(working.LumQuality, 95) << "too large a file: the levels went down";
}

TEST(SearchRatioTest, APassWithoutDataEndsTheSearch) {
  TJPEGProfile working = TJPEGProfile::Zero();
  TJPEGProfile request = TJPEGProfile::Zero();
  request.LumQuality = request.ChromQuality = 50;
  int passes = 0;
  SearchRatio(working, request, TJPEGProfile::Zero(), {20, 5, 10}, [&]() -> std::optional<float> {
    ++passes;
    return std::nullopt;
  });
  EXPECT_EQ(passes, 1);
}

}  // namespace
}  // namespace qvx
