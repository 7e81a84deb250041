// The rule every engine progress report follows: the first call only starts
// the clock; after that at most one report per interval, and never one that
// repeats the previous percentage.
#pragma once

#include <chrono>
#include <optional>

#include "engine/codec/jpeg_compressor.h"

namespace qvx {

class TProgressThrottle {
 public:
  explicit TProgressThrottle(std::chrono::milliseconds interval) : interval_(interval) {}

  // True when enough time has passed since the last report (the first call
  // only records the time and returns false).
  bool Due() {
    auto now = std::chrono::steady_clock::now();
    if (!last_) {
      last_ = now;
      return false;
    }
    return now - *last_ >= interval_;
  }

  // True when `percent` differs from the last reported value; then it is
  // recorded as reported, with the time.
  bool Report(int percent) {
    if (percent == last_percent_) return false;
    last_percent_ = percent;
    last_ = std::chrono::steady_clock::now();
    return true;
  }

 private:
  std::chrono::milliseconds interval_;
  std::optional<std::chrono::steady_clock::time_point> last_;
  int last_percent_ = -1;
};

// The percentage of a codec run: passes share the bar equally.
inline int PlainPassPercent(const TCodecProgress& p) {
  double fraction = p.pass_limit > 0 ? static_cast<double>(p.pass_counter) / p.pass_limit : 0;
  int total = p.total_passes > 0 ? p.total_passes : 1;
  return static_cast<int>((fraction + p.completed_passes) * 100 / total);
}

}  // namespace qvx
