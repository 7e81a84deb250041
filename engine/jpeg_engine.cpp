#include "engine/jpeg_engine.h"

#include "imaging/errors.h"

namespace qvx {

TJPEGEngine::TJPEGEngine(TJPEGImage& image, TOwnerThread& owner)
    : image_(image),
      previous_handler_(image.OnProgress),
      thread_(
          owner, [this] { Run(); }, EndCallOf(*this, OnEnd)) {
  image_.OnProgress = [this](TProgressStage stage, int percent, bool, const TRect&) {
    OnImageProgress(stage, percent);
  };
}

TJPEGEngine::~TJPEGEngine() {
  // A started worker hands the image back itself before it ends.
  if (!thread_.Started()) image_.OnProgress = previous_handler_;
}

void TJPEGEngine::Run() {
  struct HandBack {
    TJPEGEngine& worker;
    ~HandBack() { worker.image_.OnProgress = worker.previous_handler_; }
  } hand_back{*this};
  decoding_ = false;
  image_.CompressHeld();
  // The pass and the search take a stop as the end of the request, and a
  // stop that came after the last report still skips the decode; either way
  // the worker ends as stopped.
  thread_.CheckStop();
  decoding_ = true;
  image_.DecodeResult();
}

void TJPEGEngine::OnImageProgress(TProgressStage stage, int percent) {
  if (aborting_) return;
  if (thread_.Terminated() && stage == TProgressStage::kRunning && !decoding_) {
    aborting_ = true;
    throw EAbort();
  }
  percent_ = percent;
  TWorkStage work = decoding_ ? TWorkStage::kDecompressing : TWorkStage::kCompressing;
  thread_.Report(OnEngineProgress, *this, work, percent);
}

}  // namespace qvx
