#include "imaging/resample_engine.h"

#include "imaging/resampler.h"
#include "imaging/rounding.h"

namespace qvx {

TResampleEngine::TResampleEngine(const TBitmap& source, int fidelity, int method,
                                 TBitmap& destination, TOwnerThread& owner)
    : source_(source),
      destination_(destination),
      fidelity_(fidelity),
      method_(method),
      thread_(
          owner, [this] { Run(); }, EndCallOf(*this, OnEnd)) {}

void TResampleEngine::Run() {
  last_report_.reset();
  Resample(
      source_, destination_, method_, [this](float fraction) { OnResampleProgress(fraction); },
      fidelity_);
}

void TResampleEngine::OnResampleProgress(float fraction) {
  thread_.CheckStop();
  auto now = std::chrono::steady_clock::now();
  if (last_report_ && now - *last_report_ <= std::chrono::milliseconds(100)) return;
  last_report_ = now;
  int percent = RoundToInt(static_cast<double>(fraction) * 100);
  last_percent_ = percent;
  thread_.Report(OnProgress, *this, TWorkStage::kResampling, percent);
}

}  // namespace qvx
