/*
 * Checks compression through CompressHeld: the stream's markers and size, coefficient reuse
 * between passes, failed and stopped passes, the suggested ratio, and how pass progress maps onto
 * one bar. Every test builds its own engine from synthetic pictures made by MakePhotoLike.
 */
#include "engine/jpeg_image.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/test_pictures.h"
#include "imaging/errors.h"

namespace qvx {
namespace {

using testing::MakePhotoLike;

// A JPEG stream starts with the SOI marker FF D8 and ends with the EOI marker FF D9.
TEST(TJPEGImageTest, CompressesAndKeepsTheFileFacts) {
  TJPEGImage image;
  image.AssignBitmap(MakePhotoLike(64, 48));
  EXPECT_EQ(image.CompressedSize(), 0);
  image.CompressHeld();
  ASSERT_GT(image.CompressedSize(), 0);
  const auto& bytes = image.JPEGBytes();
  EXPECT_EQ(bytes[0], 0xFF);
  EXPECT_EQ(bytes[1], 0xD8);
  EXPECT_EQ(bytes[bytes.size() - 2], 0xFF);
  EXPECT_EQ(bytes[bytes.size() - 1], 0xD9);
  EXPECT_EQ(image.Width(), 64);
  EXPECT_EQ(image.Height(), 48);
}

TEST(TJPEGImageTest, OnePixelSourceCompresses) {
  TJPEGImage image;
  image.AssignBitmap(MakePhotoLike(1, 1));
  image.CompressHeld();
  EXPECT_GT(image.CompressedSize(), 0);
}

// The 8-bit source is lent through SetPreparedSource. The pass must convert a copy of it and leave
// its pixels and format untouched.
TEST(TJPEGImageTest, PaletteSourceIsCompressedFromACopy) {
  TBitmap pal(9, 7, TPixelFormat::pf8bit);
  for (int y = 0; y < 7; ++y)
    for (int x = 0; x < 9; ++x) pal.SetRawPixel(x, y, (x * 7 + y) & 0xFF);
  TBitmap before = pal;
  TJPEGImage image;
  image.SetPreparedSource(&pal);
  image.CompressHeld();
  EXPECT_GT(image.CompressedSize(), 0);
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
  TJPEGImage image;
  image.AssignBitmap(MakePhotoLike(96, 64));
  image.settings.LumQuality = 90;
  image.settings.ChromQuality = 90;
  image.CompressHeld();
  int64_t fine = image.CompressedSize();
  image.settings.LumQuality = 10;
  image.settings.ChromQuality = 10;
  image.CompressHeld();
  EXPECT_LT(image.CompressedSize(), fine);
}

// A second pass reuses the first one's coefficients only when they are the
// ones it would make: whatever changed between the passes, its bytes equal
// those of a fresh engine that compresses once with the final settings.
TEST(TJPEGImageTest, SecondPassEqualsAFreshPassWhateverChanged) {
  // reuses says whether the coefficients kept by the first pass are still the same object after
  // the second. Changes to quantization or encoding keep them. Changes to the pixels before the
  // DCT, or to the frame's geometry, replace them.
  struct Case {
    const char* name;
    std::function<void(TJPEGImage&, TBitmap&)> change;
    bool reuses;
  };
  // The box ends far past the edges of the 70 × 45 picture.
  TSelectionRecord box;
  box.end = {5000, 5000};
  box.finished = true;
  const std::vector<Case> cases = {
      {"levels", [](TJPEGImage& i, TBitmap&) { i.settings.LumQuality = 20; }, true},
      {"chroma and equalizer",
       [](TJPEGImage& i, TBitmap&) {
         i.settings.ChromQuality = 80;
         i.settings.QualityEqualizerBand[2] = 9;
       },
       true},
      {"progressive", [](TJPEGImage& i, TBitmap&) { i.settings.ProgressiveEncoding = true; }, true},
      {"efficient", [](TJPEGImage& i, TBitmap&) { i.settings.EfficientEncoding = true; }, true},
      {"prefilter", [](TJPEGImage& i, TBitmap&) { i.settings.ActiveFilter = 2; }, false},
      {"prefilter radius",
       [](TJPEGImage& i, TBitmap&) {
         i.settings.ActiveFilter = 2;
         i.settings.FilterRadius = 3;
       },
       false},
      {"picture in place", [](TJPEGImage&, TBitmap& b) { b.ScanLine(17)[40] ^= 0x40; }, false},
      {"sampling",
       [](TJPEGImage& i, TBitmap&) {
         i.settings.Sampling[0] = {1, 1};
       },
       false},
      {"gray", [](TJPEGImage& i, TBitmap&) { i.settings.Grayscale = true; }, false},
      {"selected prefilter",
       [&](TJPEGImage& i, TBitmap&) {
         i.settings.SelectiveCompression = true;
         i.settings.SelActiveFilter = 1;
         i.Selections = {box};
       },
       false},
      {"watermark", [](TJPEGImage& i, TBitmap&) { i.AddWatermark().Lines = {"Hi"}; }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TBitmap picture = MakePhotoLike(70, 45);
    TJPEGImage image;
    image.SetPreparedSource(&picture);
    image.CompressHeld();
    // The pointer is kept so the test can check, by identity, whether the second pass reused the
    // cached coefficients.
    const auto first = image.Coefficients.coefficients;
    ASSERT_NE(first, nullptr);
    // The "picture in place" case edits pixels without telling the engine, so only the cache
    // fingerprint can notice the change.
    c.change(image, picture);
    image.CompressHeld();
    ASSERT_GT(image.CompressedSize(), 0);
    EXPECT_EQ(image.Coefficients.coefficients == first, c.reuses);

    TJPEGImage fresh;
    fresh.settings = image.settings;
    fresh.Selections = image.Selections;
    // Watermarks are held through unique pointers and are not copied with the settings, so the
    // fresh engine adds one with the same text.
    if (!image.WatermarkList.empty()) fresh.AddWatermark().Lines = {"Hi"};
    fresh.SetPreparedSource(&picture);
    fresh.CompressHeld();
    EXPECT_EQ(image.JPEGBytes(), fresh.JPEGBytes());
  }
}

TEST(TJPEGImageTest, ANewPictureDropsTheKeptCoefficients) {
  TJPEGImage image;
  image.AssignBitmap(MakePhotoLike(40, 30));
  image.CompressHeld();
  ASSERT_NE(image.Coefficients.coefficients, nullptr);
  image.AssignBitmap(MakePhotoLike(30, 40));
  EXPECT_EQ(image.Coefficients.coefficients, nullptr);
  image.CompressHeld();
  EXPECT_GT(image.CompressedSize(), 0);
}

TEST(TJPEGImageTest, CodecErrorLeavesNoDataEvenAfterAGoodPass) {
  TJPEGImage image;
  image.AssignBitmap(MakePhotoLike(16, 16));
  image.CompressHeld();
  ASSERT_GT(image.CompressedSize(), 0);
  // A comment longer than a marker segment can hold fails the pass.
  image.MarkerTexts[kCommentMarkerText] = std::string(70000, 'c');
  // The mask bit makes the pass write the comment, which is why the pass fails. A marker segment's
  // 16-bit length caps it at 65535 bytes, well under 70000.
  image.settings.KeepJPEGDataMask |= kKeepComment;
  std::vector<TProgressStage> stages;
  std::vector<int> percents;
  image.OnProgress = [&](TProgressStage stage, int percent, bool, const TRect&) {
    stages.push_back(stage);
    percents.push_back(percent);
  };
  image.CompressHeld();
  EXPECT_EQ(image.CompressedSize(), 0);
  ASSERT_FALSE(image.MessageList.empty());
  EXPECT_NE(image.MessageList.back().find("Bogus marker length"), std::string::npos);
  ASSERT_GE(stages.size(), 2u);
  EXPECT_EQ(stages.front(), TProgressStage::kStarting);
  EXPECT_EQ(stages.back(), TProgressStage::kEnding);
  // Even a failed pass sends both a starting and an ending report, and the ending one carries 0
  // percent.
  EXPECT_EQ(percents.back(), 0);
  // SaveToFile compresses once more, fails again and throws before opening any file, so the path
  // is never written.
  EXPECT_THROW(image.SaveToFile("/nonexistent/never-written.jpg"), EGraphicCompression);
}

TEST(TJPEGImageTest, EmptyEngineMakesNoData) {
  TJPEGImage image;
  // With no picture and no source, Compress returns at once. SuggestedRatioFor then falls back to
  // 20 because there is no data.
  image.CompressHeld();
  EXPECT_EQ(image.CompressedSize(), 0);
  EXPECT_EQ(image.SuggestedRatio, 20);
}

TEST(TJPEGImageTest, SizeCannotBeSet) {
  TJPEGImage image;
  try {
    image.SetWidth(5);
    FAIL();
  } catch (const EInvalidGraphicOperation& e) {
    EXPECT_STREQ(e.what(), "Cannot change the size of a JPEG image");
  }
  EXPECT_THROW(image.SetHeight(5), EInvalidGraphicOperation);
}

TEST(TJPEGImageTest, AbortFromProgressPassesAsSilentStop) {
  TJPEGImage image;
  image.AssignBitmap(MakePhotoLike(16, 16));
  image.CompressHeld();
  std::vector<uint8_t> before = image.JPEGBytes();
  image.settings.LumQuality = 5;
  image.OnProgress = [](TProgressStage stage, int, bool, const TRect&) {
    // EAbort thrown from the first report stops the pass. CompressHeld does not let it out, and
    // the earlier bytes stay.
    if (stage == TProgressStage::kStarting) throw EAbort();
  };
  image.CompressHeld();  // never throws
  EXPECT_EQ(image.JPEGBytes(), before) << "an aborted plain pass keeps the previous data";
}

TEST(SuggestedRatioTest, RoundsToAStepThatFitsTheRatio) {
  struct Case {
    float target;
    int64_t raw, compressed;
    int expected;
  };
  // Traced: 125/10 = 12.5 uses steps of 5, and Round(2.5) gives 2, so the result is 10. A held
  // target is only rounded, with halves going to the even neighbour: 22.5 gives 22 and 23.5 gives
  // 24.
  for (const Case& c :
       {Case{0, 634, 10, 60}, Case{0, 125, 10, 10}, Case{0, 74, 10, 7}, Case{0, 3, 10, 1},
        Case{0, 100, 0, 20}, Case{22.5f, 100, 10, 22}, Case{23.5f, 100, 10, 24}}) {
    EXPECT_EQ(SuggestedRatioFor(c.target, c.raw, c.compressed), c.expected)
        << c.raw << "/" << c.compressed;
  }
}

// A held-ratio search reports every pass through one bar: about two thirds of
// the attempts fill 0..90 percent, the rest 90..100. The target is out of
// reach, so the search runs until the attempts run out or nothing can move:
// with ten attempts the levels and bands reach their ends after nine passes,
// the tenth step moves nothing and runs no pass, and the bar stops at 96.
TEST(MapProgressTest, HeldRatioPassesShareOneBar) {
  // starts and ends hold the mapped percentage of each pass's first and last report, one entry per
  // pass that ran.
  struct Case {
    int max_attempts;
    std::vector<int> starts, ends;
  } cases[] = {
      {10, {0, 12, 25, 38, 51, 64, 77, 90, 93}, {12, 25, 38, 51, 64, 77, 90, 93, 96}},
      {6, {0, 22, 45, 67, 90, 95}, {22, 45, 67, 90, 95, 100}},
      {3, {0, 45, 90}, {45, 90, 100}},
      {2, {0, 90}, {90, 100}},
  };
  // With 3 attempts, c = Round(2.01) = 2. Passes 1 and 2 fill 0 to 45 and 45 to 90, and the third
  // fills 90 to 100.
  for (const Case& c : cases) {
    TJPEGImage image;
    image.AssignBitmap(MakePhotoLike(32, 32));
    // A 32 × 32 picture can never reach a ratio of 5000, so the search keeps going until its
    // attempts or its levels run out.
    image.settings.ComprRatio = 5000;
    image.settings.MaxAttempts = c.max_attempts;
    std::vector<int> starts, ends;
    image.OnProgress = [&](TProgressStage stage, int percent, bool, const TRect&) {
      if (stage == TProgressStage::kStarting) starts.push_back(percent);
      if (stage == TProgressStage::kEnding) ends.push_back(percent);
    };
    image.CompressHeld();
    EXPECT_EQ(starts, c.starts) << c.max_attempts << " attempts";
    EXPECT_EQ(ends, c.ends) << c.max_attempts << " attempts";
  }
}

// Passes that bring the result under a size limit run after the last
// attempt; the bar stays within 100 % through them.
TEST(MapProgressTest, SizeLimitPassesStayOnTheBar) {
  TJPEGImage image;
  image.AssignBitmap(MakePhotoLike(64, 64));
  // A low target with two attempts gives a first result large enough for the later limit to
  // undercut it.
  image.settings.ComprRatio = 2;
  image.settings.MaxAttempts = 2;
  image.CompressHeld();
  // Well below what the search's last pass gives.
  const int64_t limit = image.CompressedSize() * 7 / 10;
  image.SizeLimit = static_cast<uint64_t>(limit);
  std::vector<int> percents;
  image.OnProgress = [&](TProgressStage, int percent, bool, const TRect&) {
    percents.push_back(percent);
  };
  image.CompressHeld();
  // More than two attempts shows that KeepUnderSizeLimit ran passes after the search's two. With
  // MaxAttempts 2, c is 1 and k is clamped to 2, so those passes map into the 90 to 100 slot.
  EXPECT_GT(image.AttemptCount(), 2);
  EXPECT_LE(image.CompressedSize(), limit);
  for (int percent : percents) EXPECT_LE(percent, 100);
}

TEST(MapProgressTest, PlainPassesReportThePassPercentage) {
  TJPEGImage image;
  image.AssignBitmap(MakePhotoLike(32, 32));
  std::vector<int> ends;
  image.OnProgress = [&](TProgressStage stage, int percent, bool, const TRect&) {
    if (stage == TProgressStage::kEnding) ends.push_back(percent);
  };
  image.CompressHeld();
  EXPECT_EQ(ends, std::vector<int>{100});
  // search_active_ is false again after the call, so MapProgress returns its argument unchanged.
  EXPECT_EQ(image.MapProgress(37), 37);
}

}  // namespace
}  // namespace qvx
