// The most recently used resize parameters of the resize dialog and the
// profile editor, kept in the user's settings.
#pragma once

#include <vector>

#include "imaging/resample_settings.h"
#include "imaging/settings_store.h"

namespace qvx {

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
