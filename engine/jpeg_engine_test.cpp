#include "engine/jpeg_engine.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/test_pictures.h"

namespace qvx {
namespace {

using testing::MakePhotoLike;

TEST(TJPEGEngineTest, CompressesThenDecodes) {
  TJPEGImage image;
  image.AssignBitmap(MakePhotoLike(200, 120));
  image.ProgressInterval = std::chrono::milliseconds(0);
  std::vector<bool> phases;
  bool done = false;
  {
    TJPEGEngine worker(image, [&](TJPEGEngine&, bool decoding, int) { phases.push_back(decoding); });
    worker.SetOnDone([&](TJPEGEngine& w) { done = w.Finished(); });
    worker.Resume();
    worker.WaitFor();
    EXPECT_FALSE(worker.Aborting());
  }
  EXPECT_TRUE(done);
  EXPECT_GT(image.CompressedSize(), 0);
  EXPECT_EQ(image.Bitmap().Width(), 200);
  ASSERT_FALSE(phases.empty());
  EXPECT_FALSE(phases.front());
  EXPECT_TRUE(phases.back()) << "the decode reports last";
}

TEST(TJPEGEngineTest, StopDuringTheThirdSearchPassRestoresThePreviousData) {
  TJPEGImage image;
  image.AssignBitmap(MakePhotoLike(160, 120));
  image.CompressHeld();
  std::vector<uint8_t> before = image.JPEGBytes();
  image.settings.ComprRatio = 60;
  image.ProgressInterval = std::chrono::milliseconds(0);
  int starts = 0;
  {
    TJPEGEngine worker(image, nullptr);
    // Watch the pass starts through a wrapper around the worker's handler.
    TProgressHandler inner = image.OnProgress;
    image.OnProgress = [&](TProgressStage stage, int p, bool r, const TRect& rect) {
      if (stage == TProgressStage::kStarting && ++starts == 3) worker.Terminate();
      inner(stage, p, r, rect);
    };
    worker.Resume();
    worker.WaitFor();
    EXPECT_TRUE(worker.Aborting());
    image.OnProgress = inner;
  }
  EXPECT_EQ(starts, 3);
  EXPECT_EQ(image.JPEGBytes(), before);
}

TEST(TJPEGEngineTest, StopDuringTheDecodeLetsItFinish) {
  TJPEGImage image;
  image.AssignBitmap(MakePhotoLike(120, 80));
  image.ProgressInterval = std::chrono::milliseconds(0);
  TJPEGEngine worker(image, [](TJPEGEngine& w, bool decoding, int) {
    if (decoding) w.Terminate();
  });
  worker.Resume();
  worker.WaitFor();
  EXPECT_FALSE(worker.Aborting());
  EXPECT_EQ(image.Bitmap().Width(), 120);
}

TEST(TJPEGEngineTest, FailedCompressionEndsNormallyWithoutDecode) {
  TJPEGImage image;
  image.AssignBitmap(MakePhotoLike(16, 16));
  image.MarkerTexts[kCommentMarkerText] = std::string(70000, 'x');
  bool done = false;
  TJPEGEngine worker(image, nullptr);
  worker.SetOnDone([&](TJPEGEngine&) { done = true; });
  worker.Resume();
  worker.WaitFor();
  EXPECT_TRUE(done);
  EXPECT_FALSE(worker.Aborting());
  EXPECT_EQ(image.CompressedSize(), 0);
}

}  // namespace
}  // namespace qvx
