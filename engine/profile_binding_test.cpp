/*
 * Tests CaptureProfile, ApplyProfile and ResetGroup on default-constructed engines. They check
 * which settings cross in each direction, how selections are packed and unpacked in SelData
 * (including the capacity cut and a round trip), how watermark count and reload flags follow the
 * profile, and which reset groups report a change. Rect builds one rectangle selection record.
 */
#include "engine/profile_binding.h"

#include <gtest/gtest.h>

namespace qvx {
namespace {

TSelectionRecord Rect(int x1, int y1, int x2, int y2, bool finished = true) {
  TSelectionRecord r;
  r.shape = kSelRectangle;
  r.start = {x1, y1};
  r.end = {x2, y2};
  r.finished = finished;
  return r;
}

TEST(CaptureProfileTest, TakesEveryWorkingSetting) {
  TJPEGImage image;
  TWorkingSettings& s = image.settings;
  s.LumQuality = 31;
  s.ChromQuality = 42;
  s.ActiveFilter = 3;
  s.FilterLevels[3] = 77;
  // No prefilter kind in the selected area, so its level of 12 must not be captured.
  s.SelActiveFilter = 0;
  s.SelFilterLevels[2] = 12;
  // Luma 1×1 with chroma 2×2 is precision 2.
  s.Sampling = {{{1, 1}, {2, 2}, {2, 2}}};
  s.XDensity = 300;
  s.YDensity = 150;
  s.ProfileName = "web";
  image.MarkerTexts[kCommentMarkerText] = "hello";
  TJPEGProfile p = CaptureProfile(image);
  EXPECT_EQ(p.LumQuality, 31);
  EXPECT_EQ(p.ChromQuality, 42);
  EXPECT_EQ(p.FilterValue, 77);
  EXPECT_EQ(p.SelFilterValue, 0) << "no active kind, no level";
  EXPECT_EQ(p.Precision, 2);
  EXPECT_EQ(p.Resample.HorzDPI, 300);
  EXPECT_EQ(p.Resample.VertDPI, 150);
  EXPECT_EQ(p.Comments, "hello");
  EXPECT_EQ(p.ProfileName, "web");
  // A default engine carries the default masks into the profile.
  EXPECT_EQ(p.MatchMask, kDefaultMatchMask);
  EXPECT_EQ(p.KeepJPEGDataMask, kDefaultKeepJPEGDataMask);

  s.Sampling = {{{1, 1}, {1, 1}, {1, 1}}};
  EXPECT_EQ(CaptureProfile(image).Precision, 1);
  s.Grayscale = true;
  // Setting Grayscale turns the precision to 0 even with all-1×1 sampling.
  EXPECT_EQ(CaptureProfile(image).Precision, 0) << "a gray engine has no precision";
}

TEST(CaptureProfileTest, KeepsSixteenWatermarksAndFinishedSelections) {
  TJPEGImage image;
  for (int i = 0; i < 20; ++i) image.AddWatermark();
  TJPEGProfile p = CaptureProfile(image);
  // 20 watermarks capture as 16.
  EXPECT_EQ(p.NumOverlays, 16);

  image.Selections.push_back(Rect(1, 2, 3, 4, /*finished=*/false));
  p = CaptureProfile(image);
  // An unfinished selection alone leaves both counts at 0.
  EXPECT_EQ(p.NumSelUnits, 0);
  EXPECT_EQ(p.SelDataLength, 0);

  image.Selections.push_back(Rect(10, 20, 30, 40));
  TSelectionRecord poly;
  poly.shape = kSelPolygon;
  poly.vertices = {{1, 1}, {5, 1}, {3, 7}};
  poly.finished = true;
  image.Selections.push_back(poly);
  p = CaptureProfile(image);
  EXPECT_EQ(p.NumSelUnits, 2);
  // 1 for the count slot, 5 for the rectangle (kind and four coordinates), 8 for the triangle
  // (kind, count and three pairs). The unfinished first record is skipped.
  EXPECT_EQ(p.SelDataLength, 1 + 5 + 8);
  std::vector<int32_t> used(p.SelData.begin(), p.SelData.begin() + 13);
  EXPECT_EQ(used, (std::vector<int32_t>{0, 10, 20, 30, 40, 2, 3, 1, 1, 5, 1, 3, 7}));
}

TEST(CaptureProfileTest, DropsUnitsBeyondTheRecordsCapacity) {
  TJPEGImage image;
  TSelectionRecord poly;
  poly.shape = kSelPolygon;
  poly.finished = true;
  // 5000 vertices need 1 + 1 + 10000 entries, beyond the 8191 capacity.
  poly.vertices.assign(5000, {1, 2});
  image.Selections.push_back(Rect(0, 0, 5, 5));
  image.Selections.push_back(poly);
  image.Selections.push_back(Rect(0, 0, 6, 6));
  TJPEGProfile p = CaptureProfile(image);
  EXPECT_EQ(p.NumSelUnits, 1);
  // Only the first rectangle remains: 1 + 5. The last rectangle would fit but falls after the cut.
  EXPECT_EQ(p.SelDataLength, 6);
}

TEST(ApplyProfileTest, EmptyMaskChangesOnlyTheAlwaysFields) {
  TJPEGImage image;
  image.settings.XDensity = 200;
  image.settings.YDensity = 100;
  TJPEGProfile p;
  p.MatchMask = 0;
  p.LumQuality = 1;
  p.ProfileName = "x";
  p.KeepJPEGDataMask = 3;
  ApplyProfile(image, p);
  // Without the levels group the default 50 stays.
  EXPECT_EQ(image.settings.LumQuality, 50);
  EXPECT_EQ(image.settings.ProfileName, "x");
  EXPECT_EQ(image.settings.MatchMask, 0);
  EXPECT_EQ(image.settings.KeepJPEGDataMask, 3u);
  // Even with an empty mask the profile's DPI is overwritten by the engine's 200 × 100.
  EXPECT_EQ(p.Resample.HorzDPI, 200) << "the profile's DPI pair is refreshed";
  EXPECT_EQ(p.Resample.VertDPI, 100);
}

TEST(ApplyProfileTest, GroupRules) {
  TJPEGImage image;
  TJPEGProfile p;
  // Every group bit set.
  p.MatchMask = 0xFFFF;
  p.LumQuality = 20;
  p.ComprRatio = 12.5f;
  p.ActiveFilter = 2;
  p.FilterValue = 66;
  p.FilterRadius = 7;
  p.Precision = 1;
  p.RestartInterval = 24;
  p.Comments = "note";
  p.EfficientEncoding = true;
  p.EqualizerFullControl = true;
  p.Resample.HorzDPI = 72;
  p.Resample.VertDPI = 72;
  p.NumOverlays = 2;
  p.Overlays[1].Type = 1;
  p.Overlays[1].ImageFileName = "logo.png";
  ApplyProfile(image, p);
  const TWorkingSettings& s = image.settings;
  EXPECT_EQ(s.LumQuality, 20);
  EXPECT_EQ(image.SuggestedRatio, 12);
  EXPECT_EQ(s.ActiveFilter, 2);
  EXPECT_EQ(s.FilterLevels[2], 66);
  EXPECT_EQ(s.FilterRadius, 7);
  // Precision 1 gives luma 1×1.
  EXPECT_EQ(s.Sampling[0], (TSamplingFactor{1, 1}));
  EXPECT_EQ(s.RestartInterval, 24u);
  EXPECT_EQ(image.MarkerTexts[kCommentMarkerText], "note");
  EXPECT_TRUE(s.EqualizerFullControl);
  EXPECT_TRUE(s.EfficientEncoding) << "carried with the progressive flag";
  EXPECT_EQ(CaptureProfile(image).EfficientEncoding, true);
  EXPECT_EQ(s.XDensity, 72);
  // Two new overlays. Only the one given type 1 and a file name is expected to need its picture;
  // the default record is not.
  ASSERT_EQ(image.WatermarkList.size(), 2u);
  EXPECT_TRUE(image.WatermarkList[1]->DirtyFlags & TOverlay::kDirtyPicture);
  EXPECT_FALSE(image.WatermarkList[0]->DirtyFlags & TOverlay::kDirtyPicture);
}

TEST(ApplyProfileTest, NeverTurnsAGrayEngineToColor) {
  TJPEGImage image;
  image.settings.Grayscale = true;
  TJPEGProfile p;
  p.MatchMask = kMatchGrayscale;
  p.Grayscale = false;
  ApplyProfile(image, p);
  EXPECT_TRUE(image.settings.Grayscale);
}

TEST(ApplyProfileTest, SelectionsOnlyWhenTheProfileHasUnits) {
  TJPEGImage image;
  image.Selections.push_back(Rect(1, 1, 2, 2));
  TJPEGProfile p;
  p.MatchMask = kMatchSelections;
  ApplyProfile(image, p);
  // A profile with no units leaves the existing selection in place.
  ASSERT_EQ(image.Selections.size(), 1u);

  p.NumSelUnits = 3;
  // Ellipse (5 entries), polygon with count 2 and two pairs (6), then an unknown kind 9 alone (1):
  // 12 entries.
  int32_t data[] = {kSelEllipse, 5, 6, 7, 8, kSelPolygon, 2, 1, 2, 3, 4, 9};
  std::copy(std::begin(data), std::end(data), p.SelData.begin());
  p.SelDataLength = 1 + 12;
  ApplyProfile(image, p);
  ASSERT_EQ(image.Selections.size(), 3u);
  EXPECT_EQ(image.Selections[0].shape, kSelEllipse);
  EXPECT_EQ(image.Selections[0].end, (TUnitPoint{7, 8}));
  EXPECT_EQ(image.Selections[1].vertices.size(), 2u);
  EXPECT_EQ(image.Selections[1].start, (TUnitPoint{1, 2}));
  EXPECT_EQ(image.Selections[1].end, (TUnitPoint{3, 4}));
  // The unknown kind survives as the shape, with no coordinates.
  EXPECT_EQ(image.Selections[2].shape, 9);
  EXPECT_TRUE(image.Selections[2].finished);
  // Capturing gives back the same units.
  image.settings.MatchMask = kMatchSelections;
  TJPEGProfile again = CaptureProfile(image);
  EXPECT_EQ(again.NumSelUnits, 3);
  EXPECT_EQ(again.SelDataLength, p.SelDataLength);
  // Capture writes back the same 12 entries, including the lone kind 9.
  EXPECT_TRUE(std::equal(data, data + 12, again.SelData.begin()));
}

TEST(ResetGroupTest, EachGroupAndItsResult) {
  TJPEGImage image;
  // A default engine already has both levels at 50.
  EXPECT_FALSE(ResetGroup(image, TResetGroup::kBaseLevels));
  image.settings.ChromQuality = 3;
  EXPECT_TRUE(ResetGroup(image, TResetGroup::kBaseLevels));
  EXPECT_EQ(image.settings.ChromQuality, 50);
  image.settings.SelThreshold = 0;
  EXPECT_TRUE(ResetGroup(image, TResetGroup::kSelectedLevels));
  image.settings.QualityEqualizerBand[4] = -3;
  EXPECT_TRUE(ResetGroup(image, TResetGroup::kBaseEqualizer));
  // The selected bands are still zero.
  EXPECT_FALSE(ResetGroup(image, TResetGroup::kSelectedEqualizer));
  image.settings.ActiveFilter = 4;
  image.settings.FilterLevels[1] = 9;
  image.settings.FilterRadius = 2;
  EXPECT_TRUE(ResetGroup(image, TResetGroup::kBasePrefilter));
  EXPECT_EQ(image.settings.ActiveFilter, 0);
  // Every level is reset, not only the active kind's.
  EXPECT_EQ(image.settings.FilterLevels[1], 50);
  EXPECT_EQ(image.settings.FilterRadius, 5);
  image.settings.SelFilterRadius = 9;
  EXPECT_FALSE(ResetGroup(image, TResetGroup::kSelectedPrefilter)) << "no kind was active";
  // The radius is reset even though no change is reported.
  EXPECT_EQ(image.settings.SelFilterRadius, 5);
}

// Deleting watermarks is a change the document must record; with none there
// is nothing to record.
TEST(ResetGroupTest, DeletingWatermarksIsAChangeOnlyWhenThereWereSome) {
  TJPEGImage image;
  EXPECT_FALSE(ResetGroup(image, TResetGroup::kWatermarks));
  image.AddWatermark();
  image.AddWatermark();
  EXPECT_TRUE(ResetGroup(image, TResetGroup::kWatermarks));
  EXPECT_TRUE(image.WatermarkList.empty());
  EXPECT_FALSE(ResetGroup(image, TResetGroup::kWatermarks));
}

}  // namespace
}  // namespace qvx
