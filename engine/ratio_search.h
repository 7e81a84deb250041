// Holding a compression ratio: the levels (or, in equalizer full-control
// mode, the bands and the chroma level) are moved after each compression
// pass until the result's ratio meets the target. The ratio is the
// uncompressed 24-bit size divided by the compressed size.
#pragma once

#include <cstdint>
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

// One compression pass with the working profile's current levels: the
// result's size in bytes, or nothing when the pass produced no data.
using TSizePass = std::function<std::optional<uint64_t>()>;

// Brings a result of `size` bytes, made with `working`'s levels, under a
// ceiling of `limit` bytes: the luma level steps down (1, 2, 4... below
// where it started) until a pass fits, then halves the gap to the last level
// that did not; the chroma level moves in proportion, reaching 1 with the
// luma level. `working` ends at the highest level found that fits, and the
// last pass is made with it. False when even levels 1 and 1 give more than
// `limit` bytes (the last pass is then that one) or a pass produced no data.
bool SearchSizeCeiling(TJPEGProfile& working, uint64_t size, uint64_t limit,
                       const TSizePass& pass);

}  // namespace qvx
