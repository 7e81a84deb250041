// Holding a compression ratio: the levels (or, in equalizer full-control
// mode, the bands) are moved after each pass until the result's ratio meets
// the target. The user's settings never change; WorkingProfile carries the
// tried values, which also warm-start the next similar request.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "engine/jpeg_image.h"
#include "engine/profile_binding.h"
#include "imaging/errors.h"
#include "imaging/rounding.h"

namespace qvx {
namespace {

// Limits v to lo..hi; when a bracket has crossed (lo > hi) the lower bound wins.
int LimitTo(int v, int lo, int hi) {
  if (v > hi) v = hi;
  if (v < lo) v = lo;
  return v;
}

int RoundF(float v) { return static_cast<int>(Round(v)); }

bool IsAtBandEnd(int b) { return b == -50 || b == 50; }

// Near enough to the last request to start from its final levels.
bool IsSimilar(const TJPEGProfile& request, const TJPEGProfile& last) {
  if (last.ComprRatio == 0) return false;
  if (std::fabs(request.ComprRatio - last.ComprRatio) > 0.2f * request.ComprRatio) return false;
  if (std::abs(request.LumQuality - last.LumQuality) > 20) return false;
  if (std::abs(request.ChromQuality - last.ChromQuality) > 20) return false;
  if (request.Grayscale != last.Grayscale ||
      request.EqualizerFullControl != last.EqualizerFullControl ||
      request.Precision != last.Precision)
    return false;
  if (request.EqualizerFullControl) {
    const auto& b = request.QualityEqualizerBand;
    int m = std::max(static_cast<int>(Round((b[0] + b[1] + b[2]) / 3.0)), 1);
    for (int i = 0; i < 3; ++i)
      if (std::abs(last.QualityEqualizerBand[i] - m) > 10) return false;
  }
  return true;
}

// The state of one search.
class RatioSearch {
 public:
  RatioSearch(TJPEGProfile& working, bool full_control)
      : wp_(working), full_control_(full_control) {}

  void FirstStep(const TJPEGProfile& request, const TJPEGProfile& last) {
    TJPEGProfile previous = wp_;
    wp_ = request;
    if (IsSimilar(request, last)) {
      wp_.LumQuality = previous.LumQuality;
      wp_.ChromQuality = previous.ChromQuality;
      if (full_control_) wp_.QualityEqualizerBand = previous.QualityEqualizerBand;
    }
    Load();
    if (full_control_) {
      min_p_ = -50;
      max_p_ = 50;
    } else {
      min_p_ = 1;
      max_p_ = 100;
    }
    min_c_ = 1;
    max_c_ = 100;
    Normalise();
    Store();
  }

  void NextStep(int iteration, float target, float r, float& r_prev, float d) {
    Load();
    dir_prev_ = dir_;
    dir_ = r < target ? -1 : 1;
    if (iteration == 1) dir_prev_ = dir_;
    if (full_control_)
      FullControlStep(iteration, r, r_prev, d);
    else
      LevelsStep(iteration, r, r_prev, d);
    Store();
  }

  bool Moved() const { return step_p_ != 0 || step_c_ != 0 || step_b_ != 0; }
  bool Stuck() const { return step_p_ == 0 && step_c_ == 0 && stop_; }

 private:
  void Load() {
    lq_ = wp_.LumQuality;
    cq_ = wp_.ChromQuality;
    for (int i = 0; i < kEqualizerBands; ++i) b_[i] = wp_.QualityEqualizerBand[i];
  }

  void Store() {
    wp_.LumQuality = static_cast<uint8_t>(std::clamp(lq_, 1, 100));
    wp_.ChromQuality = static_cast<uint8_t>(std::clamp(cq_, 1, 100));
    for (int i = 0; i < kEqualizerBands; ++i)
      wp_.QualityEqualizerBand[i] = static_cast<int8_t>(std::clamp(b_[i], -50, 50));
  }

  void Normalise() {
    if (full_control_) {
      int s = (b_[0] + 50) + (b_[1] + 50) + (b_[2] + 50);
      int e = std::max(static_cast<int>(Round(s / 3.0)), 1);
      int a = static_cast<int>(Round(s / 3.0));
      for (int& b : b_) b = static_cast<int>(Round((b + 50) * static_cast<double>(a) / e)) - 50;
      cq_ = static_cast<int>(Round(cq_ * static_cast<double>(a) / e));
    } else {
      int l = wp_.LumQuality, c = wp_.ChromQuality;
      int e = std::max(lq_ + static_cast<int>(Round((cq_ - lq_) * 0.25)), 1);
      int a = l + static_cast<int>(Round((c - l) * 0.3));
      lq_ = static_cast<int>(Round(lq_ * static_cast<double>(a) / e));
      cq_ = static_cast<int>(Round(cq_ * static_cast<double>(a) / e));
    }
  }

  static float StepFactor(float r, float& r_prev, float d) {
    if (r == r_prev) r_prev -= 0.01f;
    return std::min(d / std::fabs(r - r_prev), 5.0f);
  }

