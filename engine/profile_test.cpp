#include "engine/profile.h"

#include <gtest/gtest.h>

#include <functional>
#include <utility>

namespace qvx {
namespace {

// The IJG scale in 1..100 against the levels whose tables match it: the
// scale's two halves meet at 50 (level 40), low qualities scale past the
// coarsest level and 100 past the finest, a fraction rounds to the nearest.
TEST(LevelOfIjgQualityTest, MatchesTheIjgScaling) {
  const std::pair<int, int> cases[] = {{1, 100}, {10, 100}, {25, 80}, {49, 41},  {50, 40},
                                       {75, 20}, {80, 16},  {90, 8},  {95, 4},   {100, 1},
                                       {20, 100}, {21, 95}, {51, 39}, {0, 100}, {101, 1}};
  for (const auto& [quality, level] : cases)
    EXPECT_EQ(LevelOfIjgQuality(quality), level) << "IJG quality " << quality;
}

// A higher IJG quality never gives a coarser level, and both ends of the
// level range are reached.
TEST(LevelOfIjgQualityTest, RunsDownTheLevelsAsTheQualityRises) {
  for (int q = 2; q <= 100; ++q)
    EXPECT_LE(LevelOfIjgQuality(q), LevelOfIjgQuality(q - 1)) << "IJG quality " << q;
  EXPECT_EQ(LevelOfIjgQuality(1), kMaxLevel);
  EXPECT_EQ(LevelOfIjgQuality(100), kMinLevel);
}

TEST(TJPEGProfileTest, ZeroClearsEveryField) {
  TJPEGProfile z = TJPEGProfile::Zero();
  EXPECT_EQ(z.LumQuality, 0);
  EXPECT_EQ(z.FilterRadius, 0);
  EXPECT_EQ(z.SelThreshold, 0);
  EXPECT_EQ(z.SelFilterRadius, 0);
  EXPECT_EQ(z.KeepJPEGDataMask, 0u);
  EXPECT_EQ(z.MatchMask, 0);
  EXPECT_EQ(z.Resample, ResampleSettings{});
  EXPECT_EQ(z.Overlays[15], TOverlayRecord{});
  EXPECT_NE(z, TJPEGProfile{});
}

TEST(ProfilesMatchTest, KeepJPEGDataMaskAlwaysCounts) {
  TJPEGProfile a = TJPEGProfile::Zero();
  TJPEGProfile b = a;
  EXPECT_TRUE(ProfilesMatch(a, b));
  b.KeepJPEGDataMask = 1;
  EXPECT_FALSE(ProfilesMatch(a, b));
}

TEST(ProfilesMatchTest, OnlyTheSecondOperandsMaskCounts) {
  TJPEGProfile a;
  TJPEGProfile b;
  a.Grayscale = true;
  a.MatchMask = kMatchGrayscale;
  b.MatchMask = 0;
  EXPECT_TRUE(ProfilesMatch(a, b));
  EXPECT_FALSE(ProfilesMatch(b, a));
}

// Each case changes one field of b; `group` is the bit that must notice it,
// `shared` the other groups that compare the same field.
struct GroupCase {
  const char* name;
  uint16_t group;
  std::function<void(TJPEGProfile&)> change;
  uint16_t shared = 0;
};
constexpr uint16_t kFullControlGroups =
    kMatchBaseLevels | kMatchBaseEqualizer | kMatchSelectiveLevels | kMatchSelEqualizer;

TEST(ProfilesMatchTest, EachGroupComparesItsFields) {
  const GroupCase cases[] = {
      {"luma quality", kMatchBaseLevels, [](TJPEGProfile& p) { p.LumQuality = 51; }},
      {"full control (levels)", kMatchBaseLevels,
       [](TJPEGProfile& p) { p.EqualizerFullControl = true; }, kFullControlGroups},
      {"band", kMatchBaseEqualizer, [](TJPEGProfile& p) { p.QualityEqualizerBand[4] = 1; }},
      {"full control (bands)", kMatchBaseEqualizer,
       [](TJPEGProfile& p) { p.EqualizerFullControl = true; }, kFullControlGroups},
      {"ratio", kMatchRatio, [](TJPEGProfile& p) { p.ComprRatio = 20.0001f; }},
      {"filter kind", kMatchBasePrefilter, [](TJPEGProfile& p) { p.ActiveFilter = 1; }},
      {"gray", kMatchGrayscale, [](TJPEGProfile& p) { p.Grayscale = true; }},
      {"progressive", kMatchProgressive, [](TJPEGProfile& p) { p.ProgressiveEncoding = true; }},
      {"efficient", kMatchProgressive, [](TJPEGProfile& p) { p.EfficientEncoding = true; }},
      {"precision", kMatchPrecision, [](TJPEGProfile& p) { p.Precision = 2; }},
      {"restart", kMatchIntegrityMarks, [](TJPEGProfile& p) { p.RestartInterval = 3; }},
      {"comment", kMatchComment, [](TJPEGProfile& p) { p.Comments = "hello "; }},
      {"selective", kMatchSelectiveLevels, [](TJPEGProfile& p) { p.SelectiveCompression = true; }},
      {"sel band", kMatchSelEqualizer, [](TJPEGProfile& p) { p.SelQualityEqualizerBand[0] = -1; }},
      {"sel filter kind", kMatchSelPrefilter, [](TJPEGProfile& p) { p.SelActiveFilter = 5; }},
      {"selection length", kMatchSelections, [](TJPEGProfile& p) { p.SelDataLength = 1; }},
      {"resize width", kMatchResampling, [](TJPEGProfile& p) { p.Resample.Width = 640; }},
      {"keep aspect", kMatchResampling, [](TJPEGProfile& p) { p.Resample.KeepAspect = true; }},
      {"dpi", kMatchResolution, [](TJPEGProfile& p) { p.Resample.VertDPI = 300; }},
      {"watermark count", kMatchWatermarks, [](TJPEGProfile& p) { p.NumOverlays = 1; }},
  };
  for (const GroupCase& c : cases) {
    TJPEGProfile a;
    a.ComprRatio = 20;
    TJPEGProfile b = a;
    c.change(b);
    b.MatchMask = c.group;
    EXPECT_FALSE(ProfilesMatch(a, b)) << c.name;
    b.MatchMask = static_cast<uint16_t>(0xFFFF & ~(c.group | c.shared));
    EXPECT_TRUE(ProfilesMatch(a, b)) << c.name;
  }
}

TEST(ProfilesMatchTest, InactiveSettingsAreNotCompared) {
  TJPEGProfile a;
  a.MatchMask = 0xFFFF;
  TJPEGProfile b = a;
  // Level and radius of no prefilter, resize method and fidelity, and the
  // selected-area levels while selective compression is off.
  b.FilterValue = 40;
  b.FilterRadius = 2;
  b.SelFilterValue = 9;
  b.Resample.Method = 3;
  b.Resample.Fidelity = 100;
  b.SelLumQuality = 1;
  b.SelThreshold = 0;
  EXPECT_TRUE(ProfilesMatch(a, b));

  a.ActiveFilter = b.ActiveFilter = 2;
  EXPECT_FALSE(ProfilesMatch(a, b));
  a.SelectiveCompression = b.SelectiveCompression = true;
  b.FilterValue = a.FilterValue;
  b.FilterRadius = a.FilterRadius;
  EXPECT_FALSE(ProfilesMatch(a, b));
}

TEST(ProfilesMatchTest, SelectionsCompareEveryUsedEntry) {
  TJPEGProfile a;
  a.MatchMask = kMatchSelections;
  a.NumSelUnits = 2;
  a.SelData = {};
  const int32_t units[] = {kSelRectangle, 1, 2, 3, 4, kSelPolygon, 2, 10, 20, 30, 40};
  std::copy(std::begin(units), std::end(units), a.SelData.begin());
  a.SelDataLength = 1 + 11;
  TJPEGProfile b = a;
  EXPECT_TRUE(ProfilesMatch(a, b));
  b.SelData[10] = 41;  // the last coordinate of the last unit
  EXPECT_FALSE(ProfilesMatch(a, b));
  b = a;
  b.SelData[11] = 99;  // past the used entries
  EXPECT_TRUE(ProfilesMatch(a, b));
  b.NumSelUnits = 3;
  EXPECT_FALSE(ProfilesMatch(a, b));
  // An out-of-range length never reads past the record.
  a.SelDataLength = b.SelDataLength = 1'000'000;
  b.NumSelUnits = a.NumSelUnits;
  EXPECT_FALSE(ProfilesMatch(a, b));
}

TEST(ProfilesMatchTest, WatermarksCompareEveryFieldOfUsedRecords) {
  TJPEGProfile a;
  a.MatchMask = kMatchWatermarks;
  a.NumOverlays = 2;
  a.Overlays[1].Text = "Hi\r\n";
  TJPEGProfile b = a;
  b.Overlays[2].Opacity = 50;  // unused record
  EXPECT_TRUE(ProfilesMatch(a, b));
  b.Overlays[1].Description = "other";
  EXPECT_FALSE(ProfilesMatch(a, b));
  b = a;
  b.Overlays[0].ToleranceLevel = 1;
  EXPECT_FALSE(ProfilesMatch(a, b));
  a.NumOverlays = b.NumOverlays = 99;  // never reads past the 16 records
  EXPECT_FALSE(ProfilesMatch(a, b));
}

}  // namespace
}  // namespace qvx
