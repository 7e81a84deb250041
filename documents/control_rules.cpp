/*
 * Turns edits on the compression controls into writes on the stored settings of the base or the
 * selected area, and reports whether each write changed the stored value, the kind of flag
 * RecordChange takes. Accessor functions pick between parallel base and Sel-prefixed fields from a
 * TArea, any area but kBase meaning the selected one, and the edit functions write through the
 * references they return. The rest compute, without state, which slider range to highlight and
 * where to draw it, which panels are enabled and which side the toolbar tabs take.
 */
#include "documents/control_rules.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

#include "documents/image_document.h"
#include "imaging/rounding.h"

namespace qvx {

// --- Recording a change --------------------------------------------------------

void RecordChange(TImageDocument& document, bool differs) {
  // NoteChange gets false only for an unchanged edit on a document with no changes counted; once
  // ChangeCount is above zero it always gets true.
  document.NoteChange(differs || document.ChangeCount() > 0);
}

// Only forwards to ResetSettings and returns its result.
bool ResetAndRecord(TImageDocument& document, TResetGroup group) {
  return document.ResetSettings(group);
}

TResetGroup EqualizerResetGroup(TArea area) {
  return area == TArea::kBase ? TResetGroup::kBaseEqualizer : TResetGroup::kSelectedEqualizer;
}
TResetGroup PrefilterResetGroup(TArea area) {
  return area == TArea::kBase ? TResetGroup::kBasePrefilter : TResetGroup::kSelectedPrefilter;
}

// --- Levels --------------------------------------------------------------------

uint8_t& StoredQuality(TWorkingSettings& settings, TArea area, TChannel channel) {
  // Returns a reference so the caller can write the quality back; a non-luma channel picks the
  // chroma field.
  if (area == TArea::kBase)
    return channel == TChannel::kLuma ? settings.LumQuality : settings.ChromQuality;
  return channel == TChannel::kLuma ? settings.SelLumQuality : settings.SelChromQuality;
}

TLevelEdit EditLevel(TWorkingSettings& settings, TArea area, TChannel channel, int position,
                     bool tied, bool partner_enabled) {
  // The position is converted with QualityOfPosition and compared as a quality, so two positions
  // that map to the same quality count as no change.
  uint8_t& stored = StoredQuality(settings, area, channel);
  const uint8_t quality = QualityOfPosition(position);
  TLevelEdit edit;
  edit.differs = quality != stored;
  stored = quality;
  // The partner follows only when the channels are tied and it is enabled; otherwise
  // partner_position keeps its TLevelEdit default.
  if (tied && partner_enabled) edit.partner_position = position;
  return edit;
}

bool EditThreshold(TWorkingSettings& settings, int position) {
  const bool differs = settings.SelThreshold != position;
  settings.SelThreshold = static_cast<uint8_t>(position);
  return differs;
}

std::optional<int> ChromaPositionOnTie(bool tied, bool luma_enabled, bool chroma_enabled,
                                       int luma_position) {
  if (tied && luma_enabled && chroma_enabled) return luma_position;
  return std::nullopt;
}

TLevelEnabling LevelEnabling(bool panel_enabled, bool equalizer_full_control, bool grayscale) {
  // Luma is locked while the equalizer has full control and chroma while the image is gray; e.g.
  // panel on, full control, colour gives {false, true}.
  return {panel_enabled && !equalizer_full_control, panel_enabled && !grayscale};
}

std::pair<int, int> LoadedLevelPositions(int luma_position, int chroma_position, bool tied,
                                         TLevelEnabling enabled) {
  // Order matters: when tied with both enabled, luma takes chroma's position first and chroma then
  // copies that same value, so (30, 70) gives (70, 70); with only chroma enabled it gives (30,
  // 30).
  if (tied && enabled.luma) luma_position = chroma_position;
  if (tied && enabled.chroma) chroma_position = luma_position;
  return {luma_position, chroma_position};
}

// --- Equalizer -----------------------------------------------------------------

std::array<int8_t, kEqualizerBands>& StoredBands(TWorkingSettings& settings, TArea area) {
  return area == TArea::kBase ? settings.QualityEqualizerBand : settings.SelQualityEqualizerBand;
}

const std::array<int8_t, kEqualizerBands>& StoredBands(const TWorkingSettings& settings,
                                                       TArea area) {
  return area == TArea::kBase ? settings.QualityEqualizerBand : settings.SelQualityEqualizerBand;
}

bool EditBand(TWorkingSettings& settings, TArea area, int band, int position) {
  // at() throws std::out_of_range for a band outside the array before anything is stored; a
  // negative band becomes a huge index through the size_t cast and throws too.
  int8_t& stored = StoredBands(settings, area).at(static_cast<size_t>(band));
  const int8_t value = BandOfPosition(position);
  const bool differs = stored != value;
  stored = value;
  return differs;
}

// --- Held ratio ----------------------------------------------------------------

namespace {

// The number must fill the whole text after outer spaces are trimmed: "  12.5 " gives 12.5, while
// "12x", an empty box, a leading "+" (rejected by from_chars) and "inf" (rejected by isfinite)
// give nothing.
std::optional<double> ParseNumber(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  if (text.empty()) return std::nullopt;
  double value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value))
    return std::nullopt;
  return value;
}

}  // namespace

