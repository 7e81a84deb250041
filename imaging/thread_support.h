// What worker threads share: the owner's thread as a worker sees it, the
// one lifecycle every worker follows, and the mapping of the
// "ComprPriority" levels to the thread's nice value.
//
// A worker is created without a thread, started once, may be asked to stop
// (an atomic flag, read at its next progress report, where the stop becomes
// the EAbort that ends the work), and tells its owner that it has ended
// through its last synchronous call. Every report it makes blocks it until
// the owner's thread has run the report, as a GUI's blocking queued call
// does; so an owner must never wait for a worker by joining it. Destroying a
// worker is safe on the owner's thread at any time, its own end
// notification included: a worker that has not ended is told to stop, and
// the owner's pending calls are served until it has.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "imaging/progress.h"

namespace qvx {

// The thread that owns workers, as a worker sees it.
class TOwnerThread {
 public:
  virtual ~TOwnerThread() = default;

  // From a worker's thread: runs `f` on the owner's thread and returns when
  // it has run. An exception that `f` raises is raised again here.
  void Call(const std::function<void()>& f);

  // On the owner's thread: runs the calls workers make until `done` holds.
  // `done` is tested again after every call.
  virtual void WaitUntil(const std::function<bool()>& done) = 0;

  // From any thread: queues `f` to run on the owner's thread later and
  // returns at once. `f` must not throw. Calls posted by one thread run in
  // the order they were posted; a call the owner can no longer serve (it is
  // shutting down) is dropped.
  virtual void Post(std::function<void()> f) = 0;

 protected:
  // Runs `f` (which never throws) on the owner's thread and returns when it
  // has run. Once `f` has run, the calling side touches only the call's own
  // state: `f` may have destroyed the worker that called, after which the
  // owner may destroy this object too.
  virtual void RunOnOwner(const std::function<void()>& f) = 0;
};

// For owners without an event loop (the command-line tool, plain tests):
// every call runs at once on the worker's own thread, and WaitUntil blocks
// until a call has made `done` true.
class TDirectOwner final : public TOwnerThread {
 public:
  void WaitUntil(const std::function<bool()>& done) override;
  // Runs `f` at once on the posting thread.
  void Post(std::function<void()> f) override { RunOnOwner(f); }

 protected:
  void RunOnOwner(const std::function<void()>& f) override;

 private:
  struct Wake {
    std::mutex mutex;
    std::condition_variable called;
  };
  // Shared with calls in flight, which signal it after their closure.
  std::shared_ptr<Wake> wake_ = std::make_shared<Wake>();
};

// How a worker's run ended; final once the worker has ended.
struct TWorkerOutcome {
  bool Aborted = false;  // ended by a stop request
  std::string Error;     // the message of the failure that ended it, else empty
  bool Failed() const { return !Error.empty(); }
};

// A worker's reports, run on the owner's thread: the worker, what it is
// doing and the percentage of that.
template <class Worker>
using TWorkerProgress = std::function<void(Worker&, TWorkStage stage, int percent)>;
// A worker's end notification, its last call to the owner's thread. The
// handler may destroy the worker.
template <class Worker>
using TWorkerEnd = std::function<void(Worker&, const TWorkerOutcome&)>;

// Priority levels 0 lowest, 1 lower, 2 normal, 3 higher, 4 highest.
inline constexpr int kNormalPriority = 2;

// The lifecycle machinery a worker holds as its last member (so that it is
// destroyed first, while everything its body uses is still alive).
class TWorkerThread {
 public:
  // `body` is the work, run on the new thread; it ends by returning, or by
  // raising (EAbort for a stop). `on_end` runs on the owner's thread as the
  // worker's last call, unless the owner is destroying the worker.
  TWorkerThread(TOwnerThread& owner, std::function<void()> body,
                std::function<void(const TWorkerOutcome&)> on_end);
  // Owner's thread only. A running worker is asked to stop and the owner's
  // calls are served until it has ended (its handlers are not run any more);
  // an ended worker's thread is joined, which at most waits for it to leave
  // its end call; inside the end notification the thread is let go, as it
  // touches nothing of the worker after that call. Must not be called from
  // inside a progress report of the same worker, which cannot end while the
  // report waits (the program stops with a message instead of hanging).
  ~TWorkerThread();
  TWorkerThread(const TWorkerThread&) = delete;
  TWorkerThread& operator=(const TWorkerThread&) = delete;

  // Starts the thread at `priority` (the levels of SetCurrentThreadPriority).
  // A worker runs once: later calls do nothing. Throws std::system_error
  // when no thread can be made.
  void Start(int priority = kNormalPriority);
  // The stop request; any thread may make it.
  void Terminate() { terminated_ = true; }
  bool Terminated() const { return terminated_; }
  bool Started() const { return started_; }
  // True from the start of the end notification on; never blocks.
  bool HasEnded() const { return ended_; }
  // Final once HasEnded().
  const TWorkerOutcome& Outcome() const { return outcome_; }
  int Priority() const { return priority_; }

  // From the worker: runs `f` on the owner's thread and waits. Raises EAbort
  // instead when the owner is destroying the worker.
  void CallOwner(const std::function<void()>& f);
  // From the worker: raises EAbort when a stop was requested.
  void CheckStop() const;
  // From the worker: hands a report to `handler` (when set) on the owner's
  // thread, as CallOwner does.
  template <class Worker>
  void Report(const TWorkerProgress<Worker>& handler, Worker& worker, TWorkStage stage,
              int percent) {
    if (handler) CallOwner([&] { handler(worker, stage, percent); });
  }

