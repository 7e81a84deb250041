// The rules behind the compression controls, free of any toolkit: which
// value a slider position writes, when a move counts as a change, how the
// luma and chroma sliders follow each other, the prefilter buttons, the
// held ratio, the highlighted ranges, which panels are enabled and where a
// parameter toolbar shows its tabs. The panels keep only the widgets and
// the flag that is set while they are being loaded.
#pragma once

#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/jpeg_image.h"
#include "engine/profile_binding.h"

namespace qvx {

class TImageDocument;

// The area a control edits: the tab "Base" (index 0) or "Selected" (1).
enum class TArea : int { kBase = 0, kSelected = 1 };
enum class TChannel { kLuma, kChroma };

// --- Recording a change --------------------------------------------------------

// A control wrote a value: a real change when it `differs` from the stored
// one; an equal value keeps a pending change and otherwise clears the state.
void RecordChange(TImageDocument& document, bool differs);
// A reset button: resets the group, then records as above; reports whether
// anything changed.
bool ResetAndRecord(TImageDocument& document, TResetGroup group);
TResetGroup EqualizerResetGroup(TArea area);
TResetGroup PrefilterResetGroup(TArea area);

// --- Levels --------------------------------------------------------------------

inline constexpr int kLevelMin = 1, kLevelMax = 100;
// Sliders show the compression level 101 − quality.
constexpr uint8_t QualityOfPosition(int position) { return QualityOfLevel(position); }
constexpr int PositionOfQuality(int quality) { return LevelOfQuality(quality); }

uint8_t& StoredQuality(TWorkingSettings& settings, TArea area, TChannel channel);

struct TLevelEdit {
  bool differs = false;
  // Where the partner slider moves when the area is tied (its own handler
  // then writes its value).
  std::optional<int> partner_position;
};
// A level slider moved to `position` by the person.
TLevelEdit EditLevel(TWorkingSettings& settings, TArea area, TChannel channel, int position,
                     bool tied, bool partner_enabled);
// The area threshold slider (it stores the position itself).
bool EditThreshold(TWorkingSettings& settings, int position);

// Turning a tie on moves chroma to luma's position when both can move.
std::optional<int> ChromaPositionOnTie(bool tied, bool luma_enabled, bool chroma_enabled,
                                       int luma_position);

// Which level sliders of a panel can move: in full-control mode the
// equalizer sets luma, and gray pictures have no chroma.
struct TLevelEnabling {
  bool luma = false;
  bool chroma = false;
};
TLevelEnabling LevelEnabling(bool panel_enabled, bool equalizer_full_control, bool grayscale);

// The positions the luma and chroma sliders take on loading, ties applied
// (luma follows chroma first, then chroma follows luma).
std::pair<int, int> LoadedLevelPositions(int luma_position, int chroma_position, bool tied,
                                         TLevelEnabling enabled);

// --- Equalizer -----------------------------------------------------------------

inline constexpr int kBandMin = 0, kBandMax = 100;
constexpr int8_t BandOfPosition(int position) { return static_cast<int8_t>(50 - position); }
constexpr int PositionOfBand(int band) { return 50 - band; }
std::array<int8_t, kEqualizerBands>& StoredBands(TWorkingSettings& settings, TArea area);
const std::array<int8_t, kEqualizerBands>& StoredBands(const TWorkingSettings& settings,
                                                       TArea area);
bool EditBand(TWorkingSettings& settings, TArea area, int band, int position);

// --- Held ratio ----------------------------------------------------------------

struct THoldRatioEdit {
  bool differs = false;
  float target = 0;
};
// The hold button is `down` with `box_text` in the ratio box. Nothing
// (nullopt) when the box holds no number; else the new target is stored in
// ComprRatio and, when positive, offered as the next SuggestedRatio.
std::optional<THoldRatioEdit> EditHoldRatio(TJPEGImage& image, bool down,
                                            std::string_view box_text);
// What the ratio box shows (at most three characters).
std::string RatioBoxText(int suggested_ratio);

// --- Prefilters ----------------------------------------------------------------

inline constexpr int kPrefilterCount = 5;  // tags 1..5, the TPrefilterKind values
inline constexpr int kRadiusMin = 1, kRadiusMax = 9;
int32_t& StoredActiveFilter(TWorkingSettings& settings, TArea area);
std::array<uint8_t, 6>& StoredFilterLevels(TWorkingSettings& settings, TArea area);
int32_t& StoredRadius(TWorkingSettings& settings, TArea area);
int32_t StoredActiveFilter(const TWorkingSettings& settings, TArea area);
const std::array<uint8_t, 6>& StoredFilterLevels(const TWorkingSettings& settings, TArea area);
int32_t StoredRadius(const TWorkingSettings& settings, TArea area);

// Whether switching the active prefilter from `old_kind` to `new_kind`
// (0: none) changes the picture, given the level of each kind.
bool PrefilterSwitchChanges(int old_kind, int new_kind, const std::array<uint8_t, 6>& levels);
// A prefilter button of `tag` is now `down` (or up): stores the area's
// active kind and says whether it changed the picture.
bool PressPrefilter(TWorkingSettings& settings, TArea area, int tag, bool down);
struct TPrefilterSliderEdit {
  bool level_differs = false;   // recorded first
  bool switch_changes = false;  // then the button logic of its prefilter
};
// A prefilter slider moved: stores the level and makes its prefilter the
// active one.
TPrefilterSliderEdit EditPrefilterLevel(TWorkingSettings& settings, TArea area, int tag,
                                        int position);
// The radius slider; a change counts only while a prefilter is active.
bool EditRadius(TWorkingSettings& settings, TArea area, int radius);

// --- Profiles on activation ------------------------------------------------------

// Whether an activated document takes the start-up profile: the setting
// "InitComprParams" asks for one (1 the last used, 2 the named one), Keep
// Compression Profile is up, and no profile was applied to it yet.
bool StartupProfileDue(int init_compr_params, bool keep_profile_down, bool profile_applied);

// --- Highlighted ranges --------------------------------------------------------

// A highlighted range of a slider; start >= end shows none.
struct THighlight {
  int start = 0;
  int end = 0;
  friend bool operator==(const THighlight&, const THighlight&) = default;
};
inline constexpr THighlight kNoHighlight{};
// A base-area level slider: between itself and its partner (50 when the
// partner cannot move) while a ratio is held, else from 1 to itself.
THighlight BaseLevelHighlight(bool enabled, int position, std::optional<int> partner_position,
                              bool holding_ratio);
// Selected-area levels, the threshold, opacity and tolerance: minimum to position.
THighlight FromMinimumHighlight(bool enabled, int minimum, int position);
THighlight BandHighlight(int position, bool full_control, bool holding_ratio);
// Prefilter levels and the radius show only while their prefilter is active.
THighlight PrefilterHighlight(bool active, int minimum, int position);

// The highlight bar inside a slider's groove `track` for the range
// start..end of min..max, with a thumb `thumb_length` pixels long along the
// track; none when the range is empty. Rectangles have exclusive right and
// bottom edges.
struct TrackRect {
  int left = 0, top = 0, right = 0, bottom = 0;
  friend bool operator==(const TrackRect&, const TrackRect&) = default;
};
std::optional<TrackRect> TrackHighlight(const TrackRect& track, bool horizontal, int thumb_length,
                                        int min, int max, int start, int end);

// --- Enabling ------------------------------------------------------------------

struct TPanelEnabling {
  bool tabs = false;
  bool base_levels = false;
  bool selected_levels = false;
  bool equalizer = false;
  bool prefilters = false;
  bool watermark_panels = false;
};
// `document` is false without an active document (the rest is then ignored).
TPanelEnabling PanelEnabling(bool document, TArea shown, bool selective, bool has_watermarks);

// --- Toolbar shape -------------------------------------------------------------

enum class TTabSide { kLeft, kTop };
// Tabs go to the top when the toolbar becomes narrower than 0.9 × its
// height, back to the left side when wider than 1.2 × its height.
TTabSide TabSideFor(TTabSide current, int width, int height);
// Each tab is half the level panel's extent along the tabs, less 2.
constexpr int TabLength(int panel_extent) { return panel_extent / 2 - 2; }

}  // namespace qvx
