#include "engine/jpeg_engine.h"

#include "imaging/errors.h"

namespace qvx {

TJPEGEngine::TJPEGEngine(TJPEGImage& engine, ProgressEvent on_progress, TSyncCall sync)
    : engine_(engine),
      previous_handler_(engine.OnProgress),
      on_progress_(std::move(on_progress)),
      sync_(sync ? std::move(sync) : TSyncCall(DirectCall)) {
  engine_.OnProgress = [this](TProgressStage stage, int percent, bool, const TRect&) {
    OnEngineProgress(stage, percent);
  };
}

TJPEGEngine::~TJPEGEngine() {
  Terminate();
  WaitFor();
  engine_.OnProgress = previous_handler_;
}

void TJPEGEngine::Resume() {
  if (thread_.joinable() || finished_) return;
  thread_ = std::thread([this] { Run(); });
}

void TJPEGEngine::WaitFor() {
  if (thread_.joinable()) thread_.join();
}

void TJPEGEngine::Run() {
  SetCurrentThreadPriority(priority_);
  decoding_ = false;
  try {
    engine_.CompressHeld();
    if (!terminated_) {
      decoding_ = true;
      engine_.DecodeResult();
    }
  } catch (...) {
    // The document learns of a failure from the engine's empty data.
  }
  finished_ = true;
  if (on_done_) {
    try {
      sync_([this] { on_done_(*this); });
    } catch (...) {
    }
  }
}

void TJPEGEngine::OnEngineProgress(TProgressStage stage, int percent) {
  if (aborting_) return;
  if (terminated_ && stage == TProgressStage::kRunning && !decoding_) {
    aborting_ = true;
    throw EAbort();
  }
  percent_ = percent;
  if (on_progress_) {
    bool decoding = decoding_;
    sync_([this, decoding, percent] { on_progress_(*this, decoding, percent); });
  }
}

}  // namespace qvx
