#include "engine/jpeg_engine.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/test_pictures.h"
#include "imaging/call_queue_for_test.h"

namespace qvx {
namespace {

using testing::MakePhotoLike;
using testing::TCallQueue;

// Starts `worker` and serves its calls on this thread until it has ended.
void RunToEnd(TJPEGEngine& worker, TCallQueue& owner) {
  worker.Start();
  owner.RunUntil([&] { return worker.HasEnded(); });
}

TEST(TJPEGEngineTest, CompressesThenDecodes) {
  TJPEGImage image;
  image.AssignBitmap(MakePhotoLike(200, 120));
  image.ProgressInterval = std::chrono::milliseconds(0);
  std::vector<TWorkStage> stages;
  int ends = 0;
  TWorkerOutcome outcome{true, "not ended"};
  TCallQueue owner;
  {
    TJPEGEngine worker(image, owner);
    worker.OnEngineProgress = [&](TJPEGEngine&, TWorkStage stage, int) { stages.push_back(stage); };
    worker.OnEnd = [&](TJPEGEngine& w, const TWorkerOutcome& o) {
      ends += w.HasEnded();
      outcome = o;
    };
    RunToEnd(worker, owner);
    EXPECT_FALSE(worker.Aborting());
  }
  EXPECT_EQ(ends, 1);
  EXPECT_FALSE(outcome.Aborted);
  EXPECT_EQ(outcome.Error, "");
  EXPECT_GT(image.CompressedSize(), 0);
  EXPECT_EQ(image.Bitmap().Width(), 200);
  ASSERT_FALSE(stages.empty());
  EXPECT_EQ(stages.front(), TWorkStage::kCompressing);
  EXPECT_EQ(stages.back(), TWorkStage::kDecompressing) << "the decode reports last";
  EXPECT_FALSE(image.OnProgress) << "the image's own handler is back";
}

TEST(TJPEGEngineTest, StopDuringTheThirdSearchPassRestoresThePreviousData) {
  TJPEGImage image;
  image.AssignBitmap(MakePhotoLike(160, 120));
  image.CompressHeld();
  std::vector<uint8_t> before = image.JPEGBytes();
  image.settings.ComprRatio = 60;
  image.ProgressInterval = std::chrono::milliseconds(0);
  int starts = 0;
  TCallQueue owner;
  TJPEGEngine worker(image, owner);
  // Watch the pass starts through a wrapper around the worker's handler.
  TProgressHandler inner = image.OnProgress;
  image.OnProgress = [&](TProgressStage stage, int p, bool r, const TRect& rect) {
    if (stage == TProgressStage::kStarting && ++starts == 3) worker.Terminate();
    inner(stage, p, r, rect);
  };
  RunToEnd(worker, owner);
  EXPECT_TRUE(worker.Aborting());
  EXPECT_TRUE(worker.Outcome().Aborted);
  EXPECT_EQ(starts, 3);
  EXPECT_EQ(image.JPEGBytes(), before);
}

TEST(TJPEGEngineTest, StopDuringTheDecodeLetsItFinish) {
  TJPEGImage image;
  image.AssignBitmap(MakePhotoLike(120, 80));
  image.ProgressInterval = std::chrono::milliseconds(0);
  TCallQueue owner;
  TJPEGEngine worker(image, owner);
  worker.OnEngineProgress = [](TJPEGEngine& w, TWorkStage stage, int) {
    if (stage == TWorkStage::kDecompressing) w.Terminate();
  };
  RunToEnd(worker, owner);
  EXPECT_FALSE(worker.Aborting());
  EXPECT_FALSE(worker.Outcome().Aborted);
  EXPECT_EQ(image.Bitmap().Width(), 120);
}

TEST(TJPEGEngineTest, FailedCompressionEndsNormallyWithoutDecode) {
  TJPEGImage image;
  image.AssignBitmap(MakePhotoLike(16, 16));
  image.MarkerTexts[kCommentMarkerText] = std::string(70000, 'x');
  bool done = false;
  TCallQueue owner;
  TJPEGEngine worker(image, owner);
  worker.OnEnd = [&](TJPEGEngine&, const TWorkerOutcome&) { done = true; };
  RunToEnd(worker, owner);
  EXPECT_TRUE(done);
  EXPECT_FALSE(worker.Aborting());
  EXPECT_FALSE(worker.Outcome().Aborted);
  EXPECT_EQ(image.CompressedSize(), 0);
}

TEST(TJPEGEngineTest, AFailedDecodeAfterAGoodCompressionReachesTheOwner) {
  TJPEGImage image;
  image.AssignBitmap(MakePhotoLike(200, 120));
  image.Limits.max_pixels = 100;  // the result cannot be decoded for display
  TCallQueue owner;
  TWorkerOutcome outcome;
  TJPEGEngine worker(image, owner);
  worker.OnEnd = [&](TJPEGEngine&, const TWorkerOutcome& o) { outcome = o; };
  RunToEnd(worker, owner);
  EXPECT_GT(image.CompressedSize(), 0) << "the compression itself went well";
  EXPECT_FALSE(outcome.Aborted);
  EXPECT_FALSE(outcome.Error.empty());
  EXPECT_EQ(outcome.Error, worker.Outcome().Error);
}

TEST(TJPEGEngineTest, DestroyingAWorkerWhoseReportWaitsEndsIt) {
  TJPEGImage image;
  image.AssignBitmap(MakePhotoLike(200, 120));
  image.ProgressInterval = std::chrono::milliseconds(0);
  TCallQueue owner;
  int reports = 0, ends = 0;
  {
    TJPEGEngine worker(image, owner);
    worker.OnEngineProgress = [&](TJPEGEngine&, TWorkStage, int) { ++reports; };
    worker.OnEnd = [&](TJPEGEngine&, const TWorkerOutcome&) { ++ends; };
    worker.Start();
    owner.WaitForPending();
  }  // the owner's thread is busy here while the worker waits for it
  EXPECT_EQ(reports, 0);
  EXPECT_EQ(ends, 0);
  EXPECT_FALSE(image.OnProgress);
}

}  // namespace
}  // namespace qvx
