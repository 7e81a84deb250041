// TResampleEngine: resizes a picture on a worker thread with progress
// reports and a stop request.
//
// The owner creates the destination bitmap with the target size and keeps
// both bitmaps alive and unchanged until the run has ended. Progress and the
// end of the run reach the owner through its thread (see thread_support.h
// for the lifecycle every worker shares).
#pragma once

#include <chrono>
#include <optional>

#include "imaging/bitmap.h"
#include "imaging/thread_support.h"

namespace qvx {

class TResampleEngine {
 public:
  // No thread yet; Start runs it.
  TResampleEngine(const TBitmap& source, int fidelity, int method, TBitmap& destination,
                  TOwnerThread& owner);

  // Set before Start. Reports carry TWorkStage::kResampling.
  TWorkerProgress<TResampleEngine> OnProgress;
  TWorkerEnd<TResampleEngine> OnEnd;

  void Start(int priority = kNormalPriority) { thread_.Start(priority); }
  // Asks the run to stop at its next progress report; it then ends as
  // aborted (and failed) with the destination partly written.
  void Terminate() { thread_.Terminate(); }
  bool Terminated() const { return thread_.Terminated(); }
  bool HasEnded() const { return thread_.HasEnded(); }
  const TWorkerOutcome& Outcome() const { return thread_.Outcome(); }

  // Read once the run has ended: failed covers a stop too.
  bool Failed() const { return Outcome().Failed() || Outcome().Aborted; }
  bool Aborted() const { return Outcome().Aborted; }
  int LastPercent() const { return last_percent_; }

 private:
  void Run();
  void OnResampleProgress(float fraction);

  const TBitmap& source_;
  TBitmap& destination_;
  int fidelity_;
  int method_;
  std::atomic<int> last_percent_{0};
  std::optional<std::chrono::steady_clock::time_point> last_report_;  // worker only
  TWorkerThread thread_;  // last: destroyed first, while the rest is alive
};

}  // namespace qvx
