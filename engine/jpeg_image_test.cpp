#include "engine/jpeg_image.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/test_pictures.h"
#include "imaging/errors.h"

namespace qvx {
namespace {

using testing::MakePhotoLike;

TEST(TJPEGImageTest, CompressesAndKeepsTheFileFacts) {
  TJPEGImage engine;
  engine.AssignBitmap(MakePhotoLike(64, 48));
  EXPECT_EQ(engine.CompressedSize(), 0);
  engine.CompressHeld();
  ASSERT_GT(engine.CompressedSize(), 0);
  const auto& bytes = engine.JPEGBytes();
  EXPECT_EQ(bytes[0], 0xFF);
  EXPECT_EQ(bytes[1], 0xD8);
  EXPECT_EQ(bytes[bytes.size() - 2], 0xFF);
  EXPECT_EQ(bytes[bytes.size() - 1], 0xD9);
  EXPECT_EQ(engine.Width(), 64);
  EXPECT_EQ(engine.Height(), 48);
}

TEST(TJPEGImageTest, OnePixelSourceCompresses) {
  TJPEGImage engine;
  engine.AssignBitmap(MakePhotoLike(1, 1));
  engine.CompressHeld();
  EXPECT_GT(engine.CompressedSize(), 0);
}

TEST(TJPEGImageTest, PaletteSourceIsCompressedFromACopy) {
  TBitmap pal(9, 7, TPixelFormat::pf8bit);
  for (int y = 0; y < 7; ++y)
    for (int x = 0; x < 9; ++x) pal.SetRawPixel(x, y, (x * 7 + y) & 0xFF);
  TBitmap before = pal;
  TJPEGImage engine;
  engine.SetPreparedSource(&pal);
  engine.CompressHeld();
  EXPECT_GT(engine.CompressedSize(), 0);
  ASSERT_EQ(pal.SizeInBytes(), before.SizeInBytes());
  EXPECT_TRUE(std::equal(pal.Bits(), pal.Bits() + pal.SizeInBytes(), before.Bits()));
  EXPECT_EQ(pal.PixelFormat(), TPixelFormat::pf8bit);
}

TEST(TJPEGImageTest, RowOrderDoesNotChangeTheOutput) {
  // Top-down rows go to the codec in one call, bottom-up rows one by one.
  TJPEGImage down, up;
  down.AssignBitmap(MakePhotoLike(37, 29, RowOrder::kTopDown));
  up.AssignBitmap(MakePhotoLike(37, 29, RowOrder::kBottomUp));
  down.CompressHeld();
  up.CompressHeld();
  ASSERT_GT(down.CompressedSize(), 0);
  EXPECT_EQ(down.JPEGBytes(), up.JPEGBytes());
}

TEST(TJPEGImageTest, LevelsChangeTheSize) {
  TJPEGImage engine;
  engine.AssignBitmap(MakePhotoLike(96, 64));
  engine.settings.LumQuality = 90;
  engine.settings.ChromQuality = 90;
  engine.CompressHeld();
  int64_t fine = engine.CompressedSize();
  engine.settings.LumQuality = 10;
  engine.settings.ChromQuality = 10;
  engine.CompressHeld();
  EXPECT_LT(engine.CompressedSize(), fine);
}

TEST(TJPEGImageTest, CodecErrorLeavesNoDataEvenAfterAGoodPass) {
  TJPEGImage engine;
  engine.AssignBitmap(MakePhotoLike(16, 16));
  engine.CompressHeld();
  ASSERT_GT(engine.CompressedSize(), 0);
  // A comment longer than a marker segment can hold fails the pass.
  engine.MarkerTexts[kCommentMarkerText] = std::string(70000, 'c');
  engine.settings.KeepJPEGDataMask |= 1u << kCommentMarkerText;
  std::vector<TProgressStage> stages;
  std::vector<int> percents;
  engine.OnProgress = [&](TProgressStage stage, int percent, bool, const TRect&) {
    stages.push_back(stage);
    percents.push_back(percent);
  };
  engine.CompressHeld();
  EXPECT_EQ(engine.CompressedSize(), 0);
  ASSERT_FALSE(engine.MessageList.empty());
  EXPECT_NE(engine.MessageList.back().find("Bogus marker length"), std::string::npos);
  ASSERT_GE(stages.size(), 2u);
  EXPECT_EQ(stages.front(), TProgressStage::kStarting);
  EXPECT_EQ(stages.back(), TProgressStage::kEnding);
  EXPECT_EQ(percents.back(), 0);
  EXPECT_THROW(engine.SaveToFile("/nonexistent/never-written.jpg"), EGraphicCompression);
}

TEST(TJPEGImageTest, EmptyEngineMakesNoData) {
  TJPEGImage engine;
  engine.CompressHeld();
  EXPECT_EQ(engine.CompressedSize(), 0);
  EXPECT_EQ(engine.SuggestedRatio, 20);
}

TEST(TJPEGImageTest, SizeCannotBeSet) {
  TJPEGImage engine;
  try {
    engine.SetWidth(5);
    FAIL();
  } catch (const EInvalidGraphicOperation& e) {
    EXPECT_STREQ(e.what(), "Cannot change the size of a JPEG image");
  }
  EXPECT_THROW(engine.SetHeight(5), EInvalidGraphicOperation);
}

TEST(TJPEGImageTest, AbortFromProgressPassesAsSilentStop) {
  TJPEGImage engine;
  engine.AssignBitmap(MakePhotoLike(16, 16));
  engine.CompressHeld();
  std::vector<uint8_t> before = engine.JPEGBytes();
  engine.settings.LumQuality = 5;
  engine.OnProgress = [](TProgressStage stage, int, bool, const TRect&) {
    if (stage == TProgressStage::kStarting) throw EAbort();
  };
  engine.CompressHeld();  // never throws
  EXPECT_EQ(engine.JPEGBytes(), before) << "an aborted plain pass keeps the previous data";
}

TEST(SuggestedRatioTest, RoundsToAStepThatFitsTheRatio) {
  struct Case {
    float target;
    int64_t raw, compressed;
    int expected;
  };
  for (const Case& c : {Case{0, 634, 10, 60}, Case{0, 125, 10, 10}, Case{0, 74, 10, 7},
                        Case{0, 3, 10, 1}, Case{0, 100, 0, 20}, Case{22.5f, 100, 10, 22},
                        Case{23.5f, 100, 10, 24}}) {
    EXPECT_EQ(SuggestedRatioFor(c.target, c.raw, c.compressed), c.expected)
        << c.raw << "/" << c.compressed;
  }
}

TEST(MapProgressTest, PlainPassesReportThePassPercentage) {
  TJPEGImage engine;
  EXPECT_EQ(engine.MapProgress(37), 37);
}

}  // namespace
}  // namespace qvx