std::optional<THoldRatioEdit> EditHoldRatio(TJPEGImage& image, bool down,
                                            std::string_view box_text) {
  // Unparseable text returns nothing and leaves the image unchanged.
  const std::optional<double> number = ParseNumber(box_text);
  if (!number) return std::nullopt;
  THoldRatioEdit edit;
  // A huge number is held as the largest ratio the box can show.
  if (down)
    edit.target = static_cast<float>(std::clamp(RoundToInt(std::min(*number, 1e6)), 1, 999));
  // Compared after rounding, so 10.2 against a stored 10.4 is no change.
  edit.differs = RoundToInt(image.settings.ComprRatio) != RoundToInt(edit.target);
  image.settings.ComprRatio = edit.target;
  if (edit.target > 0) image.SuggestedRatio = RoundToInt(edit.target);
  return edit;
}

std::string RatioBoxText(int suggested_ratio) {
  // 0 shows as "1" and 1500 as "999".
  return std::to_string(std::clamp(suggested_ratio, 1, 999));
}

// --- Prefilters ----------------------------------------------------------------

int32_t& StoredActiveFilter(TWorkingSettings& settings, TArea area) {
  // These six accessors share one rule: kBase selects the base field and any other area the Sel
  // field; the mutable ones return references for the edit functions below.
  return area == TArea::kBase ? settings.ActiveFilter : settings.SelActiveFilter;
}
std::array<uint8_t, 6>& StoredFilterLevels(TWorkingSettings& settings, TArea area) {
  return area == TArea::kBase ? settings.FilterLevels : settings.SelFilterLevels;
}
int32_t& StoredRadius(TWorkingSettings& settings, TArea area) {
  return area == TArea::kBase ? settings.FilterRadius : settings.SelFilterRadius;
}
int32_t StoredActiveFilter(const TWorkingSettings& settings, TArea area) {
  return area == TArea::kBase ? settings.ActiveFilter : settings.SelActiveFilter;
}
const std::array<uint8_t, 6>& StoredFilterLevels(const TWorkingSettings& settings, TArea area) {
  return area == TArea::kBase ? settings.FilterLevels : settings.SelFilterLevels;
}
int32_t StoredRadius(const TWorkingSettings& settings, TArea area) {
  return area == TArea::kBase ? settings.FilterRadius : settings.SelFilterRadius;
}

namespace {

int LevelOf(int kind, const std::array<uint8_t, 6>& levels) {
  // A kind in 1..kPrefilterCount reads the level at the index equal to the kind; 0 or any other
  // kind counts as level 0.
  return kind >= 1 && kind <= kPrefilterCount ? levels[static_cast<size_t>(kind)] : 0;
}

}  // namespace

// Turning a filter on or off counts only if its level is above zero, and moving between two
// filters counts if they differ and either has a level; e.g. kind 2 to kind 3 with both levels 0
// gives false.
bool PrefilterSwitchChanges(int old_kind, int new_kind, const std::array<uint8_t, 6>& levels) {
  const int old_level = LevelOf(old_kind, levels);
  const int new_level = LevelOf(new_kind, levels);
  if (old_kind == 0) return new_kind != 0 && new_level > 0;
  if (new_kind == 0) return old_level > 0;
  return new_kind != old_kind && old_level + new_level > 0;
}

bool PressPrefilter(TWorkingSettings& settings, TArea area, int tag, bool down) {
  int32_t& active = StoredActiveFilter(settings, area);
  const int new_kind = down ? tag : 0;
  // Computed before active is overwritten, because the comparison needs the old kind.
  const bool changes = PrefilterSwitchChanges(active, new_kind, StoredFilterLevels(settings, area));
  active = new_kind;
  return changes;
}

TPrefilterSliderEdit EditPrefilterLevel(TWorkingSettings& settings, TArea area, int tag,
                                        int position) {
  uint8_t& stored = StoredFilterLevels(settings, area).at(static_cast<size_t>(tag));
  TPrefilterSliderEdit edit;
  // Only the low seven bits are compared, though the whole position is stored.
  edit.level_differs = (stored & 0x7F) != (position & 0x7F);
  stored = static_cast<uint8_t>(position);
  // Setting a level also presses that prefilter's button, so the switch test sees the level just
  // stored; e.g. for a tag in 1..kPrefilterCount, active 0, old level 0 and position 20 make both
  // flags true.
  edit.switch_changes = PressPrefilter(settings, area, tag, true);
  return edit;
}

