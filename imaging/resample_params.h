// Resize parameters turned into a target size, their captions, and the list
// of most recently used parameters kept in the user's settings.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "imaging/bitmap.h"
#include "imaging/resample_settings.h"
#include "imaging/settings_store.h"

namespace qvx {

struct TargetSize {
  int64_t Width = 0;
  int64_t Height = 0;
  friend bool operator==(const TargetSize&, const TargetSize&) = default;
};

// The size a picture of w × h pixels gets from `params`. Percentages are of
// the source side, inches (thousandths) are converted with HorzDPI/VertDPI, a
// zero side of a resized image follows the other side and the source aspect,
// and a thumbnail fits inside Width × Height keeping the aspect. A thumbnail
// box with a zero height, like one with a zero width, gives 0 × 0: no
// resizing. An empty source keeps its size.
TargetSize CalcTargetSize(const ResampleSettings& params, int64_t w, int64_t h);

// True when resizing a w × h picture with `params` would change nothing (or
// make nothing): a resized image whose given sides already match, a
// thumbnail box at least as large as the picture, or a 0 × 0 target.
bool ResampleNotNeeded(const ResampleSettings& params, int64_t w, int64_t h);

// A new 24-bit bitmap of the target size. Throws EInvalidGraphic when that
// size breaks the picture limits (including a zero side).
TBitmap CreateTargetBitmap(const ResampleSettings& params, int64_t w, int64_t h,
                           const ImageLimits& limits = {});

// The caption of a list entry, e.g. "Resized Image Width:800 pixels {Bicubic HQ VF}".
std::string DescribeResampleParams(const ResampleSettings& entry);

// What ResampleHistory::Add did, so that a list control can follow it.
struct ResampleHistoryChange {
  enum class Kind { kNotAdded, kMovedToNewest, kAppended };
  Kind kind = Kind::kNotAdded;
  int old_index = -1;           // kMovedToNewest: the entry's former place, 0 = oldest
  bool dropped_oldest = false;  // kAppended: the oldest entry fell off the list
};

// The most recently used resize parameters, oldest first, stored in the
// settings group "Resampling" as "Number" and "Purpose1", "Method1",
// "Fidelity1", "WUnits1", "HUnits1", "Width1", "Height1", "Aspect1", ...
// (1 = oldest). Resolutions are not kept.
class ResampleHistory {
 public:
  static constexpr int kMaxEntries = 25;
  static constexpr const char* kGroup = "Resampling";

  // Replaces the list with the stored one (the newest kMaxEntries entries);
  // missing or unreadable values take their defaults.
  void Load(const SettingsStore& store);
  // Writes "Number" and every entry.
  void Save(SettingsStore& store) const;

  // Adds `entry` as the newest unless both sizes are 0. An entry with the
  // same purpose, sizes, units and aspect lock is moved to the newest place
  // and takes the new method and fidelity; otherwise the oldest entry is
  // dropped when the list is full.
  ResampleHistoryChange Add(const ResampleSettings& entry);

  const std::vector<ResampleSettings>& Entries() const { return entries_; }

 private:
  std::vector<ResampleSettings> entries_;
};

}  // namespace qvx
