// The rules of the profile editor ("Create/Edit Compression Profile")
// without its widgets: the read-only list of the profile's parameters with
// their kinds, the mask tree's groups and leaves, the entries of its resize
// list, and what OK makes of the profile.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "engine/profile.h"
#include "imaging/resample_settings.h"

namespace qvx {

struct TProfileRow {
  std::string name;
  std::string value;
  std::string kind;  // "Rel." (the ratio hold adjusts it), "Abs." or empty
  friend bool operator==(const TProfileRow&, const TProfileRow&) = default;
};

inline constexpr int kProfileRowCount = 34;

// The 34 rows for `profile`; `independent_ratio` is the dialog's choice
// "Independent value. Hold invariable about", which makes the levels "Rel.".
std::vector<TProfileRow> ProfileRows(const TJPEGProfile& profile, bool independent_ratio);

struct TMaskLeaf {
  const char* group;
  const char* caption;
  int bit;
};
inline constexpr const char* kMaskGroups[] = {"Common", "Base Area", "Selected Area"};
// The leaves of the mask tree in their order, each standing for one bit.
std::span<const TMaskLeaf> MaskLeaves();
// Every bit but Integrity marks, Text comments and Resolution.
inline constexpr uint16_t kDefaultProfileMask = 0xBE7F;
// The mask of the checked leaves (bits above 15 are not part of it).
uint16_t MaskOfLeaves(const std::vector<bool>& checked);

inline constexpr int kMinHeldRatio = 1;
inline constexpr int kMaxHeldRatio = 200;

// The resize list after its fixed first entry: the profile's own resize
// parameters when it has some, then the recent ones, newest first.
std::vector<ResampleSettings> ProfileResizeEntries(
    const TJPEGProfile& profile, const std::vector<ResampleSettings>& recent_oldest_first);

struct TProfileEdits {
  std::string name;
  bool independent_ratio = false;
  int ratio = 20;
  // The chosen resize entry when the resize box is ticked and one is picked.
  std::optional<ResampleSettings> resize;
  uint16_t mask = kDefaultProfileMask;
};

// What OK does to the dialog's copy: the name (at most 64 characters), the
// resize parameters (or none, with the resolution kept either way), the
// held ratio, the mask.
void ApplyProfileEdits(TJPEGProfile& profile, const TProfileEdits& edits);

}  // namespace qvx
