// The held-ratio search. Each step estimates from the last two passes how far
// the levels must move to close the remaining distance to the target ratio,
// and keeps the levels on the side of the target the passes have not yet
// ruled out. The user's settings never change: the search moves only the
// working profile, whose final values also warm-start the next similar
// request.
#include "engine/ratio_search.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "imaging/rounding.h"

namespace qvx {
namespace {

// The scales the search moves on: qualities (which run over the same 1..100
// as the levels, kMinLevel..kMaxLevel) and equalizer bands.
constexpr int kMinBand = -50, kMaxBand = 50;
// A band b sits at level b + kBandToLevel on the level scale.
constexpr int kBandToLevel = 50;

// The first correction is a small, fixed move; the ratio change it causes
// gives the slope every later step is scaled by.
constexpr int kFirstLevelStep = 4;
// When the scaled level step rounds to 0, the bands make the fine moves,
// starting with this one.
constexpr int kFirstBandStep = 3;
// A step grows at most fivefold over the last one, so a flat stretch of the
// ratio curve cannot throw the levels across the whole scale.
constexpr float kMaxStepGrowth = 5.0f;
// Two passes with the same ratio give no slope: the earlier ratio is taken
// this much lower so the step is finite.
constexpr float kEqualRatioNudge = 0.01f;

// Near the ends of the scale the ratio changes fastest, so a large step
// there overshoots: steps longer than kLongStep that head into the last
// levels (below kLowEnd, above kHighEnd) are shortened to kDamping of their
// length.
constexpr int kLongStep = 8;
constexpr int kLowEnd = 12, kHighEnd = 92;
constexpr float kDamping = 0.65f;

// A request is close enough to the last one to start from its final levels
// when its ratio is within this share of the last, its levels within
// kSimilarLevels and (full control) its mean band within kSimilarBands.
constexpr float kSimilarRatioShare = 0.2f;
constexpr int kSimilarLevels = 20;
constexpr int kSimilarBands = 10;

// The warm start rescales both levels so that a blend of them, with chroma
// counting for kStartChromaWeight, equals the same blend of the request's
// with kAimChromaWeight: the start keeps the request's overall strength.
constexpr double kStartChromaWeight = 0.25;
constexpr double kAimChromaWeight = 0.3;

// A result within the tolerance but below the target keeps the search going
// while this many attempts are left, looking for one at or above it.
constexpr int kAttemptsKeptForAboveTarget = 4;
constexpr int kMaxAttemptsCap = 100;

// Limits v to lo..hi; when the bracket has crossed (lo > hi) the lower bound wins.
int LimitTo(int v, int lo, int hi) {
  if (v > hi) v = hi;
  if (v < lo) v = lo;
  return v;
}

int RoundToIntF(float v) { return static_cast<int>(Round(v)); }
int RoundToIntD(double v) { return static_cast<int>(Round(v)); }

bool IsAtBandEnd(int b) { return b == kMinBand || b == kMaxBand; }

// Near enough to the last request to start from its final levels.
bool IsSimilar(const TJPEGProfile& request, const TJPEGProfile& last) {
  if (last.ComprRatio == 0) return false;
  if (std::fabs(request.ComprRatio - last.ComprRatio) > kSimilarRatioShare * request.ComprRatio)
    return false;
  if (std::abs(request.LumQuality - last.LumQuality) > kSimilarLevels) return false;
  if (std::abs(request.ChromQuality - last.ChromQuality) > kSimilarLevels) return false;
  if (request.Grayscale != last.Grayscale ||
      request.EqualizerFullControl != last.EqualizerFullControl ||
      request.Precision != last.Precision)
    return false;
  if (request.EqualizerFullControl) {
    const auto& b = request.QualityEqualizerBand;
    const int mean = std::max(RoundToIntD((b[0] + b[1] + b[2]) / 3.0), 1);
    for (int i = 0; i < 3; ++i)
      if (std::abs(last.QualityEqualizerBand[i] - mean) > kSimilarBands) return false;
  }
  return true;
}

// The moving values of one search and the steps that moved them. The
// primary value is the luma level, or in full-control mode the bands.
class RatioSearch {
 public:
  RatioSearch(TJPEGProfile& working, bool full_control)
      : working_(working), full_control_(full_control) {}

