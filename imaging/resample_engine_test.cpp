#include "imaging/resample_engine.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "imaging/call_queue_for_test.h"
#include "imaging/resampler.h"

namespace qvx {
namespace {

TBitmap Pattern(int w, int h) {
  TBitmap bmp(w, h, TPixelFormat::pf24bit);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < 3 * w; ++x) bmp.ScanLine(y)[x] = static_cast<uint8_t>(x * 7 + y * 13);
  return bmp;
}

struct Recorder {
  std::vector<std::pair<TWorkStage, int>> progress;
  int done = 0;
  TWorkerOutcome outcome;
  bool failed_at_done = false;
  bool aborted_at_done = false;
  void Attach(TResampleEngine& engine) {
    engine.OnProgress = [this](TResampleEngine&, TWorkStage stage, int percent) {
      progress.push_back({stage, percent});
    };
    engine.OnEnd = [this](TResampleEngine& e, const TWorkerOutcome& o) {
      ++done;
      outcome = o;
      failed_at_done = e.Failed();
      aborted_at_done = e.Aborted();
    };
  }
};

// Starts `engine` and serves its calls on this thread until it has ended.
void RunToEnd(TResampleEngine& engine, testing::TCallQueue& owner) {
  engine.Start();
  owner.RunUntil([&] { return engine.HasEnded(); });
}

TEST(TResampleEngineTest, ResizesLikeResampleAndReportsProgress) {
  TBitmap src = Pattern(64, 48);
  TBitmap dst(40, 30, TPixelFormat::pf24bit);
  testing::TCallQueue owner;
  Recorder rec;
  {
    TResampleEngine engine(src, 200, kResampleBell, dst, owner);
    rec.Attach(engine);
    RunToEnd(engine, owner);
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
    EXPECT_EQ(stage, TWorkStage::kResampling);
    EXPECT_GE(percent, 0);
    EXPECT_LE(percent, 100);
  }
  EXPECT_EQ(owner.CallsRun(), static_cast<int>(rec.progress.size()) + 1);
}

TEST(TResampleEngineTest, AStopRequestAbortsAtTheNextProgressReport) {
  TBitmap src = Pattern(64, 48);
  TBitmap dst(100, 80, TPixelFormat::pf24bit);
  testing::TCallQueue owner;
  Recorder rec;
  TResampleEngine engine(src, 256, kResampleMitchell, dst, owner);
  rec.Attach(engine);
  int reports = 0;
  engine.OnProgress = [&](TResampleEngine& e, TWorkStage, int) {
    ++reports;
    e.Terminate();
  };
  RunToEnd(engine, owner);
  EXPECT_EQ(reports, 1);
  EXPECT_TRUE(engine.Aborted());
  EXPECT_TRUE(engine.Failed());
  EXPECT_EQ(rec.done, 1);
  EXPECT_TRUE(rec.aborted_at_done);
  EXPECT_TRUE(rec.outcome.Aborted);
  EXPECT_FALSE(rec.outcome.Failed()) << "a stop is not an error";
}

TEST(TResampleEngineTest, ErrorsSetFailedButNotAbortedAndKeepTheMessage) {
  TBitmap empty;
  TBitmap src = Pattern(8, 8);
  TBitmap dst(4, 4, TPixelFormat::pf24bit);
  struct Case {
    const TBitmap* source;
    int method;
  };
  for (Case c : {Case{&empty, 0}, Case{&src, 4}, Case{&src, -1}}) {
    Recorder rec;
    testing::TCallQueue owner;
    TResampleEngine engine(*c.source, 256, c.method, dst, owner);
    rec.Attach(engine);
    RunToEnd(engine, owner);
    EXPECT_TRUE(engine.Failed());
    EXPECT_FALSE(engine.Aborted());
    EXPECT_EQ(rec.done, 1);
    EXPECT_FALSE(rec.outcome.Error.empty());
    EXPECT_EQ(rec.outcome.Error, engine.Outcome().Error);
    EXPECT_TRUE(rec.progress.empty());
  }
}

TEST(TResampleEngineTest, DestroyingAnEngineWhoseReportWaitsEndsIt) {
  // The owner's thread is busy destroying the engine while the engine waits
  // for that thread to take its report: the destructor serves the report.
  TBitmap src = Pattern(400, 300);
  TBitmap dst(1000, 800, TPixelFormat::pf24bit);
  testing::TCallQueue owner;
  Recorder rec;
  {
    TResampleEngine engine(src, 256, kResampleBSpline, dst, owner);
    rec.Attach(engine);
    engine.Start();
    owner.WaitForPending();
  }
  EXPECT_TRUE(rec.progress.empty()) << "a worker being destroyed reports to nobody";
  EXPECT_EQ(rec.done, 0);
  EXPECT_EQ(owner.Pending(), 0u);
}

TEST(TResampleEngineTest, TheEndHandlerMayDestroyTheEngine) {
  TBitmap src = Pattern(64, 48);
  TBitmap dst(32, 24, TPixelFormat::pf24bit);
  for (bool queued : {true, false}) {
    testing::TCallQueue queue;
    TDirectOwner direct;
    TOwnerThread& owner = queued ? static_cast<TOwnerThread&>(queue) : direct;
    auto engine = std::make_unique<TResampleEngine>(src, 256, kResampleBell, dst, owner);
    std::atomic<bool> ended{false};
    engine->OnEnd = [&](TResampleEngine&, const TWorkerOutcome&) {
      engine.reset();
      ended = true;
    };
    engine->Start();
    owner.WaitUntil([&] { return ended.load(); });
    EXPECT_EQ(engine, nullptr);
  }
}

}  // namespace
}  // namespace qvx
