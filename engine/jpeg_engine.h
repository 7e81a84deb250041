// TJPEGEngine: the worker thread that runs one compression request of a
// document (the held-ratio search included) and then decodes the result for
// display, reporting progress through the owner's synchronous call.
#pragma once

#include <atomic>
#include <functional>
#include <thread>

#include "engine/jpeg_image.h"
#include "imaging/thread_support.h"

namespace qvx {

class TJPEGEngine {
 public:
  // (thread, decoding phase, percent), run through the sync call.
  using ProgressEvent = std::function<void(TJPEGEngine&, bool, int)>;
  // Runs through the sync call when the thread body has ended.
  using DoneHandler = std::function<void(TJPEGEngine&)>;

  // Created suspended: connects the engine's progress to this thread. The
  // engine must not be used by anything else until the thread has ended.
  TJPEGEngine(TJPEGImage& engine, ProgressEvent on_progress, TSyncCall sync = DirectCall);
  // Asks a running thread to stop and waits for it; restores the engine's
  // previous progress handler.
  ~TJPEGEngine();
  TJPEGEngine(const TJPEGEngine&) = delete;
  TJPEGEngine& operator=(const TJPEGEngine&) = delete;

  void SetOnDone(DoneHandler handler) { on_done_ = std::move(handler); }
  void SetPriority(int level) { priority_ = level; }
  void Resume();
  // The stop request: takes effect at the compression's next progress report.
  void Terminate() { terminated_ = true; }
  void WaitFor();

  bool Terminated() const { return terminated_; }
  bool Aborting() const { return aborting_; }
  bool Finished() const { return finished_; }
  bool DecodingPhase() const { return decoding_; }
  int Percent() const { return percent_; }

 private:
  void Run();
  void OnEngineProgress(TProgressStage stage, int percent);

  TJPEGImage& engine_;
  TProgressHandler previous_handler_;
  ProgressEvent on_progress_;
  DoneHandler on_done_;
  TSyncCall sync_;
  int priority_ = 2;
  std::thread thread_;
  std::atomic<bool> terminated_{false};
  std::atomic<bool> aborting_{false};
  std::atomic<bool> finished_{false};
  std::atomic<bool> decoding_{false};
  std::atomic<int> percent_{0};
};

}  // namespace qvx