  void FirstStep(const TJPEGProfile& request, const TJPEGProfile& last) {
    const TJPEGProfile previous = working_;
    working_ = request;
    if (IsSimilar(request, last)) {
      working_.LumQuality = previous.LumQuality;
      working_.ChromQuality = previous.ChromQuality;
      if (full_control_) working_.QualityEqualizerBand = previous.QualityEqualizerBand;
    }
    Load();
    primary_low_ = full_control_ ? kMinBand : kMinLevel;
    primary_high_ = full_control_ ? kMaxBand : kMaxLevel;
    chroma_low_ = kMinLevel;
    chroma_high_ = kMaxLevel;
    Normalise();
    Store();
  }

  // `ratio` and `previous_ratio` are the last two passes' ratios, `distance`
  // the last one's distance from the target.
  void NextStep(int iteration, float target, float ratio, float& previous_ratio, float distance) {
    Load();
    previous_direction_ = direction_;
    direction_ = ratio < target ? -1 : 1;  // too large a file: compress harder
    if (iteration == 1) previous_direction_ = direction_;
    if (full_control_)
      FullControlStep(iteration, ratio, previous_ratio, distance);
    else
      LevelsStep(iteration, ratio, previous_ratio, distance);
    Store();
  }

  bool Moved() const { return primary_step_ != 0 || chroma_step_ != 0 || band_step_ != 0; }
  bool Stuck() const { return primary_step_ == 0 && chroma_step_ == 0 && no_room_; }

 private:
  void Load() {
    luma_ = working_.LumQuality;
    chroma_ = working_.ChromQuality;
    for (int i = 0; i < kEqualizerBands; ++i) bands_[i] = working_.QualityEqualizerBand[i];
  }

  void Store() {
    working_.LumQuality = static_cast<uint8_t>(std::clamp(luma_, kMinLevel, kMaxLevel));
    working_.ChromQuality = static_cast<uint8_t>(std::clamp(chroma_, kMinLevel, kMaxLevel));
    for (int i = 0; i < kEqualizerBands; ++i)
      working_.QualityEqualizerBand[i] =
          static_cast<int8_t>(std::clamp(bands_[i], kMinBand, kMaxBand));
  }

  void Normalise() {
    if (full_control_) {
      // Changes the values only when the bands' mean level rounds to 0.
      const int sum =
          (bands_[0] + kBandToLevel) + (bands_[1] + kBandToLevel) + (bands_[2] + kBandToLevel);
      const int mean = RoundToIntD(sum / 3.0);
      const int start = std::max(mean, 1);
      for (int& b : bands_)
        b = RoundToIntD((b + kBandToLevel) * static_cast<double>(mean) / start) - kBandToLevel;
      chroma_ = RoundToIntD(chroma_ * static_cast<double>(mean) / start);
    } else {
      const int luma = working_.LumQuality, chroma = working_.ChromQuality;
      const int start = std::max(luma_ + RoundToIntD((chroma_ - luma_) * kStartChromaWeight), 1);
      const int aim = luma + RoundToIntD((chroma - luma) * kAimChromaWeight);
      luma_ = RoundToIntD(luma_ * static_cast<double>(aim) / start);
      chroma_ = RoundToIntD(chroma_ * static_cast<double>(aim) / start);
    }
  }

  // How many times the last step the next one should be: the remaining
  // distance over the ratio change the last step caused.
  static float StepGrowth(float ratio, float& previous_ratio, float distance) {
    if (ratio == previous_ratio) previous_ratio -= kEqualRatioNudge;
    return std::min(distance / std::fabs(ratio - previous_ratio), kMaxStepGrowth);
  }

