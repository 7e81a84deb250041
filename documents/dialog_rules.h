// The rules of the small settings dialogs, kept apart from their widgets:
// Preferences (which default-compression choice and profile it shows, what
// OK stores), Integrity marks, Change Resolution and the comment's keep flag.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "documents/app_settings.h"
#include "engine/profile.h"

namespace qvx {

// --- Preferences -------------------------------------------------------------------

inline constexpr int kDelayStepMs = 100;
inline constexpr int kMinAttemptsShown = 3;  // the spin button's lower end

enum TInitChoice { kInitProgramDefaults = 0, kInitLastProfile = 1, kInitNamedProfile = 2 };

struct TDefaultProfileChoice {
  int choice = kInitProgramDefaults;  // TInitChoice
  // Item of the profile list: 0 is "Choose a name of profile from the list...",
  // item i > 0 is profile_names[i − 1].
  int profile_item = 0;
  bool list_enabled() const { return choice == kInitNamedProfile; }
};

// What the dialog shows for the settings' "InitComprParams" and
// "NameDefProfile": a named profile only when the name is in the list.
TDefaultProfileChoice ShownDefaultProfile(const TAppSettings& settings,
                                          const std::vector<std::string>& profile_names);
// What OK stores: the named profile counts only with a profile picked (else
// program defaults, and the name stays as it was).
void StoreDefaultProfile(TAppSettings& settings, const TDefaultProfileChoice& shown,
                         const std::vector<std::string>& profile_names);

// --- Integrity marks ---------------------------------------------------------------------

// The dialog asks for 1..kMaxRestartInterval MCUs when marks are inserted.
inline constexpr int kMinMarkInterval = 1;
inline constexpr int kDefaultMarkInterval = 24;

struct TIntegrityMarks {
  bool insert = false;
  int interval = kDefaultMarkInterval;
};

TIntegrityMarks ShownIntegrityMarks(uint32_t restart_interval);
// The restart interval OK gives the document.
uint32_t RestartIntervalOf(const TIntegrityMarks& marks);

// --- Change Resolution -----------------------------------------------------------------


struct TResolutionValues {
  int horz = 96, vert = 96;
  bool equal = true;             // "Horizontal and vertical values are equal"
  bool profile_default = false;  // "Default values to be applied with this Compression Profile"
};

// The values shown on opening: clamped, and "equal" when they are.
TResolutionValues ShownResolution(int horz, int vert, bool profile_default);
// One value edited: with "equal" checked the other follows.
void EditResolution(TResolutionValues& values, bool horizontal, int value);
// "Equal" checked or unchecked: checking sets both to the larger.
void SetResolutionEqual(TResolutionValues& values, bool equal);

// --- Comment -------------------------------------------------------------------------------

// The keep mask with the comment bit (kKeepComment) set or cleared.
uint32_t WithCommentKept(uint32_t keep_mask, bool keep);

}  // namespace qvx
