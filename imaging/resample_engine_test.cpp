#include "imaging/resample_engine.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

#include "imaging/resampler.h"

namespace qvx {
namespace {

TBitmap Pattern(int w, int h) {
  TBitmap bmp(w, h, TPixelFormat::pf24bit);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < 3 * w; ++x) bmp.ScanLine(y)[x] = static_cast<uint8_t>(x * 7 + y * 13);
  return bmp;
}

// Stands in for the user-interface thread: runs the closure at once, and
// records on which thread it ran.
struct FakeUiThread {
  std::atomic<int> calls{0};
  TResampleEngine::SyncCall Sync() {
    return [this](const std::function<void()>& f) {
      ++calls;
      f();
    };
  }
};

struct Recorder {
  std::vector<std::pair<int, int>> progress;  // (stage, percent)
  int done = 0;
  bool failed_at_done = false;
  bool aborted_at_done = false;
  TResampleEngine::DoneHandler Done() {
    return [this](TResampleEngine& e) {
      ++done;
      failed_at_done = e.Failed();
      aborted_at_done = e.Aborted();
    };
  }
  TResampleEngine::ProgressEvent Progress() {
    return [this](TResampleEngine&, int stage, int percent) {
      progress.push_back({stage, percent});
    };
  }
};

TEST(TResampleEngineTest, ResizesLikeResampleAndReportsProgress) {
  TBitmap src = Pattern(64, 48);
  TBitmap dst(40, 30, TPixelFormat::pf24bit);
  FakeUiThread ui;
  Recorder rec;
  {
    TResampleEngine engine(src, rec.Done(), rec.Progress(), 200, kResampleBell, dst, ui.Sync());
    engine.WaitFor();
    EXPECT_FALSE(engine.Failed());
    EXPECT_FALSE(engine.Aborted());
  }
  TBitmap expected(40, 30, TPixelFormat::pf24bit);
  Resample(src, expected, kResampleBell, {}, 200);
  for (int y = 0; y < 30; ++y)
    ASSERT_EQ(0, std::memcmp(dst.ScanLine(y), expected.ScanLine(y), 3 * 40)) << y;
  EXPECT_EQ(rec.done, 1);
  EXPECT_FALSE(rec.failed_at_done);
  ASSERT_FALSE(rec.progress.empty());  // the first report always goes through
  for (auto [stage, percent] : rec.progress) {
    EXPECT_EQ(stage, TResampleEngine::kResamplingStage);
    EXPECT_GE(percent, 0);
    EXPECT_LE(percent, 100);
  }
  EXPECT_EQ(ui.calls, static_cast<int>(rec.progress.size()) + 1);
}

TEST(TResampleEngineTest, AStopRequestAbortsAtTheNextProgressReport) {
  TBitmap src = Pattern(64, 48);
  TBitmap dst(100, 80, TPixelFormat::pf24bit);
  FakeUiThread ui;
  Recorder rec;
  int reports = 0;
  auto stop_on_first_report = [&](TResampleEngine& e, int, int) {
    ++reports;
    e.Terminate();
  };
  TResampleEngine engine(src, rec.Done(), stop_on_first_report, 256, kResampleMitchell, dst,
                         ui.Sync());
  engine.WaitFor();
  EXPECT_EQ(reports, 1);
  EXPECT_TRUE(engine.Aborted());
  EXPECT_TRUE(engine.Failed());
  EXPECT_EQ(rec.done, 1);
  EXPECT_TRUE(rec.aborted_at_done);
}

TEST(TResampleEngineTest, ErrorsSetFailedButNotAborted) {
  TBitmap empty;
  TBitmap src = Pattern(8, 8);
  TBitmap dst(4, 4, TPixelFormat::pf24bit);
  struct Case {
    const TBitmap* source;
    int method;
  };
  for (Case c : {Case{&empty, 0}, Case{&src, 4}, Case{&src, -1}}) {
    Recorder rec;
    FakeUiThread ui;
    TResampleEngine engine(*c.source, rec.Done(), rec.Progress(), 256, c.method, dst, ui.Sync());
    engine.WaitFor();
    EXPECT_TRUE(engine.Failed());
    EXPECT_FALSE(engine.Aborted());
    EXPECT_EQ(rec.done, 1);
    EXPECT_TRUE(rec.progress.empty());
  }
}

TEST(TResampleEngineTest, DestroyingARunningEngineStopsIt) {
  TBitmap src = Pattern(400, 300);
  TBitmap dst(1000, 800, TPixelFormat::pf24bit);
  std::atomic<bool> done{false};
  {
    TResampleEngine engine(src, [&](TResampleEngine&) { done = true; }, {}, 256, kResampleBSpline,
                           dst, {});
  }  // must not hang or crash, whether or not the run had ended
  EXPECT_TRUE(done);
}

}  // namespace
}  // namespace qvx
