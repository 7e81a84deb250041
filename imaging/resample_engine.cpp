#include "imaging/resample_engine.h"

#include <utility>

#include "imaging/errors.h"
#include "imaging/resampler.h"
#include "imaging/rounding.h"

namespace qvx {

TResampleEngine::TResampleEngine(const TBitmap& source, DoneHandler on_done, ProgressEvent progress,
                                 int fidelity, int method, TBitmap& destination, SyncCall sync,
                                 int priority)
    : source_(source),
      destination_(destination),
      on_done_(std::move(on_done)),
      progress_(std::move(progress)),
      sync_(sync ? std::move(sync) : SyncCall([](const std::function<void()>& f) { f(); })),
      fidelity_(fidelity),
      method_(method),
      priority_(priority),
      thread_([this] { Run(); }) {}

TResampleEngine::~TResampleEngine() {
  Terminate();
  WaitFor();
}

void TResampleEngine::WaitFor() {
  if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) thread_.join();
}

void TResampleEngine::Run() {
  SetCurrentThreadPriority(priority_);
  last_report_.reset();
  try {
    Resample(
        source_, destination_, method_, [this](float fraction) { OnResampleProgress(fraction); },
        fidelity_);
  } catch (...) {
    // Every failure, a stop included, ends up in the flag; the owner tells
    // them apart with Aborted().
    failed_ = true;
  }
  if (on_done_) {
    try {
      sync_([this] { on_done_(*this); });
    } catch (...) {
      // An exception must not leave the thread; the flags are already set.
    }
  }
}

void TResampleEngine::OnResampleProgress(float fraction) {
  if (aborted_) return;
  if (terminate_requested_) {
    aborted_ = true;
    throw EAbort();
  }
  auto now = std::chrono::steady_clock::now();
  if (last_report_ && now - *last_report_ <= std::chrono::milliseconds(100)) return;
  last_report_ = now;
  int percent = RoundToInt(static_cast<double>(fraction) * 100);
  last_percent_ = percent;
  if (progress_) sync_([this, percent] { progress_(*this, kResamplingStage, percent); });
}

}  // namespace qvx
