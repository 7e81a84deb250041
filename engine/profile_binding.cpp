/*
 * Moves settings between an engine (TJPEGImage) and a TJPEGProfile. CaptureProfile copies every
 * working setting, the comment text, up to 16 watermarks and the finished selections packed into
 * SelData. ApplyProfile writes back only the groups set in the profile's MatchMask, and always
 * copies the name and both masks. ApplyProfileFile captures the engine, loads the file over that
 * capture and applies the result. ResetGroup restores one panel group, and the precision helpers
 * convert between sampling factors and precision codes 0, 1 and 2.
 */
#include "engine/profile_binding.h"

#include <algorithm>

#include "engine/profile_file.h"
#include "imaging/rounding.h"

namespace qvx {
namespace {

// What the reset buttons restore: the middle of the 1..100 level scale and
// the prefilter radius a new document starts with.
constexpr uint8_t kDefaultLevel = 50;
constexpr int32_t kDefaultFilterRadius = 5;

// Kinds 1..5 index FilterLevels and SelFilterLevels; 0 is no prefilter, and this check keeps other
// values out of the arrays.
bool ValidFilterKind(int32_t kind) { return kind >= 1 && kind <= 5; }

// Packs the finished selections into SelData; a unit that no longer fits
// into the record's capacity is dropped with all after it.
void CaptureSelections(const TJPEGImage& image, TJPEGProfile& p) {
  int used = 0;
  int units = 0;
  for (const TSelectionRecord& rec : image.Selections) {
    if (!rec.finished) continue;
    // A unit is its kind, then x1 y1 x2 y2 for a rectangle or ellipse, or a vertex count and x, y
    // pairs for a polygon; any other kind is stored as the kind alone.
    std::vector<int32_t> unit{rec.shape};
    if (rec.shape == kSelRectangle || rec.shape == kSelEllipse) {
      unit.insert(unit.end(), {rec.start.x, rec.start.y, rec.end.x, rec.end.y});
    } else if (rec.shape == kSelPolygon) {
      unit.push_back(static_cast<int32_t>(rec.vertices.size()));
      for (const TUnitPoint& v : rec.vertices) unit.insert(unit.end(), {v.x, v.y});
    }
    // The leading 1 is the NumSelUnits slot counted in SelDataLength. The break also drops later
    // units that would fit, so units keep their order with no gaps.
    if (1 + used + static_cast<int>(unit.size()) > kSelDataCapacity) break;
    std::copy(unit.begin(), unit.end(), p.SelData.begin() + used);
    used += static_cast<int>(unit.size());
    ++units;
  }
  // With no units the counts stay at the zeros that Zero() gave.
  if (units == 0) return;
  p.NumSelUnits = units;
  p.SelDataLength = 1 + used;
}

void ApplySelections(TJPEGImage& image, const TJPEGProfile& p) {
  // A profile with no units leaves the engine's selections as they are.
  if (p.NumSelUnits <= 0) return;
  image.Selections.clear();
  int pos = 0;
  // Reads past the capacity yield 0 and never index beyond SelData.
  auto next = [&]() -> int32_t { return pos < kSelDataCapacity ? p.SelData[pos++] : 0; };
  for (int u = 0; u < p.NumSelUnits && pos < kSelDataCapacity; ++u) {
    TSelectionRecord rec;
    int32_t kind = next();
    // Unknown kinds become records with that shape and no coordinates.
    rec.shape = static_cast<uint8_t>(kind);
    rec.finished = true;
    if (kind == kSelRectangle || kind == kSelEllipse) {
      rec.start = {next(), next()};
      rec.end = {next(), next()};
    } else if (kind == kSelPolygon) {
      // A negative count gives no vertices.
      int32_t count = std::clamp(next(), 0, kSelDataCapacity);
      for (int32_t i = 0; i < count && pos < kSelDataCapacity; ++i)
        rec.vertices.push_back({next(), next()});
      // Start and end come from the first and last vertices, so polygon records carry them too.
      if (!rec.vertices.empty()) {
        rec.start = rec.vertices.front();
        rec.end = rec.vertices.back();
      }
    }
    image.Selections.push_back(std::move(rec));
  }
}

void ApplyWatermarks(TJPEGImage& image, const TJPEGProfile& p) {
  int count = std::clamp(p.NumOverlays, 0, kMaxProfileOverlays);
  auto& list = image.WatermarkList;
  // A count that differs from the current list rebuilds the list. An equal count updates the
  // existing overlays in place, which keeps their loaded pictures.
  if (static_cast<int>(list.size()) != count) list.clear();
  std::vector<bool> is_new(count, false);
  if (list.empty()) {
    for (int i = 0; i < count; ++i) {
      image.AddWatermark();
      is_new[i] = true;
    }
  }
  for (int i = 0; i < count; ++i) {
    TOverlay& w = *list[i];
    const TOverlayRecord& r = p.Overlays[i];
    bool graphic = r.Type == kOverlayGraphic;
    // Both tests read the overlay before FromRecord overwrites it.
    bool was_graphic_with_other_file =
        w.Type == kOverlayGraphic && w.ImageFileName != r.ImageFileName;
    bool needs_picture = !r.ImageFileName.empty() && w.Picture.Empty();
    w.FromRecord(r);
    // Only graphic overlays are marked, and only when new, when switched to another file, or when
    // the picture is missing. A graphic that keeps its file and loaded picture is not reloaded.
    if (graphic && (is_new[i] || was_graphic_with_other_file || needs_picture))
      w.DirtyFlags |= TOverlay::kDirtyPicture;
  }
}

// The result reflects only whether a kind was active; resetting levels or radius alone reports no
// change. Index 0 of the levels is not touched.
bool ResetPrefilter(int32_t& kind, std::array<uint8_t, 6>& levels, int32_t& radius) {
  bool changed = kind > 0;
  kind = 0;
  for (int k = 1; k <= 5; ++k) levels[k] = kDefaultLevel;
  radius = kDefaultFilterRadius;
  return changed;
}

bool ResetBands(std::array<int8_t, kEqualizerBands>& bands) {
  // Computed before the bands are cleared.
  bool changed = std::any_of(bands.begin(), bands.end(), [](int8_t b) { return b != 0; });
  bands = {};
  return changed;
}

}  // namespace

uint8_t PrecisionOf(const TJPEGImage& image) {
  // Gray engines report 0 whatever their sampling factors.
  return image.IsGray() ? 0 : SamplingPrecision(image.settings);
}

uint8_t SamplingPrecision(const TWorkingSettings& settings) {
  const auto& s = settings.Sampling;
  // Reads only the horizontal factors of the first two components: {1,1},{2,2} gives 2, and
  // {2,2},{1,1} gives 0.
  if (s[0].h == 1 && s[1].h == 1) return 1;
  if (s[0].h == 1 && s[1].h == 2) return 2;
  return 0;
}

void SetPrecision(TWorkingSettings& settings, uint8_t precision) {
  // Indexed by precision: 0 is luma 2×2 with chroma 1×1, 1 is all 1×1, 2 is luma 1×1 with chroma
  // 2×2.
  static constexpr std::array<std::array<TSamplingFactor, 3>, 3> kSampling{
      {{{{2, 2}, {1, 1}, {1, 1}}}, {{{1, 1}, {1, 1}, {1, 1}}}, {{{1, 1}, {2, 2}, {2, 2}}}}};
  if (precision < kSampling.size()) settings.Sampling = kSampling[precision];
}

TJPEGProfile CaptureProfile(const TJPEGImage& image) {
  const TWorkingSettings& s = image.settings;
  // Starting from Zero leaves SelData and the selection counts at zero when CaptureSelections
  // finds nothing to pack.
  TJPEGProfile p = TJPEGProfile::Zero();
  p.LumQuality = s.LumQuality;
  p.ChromQuality = s.ChromQuality;
  p.ComprRatio = s.ComprRatio;
  p.QualityEqualizerBand = s.QualityEqualizerBand;
  p.ActiveFilter = s.ActiveFilter;
  // Only the active kind's level is stored; with no valid kind, 0.
  p.FilterValue = ValidFilterKind(s.ActiveFilter) ? s.FilterLevels[s.ActiveFilter] : 0;
  p.FilterRadius = s.FilterRadius;
  p.Grayscale = s.Grayscale;
  p.ProgressiveEncoding = s.ProgressiveEncoding;
  p.EfficientEncoding = s.EfficientEncoding;
  p.Precision = PrecisionOf(image);
  p.RestartInterval = s.RestartInterval;
  p.EqualizerFullControl = s.EqualizerFullControl;
  p.SelectiveCompression = s.SelectiveCompression;
  p.SelLumQuality = s.SelLumQuality;
  p.SelChromQuality = s.SelChromQuality;
  p.SelThreshold = s.SelThreshold;
  p.SelQualityEqualizerBand = s.SelQualityEqualizerBand;
  p.SelActiveFilter = s.SelActiveFilter;
  p.SelFilterValue = ValidFilterKind(s.SelActiveFilter) ? s.SelFilterLevels[s.SelActiveFilter] : 0;
  p.SelFilterRadius = s.SelFilterRadius;
  p.KeepJPEGDataMask = s.KeepJPEGDataMask;
  p.Comments = image.MarkerTexts[kCommentMarkerText];
  p.Resample = s.Resample;
  // The engine's densities travel as the profile's DPI pair.
  p.Resample.HorzDPI = s.XDensity;
  p.Resample.VertDPI = s.YDensity;
  // Watermarks past the 16th are not captured.
  int overlays = std::min<int>(static_cast<int>(image.WatermarkList.size()), kMaxProfileOverlays);
  p.NumOverlays = overlays;
  for (int i = 0; i < overlays; ++i) p.Overlays[i] = image.WatermarkList[i]->ToRecord();
  p.ProfileName = s.ProfileName;
  p.MatchMask = s.MatchMask;
  CaptureSelections(image, p);
  return p;
}

void ApplyProfile(TJPEGImage& image, TJPEGProfile& p) {
  TWorkingSettings& s = image.settings;
  const uint16_t mask = p.MatchMask;
  auto has = [mask](uint16_t group) { return (mask & group) != 0; };

  // This must come before the resampling group copies p.Resample into s.Resample, so that copy
  // carries the engine's DPI and not the profile's.
  if (!has(kMatchResolution)) {
    p.Resample.HorzDPI = s.XDensity;
    p.Resample.VertDPI = s.YDensity;
  }
  if (has(kMatchBaseLevels)) {
    s.LumQuality = p.LumQuality;
    s.ChromQuality = p.ChromQuality;
  }
  if (has(kMatchBaseEqualizer)) s.QualityEqualizerBand = p.QualityEqualizerBand;
  if (has(kMatchRatio)) {
    s.ComprRatio = p.ComprRatio;
    if (p.ComprRatio > 0)
      image.SuggestedRatio = static_cast<int>(Round(static_cast<double>(p.ComprRatio)));
  }
  if (has(kMatchBasePrefilter)) {
    s.ActiveFilter = p.ActiveFilter;
    if (ValidFilterKind(p.ActiveFilter)) s.FilterLevels[p.ActiveFilter] = p.FilterValue;
    s.FilterRadius = p.FilterRadius;
  }
  // A profile never turns a gray engine back to colour.
  if (has(kMatchGrayscale) && !image.IsGray()) s.Grayscale = p.Grayscale;
  if (has(kMatchProgressive)) {
    s.ProgressiveEncoding = p.ProgressiveEncoding;
    s.EfficientEncoding = p.EfficientEncoding;
  }
  // Precision values above 2 leave the sampling unchanged.
  if (has(kMatchPrecision)) SetPrecision(s, p.Precision);
  if (has(kMatchIntegrityMarks)) s.RestartInterval = p.RestartInterval;
  if (has(kMatchComment)) image.MarkerTexts[kCommentMarkerText] = p.Comments;
  if (has(kMatchSelectiveLevels)) {
    s.SelectiveCompression = p.SelectiveCompression;
    s.SelLumQuality = p.SelLumQuality;
    s.SelChromQuality = p.SelChromQuality;
    s.SelThreshold = p.SelThreshold;
  }
  if (has(kMatchSelEqualizer)) s.SelQualityEqualizerBand = p.SelQualityEqualizerBand;
  if (has(kMatchSelPrefilter)) {
    s.SelActiveFilter = p.SelActiveFilter;
    if (ValidFilterKind(p.SelActiveFilter)) s.SelFilterLevels[p.SelActiveFilter] = p.SelFilterValue;
    s.SelFilterRadius = p.SelFilterRadius;
  }
  if (has(kMatchSelections)) ApplySelections(image, p);
  if (has(kMatchResampling)) s.Resample = p.Resample;
  if (has(kMatchResolution)) {
    s.XDensity = p.Resample.HorzDPI;
    s.YDensity = p.Resample.VertDPI;
  }
  if (has(kMatchWatermarks)) ApplyWatermarks(image, p);
  // The mode is shared by the levels and equalizer groups, so any one of the four carries it.
  if (has(kMatchBaseLevels) || has(kMatchBaseEqualizer) || has(kMatchSelectiveLevels) ||
      has(kMatchSelEqualizer))
    s.EqualizerFullControl = p.EqualizerFullControl;
  // These three are copied whatever the mask says.
  s.ProfileName = p.ProfileName;
  s.MatchMask = p.MatchMask;
  s.KeepJPEGDataMask = p.KeepJPEGDataMask;
}

bool ResetGroup(TJPEGImage& image, TResetGroup group) {
  TWorkingSettings& s = image.settings;
  switch (group) {
    case TResetGroup::kBaseLevels: {
      // Measured before the assignment so the result says whether the reset changed anything.
      bool changed = s.LumQuality != kDefaultLevel || s.ChromQuality != kDefaultLevel;
      s.LumQuality = s.ChromQuality = kDefaultLevel;
      return changed;
    }
    case TResetGroup::kSelectedLevels: {
      bool changed = s.SelLumQuality != kDefaultLevel || s.SelChromQuality != kDefaultLevel ||
                     s.SelThreshold != kDefaultLevel;
      s.SelLumQuality = s.SelChromQuality = s.SelThreshold = kDefaultLevel;
      return changed;
    }
    case TResetGroup::kBaseEqualizer: return ResetBands(s.QualityEqualizerBand);
    case TResetGroup::kSelectedEqualizer: return ResetBands(s.SelQualityEqualizerBand);
    case TResetGroup::kBasePrefilter:
      return ResetPrefilter(s.ActiveFilter, s.FilterLevels, s.FilterRadius);
    case TResetGroup::kSelectedPrefilter:
      return ResetPrefilter(s.SelActiveFilter, s.SelFilterLevels, s.SelFilterRadius);
    case TResetGroup::kWatermarks: {
      const bool changed = !image.WatermarkList.empty();
      image.WatermarkList.clear();
      return changed;
    }
  }
  // Reached only by a value outside the enum; nothing is changed.
  return false;
}

void ApplyProfileFile(TJPEGImage& image, const std::filesystem::path& file) {
  // The engine's capture is the base, so fields the file omits keep the engine's values.
  // ApplyProfile may rewrite loaded.Profile's DPI, and that copy is then discarded.
  TProfileFile loaded = LoadProfile(file, CaptureProfile(image));
  ApplyProfile(image, loaded.Profile);
}

}  // namespace qvx
