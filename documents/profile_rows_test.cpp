/*
 * Checks the editor rules: all 34 rows for a sample profile, with and without selective
 * compression, how the ratio choice and the equalizer control change the kinds, the mask leaves
 * against the default mask, and what OK and the resize list make of a profile.
 */
#include "documents/profile_rows.h"

#include <gtest/gtest.h>

namespace qvx {
namespace {

// Selective compression stays off and the equalizer in adjustment mode, so only the base-area and
// general rows carry values.
TJPEGProfile Sample() {
  TJPEGProfile p;
  p.LumQuality = 71;
  p.ChromQuality = 41;
  p.QualityEqualizerBand = {1, -2, 3, 0, 5};
  p.ActiveFilter = 5;
  p.FilterValue = 40;
  p.FilterRadius = 3;
  p.Grayscale = true;
  p.Precision = 2;
  p.RestartInterval = 24;
  p.Comments = "hi";
  p.Resample.HorzDPI = 300;
  p.Resample.VertDPI = 200;
  p.KeepJPEGDataMask = 2;
  p.NumOverlays = 1;
  return p;
}

TEST(ProfileRows, EveryRowOfAProfileWithoutSelections) {
  const std::vector<TProfileRow> rows = ProfileRows(Sample(), false);
  ASSERT_EQ(rows.size(), size_t{kProfileRowCount});
  const std::vector<TProfileRow> head = {
      {"Luma Compression Level", "30", "Abs."},
      {"Chroma Compression Level", "60", "Abs."},
      {"Equalizer control", "Adjustment", ""},
      {"Detail Quality Equalizer [band 1]", "1", "Rel."},
      {"Detail Quality Equalizer [band 2]", "-2", "Rel."},
      {"Detail Quality Equalizer [band 3]", "3", "Rel."},
      {"Detail Quality Equalizer [band 4]", "0", "Rel."},
      {"Detail Quality Equalizer [band 5]", "5", "Rel."},
      {"Active Filter", "Smoothing", ""},
      {"Active Filter Value", "40", "Abs."},
      {"Active Filter Radius", "3", "Abs."},
      {"Grayscale", "Yes", ""},
      {"Progressive", "No", ""},
      {"Precision", "Low", ""},
      {"Restart Interval", "24", "Abs."},
      {"Text comment", "\"hi\"", ""},
      {"Resizing information", "No", ""},
      {"Selective Compression", "No", ""},
  };
  // The first 18 rows: 11 for the base area, counting the control row, and 7 general ones.
  EXPECT_EQ(std::vector<TProfileRow>(rows.begin(), rows.begin() + 18), head);
  // Rows 19 to 29 keep their names and nothing else.
  EXPECT_EQ(rows[18].name, "Luma Compression Level (Sel.)");
  EXPECT_EQ(rows[25].name, "Active Filter (Sel.)");
  EXPECT_EQ(rows[28].name, "Selections, #");
  for (int i = 18; i < 29; ++i) {
    EXPECT_EQ(rows[static_cast<size_t>(i)].value, "") << i;
    EXPECT_EQ(rows[static_cast<size_t>(i)].kind, "") << i;
  }
  // The last five rows from index 29; the first resolution name ends in a space, as ProfileRows
  // writes it.
  const std::vector<TProfileRow> tail = {
      {"Horizontal Resolution, dpi ", "300", "Abs."},
      {"Vertical Resolution, dpi", "200", "Abs."},
      {"EXIF Data", "Keep", ""},
      {"Text comment", "Remove", ""},
      {"Watermarks, #", "1", ""},
  };
  EXPECT_EQ(std::vector<TProfileRow>(rows.begin() + 29, rows.end()), tail);
}

TEST(ProfileRows, IndependentRatioMakesTheLevelsRelative) {
  TJPEGProfile p = Sample();
  p.SelectiveCompression = true;
  p.SelActiveFilter = 0;
  p.NumSelUnits = 2;
  std::vector<TProfileRow> rows = ProfileRows(p, true);
  EXPECT_EQ(rows[0].kind, "Rel.");
  EXPECT_EQ(rows[1].kind, "Rel.");
  EXPECT_EQ(rows[3].kind, "Rel.");  // adjustment mode: bands always relative
  // With selective compression on the selected rows fill in, and their levels take the same kind
  // as the base levels.
  EXPECT_EQ(rows[18], (TProfileRow{"Luma Compression Level (Sel.)", "51", "Rel."}));
  EXPECT_EQ(rows[25].value, "No");
  EXPECT_EQ(rows[28].value, "2");
  p.EqualizerFullControl = true;
  EXPECT_EQ(ProfileRows(p, false)[3].kind, "Abs.");  // full control: as the levels
  EXPECT_EQ(ProfileRows(p, true)[3].kind, "Rel.");
}

TEST(ProfileMask, LeavesAndTheDefault) {
  std::vector<bool> all(MaskLeaves().size(), true);
  EXPECT_EQ(MaskOfLeaves(all), 0xFFFF);
  std::vector<bool> defaults;
  // Leaves off for bits 7, 8 and 14 (integrity marks, text comments, resolution); in 0xBE7F
  // exactly those three of the 16 bits are clear.
  for (const TMaskLeaf& leaf : MaskLeaves())
    defaults.push_back(leaf.bit != 7 && leaf.bit != 8 && leaf.bit != 14);
  EXPECT_EQ(MaskOfLeaves(defaults), kDefaultProfileMask);
  // The editor's default must equal the engine's default match mask.
  EXPECT_EQ(kDefaultProfileMask, kDefaultMatchMask);
}

TEST(ProfileEdits, UntickedResizeKeepsTheResolution) {
  TJPEGProfile p = Sample();
  p.Resample.Width = 800;
  p.Resample.WUnits = 0;
  // No resize entry: the width goes back to 0 but the profile's 300/200 dpi stay, and without an
  // independent ratio ComprRatio is 0.
  ApplyProfileEdits(p, {"Web", false, 20, std::nullopt, 0x0001});
  EXPECT_EQ(p.Resample.Width, 0);
  EXPECT_EQ(p.Resample.HorzDPI, 300);
  EXPECT_EQ(p.Resample.VertDPI, 200);
  EXPECT_EQ(p.ComprRatio, 0.0f);
  EXPECT_EQ(p.MatchMask, 1);
  EXPECT_EQ(p.ProfileName, "Web");

  ResampleSettings chosen;
  chosen.Width = 50;
  chosen.WUnits = 1;
  chosen.HorzDPI = 72;
  // 70 letters are cut to 64, the ratio 500 is clamped to 200, and the chosen entry's 72 dpi is
  // not taken.
  ApplyProfileEdits(p, {std::string(70, 'n'), true, 500, chosen, kDefaultProfileMask});
  EXPECT_EQ(p.Resample.Width, 50);
  EXPECT_EQ(p.Resample.HorzDPI, 300);  // the profile's own resolution stays
  EXPECT_EQ(p.ComprRatio, 200.0f);
  EXPECT_EQ(p.ProfileName.size(), 64u);
}

TEST(ProfileEdits, ResizeEntriesPutTheProfilesOwnFirst) {
  TJPEGProfile p;
  ResampleSettings a, b;
  a.Width = 1;
  b.Width = 2;
  // A profile with no sizes adds no entry of its own, so only the recent ones remain, newest
  // first.
  EXPECT_EQ(ProfileResizeEntries(p, {a, b}), (std::vector<ResampleSettings>{b, a}));
  p.Resample.Height = 300;
  EXPECT_EQ(ProfileResizeEntries(p, {a}), (std::vector<ResampleSettings>{p.Resample, a}));
}

}  // namespace
}  // namespace qvx
