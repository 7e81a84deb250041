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
  TJPEGImage engine;
  TWorkingSettings& s = engine.settings;
  s.LumQuality = 31;
  s.ChromQuality = 42;
  s.ActiveFilter = 3;
  s.FilterLevels[3] = 77;
  s.SelActiveFilter = 0;
  s.SelFilterLevels[2] = 12;
  s.Sampling = {{{1, 1}, {2, 2}, {2, 2}}};
  s.XDensity = 300;
  s.YDensity = 150;
  s.ProfileName = "web";
  engine.MarkerTexts[kCommentMarkerText] = "hello";
  TJPEGProfile p = CaptureProfile(engine);
  EXPECT_EQ(p.LumQuality, 31);
  EXPECT_EQ(p.ChromQuality, 42);
  EXPECT_EQ(p.FilterValue, 77);
  EXPECT_EQ(p.SelFilterValue, 0) << "no active kind, no level";
  EXPECT_EQ(p.Precision, 2);
  EXPECT_EQ(p.Resample.HorzDPI, 300);
  EXPECT_EQ(p.Resample.VertDPI, 150);
  EXPECT_EQ(p.Comments, "hello");
  EXPECT_EQ(p.ProfileName, "web");
  EXPECT_EQ(p.MatchMask, kDefaultMatchMask);
  EXPECT_EQ(p.KeepJPEGDataMask, kDefaultKeepJPEGDataMask);

  s.Sampling = {{{1, 1}, {1, 1}, {1, 1}}};
  EXPECT_EQ(CaptureProfile(engine).Precision, 1);
  s.Grayscale = true;
  EXPECT_EQ(CaptureProfile(engine).Precision, 0) << "a gray engine has no precision";
}

TEST(CaptureProfileTest, KeepsSixteenWatermarksAndFinishedSelections) {
  TJPEGImage engine;
  for (int i = 0; i < 20; ++i) engine.AddWatermark();
  TJPEGProfile p = CaptureProfile(engine);
  EXPECT_EQ(p.NumOverlays, 16);

  engine.Selections.push_back(Rect(1, 2, 3, 4, /*finished=*/false));
  p = CaptureProfile(engine);
  EXPECT_EQ(p.NumSelUnits, 0);
  EXPECT_EQ(p.SelDataLength, 0);

  engine.Selections.push_back(Rect(10, 20, 30, 40));
  TSelectionRecord poly;
  poly.shape = kSelPolygon;
  poly.vertices = {{1, 1}, {5, 1}, {3, 7}};
  poly.finished = true;
  engine.Selections.push_back(poly);
  p = CaptureProfile(engine);
  EXPECT_EQ(p.NumSelUnits, 2);
  EXPECT_EQ(p.SelDataLength, 1 + 5 + 8);
  std::vector<int32_t> used(p.SelData.begin(), p.SelData.begin() + 13);
  EXPECT_EQ(used, (std::vector<int32_t>{0, 10, 20, 30, 40, 2, 3, 1, 1, 5, 1, 3, 7}));
}

TEST(CaptureProfileTest, DropsUnitsBeyondTheRecordsCapacity) {
  TJPEGImage engine;
  TSelectionRecord poly;
  poly.shape = kSelPolygon;
  poly.finished = true;
  poly.vertices.assign(5000, {1, 2});
  engine.Selections.push_back(Rect(0, 0, 5, 5));
  engine.Selections.push_back(poly);
  engine.Selections.push_back(Rect(0, 0, 6, 6));
  TJPEGProfile p = CaptureProfile(engine);
  EXPECT_EQ(p.NumSelUnits, 1);
  EXPECT_EQ(p.SelDataLength, 6);
}

TEST(ApplyProfileTest, EmptyMaskChangesOnlyTheAlwaysFields) {
  TJPEGImage engine;
  engine.settings.XDensity = 200;
  engine.settings.YDensity = 100;
  TJPEGProfile p;
  p.MatchMask = 0;
  p.LumQuality = 1;
  p.ProfileName = "x";
  p.KeepJPEGDataMask = 3;
  ApplyProfile(engine, p);
  EXPECT_EQ(engine.settings.LumQuality, 50);
  EXPECT_EQ(engine.settings.ProfileName, "x");
  EXPECT_EQ(engine.settings.MatchMask, 0);
  EXPECT_EQ(engine.settings.KeepJPEGDataMask, 3u);
  EXPECT_EQ(p.Resample.HorzDPI, 200) << "the profile's DPI pair is refreshed";
  EXPECT_EQ(p.Resample.VertDPI, 100);
}