 private:
  void ThreadMain() noexcept;
  void RunBody() noexcept;
  void EndOnOwnerThread();

  TOwnerThread& owner_;
  std::function<void()> body_;
  std::function<void(const TWorkerOutcome&)> on_end_;
  int priority_ = kNormalPriority;
  bool started_ = false;
  TWorkerOutcome outcome_;  // written by the worker before its end call
  std::atomic<bool> terminated_{false};
  std::atomic<bool> ended_{false};
  std::atomic<bool> letting_go_{false};  // the owner is destroying the worker
  // The thread running a call of this worker on the owner's side, and the
  // flag through which a destructor inside the end call says so.
  std::atomic<std::thread::id> in_call_thread_{};
  std::atomic<std::thread::id> end_call_thread_{};
  bool* destroyed_in_end_call_ = nullptr;
  std::thread thread_;
};

// The end call of a worker whose end handler is the field `handler`. The
// handler is copied before it runs, as it may destroy the worker and the
// field with it.
template <class Worker>
std::function<void(const TWorkerOutcome&)> EndCallOf(Worker& worker,
                                                     const TWorkerEnd<Worker>& handler) {
  return [&worker, &handler](const TWorkerOutcome& outcome) {
    TWorkerEnd<Worker> run = handler;
    if (run) run(worker, outcome);
  };
}

// --- Background jobs ----------------------------------------------------------
//
// A job owns everything it works on: the owner copies its request into the
// job's closure, and the job hands back one result value. Neither side ever
// waits for the other. Progress is posted to the owner (only the newest value
// is kept while a report waits to be served), the result is posted at the
// end, and a stop is a flag the job reads at its next check. An owner that
// loses interest simply stops the job and forgets it; the job finishes on its
// own, and its thread is joined later by TJobs.

// One job's progress as its owner sees it.
struct TJobProgress {
  TWorkStage stage = TWorkStage::kCompressing;
  int percent = 0;
  int search_percent = -1;  // the whole ratio search's, when one runs
};

// The stop flag and the newest progress of one job, shared by the job's
// thread and its owner.
class TJobControl : public std::enable_shared_from_this<TJobControl> {
 public:
  // `on_progress` runs on the owner's thread for the newest report.
  TJobControl(TOwnerThread& owner, std::function<void(const TJobProgress&)> on_progress)
      : owner_(owner), on_progress_(std::move(on_progress)) {}

  // Any thread.
  void RequestStop() { stop_ = true; }
  bool StopRequested() const { return stop_; }
  // From the job: raises EAbort when a stop was requested.
  void CheckStop() const;
  // From the job: keeps `progress` as the newest and posts a report unless
  // one is already waiting to be served. Never blocks on the owner.
  void Report(const TJobProgress& progress);
  // The flag itself, for code that polls it without knowing about jobs.
  const std::atomic<bool>& StopFlag() const { return stop_; }

 private:
  void ServeReport();

  TOwnerThread& owner_;
  std::function<void(const TJobProgress&)> on_progress_;
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  TJobProgress newest_;          // guarded by mutex_
  bool report_waiting_ = false;  // guarded by mutex_
};

// The threads of an owner's jobs. A job's thread is joined once it has
// ended (at the next start, or when this object goes); destroying this
// object stops every job and joins them all, which takes as long as the
// slowest job needs to reach its next stop check. It must be destroyed
// before the owner thread object the jobs post to.
class TJobs {
 public:
  explicit TJobs(TOwnerThread& owner) : owner_(owner) {}
  ~TJobs();
  TJobs(const TJobs&) = delete;
  TJobs& operator=(const TJobs&) = delete;

  TOwnerThread& Owner() { return owner_; }

  // Runs `work` on a new thread at `priority` and posts its result to
  // `on_end` on the owner's thread. `Result` is default-constructible and
  // has a `std::exception_ptr error`, where whatever `work` raised is
  // carried back. Throws std::system_error when no thread can be made.
  template <class Result>
  std::shared_ptr<TJobControl> Start(int priority, std::function<Result(TJobControl&)> work,
                                     std::function<void(const TJobProgress&)> on_progress,
                                     std::function<void(Result)> on_end) {
    auto control = std::make_shared<TJobControl>(owner_, std::move(on_progress));
    TOwnerThread& owner = owner_;
    Launch(priority, control,
           [control, &owner, work = std::move(work), on_end = std::move(on_end)] {
             auto result = std::make_shared<Result>();
             try {
               *result = work(*control);
             } catch (...) {
               result->error = std::current_exception();
             }
             owner.Post([on_end, result] { on_end(std::move(*result)); });
           });
    return control;
  }

  // Asks every running job to stop.
  void StopAll();
  // Waits at most `limit` for every job to end; true when all have. For the
  // end of the program and for tests.
  bool WaitAll(std::chrono::milliseconds limit);
  // How many jobs have not ended yet.
  int Running();

 private:
  struct Entry {
    std::thread thread;
    std::shared_ptr<std::atomic<bool>> ended;
    std::weak_ptr<TJobControl> control;
  };
  void Launch(int priority, const std::shared_ptr<TJobControl>& control,
              std::function<void()> body);
  void JoinEnded();

  TOwnerThread& owner_;
  std::mutex mutex_;
  std::condition_variable ended_;
  std::vector<Entry> entries_;  // guarded by mutex_
};

// Applies a priority level to the calling thread. Raising above normal needs
// privileges; a refusal is not an error (the work simply runs at normal
// priority).
void SetCurrentThreadPriority(int level);

}  // namespace qvx
