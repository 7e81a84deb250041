/*
 * Checks the watermark panel's rules: the control mappings round-trip, and each change marks the
 * expected dirty bits and writes its field on a fresh TOverlay. The document tests use
 * QuietDocument's document_. There, edits reach only the picked watermark, and ChangeCount
 * reflects whether an edit happened while an earlier change was pending. NoteChange(false) resets
 * that count to 0 before each check.
 */
#include "documents/watermark_edit.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "documents/document_host_for_test.h"
#include "documents/image_document.h"

namespace qvx {
namespace {

// --- What the controls show --------------------------------------------------------------------

TEST(WatermarkRules, TheToleranceSliderMapsBothWays) {
  // 51 → 2 × 51 − 50 = 52, 81 → 7 × 81 − 450 = 117, and 65 → 80. Each pair is checked in both
  // directions.
  const std::pair<int, int> slider_tolerance[] = {{0, 0},    {50, 50},   {51, 52}, {80, 110},
                                                  {81, 117}, {100, 250}, {65, 80}};
  for (auto [slider, tolerance] : slider_tolerance) {
    EXPECT_EQ(ToleranceOfPosition(slider), tolerance) << slider;
    EXPECT_EQ(PositionOfTolerance(tolerance), slider) << tolerance;
  }
  // 99 lies between 98 (position 74) and 100 (75), and (99 + 50) ÷ 2 truncates to 74.
  EXPECT_EQ(PositionOfTolerance(99), 74);  // shown as near as the slider can
  // Every slider position must survive the trip to a tolerance and back.
  for (int p = 0; p <= 100; ++p) EXPECT_EQ(PositionOfTolerance(ToleranceOfPosition(p)), p);
}

TEST(WatermarkRules, ThePositionBoxNamesNineCornersAndCentres) {
  // (100, 50) → 2 + 3 = 5 and (50, 100) → 1 + 6 = 7. 49 is not a named percent, so (50, 49) is
  // Defined.
  EXPECT_EQ(PlaceItemOf(0, 0), 0);
  EXPECT_EQ(PlaceItemOf(100, 50), 5);
  EXPECT_EQ(PlaceItemOf(50, 100), 7);
  EXPECT_EQ(PlaceItemOf(50, 49), kDefinedPlaceItem);
  for (int item = 0; item < kDefinedPlaceItem; ++item) {
    auto [h, v] = *PlaceOfItem(item);
    EXPECT_EQ(PlaceItemOf(h, v), item);
  }
  EXPECT_FALSE(PlaceOfItem(kDefinedPlaceItem));
}

TEST(WatermarkRules, AlignmentCyclesAndUnlistedSizesGoBeforeTheFirstLarger) {
  // The stored values are 0 left, 1 right, 2 centre.
  EXPECT_EQ(NextTextAlignment(0), 2);  // left → centre
  EXPECT_EQ(NextTextAlignment(2), 1);  // centre → right
  EXPECT_EQ(NextTextAlignment(1), 0);  // right → left
  const std::vector<int> sizes{8, 12, 16, 24, 512};
  EXPECT_EQ(FontSizeInsertIndex(sizes, 12), -1);
  // 14 goes before 16 at index 2, 4 before everything at 0, and 600 after everything at the list's
  // size, 5.
  EXPECT_EQ(FontSizeInsertIndex(sizes, 14), 2);
  EXPECT_EQ(FontSizeInsertIndex(sizes, 4), 0);
  EXPECT_EQ(FontSizeInsertIndex(sizes, 600), 5);
}

TEST(WatermarkRules, TheToleranceSliderLoadsBetweenStepsTruncated) {
  // 103 ÷ 2 = 51.5 → 51, 566 ÷ 7 = 80.9 → 80, and 573 ÷ 7 = 81.9 → 81.
  EXPECT_EQ(PositionOfTolerance(53), 51);
  EXPECT_EQ(PositionOfTolerance(116), 80);
  EXPECT_EQ(PositionOfTolerance(123), 81);
}

TEST(WatermarkRules, TheTextBoxAndTheLinesAgree) {
  using Lines = std::vector<std::string>;
  // "" is a single empty line, and "\n\n" is three.
  const std::pair<const char*, Lines> cases[] = {
      {"", Lines{""}},
      {"one", Lines{"one"}},
      {"one\ntwo", Lines{"one", "two"}},
      {"one\n", Lines{"one", ""}},  // a new last line is a change the box shows
      {"\n\n", Lines{"", "", ""}},
  };
  for (const auto& [text, lines] : cases) {
    EXPECT_EQ(WatermarkLinesOfText(text), lines) << text;
    EXPECT_EQ(WatermarkTextOfLines(lines), text) << text;
  }
  // The trailing space in the centre item's name is pinned exactly.
  EXPECT_EQ(kPlaceItemNames[4], "Center ");
  EXPECT_EQ(kPlaceItemNames[kDefinedPlaceItem], "Defined");
  // The alignment menu in order, and the button's caption for each.
  EXPECT_EQ(kAlignmentItems[1].alignment, kAlignCenter);
  EXPECT_EQ(kAlignmentItems[2].alignment, kAlignRight);
  for (const TAlignmentItem& item : kAlignmentItems)
    EXPECT_EQ(AlignmentName(item.alignment), item.name);
  // 7 is off the list and shows as the clamped last name.
  EXPECT_EQ(AlignmentName(7), "Center");
}

TEST(WatermarkRules, TheOpacitySliderShowsTheMagnitudeUpTo100) {
  // The sign is dropped and the magnitude is capped at 100.
  const std::pair<int32_t, int> cases[] = {{0, 0}, {40, 40}, {-40, 40}, {100, 100}, {250, 100}};
  for (auto [opacity, position] : cases) EXPECT_EQ(OpacityPosition(opacity), position) << opacity;
}

// --- Changes -----------------------------------------------------------------------

// Only the opacity is read straight by the blending; a move needs the mask
// only; a new picture must be read; everything else renders the content.
// A value equal to the stored one is no change and marks nothing.
TEST(WatermarkChanges, EachChangeMarksWhatMustBeRedone) {
  // The "same" cases give the defaults of TOverlay(10, 10): opacity 100, position 50 on both axes
  // (item 4), text type, "Sample", Verdana with style 1, right alignment, and tolerance 25 (slider
  // 25 maps to 25).
  const struct {
    const char* name;
    TWatermarkChange change;
    uint8_t flags;
    bool differs;
  } cases[] = {
      {"opacity", TSetWatermarkOpacity{30}, 0, true},
      {"same opacity", TSetWatermarkOpacity{100}, 0, false},
      {"horizontal", TSetWatermarkPosition{TAxis::kHorizontal, 10}, TOverlay::kDirtyPosition, true},
      {"vertical", TSetWatermarkPosition{TAxis::kVertical, 90}, TOverlay::kDirtyPosition, true},
      {"same position", TSetWatermarkPosition{TAxis::kVertical, 50}, 0, false},
      {"place", TSetWatermarkPlace{8}, TOverlay::kDirtyPosition, true},
      {"same place", TSetWatermarkPlace{4}, 0, false},
      {"defined place", TSetWatermarkPlace{kDefinedPlaceItem}, 0, false},
      {"place off the list", TSetWatermarkPlace{-1}, 0, false},
      {"place past the list", TSetWatermarkPlace{10}, 0, false},
      {"picture", TSetWatermarkPicture{"x.bmp"}, TOverlay::kDirtyPicture, true},
      {"type", TSetWatermarkType{kOverlayGraphic}, TOverlay::kDirtyContent, true},
      {"same type", TSetWatermarkType{kOverlayText}, 0, false},
      {"text", TSetWatermarkText{"a\nb"}, TOverlay::kDirtyContent, true},
      {"same text", TSetWatermarkText{"Sample"}, 0, false},
      {"font", TSetWatermarkFont{"Serif", 12, 2}, TOverlay::kDirtyContent, true},
      {"same font", TSetWatermarkFont{"Verdana", std::nullopt, 1}, 0, false},
      {"size", TSetWatermarkFontSize{12}, TOverlay::kDirtyContent, true},
      {"size 0", TSetWatermarkFontSize{0}, 0, false},
      {"size too large", TSetWatermarkFontSize{kMaxFontSize + 1}, 0, false},
      {"colour", TSetWatermarkFontColor{0}, TOverlay::kDirtyContent, true},
      {"align", TCycleWatermarkAlignment{}, TOverlay::kDirtyContent, true},
      {"same alignment", TSetWatermarkAlignment{kAlignRight}, 0, false},
      {"transparent", TSetWatermarkTransparentColor{0}, TOverlay::kDirtyContent, true},
      {"use", TSetWatermarkUseTransparency{true}, TOverlay::kDirtyContent, true},
      {"tolerance", TSetWatermarkToleranceSlider{81}, TOverlay::kDirtyContent, true},
      {"same tolerance", TSetWatermarkToleranceSlider{25}, 0, false},
  };
  for (const auto& c : cases) {
    TOverlay o(10, 10);  // at (50, 50), opaque, "Sample", right-aligned
    // Flags start at 0, so only the bits this change adds are compared.
    o.DirtyFlags = 0;
    EXPECT_EQ(ApplyWatermarkChange(o, c.change), c.differs) << c.name;
    EXPECT_EQ(o.DirtyFlags, c.flags) << c.name;
  }
}

TEST(WatermarkChanges, EachChangeWritesItsField) {
  TOverlay o(10, 10);
  // Item 6 → (50 × 0, 50 × 2) = (0, 100).
  ApplyWatermarkChange(o, TSetWatermarkPlace{6});
  EXPECT_EQ(std::pair(int{o.HPos}, int{o.VPos}), std::pair(0, 100));
  ApplyWatermarkChange(o, TSetWatermarkText{"one\ntwo"});
  EXPECT_EQ(o.Lines, (std::vector<std::string>{"one", "two"}));
  ApplyWatermarkChange(o, TSetWatermarkToleranceSlider{81});
  // Slider 81 is stored as tolerance 117.
  EXPECT_EQ(o.Tolerance, 117);
  ApplyWatermarkChange(o, TSetWatermarkFont{"Serif", std::nullopt, 6});
  EXPECT_EQ(o.FontName, "Serif");
  EXPECT_EQ(o.FontSize, 96);  // a font without a size keeps the size
  EXPECT_EQ(o.FontStyle, 6);
  // The alignment button cycles right → left → centre → right.
  for (uint8_t next : {kAlignLeft, kAlignCenter, kAlignRight}) {
    ApplyWatermarkChange(o, TCycleWatermarkAlignment{});
    EXPECT_EQ(o.Alignment, next);
  }
  // A new picture drops the old one until the file is read again.
  o.Picture = TBitmap(2, 2, TPixelFormat::pf24bit);
  EXPECT_TRUE(ApplyWatermarkChange(o, TSetWatermarkPicture{"logo.png"}));
  EXPECT_EQ(o.ImageFileName, "logo.png");
  EXPECT_TRUE(o.Picture.Empty());
  // The same file name still counts as a change.
  EXPECT_TRUE(ApplyWatermarkChange(o, TSetWatermarkPicture{"logo.png"}));  // read again
}

// --- The document's picked watermark -------------------------------------------------

class DocumentWatermarkTest : public ::testing::Test, protected testing::QuietDocument {};

TEST_F(DocumentWatermarkTest, WithoutAWatermarkNothingChanges) {
  // No watermark is picked, so the edit has nothing to write to and nothing is counted.
  EXPECT_EQ(document_.EditedWatermark(), nullptr);
  EXPECT_FALSE(document_.EditWatermark(TSetWatermarkOpacity{30}));
  EXPECT_EQ(document_.ChangeCount(), 0);
}

// Ignored input is not even a touch: a pending change stays as it is.
TEST_F(DocumentWatermarkTest, IgnoredInputIsNeitherAChangeNorATouch) {
  // 0 and 4097 are out of range while 4096 is in. Defined has no place. Opacity has no range
  // check, so −5 applies.
  EXPECT_FALSE(WatermarkChangeApplies(TSetWatermarkFontSize{0}));
  EXPECT_FALSE(WatermarkChangeApplies(TSetWatermarkFontSize{kMaxFontSize + 1}));
  EXPECT_TRUE(WatermarkChangeApplies(TSetWatermarkFontSize{kMaxFontSize}));
  EXPECT_FALSE(WatermarkChangeApplies(TSetWatermarkPlace{kDefinedPlaceItem}));
  EXPECT_TRUE(WatermarkChangeApplies(TSetWatermarkOpacity{-5}));
  document_.AddWatermark();
  document_.NoteChange(false);
  EXPECT_FALSE(document_.EditWatermark(TSetWatermarkFontSize{0}));
  EXPECT_FALSE(document_.EditWatermark(TSetWatermarkPlace{kDefinedPlaceItem}));
  EXPECT_EQ(document_.ChangeCount(), 0);
  // The ignored size left the default 96 in place.
  EXPECT_EQ(document_.EditedWatermark()->FontSize, 96);
}

TEST_F(DocumentWatermarkTest, ChangesGoToThePickedWatermarkAndAreRecorded) {
  document_.AddWatermark();
  document_.AddWatermark();
  document_.NoteChange(false);
  // With two watermarks, the edits go only to the one picked here.
  document_.SelectWatermark(0);
  EXPECT_TRUE(document_.EditWatermark(TSetWatermarkOpacity{30}));
  EXPECT_EQ(document_.EditedWatermark()->Opacity, 30);
  EXPECT_EQ(document_.ChangeCount(), 1);
  document_.SelectWatermark(1);
  // The second watermark still has the default opacity, so the first edit did not reach it.
  EXPECT_EQ(document_.EditedWatermark()->Opacity, 100);
  // Touched without a change: a pending change stays pending ...
  EXPECT_FALSE(document_.EditWatermark(TSetWatermarkOpacity{100}));
  // The count rises from 1 to 2 even though nothing differs, because the earlier change is still
  // pending.
  EXPECT_EQ(document_.ChangeCount(), 2);
  // ... and without one the document is no longer due.
  document_.NoteChange(false);
  EXPECT_FALSE(document_.EditWatermark(TSetWatermarkOpacity{100}));
  EXPECT_EQ(document_.ChangeCount(), 0);
}

}  // namespace
}  // namespace qvx