  static bool HeadsIntoAnEnd(int value, int step) {
    return (value < kLowEnd && step < -kLongStep) || (value > kHighEnd && step > kLongStep);
  }

  static void Damp(int& value, int& step) {
    if (HeadsIntoAnEnd(value, step)) {
      value -= step;
      step = RoundToIntF(step * kDamping);
      value += step;
    }
  }

  int MeanOfFirstBands() const { return RoundToIntD((bands_[0] + bands_[1] + bands_[2]) / 3.0); }

  void FullControlStep(int iteration, float ratio, float& previous_ratio, float distance) {
    const int last_primary = primary_step_, last_chroma = chroma_step_;
    if (iteration == 1) {
      primary_step_ = chroma_step_ = kFirstLevelStep * direction_;
    } else {
      const float growth = StepGrowth(ratio, previous_ratio, distance);
      primary_step_ = RoundToIntF(std::fabs(last_primary * growth)) * direction_;
      chroma_step_ = RoundToIntF(std::fabs(last_chroma * growth)) * direction_;
    }
    no_room_ = IsAtBandEnd(bands_[0]) && IsAtBandEnd(bands_[1]) && IsAtBandEnd(bands_[2]) &&
               (chroma_ == kMinLevel || chroma_ == kMaxLevel);
    for (int& b : bands_) b += primary_step_;
    chroma_ += chroma_step_;
    const int mean_before = MeanOfFirstBands();
    for (int& b : bands_) b = LimitTo(b, primary_low_, primary_high_);
    const int mean_after = MeanOfFirstBands();
    primary_step_ += mean_after - mean_before;
    if (HeadsIntoAnEnd(mean_after + kBandToLevel, primary_step_)) {
      const int damped = RoundToIntF(primary_step_ * kDamping);
      for (int& b : bands_) b -= primary_step_ - damped;
      primary_step_ = damped;
    }
    const int limited = LimitTo(chroma_, chroma_low_, chroma_high_);
    chroma_step_ += limited - chroma_;
    chroma_ = limited;
    Damp(chroma_, chroma_step_);
  }

  void LevelsStep(int iteration, float ratio, float& previous_ratio, float distance) {
    const int last_primary = primary_step_, last_band = band_step_;
    if (iteration == 1) {
      primary_step_ = chroma_step_ = kFirstLevelStep * direction_;
    } else {
      // The target was crossed: keep the levels on the side it lies on.
      if (direction_ != previous_direction_ && primary_step_ != 0) {
        if (previous_direction_ < 0) {
          primary_low_ = luma_ + 1;
          chroma_low_ = chroma_ + 1;
        } else {
          primary_high_ = luma_ - 1;
          chroma_high_ = chroma_ - 1;
        }
      }
      const float growth = StepGrowth(ratio, previous_ratio, distance);
      primary_step_ = RoundToIntF(std::fabs(last_primary * growth)) * direction_;
      // Too fine for a level step: the bands take over.
      if (primary_step_ == 0)
        band_step_ = last_band == 0 ? kFirstBandStep * direction_
                                    : RoundToIntF(std::fabs(last_band * growth)) * direction_;
      chroma_step_ = primary_step_;
    }
    luma_ += primary_step_;
    chroma_ += chroma_step_;
    if (band_step_ != 0) {
      no_room_ = IsAtBandEnd(bands_[0]) && IsAtBandEnd(bands_[1]) && IsAtBandEnd(bands_[2]);
      for (int& b : bands_) b += band_step_;
    }
    int limited = LimitTo(luma_, primary_low_, primary_high_);
    primary_step_ += limited - luma_;
    luma_ = limited;
    limited = LimitTo(chroma_, chroma_low_, chroma_high_);
    chroma_step_ += limited - chroma_;
    chroma_ = limited;
    Damp(luma_, primary_step_);
    Damp(chroma_, chroma_step_);
  }

