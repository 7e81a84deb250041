#include "engine/jpeg_engine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "engine/test_pictures.h"

namespace qvx {
namespace {

using testing::MakePhotoLike;

// A compression request run on this thread, its reports recorded as they
// come (the direct owner serves each report at once). `on_report` may ask
// for a stop.
struct RequestRun {
  TDirectOwner owner;
  std::vector<TJobProgress> reports;
  std::function<void(const TJobProgress&, TJobControl&)> on_report;
  std::shared_ptr<TJobControl> control =
      std::make_shared<TJobControl>(owner, [this](const TJobProgress& p) {
        reports.push_back(p);
        if (on_report) on_report(p, *control);
      });

  TCompressionResult Run(const TJPEGImage& image, const TBitmap& source) {
    TCompressionRequest request{7, image.CopyForWork(std::make_shared<const TBitmap>(source))};
    request.image->ProgressInterval = std::chrono::milliseconds(0);
    return RunCompressionRequest(request, *control);
  }
};

TEST(TJPEGEngineTest, CompressesThenDecodesIntoTheRequestsOwnEngine) {
  TJPEGImage image;
  const TBitmap source = MakePhotoLike(200, 120);
  RequestRun run;
  TCompressionResult result = run.Run(image, source);
  EXPECT_EQ(result.generation, 7u);
  EXPECT_FALSE(result.stopped);
  EXPECT_FALSE(result.error);
  ASSERT_TRUE(result.image);
  EXPECT_GT(result.image->CompressedSize(), 0);
  EXPECT_EQ(result.image->Bitmap().Width(), 200);
  EXPECT_FALSE(result.image->OnProgress);
  EXPECT_EQ(image.CompressedSize(), 0) << "the engine it was copied from is untouched";
  ASSERT_FALSE(run.reports.empty());
  EXPECT_EQ(run.reports.front().stage, TWorkStage::kCompressing);
  EXPECT_EQ(run.reports.back().stage, TWorkStage::kDecompressing) << "the decode reports last";

  // Taken back, the result is the same as a compression on the engine itself.
  TJPEGImage taken;
  taken.TakeResultOf(std::move(*result.image));
  TJPEGImage direct;
  direct.SetPreparedSource(&source);
  direct.CompressHeld();
  EXPECT_EQ(taken.JPEGBytes(), direct.JPEGBytes());
}

// The picture shown before is handed back when a result is taken over, and a
// later request decodes into its memory when the size matches; a picture of
// another size is simply dropped. Either way the pixels are a fresh decode's.
TEST(TJPEGEngineTest, DecodesIntoALentPictureOnlyWhenItFits) {
  const TBitmap source = MakePhotoLike(96, 64);
  TJPEGImage shown;
  RequestRun first;
  shown.TakeResultOf(std::move(*first.Run(shown, source).image));
  const TBitmap fresh = shown.Bitmap();

  struct Case {
    int width, height;
    bool reused;
  };
  for (const Case& c : {Case{96, 64, true}, Case{64, 96, false}}) {
    SCOPED_TRACE(c.width);
    TBitmap lent(c.width, c.height, TPixelFormat::pf24bit);
    lent.Fill(0x123456);
    const uint8_t* lent_memory = lent.Bits();
    TCompressionRequest request{1, shown.CopyForWork(std::make_shared<const TBitmap>(source))};
    request.image->LendDecodeTarget(std::move(lent));
    RequestRun run;
    TCompressionResult result = RunCompressionRequest(request, *run.control);
    ASSERT_TRUE(result.image);
    const TBitmap& decoded = result.image->Bitmap();
    // (Memory freed may come straight back from the allocator, so only the
    // reuse is checked by address.)
    if (c.reused) {
      EXPECT_EQ(decoded.Bits(), lent_memory);
    }
    ASSERT_EQ(decoded.SizeInBytes(), fresh.SizeInBytes());
    EXPECT_TRUE(std::equal(decoded.Bits(), decoded.Bits() + decoded.SizeInBytes(), fresh.Bits()));
  }
  TJPEGImage taker;
  RequestRun again;
  taker.TakeResultOf(std::move(*again.Run(taker, source).image));
  EXPECT_TRUE(taker.TakeResultOf(std::move(*again.Run(taker, source).image)).Width() == 96)
      << "the picture shown until now comes back";
}

TEST(TJPEGEngineTest, ReportsCarryTheWholeSearchsProgressOnlyWhileARatioIsHeld) {
  for (float ratio : {0.0f, 40.0f}) {
    TJPEGImage image;
    image.settings.ComprRatio = ratio;
    RequestRun run;
    run.Run(image, MakePhotoLike(160, 120));
    bool searched = false;
    for (const TJobProgress& report : run.reports) {
      if (report.search_percent < 0) continue;
      searched = true;
      EXPECT_EQ(report.stage, TWorkStage::kCompressing);
      EXPECT_LE(report.search_percent, 100);
    }
    EXPECT_EQ(searched, ratio > 0) << ratio;
  }
}

// A stop is read at the next block row of a pass, the search's passes
// included, and at any report of the decode; the result then says so.
TEST(TJPEGEngineTest, AStopEndsTheRequestInAnyStage) {
  for (TWorkStage stop_in : {TWorkStage::kCompressing, TWorkStage::kDecompressing}) {
    for (float ratio : {0.0f, 60.0f}) {
      TJPEGImage image;
      image.settings.ComprRatio = ratio;
      RequestRun run;
      run.on_report = [&](const TJobProgress& p, TJobControl& control) {
        if (p.stage == stop_in) control.RequestStop();
      };
      TCompressionResult result = run.Run(image, MakePhotoLike(320, 240));
      EXPECT_TRUE(result.stopped) << static_cast<int>(stop_in) << " " << ratio;
      EXPECT_FALSE(result.error);
      const TWorkStage last = run.reports.back().stage;
      EXPECT_EQ(last, stop_in) << "nothing reported after the stop";
    }
  }
}

TEST(TJPEGEngineTest, AFailedCompressionEndsWithoutDataAndWithoutDecode) {
  TJPEGImage image;
  image.MarkerTexts[kCommentMarkerText] = std::string(70000, 'x');
  RequestRun run;
  TCompressionResult result = run.Run(image, MakePhotoLike(16, 16));
  EXPECT_FALSE(result.stopped);
  EXPECT_FALSE(result.error);
  EXPECT_EQ(result.image->CompressedSize(), 0);
  EXPECT_TRUE(result.image->Bitmap().Empty());
}

TEST(TJPEGEngineTest, AFailedDecodeAfterAGoodCompressionIsCarriedBack) {
  TJPEGImage image;
  image.Limits.max_pixels = 100;  // the result cannot be decoded for display
  RequestRun run;
  TCompressionResult result = run.Run(image, MakePhotoLike(200, 120));
  EXPECT_GT(result.image->CompressedSize(), 0) << "the compression itself went well";
  EXPECT_FALSE(result.stopped);
  EXPECT_TRUE(result.error);
}

// The copy shares nothing it may change: editing the original's watermarks
// and settings while the copy works leaves the copy's request as it was.
TEST(TJPEGEngineTest, TheWorkCopyIsIndependentOfTheEngineItCameFrom) {
  TJPEGImage image;
  image.AddWatermark().Lines = {"One"};
  image.settings.LumQuality = 30;
  std::shared_ptr<TJPEGImage> copy =
      image.CopyForWork(std::make_shared<const TBitmap>(MakePhotoLike(64, 48)));
  image.WatermarkList.front()->Lines = {"Two"};
  image.settings.LumQuality = 60;
  image.DeleteWatermark(0);
  ASSERT_EQ(copy->WatermarkList.size(), 1u);
  EXPECT_EQ(copy->WatermarkList.front()->Lines, std::vector<std::string>{"One"});
  EXPECT_EQ(copy->settings.LumQuality, 30);
  EXPECT_EQ(copy->Width(), 64);
}

}  // namespace
}  // namespace qvx