  // Large steps near the ends of the range are shortened to 65 %.
  static void Damp(int& value, int& step) {
    if ((value < 12 && step < -8) || (value > 92 && step > 8)) {
      value -= step;
      step = RoundF(step * 0.65f);
      value += step;
    }
  }

  void FullControlStep(int iteration, float r, float& r_prev, float d) {
    int last_p = step_p_, last_c = step_c_;
    if (iteration == 1) {
      step_p_ = step_c_ = 4 * dir_;
    } else {
      float k = StepFactor(r, r_prev, d);
      step_p_ = RoundF(std::fabs(last_p * k)) * dir_;
      step_c_ = RoundF(std::fabs(last_c * k)) * dir_;
    }
    stop_ = IsAtBandEnd(b_[0]) && IsAtBandEnd(b_[1]) && IsAtBandEnd(b_[2]) &&
            (cq_ == 1 || cq_ == 100);
    for (int& b : b_) b += step_p_;
    cq_ += step_c_;
    int a0 = static_cast<int>(Round((b_[0] + b_[1] + b_[2]) / 3.0));
    for (int& b : b_) b = LimitTo(b, min_p_, max_p_);
    int a1 = static_cast<int>(Round((b_[0] + b_[1] + b_[2]) / 3.0));
    step_p_ += a1 - a0;
    if ((a1 < -38 && step_p_ < -8) || (a1 > 42 && step_p_ > 8)) {
      int damped = RoundF(step_p_ * 0.65f);
      for (int& b : b_) b -= step_p_ - damped;
      step_p_ = damped;
    }
    int limited = LimitTo(cq_, min_c_, max_c_);
    step_c_ += limited - cq_;
    cq_ = limited;
    Damp(cq_, step_c_);
  }

  void LevelsStep(int iteration, float r, float& r_prev, float d) {
    int last_p = step_p_, last_b = step_b_;
    if (iteration == 1) {
      step_p_ = step_c_ = 4 * dir_;
    } else {
      // The target was crossed: narrow the range to the side it lies on.
      if (dir_ != dir_prev_ && step_p_ != 0) {
        if (dir_prev_ < 0) {
          min_p_ = lq_ + 1;
          min_c_ = cq_ + 1;
        } else {
          max_p_ = lq_ - 1;
          max_c_ = cq_ - 1;
        }
      }
      float k = StepFactor(r, r_prev, d);
      step_p_ = RoundF(std::fabs(last_p * k)) * dir_;
      // Too fine for a level step: the bands take over.
      if (step_p_ == 0) step_b_ = last_b == 0 ? 3 * dir_ : RoundF(std::fabs(last_b * k)) * dir_;
      step_c_ = step_p_;
    }
    lq_ += step_p_;
    cq_ += step_c_;
    if (step_b_ != 0) {
      stop_ = IsAtBandEnd(b_[0]) && IsAtBandEnd(b_[1]) && IsAtBandEnd(b_[2]);
      for (int& b : b_) b += step_b_;
    }
    int limited = LimitTo(lq_, min_p_, max_p_);
    step_p_ += limited - lq_;
    lq_ = limited;
    limited = LimitTo(cq_, min_c_, max_c_);
    step_c_ += limited - cq_;
    cq_ = limited;
    Damp(lq_, step_p_);
    Damp(cq_, step_c_);
  }

  TJPEGProfile& wp_;
  bool full_control_;
  int lq_ = 0, cq_ = 0;
  int b_[kEqualizerBands] = {};
  int min_p_ = 0, max_p_ = 0, min_c_ = 0, max_c_ = 0;
  int step_p_ = 0, step_c_ = 0, step_b_ = 0;
  int dir_ = 0, dir_prev_ = 0;
  bool stop_ = false;
};

}  // namespace

void TJPEGImage::HoldRatio() {
  search_active_ = true;
  const float target = settings.ComprRatio;
  const TJPEGProfile request = CaptureProfile(*this);
  const float tol = settings.RatioTolerance * target * 0.01f;
  const int max_attempts = std::clamp(settings.MaxAttempts, 1, 100);
  attempt_count_ = 0;
  std::shared_ptr<TJPEGData> kept = data_;
  const double raw_size = static_cast<double>(Width()) * Height() * 3;

  RatioSearch search(WorkingProfile, settings.EqualizerFullControl);
  float r = 0, r_prev = 0, d = 0;
  int iteration = 0;
  try {
    for (;;) {
      if (iteration == 0)
        search.FirstStep(request, LastProfile);
      else
        search.NextStep(iteration, target, r, r_prev, d);
      ++iteration;
      if (search.Moved() || iteration <= 1) {
        ++attempt_count_;
        Compress();
        if (CompressedSize() == 0) break;
        r_prev = r;
        r = static_cast<float>(raw_size / static_cast<double>(CompressedSize()));
        d = std::fabs(target - r);
      }
      if (iteration == max_attempts) break;
      if (search.Stuck()) break;
      if (r > target && d < tol) break;
      // Within the tolerance but below the target: a few more tries for a
      // result at or above it.
      if (d < tol && iteration > max_attempts - 4) break;
    }
  } catch (const EAbort&) {
    data_ = kept;
    search_active_ = false;
    return;
  }
  LastProfile = request;
  search_active_ = false;
}

}  // namespace qvx
