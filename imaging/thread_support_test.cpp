#include "imaging/thread_support.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <optional>
#include <thread>
#include <stdexcept>
#include <vector>

#include "imaging/call_queue_for_test.h"
#include "imaging/errors.h"

namespace qvx {
namespace {

using testing::TCallQueue;

// The smallest worker: reports `reports` times (checking for a stop before
// each), then runs `Then` on its own thread.
class CountingWorker {
 public:
  CountingWorker(TOwnerThread& owner, int reports)
      : reports_(reports),
        thread_(
            owner, [this] { Run(); }, EndCallOf(*this, OnEnd)) {}

  TWorkerProgress<CountingWorker> OnProgress;
  TWorkerEnd<CountingWorker> OnEnd;
  std::function<void()> Then;
  TWorkerThread& Thread() { return thread_; }

 private:
  void Run() {
    for (int i = 0; i < reports_; ++i) {
      thread_.CheckStop();
      thread_.Report(OnProgress, *this, TWorkStage::kCompressing, i);
    }
    if (Then) Then();
  }

  int reports_;
  TWorkerThread thread_;
};

// Both kinds of owner: one that queues calls to the test's thread as a GUI
// does, and one that runs them on the worker's thread.
struct Owners {
  TCallQueue queue;
  TDirectOwner direct;
  TOwnerThread& Pick(bool queued) { return queued ? static_cast<TOwnerThread&>(queue) : direct; }
};

TEST(TWorkerThread, ReportsInOrderThenEndsOnce) {
  for (bool queued : {true, false}) {
    Owners owners;
    TOwnerThread& owner = owners.Pick(queued);
    std::vector<int> seen;
    std::atomic<int> ends{0};
    CountingWorker worker(owner, 5);
    worker.OnProgress = [&](CountingWorker&, TWorkStage, int percent) { seen.push_back(percent); };
    worker.OnEnd = [&](CountingWorker& w, const TWorkerOutcome& o) {
      EXPECT_TRUE(w.Thread().HasEnded());
      EXPECT_FALSE(o.Aborted);
      EXPECT_FALSE(o.Failed());
      ++ends;
    };
    EXPECT_FALSE(worker.Thread().HasEnded());
    worker.Thread().Start();
    owner.WaitUntil([&] { return ends == 1; });
    EXPECT_EQ(seen, (std::vector<int>{0, 1, 2, 3, 4})) << queued;
  }
}

TEST(TWorkerThread, TheOutcomeKeepsWhatEndedTheRun) {
  struct Case {
    std::function<void()> then;
    bool aborted;
    std::string error;
  } cases[] = {
      {[] {}, false, ""},
      {[] { throw EAbort(); }, true, ""},
      {[] { throw EJPEG("Premature end of JPEG file"); }, false, "Premature end of JPEG file"},
      {[] { throw std::runtime_error("std failure"); }, false, "std failure"},
      {[] { throw 42; }, false, "Unknown error"},
  };
  for (const Case& c : cases) {
    TCallQueue owner;
    CountingWorker worker(owner, 1);
    worker.Then = c.then;
    TWorkerOutcome handed;
    worker.OnEnd = [&](CountingWorker&, const TWorkerOutcome& o) { handed = o; };
    worker.Thread().Start();
    owner.RunUntil([&] { return worker.Thread().HasEnded(); });
    EXPECT_EQ(handed.Aborted, c.aborted) << c.error;
    EXPECT_EQ(handed.Error, c.error);
    EXPECT_EQ(worker.Thread().Outcome().Error, c.error);
  }
}

TEST(TWorkerThread, AnExceptionInTheOwnersReportHandlerReachesTheWorker) {
  TCallQueue owner;
  CountingWorker worker(owner, 3);
  int reports = 0;
  worker.OnProgress = [&](CountingWorker&, TWorkStage, int) {
    ++reports;
    throw EFOpenError("Cannot open file \"p.jcp\"");
  };
  worker.Thread().Start();
  owner.RunUntil([&] { return worker.Thread().HasEnded(); });
  EXPECT_EQ(reports, 1);
  EXPECT_EQ(worker.Thread().Outcome().Error, "Cannot open file \"p.jcp\"");
}

TEST(TWorkerThread, EndedOnlyOnceTheOwnerTookTheEndCall) {
  TCallQueue owner;
  CountingWorker worker(owner, 0);
  worker.Thread().Start();
  owner.WaitForPending();  // the end call, waiting for this thread
  EXPECT_FALSE(worker.Thread().HasEnded());
  owner.RunUntil([&] { return worker.Thread().HasEnded(); });
  EXPECT_EQ(owner.Pending(), 0u);
}

TEST(TWorkerThread, DestroyingWhileTheOwnersThreadIsAwaitedServesTheCall) {
  // The worker waits for the owner's thread, which is busy destroying the
  // worker: with or without a stop requested first, this must end.
  for (bool stop_first : {false, true}) {
    TCallQueue owner;
    int reports = 0, ends = 0;
    {
      CountingWorker worker(owner, 1000);
      worker.OnProgress = [&](CountingWorker&, TWorkStage, int) { ++reports; };
      worker.OnEnd = [&](CountingWorker&, const TWorkerOutcome&) { ++ends; };
      worker.Thread().Start();
      owner.WaitForPending();
      if (stop_first) worker.Thread().Terminate();
    }
    EXPECT_EQ(reports, 0) << "a worker being destroyed reports to nobody";
    EXPECT_EQ(ends, 0);
    EXPECT_EQ(owner.Pending(), 0u);
  }
}

TEST(TWorkerThread, TheEndHandlerMayDestroyTheWorker) {
  for (bool queued : {true, false}) {
    Owners owners;
    TOwnerThread& owner = owners.Pick(queued);
    auto worker = std::make_unique<CountingWorker>(owner, 3);
    std::atomic<bool> destroyed{false};
    worker->OnEnd = [&](CountingWorker&, const TWorkerOutcome&) {
      worker.reset();
      destroyed = true;
    };
    worker->Thread().Start();
    owner.WaitUntil([&] { return destroyed.load(); });
    EXPECT_EQ(worker, nullptr) << queued;
    EXPECT_EQ(owners.queue.Pending(), 0u) << queued;
  }
}

TEST(TWorkerThread, AStopEndsTheRunAtItsNextCheck) {
  TCallQueue owner;
  CountingWorker worker(owner, 1000);
  int reports = 0;
  worker.OnProgress = [&](CountingWorker& w, TWorkStage, int) {
    if (++reports == 2) w.Thread().Terminate();
  };
  worker.Thread().Start();
  owner.RunUntil([&] { return worker.Thread().HasEnded(); });
  EXPECT_EQ(reports, 2);
  EXPECT_TRUE(worker.Thread().Outcome().Aborted);
}

TEST(TWorkerThreadDeathTest, DestroyingInsideAProgressReportFailsLoudly) {
  // The worker cannot end while the report that destroys it waits: fail at
  // once rather than hang.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(
      {
        TCallQueue owner;
        auto worker = std::make_unique<CountingWorker>(owner, 3);
        worker->OnProgress = [&](CountingWorker&, TWorkStage, int) { worker.reset(); };
        worker->Thread().Start();
        owner.RunUntil([] { return false; });
      },
      "inside its own progress report");
}

TEST(TWorkerThread, AWorkerNeverStartedIsDestroyedQuietly) {
  TCallQueue owner;
  int ends = 0;
  {
    CountingWorker worker(owner, 1);
    worker.OnEnd = [&](CountingWorker&, const TWorkerOutcome&) { ++ends; };
    worker.Thread().Terminate();
  }
  EXPECT_EQ(ends, 0);
  EXPECT_EQ(owner.Pending(), 0u);
}

// --- Background jobs ---------------------------------------------------------------

struct JobResult {
  int value = 0;
  std::exception_ptr error;
};

// While a report waits to be served, later ones replace it: the owner sees
// the newest, never a queue of stale ones, and the job never waits for it.
TEST(TJobs, ProgressIsCoalescedAndTheResultArrivesLast) {
  TCallQueue owner;
  std::vector<int> seen;
  std::optional<int> result;
  {
    TJobs jobs(owner);
    jobs.Start<JobResult>(
        kNormalPriority,
        [](TJobControl& control) {
          for (int percent = 1; percent <= 100; ++percent)
            control.Report({TWorkStage::kCompressing, percent});
          return JobResult{42, nullptr};
        },
        [&](const TJobProgress& progress) { seen.push_back(progress.percent); },
        [&](JobResult r) { result = r.value; });
    ASSERT_TRUE(jobs.WaitAll(std::chrono::seconds(30)));  // ends without the owner's help
    EXPECT_EQ(owner.Pending(), 2u);                       // the first report, and the end
    owner.RunUntil([&] { return result.has_value(); });
  }
  EXPECT_EQ(seen, std::vector<int>{100});
  EXPECT_EQ(result, 42);
}

TEST(TJobs, AStopIsReadAtTheNextCheckAndWhatTheJobRaisedComesBack) {
  TCallQueue owner;
  TJobs jobs(owner);
  std::exception_ptr error;
  bool ended = false;
  std::shared_ptr<TJobControl> control = jobs.Start<JobResult>(
      kNormalPriority,
      [](TJobControl& control) {
        for (;;) control.CheckStop();
        return JobResult{};
      },
      {},
      [&](JobResult r) {
        error = r.error;
        ended = true;
      });
  EXPECT_EQ(jobs.Running(), 1);
  control->RequestStop();
  owner.RunUntil([&] { return ended; });
  ASSERT_TRUE(error);
  EXPECT_THROW(std::rethrow_exception(error), EAbort);
  EXPECT_TRUE(jobs.WaitAll(std::chrono::seconds(30)));
  EXPECT_EQ(jobs.Running(), 0);
}

// The owner may go away while jobs run: destroying the jobs stops them and
// joins their threads; nothing they posted reaches a handler that is gone
// unless the owner serves it, and serving it is harmless.
TEST(TJobs, DestroyingTheJobsStopsAndJoinsThemWithoutTheOwnersHelp) {
  TCallQueue owner;
  std::atomic<int> stopped{0};
  {
    TJobs jobs(owner);
    for (int n = 0; n < 3; ++n)
      jobs.Start<JobResult>(
          kNormalPriority,
          [&stopped](TJobControl& control) {
            while (!control.StopRequested()) std::this_thread::yield();
            ++stopped;
            return JobResult{};
          },
          {}, [](JobResult) {});
  }
  EXPECT_EQ(stopped, 3);
  EXPECT_EQ(owner.Pending(), 3u);
  owner.RunUntil([&] { return owner.Pending() == 0; });
}

// A stopped job's waiting report is dropped: its owner lost interest.
TEST(TJobs, AReportServedAfterAStopIsDropped) {
  TCallQueue owner;
  TJobs jobs(owner);
  int reports = 0;
  bool ended = false;
  std::shared_ptr<TJobControl> control = jobs.Start<JobResult>(
      kNormalPriority,
      [](TJobControl& control) {
        control.Report({TWorkStage::kResampling, 5});
        return JobResult{};
      },
      [&](const TJobProgress&) { ++reports; }, [&](JobResult) { ended = true; });
  ASSERT_TRUE(jobs.WaitAll(std::chrono::seconds(30)));
  control->RequestStop();
  owner.RunUntil([&] { return ended; });
  EXPECT_EQ(reports, 0);
}

}  // namespace
}  // namespace qvx
