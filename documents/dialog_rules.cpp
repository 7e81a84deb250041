/*
 * Converts between stored settings and what the small dialogs show, and back. The Shown* functions
 * build dialog state from settings when a dialog opens. StoreDefaultProfile, RestartIntervalOf and
 * the resolution edit functions turn edited state back into values, clamping them to the dialogs'
 * ranges. WithCommentKept only sets or clears one bit of a keep mask.
 */
#include "documents/dialog_rules.h"

#include <algorithm>

namespace qvx {

// Any InitComprParams other than 1 or 2 shows program defaults. The list item is the index + 1,
// because item 0 is the prompt. A name missing from the list keeps the named choice but picks item
// 0.
TDefaultProfileChoice ShownDefaultProfile(const TAppSettings& settings,
                                          const std::vector<std::string>& profile_names) {
  TDefaultProfileChoice shown;
  if (settings.InitComprParams == kInitLastProfile) shown.choice = kInitLastProfile;
  if (settings.InitComprParams == kInitNamedProfile) {
    shown.choice = kInitNamedProfile;
    auto it = std::find(profile_names.begin(), profile_names.end(), settings.NameDefProfile);
    if (it != profile_names.end())
      shown.profile_item = static_cast<int>(it - profile_names.begin()) + 1;
  }
  return shown;
}

void StoreDefaultProfile(TAppSettings& settings, const TDefaultProfileChoice& shown,
                         const std::vector<std::string>& profile_names) {
  // The range check makes an item beyond the list, such as 7 with two names, fall back like item
  // 0. The choice then becomes program defaults and NameDefProfile is left unchanged.
  const bool named = shown.choice == kInitNamedProfile && shown.profile_item > 0 &&
                     shown.profile_item <= static_cast<int>(profile_names.size());
  if (named) {
    settings.InitComprParams = kInitNamedProfile;
    settings.NameDefProfile = profile_names[static_cast<size_t>(shown.profile_item - 1)];
    return;
  }
  settings.InitComprParams =
      shown.choice == kInitLastProfile ? kInitLastProfile : kInitProgramDefaults;
}

TIntegrityMarks ShownIntegrityMarks(uint32_t restart_interval) {
  // An interval of 0 means no marks, and the dialog shows the default of 24 unchecked. Larger
  // intervals are capped, so 70000 shows as 9999.
  if (restart_interval == 0) return {};
  return {true, static_cast<int>(std::min<uint32_t>(restart_interval, kMaxRestartInterval))};
}

uint32_t RestartIntervalOf(const TIntegrityMarks& marks) {
  if (!marks.insert) return 0;
  // An interval of 0 entered with marks checked is raised to 1.
  return static_cast<uint32_t>(std::clamp(marks.interval, kMinMarkInterval, kMaxRestartInterval));
}

TResolutionValues ShownResolution(int horz, int vert, bool profile_default) {
  TResolutionValues values;
  values.horz = std::clamp(horz, kMinDpi, kMaxProfileDpi);
  values.vert = std::clamp(vert, kMinDpi, kMaxProfileDpi);
  values.equal = values.horz == values.vert;
  values.profile_default = profile_default;
  return values;
}

void EditResolution(TResolutionValues& values, bool horizontal, int value) {
  value = std::clamp(value, kMinDpi, kMaxProfileDpi);
  (horizontal ? values.horz : values.vert) = value;
  // With equal checked, both values take the clamped value, whichever side was edited.
  if (values.equal) values.horz = values.vert = value;
}

void SetResolutionEqual(TResolutionValues& values, bool equal) {
  values.equal = equal;
  // Checking equal raises the smaller value to the larger, so neither value is lowered.
  if (equal) values.horz = values.vert = std::max(values.horz, values.vert);
}

uint32_t WithCommentKept(uint32_t keep_mask, bool keep) {
  // Only the kKeepComment bit changes; the other bits of the mask are kept.
  return keep ? keep_mask | kKeepComment : keep_mask & ~kKeepComment;
}

}  // namespace qvx