TEST(ApplyProfileTest, GroupRules) {
  TJPEGImage engine;
  TJPEGProfile p;
  p.MatchMask = 0xFFFF;
  p.LumQuality = 20;
  p.ComprRatio = 12.5f;
  p.ActiveFilter = 2;
  p.FilterValue = 66;
  p.FilterRadius = 7;
  p.Precision = 1;
  p.RestartInterval = 24;
  p.Comments = "note";
  p.EqualizerFullControl = true;
  p.Resample.HorzDPI = 72;
  p.Resample.VertDPI = 72;
  p.NumOverlays = 2;
  p.Overlays[1].Type = 1;
  p.Overlays[1].ImageFileName = "logo.png";
  ApplyProfile(engine, p);
  const TWorkingSettings& s = engine.settings;
  EXPECT_EQ(s.LumQuality, 20);
  EXPECT_EQ(engine.SuggestedRatio, 12);
  EXPECT_EQ(s.ActiveFilter, 2);
  EXPECT_EQ(s.FilterLevels[2], 66);
  EXPECT_EQ(s.FilterRadius, 7);
  EXPECT_EQ(s.Sampling[0], (TSamplingFactor{1, 1}));
  EXPECT_EQ(s.RestartInterval, 24u);
  EXPECT_EQ(engine.MarkerTexts[kCommentMarkerText], "note");
  EXPECT_TRUE(s.EqualizerFullControl);
  EXPECT_EQ(s.XDensity, 72);
  ASSERT_EQ(engine.WatermarkList.size(), 2u);
  EXPECT_TRUE(engine.WatermarkList[1]->DirtyFlags & TOverlay::kDirtyPicture);
  EXPECT_FALSE(engine.WatermarkList[0]->DirtyFlags & TOverlay::kDirtyPicture);
}

TEST(ApplyProfileTest, NeverTurnsAGrayEngineToColour) {
  TJPEGImage engine;
  engine.settings.Grayscale = true;
  TJPEGProfile p;
  p.MatchMask = kMatchGrayscale;
  p.Grayscale = false;
  ApplyProfile(engine, p);
  EXPECT_TRUE(engine.settings.Grayscale);
}

TEST(ApplyProfileTest, SelectionsOnlyWhenTheProfileHasUnits) {
  TJPEGImage engine;
  engine.Selections.push_back(Rect(1, 1, 2, 2));
  TJPEGProfile p;
  p.MatchMask = kMatchSelections;
  ApplyProfile(engine, p);
  ASSERT_EQ(engine.Selections.size(), 1u);

  p.NumSelUnits = 3;
  int32_t data[] = {kSelEllipse, 5, 6, 7, 8, kSelPolygon, 2, 1, 2, 3, 4, 9};
  std::copy(std::begin(data), std::end(data), p.SelData.begin());
  p.SelDataLength = 1 + 12;
  ApplyProfile(engine, p);
  ASSERT_EQ(engine.Selections.size(), 3u);
  EXPECT_EQ(engine.Selections[0].shape, kSelEllipse);
  EXPECT_EQ(engine.Selections[0].end, (TUnitPoint{7, 8}));
  EXPECT_EQ(engine.Selections[1].vertices.size(), 2u);
  EXPECT_EQ(engine.Selections[1].start, (TUnitPoint{1, 2}));
  EXPECT_EQ(engine.Selections[1].end, (TUnitPoint{3, 4}));
  EXPECT_EQ(engine.Selections[2].shape, 9);
  EXPECT_TRUE(engine.Selections[2].finished);
  // Capturing gives back the same units.
  engine.settings.MatchMask = kMatchSelections;
  TJPEGProfile again = CaptureProfile(engine);
  EXPECT_EQ(again.NumSelUnits, 3);
  EXPECT_EQ(again.SelDataLength, p.SelDataLength);
  EXPECT_TRUE(std::equal(data, data + 12, again.SelData.begin()));
}

TEST(ResetGroupTest, EachGroupAndItsResult) {
  TJPEGImage engine;
  EXPECT_FALSE(ResetGroup(engine, 0));
  engine.settings.ChromQuality = 3;
  EXPECT_TRUE(ResetGroup(engine, 0));
  EXPECT_EQ(engine.settings.ChromQuality, 50);
  engine.settings.SelThreshold = 0;
  EXPECT_TRUE(ResetGroup(engine, 1));
  engine.settings.QualityEqualizerBand[4] = -3;
  EXPECT_TRUE(ResetGroup(engine, 2));
  EXPECT_FALSE(ResetGroup(engine, 3));
  engine.settings.ActiveFilter = 4;
  engine.settings.FilterLevels[1] = 9;
  engine.settings.FilterRadius = 2;
  EXPECT_TRUE(ResetGroup(engine, 4));
  EXPECT_EQ(engine.settings.ActiveFilter, 0);
  EXPECT_EQ(engine.settings.FilterLevels[1], 50);
  EXPECT_EQ(engine.settings.FilterRadius, 5);
  engine.settings.SelFilterRadius = 9;
  EXPECT_FALSE(ResetGroup(engine, 5)) << "no kind was active";
  EXPECT_EQ(engine.settings.SelFilterRadius, 5);
  engine.AddWatermark();
  EXPECT_FALSE(ResetGroup(engine, 6));
  EXPECT_TRUE(engine.WatermarkList.empty());
}

}  // namespace
}  // namespace qvx
