// TJPEGEngine: the worker thread that runs one compression request of a
// document (the held-ratio search included) and then decodes the result for
// display, reporting progress through the owner's thread (see
// thread_support.h for the lifecycle every worker shares).
#pragma once

#include <atomic>

#include "engine/jpeg_image.h"
#include "imaging/thread_support.h"

namespace qvx {

class TJPEGEngine {
 public:
  // No thread yet: connects the image's progress to this worker. The image
  // must not be used by anything else until the worker has ended, when its
  // previous progress handler is back.
  TJPEGEngine(TJPEGImage& image, TOwnerThread& owner);
  ~TJPEGEngine();
  TJPEGEngine(const TJPEGEngine&) = delete;
  TJPEGEngine& operator=(const TJPEGEngine&) = delete;

  // Set before Start. Reports carry kCompressing, then kDecompressing.
  TWorkerProgress<TJPEGEngine> OnEngineProgress;
  TWorkerEnd<TJPEGEngine> OnEnd;

  void Start(int priority = kNormalPriority) { thread_.Start(priority); }
  // The stop request: takes effect at the compression's next progress
  // report; a running decode is not cut short.
  void Terminate() { thread_.Terminate(); }
  bool Terminated() const { return thread_.Terminated(); }
  bool HasEnded() const { return thread_.HasEnded(); }
  // Aborted after a stop; the message of a failed decode (the compression's
  // own failures leave the image without data instead).
  const TWorkerOutcome& Outcome() const { return thread_.Outcome(); }

  // Set when the stop has ended the compression.
  bool Aborting() const { return aborting_; }
  bool DecodingPhase() const { return decoding_; }
  int Percent() const { return percent_; }

 private:
  void Run();
  void OnImageProgress(TProgressStage stage, int percent);

  TJPEGImage& image_;
  TProgressHandler previous_handler_;
  std::atomic<bool> aborting_{false};
  std::atomic<bool> decoding_{false};
  std::atomic<int> percent_{0};
  TWorkerThread thread_;  // last: destroyed first, while the rest is alive
};

}  // namespace qvx
