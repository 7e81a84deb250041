/*
 * Compares two TJPEGProfile values under a mask, builds the all-zero profile, and maps IJG quality
 * onto this program's level scale. ProfilesMatch first requires equal KeepJPEGDataMask, then runs
 * one helper per group bit in the second profile's MatchMask and stops at the first group that
 * differs. Each helper compares only the fields that matter in that group's current mode, so
 * inactive values do not prevent a match.
 */
#include "engine/profile.h"

#include <algorithm>

#include "imaging/rounding.h"

namespace qvx {
namespace {

// EqualizerFullControl belongs to the levels group as well, so equal qualities under different
// equalizer modes do not match.
bool LevelsMatch(const TJPEGProfile& a, const TJPEGProfile& b) {
  return a.LumQuality == b.LumQuality && a.ChromQuality == b.ChromQuality &&
         a.EqualizerFullControl == b.EqualizerFullControl;
}

// Bands only mean something together with the mode that reads them.
bool BandsMatch(const std::array<int8_t, kEqualizerBands>& a,
                const std::array<int8_t, kEqualizerBands>& b, bool full_a, bool full_b) {
  return a == b && full_a == full_b;
}

// A level or radius of an inactive prefilter is not part of the setting.
bool PrefilterMatches(int32_t kind_a, uint8_t value_a, int32_t radius_a, int32_t kind_b,
                      uint8_t value_b, int32_t radius_b) {
  if (kind_a != kind_b) return false;
  // Kind 0 or below means no prefilter, so kinds 0 and 0 match even with levels 10 and 20.
  return kind_a <= 0 || (value_a == value_b && radius_a == radius_b);
}

bool SelectiveLevelsMatch(const TJPEGProfile& a, const TJPEGProfile& b) {
  if (a.SelectiveCompression != b.SelectiveCompression) return false;
  // When both have it off, the selected qualities and threshold are ignored.
  if (!a.SelectiveCompression) return true;
  return a.SelLumQuality == b.SelLumQuality && a.SelChromQuality == b.SelChromQuality &&
         a.SelThreshold == b.SelThreshold && a.EqualizerFullControl == b.EqualizerFullControl;
}

// SelDataLength counts NumSelUnits itself plus the SelData entries used.
bool SelectionsMatch(const TJPEGProfile& a, const TJPEGProfile& b) {
  if (a.SelDataLength != b.SelDataLength) return false;
  // Zero or less means no selections; NumSelUnits is then not compared.
  if (a.SelDataLength <= 0) return true;
  if (a.NumSelUnits != b.NumSelUnits) return false;
  // Compares SelDataLength − 1 entries, capped at the capacity; e.g. length 14 compares
  // SelData[0..12].
  int used = std::min(a.SelDataLength - 1, kSelDataCapacity);
  return std::equal(a.SelData.begin(), a.SelData.begin() + used, b.SelData.begin());
}

bool ResamplingMatches(const ResampleSettings& a, const ResampleSettings& b) {
  return a.Purpose == b.Purpose && a.Width == b.Width && a.Height == b.Height &&
         a.WUnits == b.WUnits && a.HUnits == b.HUnits && a.KeepAspect == b.KeepAspect;
}

bool WatermarksMatch(const TJPEGProfile& a, const TJPEGProfile& b) {
  if (a.NumOverlays != b.NumOverlays) return false;
  // Clamped to 0..16, so a negative count compares nothing and 20 compares the 16 stored records.
  int used = std::clamp(a.NumOverlays, 0, kMaxProfileOverlays);
  return std::equal(a.Overlays.begin(), a.Overlays.begin() + used, b.Overlays.begin());
}

}  // namespace

// Only the members with non-zero defaults in the struct are set here; all others keep their
// declared defaults.
TJPEGProfile TJPEGProfile::Zero() {
  TJPEGProfile p;
  p.LumQuality = 0;
  p.ChromQuality = 0;
  p.FilterRadius = 0;
  p.SelLumQuality = 0;
  p.SelChromQuality = 0;
  p.SelThreshold = 0;
  p.SelFilterRadius = 0;
  p.KeepJPEGDataMask = 0;
  p.MatchMask = 0;
  return p;
}

bool ProfilesMatch(const TJPEGProfile& a, const TJPEGProfile& b) {
  if (a.KeepJPEGDataMask != b.KeepJPEGDataMask) return false;
  // Only b's mask is read, so swapping the arguments can change the result.
  const uint16_t mask = b.MatchMask;
  auto in = [mask](TMatchGroup group) { return (mask & group) != 0; };

  if (in(kMatchBaseLevels) && !LevelsMatch(a, b)) return false;
  if (in(kMatchBaseEqualizer) && !BandsMatch(a.QualityEqualizerBand, b.QualityEqualizerBand,
                                             a.EqualizerFullControl, b.EqualizerFullControl))
    return false;
  if (in(kMatchRatio) && a.ComprRatio != b.ComprRatio) return false;
  if (in(kMatchBasePrefilter) && !PrefilterMatches(a.ActiveFilter, a.FilterValue, a.FilterRadius,
                                                   b.ActiveFilter, b.FilterValue, b.FilterRadius))
    return false;
  if (in(kMatchGrayscale) && a.Grayscale != b.Grayscale) return false;
  // EfficientEncoding is compared with the progressive flag.
  if (in(kMatchProgressive) && (a.ProgressiveEncoding != b.ProgressiveEncoding ||
                                a.EfficientEncoding != b.EfficientEncoding))
    return false;
  if (in(kMatchPrecision) && a.Precision != b.Precision) return false;
  // The integrity-marks group is the restart interval.
  if (in(kMatchIntegrityMarks) && a.RestartInterval != b.RestartInterval) return false;
  if (in(kMatchComment) && a.Comments != b.Comments) return false;
  if (in(kMatchSelectiveLevels) && !SelectiveLevelsMatch(a, b)) return false;
  if (in(kMatchSelEqualizer) && !BandsMatch(a.SelQualityEqualizerBand, b.SelQualityEqualizerBand,
                                            a.EqualizerFullControl, b.EqualizerFullControl))
    return false;
  if (in(kMatchSelPrefilter) &&
      !PrefilterMatches(a.SelActiveFilter, a.SelFilterValue, a.SelFilterRadius, b.SelActiveFilter,
                        b.SelFilterValue, b.SelFilterRadius))
    return false;
  if (in(kMatchSelections) && !SelectionsMatch(a, b)) return false;
  if (in(kMatchResampling) && !ResamplingMatches(a.Resample, b.Resample)) return false;
  // The DPI pair sits inside Resample but belongs to its own group; ResamplingMatches leaves it
  // out.
  if (in(kMatchResolution) &&
      (a.Resample.HorzDPI != b.Resample.HorzDPI || a.Resample.VertDPI != b.Resample.VertDPI))
    return false;
  if (in(kMatchWatermarks) && !WatermarksMatch(a, b)) return false;
  return true;
}

// Worked values: IJG 90 scales by 20% to level 8, 75 by 50% to level 20, 25 by 200% to level 80.
int LevelOfIjgQuality(int ijg_quality) {
  const int q = std::clamp(ijg_quality, 1, 100);
  constexpr double kLevelOfIjgFifty = 40;
  const double ijg_scale_percent = q < 50 ? 5000.0 / q : 200.0 - 2.0 * q;
  const int level = RoundToInt(kLevelOfIjgFifty * ijg_scale_percent / 100.0);
  return std::clamp(level, kMinLevel, kMaxLevel);
}

}  // namespace qvx
