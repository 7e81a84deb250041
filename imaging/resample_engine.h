// TResampleEngine: resizes a picture on a worker thread with progress
// reports and a stop request.
//
// The owner creates the destination bitmap with the target size and keeps
// both bitmaps alive and unchanged until the run has ended. Progress and the
// end of the run reach the owner through `sync`, a function the owner
// installs that runs a closure on the user-interface thread and returns when
// it has run (tests and the command-line tool pass one that just calls it).
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <optional>
#include <thread>

#include "imaging/bitmap.h"
#include "imaging/thread_support.h"

namespace qvx {

class TResampleEngine {
 public:
  // Progress reports carry this stage code.
  static constexpr int kResamplingStage = 2;

  using SyncCall = TSyncCall;
  // (engine, stage, percent 0..100), run through `sync`.
  using ProgressEvent = std::function<void(TResampleEngine&, int, int)>;
  // Runs through `sync` once the run has ended; the flags are final by then.
  using DoneHandler = std::function<void(TResampleEngine&)>;

  // Starts the thread at once, at `priority` (the levels of
  // SetCurrentThreadPriority, 2 normal).
  TResampleEngine(const TBitmap& source, DoneHandler on_done, ProgressEvent progress, int fidelity,
                  int method, TBitmap& destination, SyncCall sync, int priority = 2);
  // Asks the run to stop and waits for it. Must not be called from inside
  // `sync` while the worker waits there (destroy the engine after the done
  // handler has returned).
  ~TResampleEngine();

  TResampleEngine(const TResampleEngine&) = delete;
  TResampleEngine& operator=(const TResampleEngine&) = delete;

  // Asks the run to stop at its next progress report; it then ends as
  // aborted (and failed) with the destination partly written.
  void Terminate() { terminate_requested_ = true; }
  bool Terminated() const { return terminate_requested_; }
  // Waits until the thread has ended (done handler included).
  void WaitFor();

  bool Failed() const { return failed_; }
  bool Aborted() const { return aborted_; }
  int LastPercent() const { return last_percent_; }

 private:
  void Run();
  void OnResampleProgress(float fraction);

  const TBitmap& source_;
  TBitmap& destination_;
  DoneHandler on_done_;
  ProgressEvent progress_;
  SyncCall sync_;
  int fidelity_;
  int method_;
  int priority_;

  std::atomic<bool> terminate_requested_{false};
  std::atomic<bool> aborted_{false};
  std::atomic<bool> failed_{false};
  std::atomic<int> last_percent_{0};
  std::optional<std::chrono::steady_clock::time_point> last_report_;  // worker only
  std::thread thread_;  // last: starts once everything above is set
};

}  // namespace qvx
