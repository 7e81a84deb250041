/*
 * Checks the editing layer: the tolerance slider map and its truncating inverse, the position
 * items, the alignment cycle, and the dirty flag each setter leaves. Each flag case starts from a
 * fresh TOverlay with DirtyFlags cleared, so only the edit's own flag is seen.
 */
#include "imaging/overlay_edit.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace qvx {
namespace {

TEST(OverlayEditTest, ToleranceSliderMapsPiecewiseAndBack) {
  // The pairs cover both ends of each piece: 51 gives 2 × 51 − 50 = 52, and 81 gives 7 × 81 − 450
  // = 117.
  const int cases[][2] = {{0, 0}, {50, 50}, {51, 52}, {80, 110}, {81, 117}, {90, 180}, {100, 250}};
  for (const auto& c : cases) {
    EXPECT_EQ(ToleranceFromSlider(c[0]), c[1]) << c[0];
    EXPECT_EQ(SliderFromTolerance(c[1]), c[0]) << c[1];
  }
  for (int p = 0; p <= 100; ++p) EXPECT_EQ(SliderFromTolerance(ToleranceFromSlider(p)), p);
  // Tolerances between the slider's steps load truncated.
  EXPECT_EQ(SliderFromTolerance(53), 51);
  // 116 lies between slider 80 (110) and slider 81 (117), so (116 + 450) / 7 = 80.8 truncates to
  // 80.
  EXPECT_EQ(SliderFromTolerance(116), 80);
  EXPECT_EQ(SliderFromTolerance(123), 81);
}

TEST(OverlayEditTest, PositionItemsNameTheNinePresetPairs) {
  for (int item = 0; item < kOverlayPositionDefined; ++item) {
    TOverlay o(10, 10);
    o.DirtyFlags = 0;
    // The default (50, 50) is item 4, which Apply would refuse as already in place; HPos 7 makes
    // every item a real change.
    o.HPos = 7;
    ASSERT_TRUE(ApplyOverlayPositionItem(o, item));
    EXPECT_EQ(o.HPos, 50 * (item % 3));
    EXPECT_EQ(o.VPos, 50 * (item / 3));
    EXPECT_EQ(o.DirtyFlags, TOverlay::kDirtyPosition);
    EXPECT_EQ(OverlayPositionItem(o.HPos, o.VPos), item);
  }
  EXPECT_EQ(kOverlayPositionNames[4], "Center ");
  EXPECT_EQ(OverlayPositionItem(50, 49), kOverlayPositionDefined);

  TOverlay o(10, 10);  // at (50, 50): "Center "
  o.DirtyFlags = 0;
  // The current item, Defined, and the indices just outside the list all leave the flags at zero.
  for (int item : {4, kOverlayPositionDefined, -1, 10}) {
    EXPECT_FALSE(ApplyOverlayPositionItem(o, item)) << item;
    EXPECT_EQ(o.DirtyFlags, 0);
  }
}

TEST(OverlayEditTest, AlignmentCyclesLeftCentreRight) {
  EXPECT_EQ(NextOverlayAlignment(kAlignLeft), kAlignCenter);
  EXPECT_EQ(NextOverlayAlignment(kAlignCenter), kAlignRight);
  EXPECT_EQ(NextOverlayAlignment(kAlignRight), kAlignLeft);
  EXPECT_EQ(kOverlayAlignmentOfItem[1], kAlignCenter);
  EXPECT_EQ(kOverlayAlignmentOfItem[2], kAlignRight);
}

// Only the opacity is read straight by the blending; a move needs the mask
// only; a new picture must be read; everything else renders the content.
TEST(OverlayEditTest, EachEditMarksWhatMustBeRedone) {
  const struct {
    const char* name;
    std::function<void(TOverlay&)> edit;
    uint8_t flags;
  } cases[] = {
      {"opacity", [](TOverlay& o) { SetOverlayOpacity(o, 30); }, 0},
      {"position", [](TOverlay& o) { SetOverlayPosition(o, 10, 90); }, TOverlay::kDirtyPosition},
      {"picture", [](TOverlay& o) { SetOverlayPicture(o, "x.bmp"); }, TOverlay::kDirtyPicture},
      {"type", [](TOverlay& o) { SetOverlayType(o, kOverlayGraphic); }, TOverlay::kDirtyContent},
      {"text", [](TOverlay& o) { SetOverlayText(o, "a\r\nb"); }, TOverlay::kDirtyContent},
      {"font", [](TOverlay& o) { SetOverlayFont(o, "Serif", 12, 2, 0); }, TOverlay::kDirtyContent},
      {"size", [](TOverlay& o) { SetOverlayFontSize(o, 12); }, TOverlay::kDirtyContent},
      {"colour", [](TOverlay& o) { SetOverlayFontColor(o, 0); }, TOverlay::kDirtyContent},
      {"align", [](TOverlay& o) { CycleOverlayAlignment(o); }, TOverlay::kDirtyContent},
      {"transparent", [](TOverlay& o) { SetOverlayTransparentColor(o, 0); },
       TOverlay::kDirtyContent},
      {"use", [](TOverlay& o) { SetOverlayUseTransparency(o, true); }, TOverlay::kDirtyContent},
      {"tolerance", [](TOverlay& o) { SetOverlayToleranceSlider(o, 81); }, TOverlay::kDirtyContent},
  };
  for (const auto& c : cases) {
    TOverlay o(10, 10);
    // Cleared so the constructor's content flag cannot hide what the edit sets.
    o.DirtyFlags = 0;
    c.edit(o);
    EXPECT_EQ(o.DirtyFlags, c.flags) << c.name;
  }
  TOverlay o(10, 10);
  // The trailing CR LF adds no third line.
  SetOverlayText(o, "one\r\ntwo\r\n");
  EXPECT_EQ(o.Lines, (std::vector<std::string>{"one", "two"}));
  SetOverlayToleranceSlider(o, 81);
  EXPECT_EQ(o.Tolerance, 117);
}

}  // namespace
}  // namespace qvx
