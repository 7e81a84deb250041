// Holding a compression ratio: the levels (or, in equalizer full-control
// mode, the bands and the chroma level) are moved after each compression
// pass until the result's ratio meets the target. The ratio is the
// uncompressed 24-bit size divided by the compressed size.
#pragma once

#include <functional>
#include <optional>

#include "engine/profile.h"

namespace qvx {

struct TRatioSearchLimits {
  float target = 0;           // the ratio to hold, above 0
  int tolerance_percent = 5;  // how far from the target, in percent of it, is near enough
  int max_attempts = 10;      // passes at most (taken as 1..100)
};

// One compression pass with the working profile's current values: the
// result's ratio, or nothing when the pass produced no data. May throw.
using TRatioPass = std::function<std::optional<float>()>;

// Runs passes until the ratio meets the target within the tolerance, the
// values can move no further, a pass produces no data or the attempts run
// out. `working` starts as `request`, keeping its own levels when the request
// is close to `last` (the previous search's request), and holds the values
// of the last pass afterwards. Whatever a pass throws passes through.
void SearchRatio(TJPEGProfile& working, const TJPEGProfile& request, const TJPEGProfile& last,
                 const TRatioSearchLimits& limits, const TRatioPass& pass);

}  // namespace qvx