  TJPEGProfile& working_;
  bool full_control_;
  int luma_ = 0, chroma_ = 0;
  int bands_[kEqualizerBands] = {};
  // The ranges the passes have not ruled out.
  int primary_low_ = 0, primary_high_ = 0, chroma_low_ = 0, chroma_high_ = 0;
  int primary_step_ = 0, chroma_step_ = 0, band_step_ = 0;
  int direction_ = 0, previous_direction_ = 0;
  bool no_room_ = false;  // the values already sat at the ends of their scales
};

}  // namespace

void SearchRatio(TJPEGProfile& working, const TJPEGProfile& request, const TJPEGProfile& last,
                 const TRatioSearchLimits& limits, const TRatioPass& pass) {
  const float target = limits.target;
  const float tolerance = static_cast<float>(limits.tolerance_percent) * target * 0.01f;
  const int max_attempts = std::clamp(limits.max_attempts, 1, kMaxAttemptsCap);
  RatioSearch search(working, request.EqualizerFullControl);
  float ratio = 0, previous_ratio = 0, distance = 0;
  for (int iteration = 0;;) {
    if (iteration == 0)
      search.FirstStep(request, last);
    else
      search.NextStep(iteration, target, ratio, previous_ratio, distance);
    ++iteration;
    if (search.Moved() || iteration <= 1) {
      const std::optional<float> result = pass();
      if (!result) return;
      previous_ratio = ratio;
      ratio = *result;
      distance = std::fabs(target - ratio);
    }
    if (iteration == max_attempts) return;
    if (search.Stuck()) return;
    if (ratio > target && distance < tolerance) return;
    if (distance < tolerance && iteration > max_attempts - kAttemptsKeptForAboveTarget) return;
  }
}

namespace {

// The levels of one step of the ceiling search: luma at `luma`, chroma
// where the same share of the way from 1 to the starting levels puts it.
void SetCeilingLevels(TJPEGProfile& working, int luma, int start_luma, int start_chroma) {
  const int chroma = start_luma <= 1 ? 1
                                     : 1 + RoundToIntD(static_cast<double>(start_chroma - 1) *
                                                       (luma - 1) / (start_luma - 1));
  working.LumQuality = static_cast<uint8_t>(std::clamp(luma, kMinLevel, kMaxLevel));
  working.ChromQuality = static_cast<uint8_t>(std::clamp(chroma, kMinLevel, kMaxLevel));
}

}  // namespace

bool SearchSizeCeiling(TJPEGProfile& working, uint64_t size, uint64_t limit,
                       const TSizePass& pass) {
  if (size <= limit) return true;
  const int start_luma = working.LumQuality, start_chroma = working.ChromQuality;
  // Passes at `luma`; true when the result fits.
  auto fits_at = [&](int luma) -> std::optional<bool> {
    SetCeilingLevels(working, luma, start_luma, start_chroma);
    const std::optional<uint64_t> made = pass();
    if (!made) return std::nullopt;
    return *made <= limit;
  };
  // Too large at `too_large`; find a level below that fits.
  int too_large = start_luma, fitting = 0;
  for (int step = 1; fitting == 0; step *= 2) {
    const int luma = std::max(kMinLevel, start_luma - step);
    const std::optional<bool> fits = fits_at(luma);
    if (!fits) return false;
    if (*fits)
      fitting = luma;
    else if (luma == kMinLevel)
      return false;
    else
      too_large = luma;
  }
  bool last_fits = true;
  while (too_large - fitting > 1) {
    const int middle = (too_large + fitting) / 2;
    const std::optional<bool> fits = fits_at(middle);
    if (!fits) return false;
    (*fits ? fitting : too_large) = middle;
    last_fits = *fits;
  }
  // The result in hand must be the one that fits.
  if (!last_fits) {
    const std::optional<bool> fits = fits_at(fitting);
    if (!fits || !*fits) return false;
  }
  return true;
}

}  // namespace qvx