bool EditRadius(TWorkingSettings& settings, TArea area, int radius) {
  int32_t& stored = StoredRadius(settings, area);
  // A radius change counts only while a prefilter is active in that area, but the radius is stored
  // either way.
  const bool differs = StoredActiveFilter(settings, area) != 0 && stored != radius;
  stored = radius;
  return differs;
}

// --- Profiles on activation ------------------------------------------------------

bool StartupProfileDue(int init_compr_params, bool keep_profile_down, bool profile_applied) {
  // Due only for init_compr_params 1 or 2, with the keep-profile button up and no profile applied
  // yet.
  return (init_compr_params == 1 || init_compr_params == 2) && !keep_profile_down &&
         !profile_applied;
}

// --- Highlighted ranges --------------------------------------------------------

THighlight BaseLevelHighlight(bool enabled, int position, std::optional<int> partner_position,
                              bool holding_ratio) {
  // Disabled sliders show nothing; otherwise the range runs from kLevelMin to the thumb, or, while
  // a ratio is held, between the thumb and the partner, which is taken as 50 when absent, so
  // position 80 gives {50, 80}.
  if (!enabled) return kNoHighlight;
  if (!holding_ratio) return {kLevelMin, position};
  const int partner = partner_position.value_or(50);
  return {std::min(position, partner), std::max(position, partner)};
}

THighlight FromMinimumHighlight(bool enabled, int minimum, int position) {
  return enabled ? THighlight{minimum, position} : kNoHighlight;
}

THighlight BandHighlight(int position, bool full_control, bool holding_ratio) {
  // Full control without a held ratio highlights from the thumb to kBandMax; otherwise it runs
  // from the thumb to the middle, e.g. 30 gives {30, 50} and 70 gives {50, 70}.
  if (full_control && !holding_ratio) return {position, kBandMax};
  return {std::min(50, position), std::max(50, position)};
}

THighlight PrefilterHighlight(bool active, int minimum, int position) {
  return active ? THighlight{minimum, position} : kNoHighlight;
}

namespace {

// The margin at both ends of the bar grows with the thumb, so the bar's
// ends line up with the thumb's centre.
int ThumbMargin(int thumb_length) {
  // E.g. a thumb of 11 gives 2, 15 gives 3, 20 gives 4 and 23 gives 5.
  if (thumb_length < 13) return 2;
  if (thumb_length <= 17) return 3;
  if (thumb_length <= 22) return 4;
  return 5;
}

}  // namespace

std::optional<TrackRect> TrackHighlight(const TrackRect& track, bool horizontal, int thumb_length,
                                        int min, int max, int start, int end) {
  // An empty or reversed range, or a max not above min, draws nothing.
  if (start >= end || max <= min) return std::nullopt;
  const int m = ThumbMargin(thumb_length);
  const int length = horizontal ? track.right - track.left : track.bottom - track.top;
  const double span = max - min;
  // The end scales over one pixel less than the start. E.g. horizontal track 0..100, thumb 20 (m =
  // 4), min 0, max 100, start 25, end 100: from = 23 + 4 = 27 and to = 91 + 4 = 95.
  const int from = RoundToInt((length - 2 * m) * ((start - min) / span)) + m;
  const int to = RoundToInt((length - 2 * m - 1) * ((end - min) / span)) + m;
  TrackRect bar;
  if (horizontal) {
    bar = {track.left + from, track.top + 3, track.left + to, track.bottom - 3};
    // A 3-pixel inset on a short track leaves no height, so the bar is widened by one pixel each
    // way; e.g. top 0, bottom 6 gives 2..4.
    if (bar.bottom <= bar.top) {
      --bar.top;
      ++bar.bottom;
    }
  } else {
    bar = {track.left + 3, track.top + from, track.right - 2, track.top + to};
  }
  return bar;
}

// --- Enabling ------------------------------------------------------------------

TPanelEnabling PanelEnabling(bool document, TArea shown, bool selective, bool has_watermarks) {
  if (!document) return {};
  TPanelEnabling e;
  e.tabs = true;
  e.base_levels = true;
  e.selected_levels = selective;
  // The equalizer and prefilters are available for the base area, or for the selected area only
  // with selective compression; the watermark panels follow only whether watermarks exist.
  e.equalizer = e.prefilters = shown == TArea::kBase || selective;
  e.watermark_panels = has_watermarks;
  return e;
}

// --- Toolbar shape -------------------------------------------------------------

TTabSide TabSideFor(TTabSide current, int width, int height) {
  // The two thresholds give hysteresis: a left bar moves to the top below 0.9 of the height and a
  // top bar returns left above 1.2, so 100 by 105 keeps either side; any other current value comes
  // back unchanged.
  if (current == TTabSide::kLeft && width < 0.9 * height) return TTabSide::kTop;
  if (current == TTabSide::kTop && width > 1.2 * height) return TTabSide::kLeft;
  return current;
}

}  // namespace qvx
