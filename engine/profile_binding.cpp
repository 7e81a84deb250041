#include "engine/profile_binding.h"

#include <algorithm>

#include "engine/profile_file.h"
#include "imaging/rounding.h"

namespace qvx {
namespace {

bool ValidFilterKind(int32_t kind) { return kind >= 1 && kind <= 5; }


// Packs the finished selections into SelData; a unit that no longer fits
// into the record's capacity is dropped with all after it.
void CaptureSelections(const TJPEGImage& engine, TJPEGProfile& p) {
  int used = 0;
  int units = 0;
  for (const TSelectionRecord& rec : engine.Selections) {
    if (!rec.finished) continue;
    std::vector<int32_t> unit{rec.shape};
    if (rec.shape == kSelRectangle || rec.shape == kSelEllipse) {
      unit.insert(unit.end(), {rec.start.x, rec.start.y, rec.end.x, rec.end.y});
    } else if (rec.shape == kSelPolygon) {
      unit.push_back(static_cast<int32_t>(rec.vertices.size()));
      for (const TUnitPoint& v : rec.vertices) unit.insert(unit.end(), {v.x, v.y});
    }
    if (1 + used + static_cast<int>(unit.size()) > kSelDataCapacity) break;
    std::copy(unit.begin(), unit.end(), p.SelData.begin() + used);
    used += static_cast<int>(unit.size());
    ++units;
  }
  if (units == 0) return;
  p.NumSelUnits = units;
  p.SelDataLength = 1 + used;
}

void ApplySelections(TJPEGImage& engine, const TJPEGProfile& p) {
  if (p.NumSelUnits <= 0) return;
  engine.Selections.clear();
  int pos = 0;
  auto next = [&]() -> int32_t { return pos < kSelDataCapacity ? p.SelData[pos++] : 0; };
  for (int u = 0; u < p.NumSelUnits && pos < kSelDataCapacity; ++u) {
    TSelectionRecord rec;
    int32_t kind = next();
    rec.shape = static_cast<uint8_t>(kind);
    rec.finished = true;
    if (kind == kSelRectangle || kind == kSelEllipse) {
      rec.start = {next(), next()};
      rec.end = {next(), next()};
    } else if (kind == kSelPolygon) {
      int32_t count = std::clamp(next(), 0, kSelDataCapacity);
      for (int32_t i = 0; i < count && pos < kSelDataCapacity; ++i)
        rec.vertices.push_back({next(), next()});
      if (!rec.vertices.empty()) {
        rec.start = rec.vertices.front();
        rec.end = rec.vertices.back();
      }
    }
    engine.Selections.push_back(std::move(rec));
  }
}

void ApplyWatermarks(TJPEGImage& engine, const TJPEGProfile& p) {
  int count = std::clamp(p.NumOverlays, 0, kMaxProfileOverlays);
  auto& list = engine.WatermarkList;
  if (static_cast<int>(list.size()) != count) list.clear();
  std::vector<bool> is_new(count, false);
  if (list.empty()) {
    for (int i = 0; i < count; ++i) {
      engine.AddWatermark();
      is_new[i] = true;
    }
  }
  for (int i = 0; i < count; ++i) {
    TOverlay& w = *list[i];
    const TOverlayRecord& r = p.Overlays[i];
    bool graphic = r.Type == 1;
    bool was_graphic_with_other_file = w.Type == 1 && w.ImageFileName != r.ImageFileName;
    bool needs_picture = !r.ImageFileName.empty() && w.Picture.Empty();
    w.FromRecord(r);
    if (graphic && (is_new[i] || was_graphic_with_other_file || needs_picture))
      w.DirtyFlags |= TOverlay::kDirtyPicture;
  }
}

bool ResetPrefilter(int32_t& kind, std::array<uint8_t, 6>& levels, int32_t& radius) {
  bool changed = kind > 0;
  kind = 0;
  for (int k = 1; k <= 5; ++k) levels[k] = 50;
  radius = 5;
  return changed;
}

bool ResetBands(std::array<int8_t, kEqualizerBands>& bands) {
  bool changed = std::any_of(bands.begin(), bands.end(), [](int8_t b) { return b != 0; });
  bands = {};
  return changed;
}

}  // namespace

uint8_t PrecisionOf(const TJPEGImage& engine) {
  if (engine.IsGray()) return 0;
  const auto& s = engine.settings.Sampling;
  if (s[0].h == 1 && s[1].h == 1) return 1;
  if (s[0].h == 1 && s[1].h == 2) return 2;
  return 0;
}

void SetPrecision(TWorkingSettings& settings, uint8_t precision) {
  static constexpr std::array<std::array<TSamplingFactor, 3>, 3> kSampling{{
      {{{2, 2}, {1, 1}, {1, 1}}}, {{{1, 1}, {1, 1}, {1, 1}}}, {{{1, 1}, {2, 2}, {2, 2}}}}};
  if (precision < kSampling.size()) settings.Sampling = kSampling[precision];
}

TJPEGProfile CaptureProfile(const TJPEGImage& engine) {
  const TWorkingSettings& s = engine.settings;
  TJPEGProfile p = TJPEGProfile::Zero();
  p.LumQuality = s.LumQuality;
  p.ChromQuality = s.ChromQuality;
  p.ComprRatio = s.ComprRatio;
  p.QualityEqualizerBand = s.QualityEqualizerBand;
  p.ActiveFilter = s.ActiveFilter;
  p.FilterValue = ValidFilterKind(s.ActiveFilter) ? s.FilterLevels[s.ActiveFilter] : 0;
  p.FilterRadius = s.FilterRadius;
  p.Grayscale = s.Grayscale;
  p.ProgressiveEncoding = s.ProgressiveEncoding;
  p.Precision = PrecisionOf(engine);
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
  p.Comments = engine.MarkerTexts[kCommentMarkerText];
  p.Resample = s.Resample;
  p.Resample.HorzDPI = s.XDensity;
  p.Resample.VertDPI = s.YDensity;
  int overlays = std::min<int>(static_cast<int>(engine.WatermarkList.size()), kMaxProfileOverlays);
  p.NumOverlays = overlays;
  for (int i = 0; i < overlays; ++i) p.Overlays[i] = engine.WatermarkList[i]->ToRecord();
  p.ProfileName = s.ProfileName;
  p.MatchMask = s.MatchMask;
  CaptureSelections(engine, p);
  return p;
}

void ApplyProfile(TJPEGImage& engine, TJPEGProfile& p) {
  TWorkingSettings& s = engine.settings;
  const uint16_t mask = p.MatchMask;
  auto has = [mask](uint16_t group) { return (mask & group) != 0; };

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
    if (p.ComprRatio > 0) engine.SuggestedRatio = static_cast<int>(Round(static_cast<double>(p.ComprRatio)));
  }
  if (has(kMatchBasePrefilter)) {
    s.ActiveFilter = p.ActiveFilter;
    if (ValidFilterKind(p.ActiveFilter)) s.FilterLevels[p.ActiveFilter] = p.FilterValue;
    s.FilterRadius = p.FilterRadius;
  }
  // A profile never turns a gray engine back to colour.
  if (has(kMatchGrayscale) && !engine.IsGray()) s.Grayscale = p.Grayscale;
  if (has(kMatchProgressive)) s.ProgressiveEncoding = p.ProgressiveEncoding;
  if (has(kMatchPrecision)) SetPrecision(s, p.Precision);
  if (has(kMatchIntegrityMarks)) s.RestartInterval = p.RestartInterval;
  if (has(kMatchComment)) engine.MarkerTexts[kCommentMarkerText] = p.Comments;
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
  if (has(kMatchSelections)) ApplySelections(engine, p);
  if (has(kMatchResampling)) s.Resample = p.Resample;
  if (has(kMatchResolution)) {
    s.XDensity = p.Resample.HorzDPI;
    s.YDensity = p.Resample.VertDPI;
  }
  if (has(kMatchWatermarks)) ApplyWatermarks(engine, p);
  if (has(kMatchBaseLevels) || has(kMatchBaseEqualizer) || has(kMatchSelectiveLevels) ||
      has(kMatchSelEqualizer))
    s.EqualizerFullControl = p.EqualizerFullControl;
  s.ProfileName = p.ProfileName;
  s.MatchMask = p.MatchMask;
  s.KeepJPEGDataMask = p.KeepJPEGDataMask;
}

bool ResetGroup(TJPEGImage& engine, int group) {
  TWorkingSettings& s = engine.settings;
  switch (group) {
    case 0: {
      bool changed = s.LumQuality != 50 || s.ChromQuality != 50;
      s.LumQuality = s.ChromQuality = 50;
      return changed;
    }
    case 1: {
      bool changed = s.SelLumQuality != 50 || s.SelChromQuality != 50 || s.SelThreshold != 50;
      s.SelLumQuality = s.SelChromQuality = s.SelThreshold = 50;
      return changed;
    }
    case 2: return ResetBands(s.QualityEqualizerBand);
    case 3: return ResetBands(s.SelQualityEqualizerBand);
    case 4: return ResetPrefilter(s.ActiveFilter, s.FilterLevels, s.FilterRadius);
    case 5: return ResetPrefilter(s.SelActiveFilter, s.SelFilterLevels, s.SelFilterRadius);
    case 6: engine.WatermarkList.clear(); return false;
    default: return false;
  }
}

void ApplyProfileFile(TJPEGImage& engine, const std::filesystem::path& file) {
  TProfileFile loaded = LoadProfile(file, CaptureProfile(engine));
  ApplyProfile(engine, loaded.Profile);
}

}  // namespace qvx
