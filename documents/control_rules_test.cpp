/*
 * Tests the toolkit-free control rules: recording a change on a document, what level, threshold
 * and band sliders store, the held ratio box, prefilter buttons and sliders, the start-up profile
 * decision, highlighted ranges and their pixel bars, panel enabling and the tab side. Only the
 * recording tests need a real document; they derive from QuietDocument, whose clock reads now_
 * (1000 at first) until a test sets it. The other tests call the rules on a default-built
 * TWorkingSettings or TJPEGImage. Most tests are tables: a local Case struct, a const array of
 * rows, and one loop that checks each row.
 */
#include "documents/control_rules.h"

#include <gtest/gtest.h>

#include <string>

#include "documents/image_document.h"
#include "documents/document_host_for_test.h"
#include "imaging/call_queue_for_test.h"
#include "io/format_registry.h"

namespace qvx {
namespace {

// --- Recording a change ------------------------------------------------------------

class RecordingTest : public ::testing::Test, protected testing::QuietDocument {};

// A first call with false finds nothing pending and records nothing. True counts one change
// stamped with the fixture clock, 1000. A later false at 1050 still counts, because a change is
// already pending.
TEST_F(RecordingTest, AnEqualValueKeepsAPendingChangeAndOtherwiseClears) {
  RecordChange(document_, false);
  EXPECT_EQ(document_.ChangeCount(), 0);
  RecordChange(document_, true);
  EXPECT_EQ(document_.ChangeCount(), 1);
  EXPECT_EQ(document_.LastChangeTick(), 1000u);
  now_ = 1050;
  RecordChange(document_, false);  // touched, not changed: still due, the delay runs on
  EXPECT_EQ(document_.ChangeCount(), 2);
}

// Moving a slider away and back before the delay ran out still compresses.
TEST_F(RecordingTest, MovingAwayAndBackLeavesTheDocumentDue) {
  TWorkingSettings& s = document_.ResultJPEG.settings;
  RecordChange(document_, EditLevel(s, TArea::kBase, TChannel::kLuma, 30, false, true).differs);
  RecordChange(document_, EditLevel(s, TArea::kBase, TChannel::kLuma, 51, false, true).differs);
  EXPECT_EQ(s.LumQuality, 50);
  EXPECT_EQ(document_.ChangeCount(), 2);
  now_ += 2000;
  EXPECT_TRUE(document_.IsDue());
}

// On default settings a base equalizer reset changes nothing and records nothing. After a selected
// band is set to 7, only the selected reset reports true; it zeroes the band and adds exactly one
// change.
TEST_F(RecordingTest, AResetRecordsOnlyWhatItChanged) {
  EXPECT_FALSE(ResetAndRecord(document_, TResetGroup::kBaseEqualizer));
  EXPECT_EQ(document_.ChangeCount(), 0);
  document_.ResultJPEG.settings.SelQualityEqualizerBand[2] = 7;
  EXPECT_FALSE(ResetAndRecord(document_, EqualizerResetGroup(TArea::kBase)));
  EXPECT_TRUE(ResetAndRecord(document_, EqualizerResetGroup(TArea::kSelected)));
  EXPECT_EQ(document_.ResultJPEG.settings.SelQualityEqualizerBand[2], 0);
  EXPECT_EQ(document_.ChangeCount(), 1);
}

// --- Levels ------------------------------------------------------------------------

TEST(LevelRules, TheLumaSliderAt30StoresQuality71AndMovesATiedChroma) {
  // Position 30 stores 101 − 30 = 71. Tied with an enabled partner, partner_position is the same
  // position, 30.
  TWorkingSettings s;
  TLevelEdit luma = EditLevel(s, TArea::kBase, TChannel::kLuma, 30, true, true);
  EXPECT_TRUE(luma.differs);
  EXPECT_EQ(s.LumQuality, 71);
  ASSERT_EQ(luma.partner_position, 30);
  // The chroma slider's own handler then writes its value; luma is already there.
  TLevelEdit chroma =
      EditLevel(s, TArea::kBase, TChannel::kChroma, *luma.partner_position, true, true);
  // The chroma edit, also tied, names luma's position 30 as its own partner position.
  EXPECT_EQ(s.ChromQuality, 71);
  EXPECT_EQ(chroma.partner_position, 30);
}

// Each row holds a member pointer into TWorkingSettings, so one loop checks all four stored
// qualities.
TEST(LevelRules, EachAreaWritesItsOwnQualities) {
  struct Case {
    TArea area;
    TChannel channel;
    uint8_t TWorkingSettings::*field;
  };
  const Case cases[] = {{TArea::kBase, TChannel::kLuma, &TWorkingSettings::LumQuality},
                        {TArea::kBase, TChannel::kChroma, &TWorkingSettings::ChromQuality},
                        {TArea::kSelected, TChannel::kLuma, &TWorkingSettings::SelLumQuality},
                        {TArea::kSelected, TChannel::kChroma, &TWorkingSettings::SelChromQuality}};
  for (const Case& c : cases) {
    TWorkingSettings s;
    // Position 100 stores quality 101 − 100 = 1.
    TLevelEdit edit = EditLevel(s, c.area, c.channel, 100, false, true);
    EXPECT_EQ(s.*c.field, 1);
    EXPECT_TRUE(edit.differs);
    EXPECT_FALSE(edit.partner_position);  // untied
    // Tied but with the partner disabled, no partner move is offered.
    EXPECT_FALSE(EditLevel(s, c.area, c.channel, 100, true, false).partner_position);
    // Writing the same position again reports no change.
    EXPECT_FALSE(EditLevel(s, c.area, c.channel, 100, true, true).differs);
    // Three fields keep their default of 50 and one holds 1, so the sum is 151 only if no other
    // field was written.
    EXPECT_EQ(s.LumQuality + s.ChromQuality + s.SelLumQuality + s.SelChromQuality, 3 * 50 + 1);
  }
}

TEST(LevelRules, LoadingAppliesTheTieAndTheEnabling) {
  struct Case {
    bool panel, full_control, gray, tied;
    int luma, chroma;
    TLevelEnabling enabled;
    std::pair<int, int> positions;
  };
  // Row 2: luma follows chroma to 60, then chroma follows luma and stays at 60. Row 3: luma is
  // disabled and keeps 30, and chroma follows it to 30. Row 4: chroma is disabled, but luma still
  // takes chroma's 60. Row 5: with the panel off, nothing moves.
  const Case cases[] = {
      {true, false, false, false, 30, 60, {true, true}, {30, 60}},
      {true, false, false, true, 30, 60, {true, true}, {60, 60}},  // luma takes chroma's
      {true, true, false, true, 30, 60, {false, true}, {30, 30}},  // equalizer sets luma
      {true, false, true, true, 30, 60, {true, false}, {60, 60}},  // gray: chroma stays off
      {false, false, false, true, 30, 60, {false, false}, {30, 60}},
  };
  for (const Case& c : cases) {
    TLevelEnabling enabled = LevelEnabling(c.panel, c.full_control, c.gray);
    EXPECT_EQ(enabled.luma, c.enabled.luma);
    EXPECT_EQ(enabled.chroma, c.enabled.chroma);
    EXPECT_EQ(LoadedLevelPositions(c.luma, c.chroma, c.tied, enabled), c.positions);
  }
}

// Only a tie turned on with both sliders enabled returns luma's position (40) for chroma.
TEST(LevelRules, TurningATieOnMovesChromaOnlyWhenBothCanMove) {
  EXPECT_EQ(ChromaPositionOnTie(true, true, true, 40), 40);
  EXPECT_FALSE(ChromaPositionOnTie(false, true, true, 40));
  EXPECT_FALSE(ChromaPositionOnTie(true, false, true, 40));
  EXPECT_FALSE(ChromaPositionOnTie(true, true, false, 40));
}

// EditThreshold reports no change at 50, so 50 is the default threshold. Bands store 50 −
// position: position 0 stores 50 and position 100 stores −50, and repeating position 100 reports
// no change.
TEST(LevelRules, ThresholdAndBandsStoreWhatTheSliderShows) {
  TWorkingSettings s;
  EXPECT_FALSE(EditThreshold(s, 50));
  EXPECT_TRUE(EditThreshold(s, 12));
  EXPECT_EQ(s.SelThreshold, 12);
  EXPECT_TRUE(EditBand(s, TArea::kSelected, 4, 0));
  EXPECT_EQ(s.SelQualityEqualizerBand[4], 50);  // "Max" at the top
  EXPECT_TRUE(EditBand(s, TArea::kBase, 0, 100));
  EXPECT_EQ(s.QualityEqualizerBand[0], -50);
  EXPECT_FALSE(EditBand(s, TArea::kBase, 0, 100));
  EXPECT_EQ(PositionOfBand(-50), 100);
}

// --- Held ratio --------------------------------------------------------------------

TEST(HoldRatioRules, TheBoxTextAndTheButtonMakeTheTarget) {
  struct Case {
    bool down;
    const char* text;
    float old_target;
    std::optional<float> target;  // none: nothing happens
    bool differs;
  };
  // Reading the rows: text "0" becomes target 1, and "7.6" against an old 8 gives 8 with no
  // change. An up button gives target 0 whatever the text; that counts only when the old target
  // was nonzero. Empty or non-numeric text gives nullopt, and " 15 " with its spaces parses as 15.
  const Case cases[] = {
      {true, "20", 0, 20, true},    {true, "20", 20, 20, false},   {true, "0", 0, 1, true},
      {true, "7.6", 8, 8, false},   {false, "20", 20, 0, true},    {false, "12", 0, 0, false},
      {true, "abc", 20, {}, false}, {false, "abc", 20, {}, false}, {true, "", 0, {}, false},
      {true, " 15 ", 0, 15, true},
  };
  for (const Case& c : cases) {
    TJPEGImage image;
    image.settings.ComprRatio = c.old_target;
    // A preset of 33 shows whether EditHoldRatio overwrote SuggestedRatio: it takes the integer
    // target when positive and keeps 33 otherwise.
    image.SuggestedRatio = 33;
    std::optional<THoldRatioEdit> edit = EditHoldRatio(image, c.down, c.text);
    ASSERT_EQ(edit.has_value(), c.target.has_value()) << c.text;
    if (!edit) {
      EXPECT_EQ(image.settings.ComprRatio, c.old_target);
      continue;
    }
    EXPECT_EQ(edit->target, *c.target) << c.text;
    EXPECT_EQ(image.settings.ComprRatio, *c.target);
    EXPECT_EQ(edit->differs, c.differs) << c.text;
    EXPECT_EQ(image.SuggestedRatio, *c.target > 0 ? static_cast<int>(*c.target) : 33);
  }
}

// --- Prefilters --------------------------------------------------------------------

TEST(PrefilterRules, ASwitchChangesThePictureOnlyWhenALevelIsInvolved) {
  // The levels are indexed by prefilter kind 1..5. A switch changes the picture when either end
  // has a nonzero level: 2→3 involves only zero levels and changes nothing, while 2→4 reaches
  // level 30 and does. Switching to the same kind never changes the picture.
  const std::array<uint8_t, 6> levels{0, 50, 0, 0, 30, 50};  // Luma Equalizing and Noise at 0
  struct Case {
    int from, to;
    bool changes;
  };
  const Case cases[] = {
      {0, 1, true},  {0, 2, false},  // a button whose level is 0
      {1, 5, true},  {2, 3, false}, {2, 4, true},  {1, 0, true},
      {2, 0, false}, {0, 0, false}, {5, 5, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(PrefilterSwitchChanges(c.from, c.to, levels), c.changes) << c.from << "->" << c.to;
}

// In the selected area, kind 3 with level 0 becomes active without a change, and the base area's
// active filter stays 0. Base kind 1 reports a change both on press and on release, so its default
// level is nonzero.
TEST(PrefilterRules, AButtonWithLevel0BecomesActiveWithoutAChange) {
  TWorkingSettings s;
  s.SelFilterLevels[3] = 0;
  EXPECT_FALSE(PressPrefilter(s, TArea::kSelected, 3, true));
  EXPECT_EQ(s.SelActiveFilter, 3);
  EXPECT_EQ(s.ActiveFilter, 0);
  EXPECT_TRUE(PressPrefilter(s, TArea::kBase, 1, true));
  EXPECT_TRUE(PressPrefilter(s, TArea::kBase, 1, false));  // released: none active
  EXPECT_EQ(s.ActiveFilter, 0);
}

TEST(PrefilterRules, MovingASliderMakesItsPrefilterTheActiveOne) {
  TWorkingSettings s;
  s.ActiveFilter = 1;
  // Moving the kind-5 slider stores level 70 and switches the active kind from 1 to 5. Kind 5 has
  // a nonzero level, so the switch also changes the picture.
  TPrefilterSliderEdit edit = EditPrefilterLevel(s, TArea::kBase, 5, 70);
  EXPECT_TRUE(edit.level_differs);
  EXPECT_TRUE(edit.switch_changes);
  EXPECT_EQ(s.ActiveFilter, 5);
  EXPECT_EQ(s.FilterLevels[5], 70);
  // Compared on the lower seven bits, as the stored level is.
  s.FilterLevels[2] = 128 + 40;
  // 128 + 40 = 168, and 168 & 127 = 40, so the new value 40 counts as equal.
  EXPECT_FALSE(EditPrefilterLevel(s, TArea::kBase, 2, 40).level_differs);
}

TEST(PrefilterRules, TheRadiusCountsOnlyWhileAPrefilterIsActive) {
  TWorkingSettings s;
  // With no active prefilter the radius is stored but reports no change. Once selected kind 2 is
  // active, a new radius counts and a repeated one does not.
  EXPECT_FALSE(EditRadius(s, TArea::kBase, 7));
  EXPECT_EQ(s.FilterRadius, 7);
  s.SelActiveFilter = 2;
  EXPECT_TRUE(EditRadius(s, TArea::kSelected, 3));
  EXPECT_FALSE(EditRadius(s, TArea::kSelected, 3));
  EXPECT_EQ(s.SelFilterRadius, 3);
}

// --- Profiles on activation ------------------------------------------------------

TEST(ProfileRules, TheStartUpProfileComesOnceAndOnlyWhenAskedFor) {
  // Only 1 and 2 ask for a profile. 3 is unknown and gives false, as does a kept profile or one
  // already applied.
  EXPECT_FALSE(StartupProfileDue(0, false, false));  // program defaults
  EXPECT_TRUE(StartupProfileDue(1, false, false));
  EXPECT_TRUE(StartupProfileDue(2, false, false));
  EXPECT_FALSE(StartupProfileDue(2, true, false));  // the kept profile wins
  EXPECT_FALSE(StartupProfileDue(2, false, true));  // once per document
  EXPECT_FALSE(StartupProfileDue(3, false, false));
}

// --- Highlighted ranges ------------------------------------------------------------

TEST(HighlightRules, EachSliderShowsItsRange) {
  // A base level that is not holding a ratio spans 1..position. While a ratio is held it spans
  // from the lower to the higher of itself and its partner, using 50 for a partner that cannot
  // move.
  EXPECT_EQ(BaseLevelHighlight(true, 30, 60, false), (THighlight{1, 30}));
  EXPECT_EQ(BaseLevelHighlight(true, 70, 60, true), (THighlight{60, 70}));
  EXPECT_EQ(BaseLevelHighlight(true, 30, std::nullopt, true), (THighlight{30, 50}));
  EXPECT_EQ(BaseLevelHighlight(false, 30, 60, true), kNoHighlight);  // gray chroma
  EXPECT_EQ(FromMinimumHighlight(true, 1, 40), (THighlight{1, 40}));
  EXPECT_EQ(FromMinimumHighlight(false, 1, 40), kNoHighlight);
  // Bands span between 50 and the position. In full control without a held ratio they span from
  // the position to 100 instead.
  EXPECT_EQ(BandHighlight(70, false, false), (THighlight{50, 70}));
  EXPECT_EQ(BandHighlight(20, false, false), (THighlight{20, 50}));
  EXPECT_EQ(BandHighlight(20, true, false), (THighlight{20, 100}));
  EXPECT_EQ(BandHighlight(20, true, true), (THighlight{20, 50}));
  EXPECT_EQ(PrefilterHighlight(true, 0, 60), (THighlight{0, 60}));
  EXPECT_EQ(PrefilterHighlight(false, 0, 60), kNoHighlight);
}

TEST(HighlightRules, TheBarSpansTheRangeInsideTheGroove) {
  struct Case {
    bool horizontal;
    int thumb, start, end;
    std::optional<TrackRect> bar;
  };
  // Track 0..100 × 0..20 (or 20 × 100), range 0..100.
  const Case cases[] = {
      {true, 11, 30, 30, std::nullopt},
      // m = 2: from round(96 × 0) + 2, to round(95 × 0.5) + 2 = 48 (a tie to even) + 2.
      {true, 11, 0, 50, TrackRect{2, 3, 50, 17}},
      // m = 3 for a 13..17 pixel thumb: round(94 × 0.25) + 3, round(93 × 0.75) + 3.
      {true, 15, 25, 75, TrackRect{27, 3, 73, 17}},
      // m = 5 above 22 pixels; vertical runs along the height, 3 inside left, 2 inside right.
      {false, 23, 10, 100, TrackRect{3, 14, 18, 94}},
  };
  // The track is 100 wide and 20 high for a horizontal slider, transposed for a vertical one. A
  // range with start equal to end gives no bar.
  for (const Case& c : cases) {
    TrackRect track = c.horizontal ? TrackRect{0, 0, 100, 20} : TrackRect{0, 0, 20, 100};
    EXPECT_EQ(TrackHighlight(track, c.horizontal, c.thumb, 0, 100, c.start, c.end), c.bar);
  }
  // A thin track still shows a bar.
  std::optional<TrackRect> thin = TrackHighlight({0, 0, 100, 6}, true, 11, 0, 100, 0, 100);
  ASSERT_TRUE(thin);
  // Insets of 2 from top and bottom on a 6-pixel track, against 3 on a 20-pixel one, leave the bar
  // 2 pixels thick.
  EXPECT_EQ(thin->top, 2);
  EXPECT_EQ(thin->bottom, 4);
}

// --- Enabling and shape ------------------------------------------------------------

TEST(PanelRules, EnablingFollowsTheDocumentTheTabAndSelectiveMode) {
  // Without a document everything is off, even with the selective and watermark flags set.
  EXPECT_EQ(PanelEnabling(false, TArea::kBase, true, true).tabs, false);
  TPanelEnabling base = PanelEnabling(true, TArea::kBase, false, false);
  EXPECT_TRUE(base.tabs && base.base_levels && base.equalizer && base.prefilters);
  EXPECT_FALSE(base.selected_levels || base.watermark_panels);
  // On the Selected tab without selective mode, only the watermark panels are on, and only because
  // has_watermarks is true.
  TPanelEnabling selected_plain = PanelEnabling(true, TArea::kSelected, false, true);
  EXPECT_FALSE(selected_plain.equalizer || selected_plain.prefilters ||
               selected_plain.selected_levels);
  EXPECT_TRUE(selected_plain.watermark_panels);
  TPanelEnabling selective = PanelEnabling(true, TArea::kSelected, true, false);
  EXPECT_TRUE(selective.selected_levels && selective.equalizer && selective.prefilters);
}

// With height 100: 89 is below 0.9 × 100 = 90, so the tabs go to the top, while 90 is not. From
// the top, 110 is within 1.2 × 100 and stays, but 121 moves back to the left. TabLength(120) = 60
// − 2.
TEST(PanelRules, TabsMoveBetweenTheLeftAndTheTopWithHysteresis) {
  EXPECT_EQ(TabSideFor(TTabSide::kLeft, 500, 100), TTabSide::kLeft);
  EXPECT_EQ(TabSideFor(TTabSide::kLeft, 89, 100), TTabSide::kTop);
  EXPECT_EQ(TabSideFor(TTabSide::kLeft, 90, 100), TTabSide::kLeft);
  EXPECT_EQ(TabSideFor(TTabSide::kTop, 110, 100), TTabSide::kTop);  // between the two limits
  EXPECT_EQ(TabSideFor(TTabSide::kTop, 121, 100), TTabSide::kLeft);
  EXPECT_EQ(TabLength(120), 58);
}

}  // namespace
}  // namespace qvx
