// TJPEGProfile: the complete set of compression parameters of one picture as
// a plain, copyable value, and the operations that compare and reset it.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "imaging/overlay_record.h"
#include "imaging/resample_settings.h"

namespace qvx {

constexpr int kMaxProfileOverlays = 16;
constexpr int kSelDataCapacity = 8191;
constexpr int kEqualizerBands = 5;

// Parameter groups of MatchMask: a set bit means the profile carries the group.
enum TMatchGroup : uint16_t {
  kMatchBaseLevels = 1 << 0,
  kMatchBaseEqualizer = 1 << 1,
  kMatchRatio = 1 << 2,
  kMatchBasePrefilter = 1 << 3,
  kMatchGrayscale = 1 << 4,
  kMatchProgressive = 1 << 5,
  kMatchPrecision = 1 << 6,
  kMatchIntegrityMarks = 1 << 7,
  kMatchComment = 1 << 8,
  kMatchSelectiveLevels = 1 << 9,
  kMatchSelEqualizer = 1 << 10,
  kMatchSelPrefilter = 1 << 11,
  kMatchSelections = 1 << 12,
  kMatchResampling = 1 << 13,
  kMatchResolution = 1 << 14,
  kMatchWatermarks = 1 << 15,
};
constexpr uint16_t kDefaultMatchMask = 48767;  // 0xBE7F

// The marker texts a JPEG source hands over: APP0..APP15 data, then the
// comment. APP1 holds the EXIF block, APP2 the ICC profile.
constexpr int kMarkerTextCount = 17;
constexpr int kExifMarkerText = 1;
constexpr int kIccMarkerText = 2;
constexpr int kCommentMarkerText = 16;

// KeepJPEGDataMask: bit n set keeps marker text n in the compressed file.
constexpr uint32_t KeepMarkerBit(int marker_text) { return 1u << marker_text; }
constexpr uint32_t kKeepExif = KeepMarkerBit(kExifMarkerText);
constexpr uint32_t kKeepComment = KeepMarkerBit(kCommentMarkerText);
constexpr uint32_t kKeepIcc = KeepMarkerBit(kIccMarkerText);
// The comment is kept; every APPn, EXIF and ICC profile included, is dropped.
constexpr uint32_t kDefaultKeepJPEGDataMask = kKeepComment;

// Kinds of selection units in SelData.
enum TSelUnitKind : int32_t { kSelRectangle = 0, kSelEllipse = 1, kSelPolygon = 2 };

// Qualities run 1 (strongest compression) .. 100 (best); people see and type
// the compression level 101 − quality (1 best .. 100 smallest), on the
// sliders, in the profile files and in qvx alike.
inline constexpr int kMinLevel = 1;
inline constexpr int kMaxLevel = 100;
constexpr int LevelOfQuality(int quality) { return 101 - quality; }
constexpr uint8_t QualityOfLevel(int level) { return static_cast<uint8_t>(101 - level); }

// The familiar quality scale of cjpeg -quality, ImageMagick and libvips
// (1..100, higher is better), which is not the quality above: the level
// whose tables match those of IJG quality `ijg_quality`. A level L scales
// the base tables by L/40 (level 40 is IJG quality 50), and IJG scales its
// tables by 5000/Q percent below quality 50 and by 200 − 2Q from 50 on, so
// the level is 40 × that scale / 100, rounded and kept within
// kMinLevel..kMaxLevel (IJG qualities under 20 scale past level 100; 100
// gives level 1). Values outside 1..100 count as the nearest end.
int LevelOfIjgQuality(int ijg_quality);

// The restart interval in MCUs that the dialogs, the profile files and qvx
// take (0: none).
inline constexpr int kMaxRestartInterval = 9999;
// The resolution a profile file holds, in dots per inch; a JFIF header holds
// up to 65535.
inline constexpr int kMinDpi = 1;
inline constexpr int kMaxProfileDpi = 32000;
inline constexpr int kMaxJfifDensity = 65535;

// Strings are UTF-8 in memory.
struct TJPEGProfile {
  uint8_t LumQuality = 50;
  uint8_t ChromQuality = 50;
  float ComprRatio = 0;
  std::array<int8_t, kEqualizerBands> QualityEqualizerBand{};
  int32_t ActiveFilter = 0;  // TPrefilterKind
  uint8_t FilterValue = 0;
  int32_t FilterRadius = 5;
  bool Grayscale = false;
  bool ProgressiveEncoding = false;
  // Smaller files at the same tables: trellis quantization and, for a
  // progressive file, the smallest of several scan scripts. Travels with
  // the progressive flag (kMatchProgressive).
  bool EfficientEncoding = false;
  uint8_t Precision = 0;  // 0 normal, 1 high, 2 low
  uint32_t RestartInterval = 0;
  bool EqualizerFullControl = false;
  bool SelectiveCompression = false;
  uint8_t SelLumQuality = 50;
  uint8_t SelChromQuality = 50;
  uint8_t SelThreshold = 50;
  std::array<int8_t, kEqualizerBands> SelQualityEqualizerBand{};
  int32_t SelActiveFilter = 0;
  uint8_t SelFilterValue = 0;
  int32_t SelFilterRadius = 5;
  uint32_t KeepJPEGDataMask = kDefaultKeepJPEGDataMask;
  std::string Comments;
  ResampleSettings Resample;
  int32_t NumOverlays = 0;
  std::array<TOverlayRecord, kMaxProfileOverlays> Overlays{};
  std::string ProfileName;  // at most 64 characters
  uint16_t MatchMask = kDefaultMatchMask;
  int32_t SelDataLength = 0;  // 1 (NumSelUnits itself) + the SelData entries used
  int32_t NumSelUnits = 0;
  std::array<int32_t, kSelDataCapacity> SelData{};  // SelData[0] is the first unit's kind

  // The record with every field zero or empty (CaptureProfile starts here;
  // LastProfile starts here).
  static TJPEGProfile Zero();

  friend bool operator==(const TJPEGProfile&, const TJPEGProfile&) = default;
};

// True when a and b agree in every group set in b's MatchMask, and in
// KeepJPEGDataMask always. Only the second operand's mask counts.
bool ProfilesMatch(const TJPEGProfile& a, const TJPEGProfile& b);

}  // namespace qvx
