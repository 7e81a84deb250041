/*
 * Checks the status figures and texts against worked examples, from raw byte counts through
 * ComputeStatusFigures to the panel text runs, and the main status bar's widths, labels, progress
 * bars and icons. Several tests are table driven: a small struct holds one case's inputs and
 * expected outputs, and a loop runs every row, streaming the case's label or size into each
 * failure message. The panel tests compute figures first and then build panels from them, so they
 * cover the whole path from sizes to drawn text rather than each step alone.
 */
#include "documents/status_figures.h"

#include <gtest/gtest.h>

namespace qvx {
namespace {

// One row: a byte count, whether kilobytes are shown, and the expected number and unit texts.
struct SizeCase {
  int64_t size;
  bool kilobytes;
  const char* number;
  const char* unit;
};

// The rows sit on both sides of each precision step: 10239 bytes is 9.999 KB yet prints "10.00",
// while 10240 already takes one decimal; 1023999 still prints a decimal and 1024000 prints none.
// 2560 × 1024 + 512 bytes is exactly 2560.5 KB, which "%1.0f" prints as "2560".
TEST(FileSizeText, BytesAndKilobytesWithTheirPrecisionSteps) {
  const SizeCase cases[] = {
      {124345, false, "124345", "bytes"},
      {0, false, "0", "bytes"},
      {512, true, "0.50", "Kbytes"},
      {10239, true, "10.00", "Kbytes"},     // still two decimals
      {10240, true, "10.0", "Kbytes"},      // one decimal from here
      {1023999, true, "1000.0", "Kbytes"},  // the last with a decimal
      {1024000, true, "1000", "Kbytes"},
      {1536, true, "1.50", "Kbytes"},
      {11008, true, "10.8", "Kbytes"},              // 10.75: the binary value is exact, to even
      {2560 * 1024 + 512, true, "2560", "Kbytes"},  // 2560.5 to even
  };
  for (const SizeCase& c : cases) {
    SizeText text = FormatFileSize(c.size, c.kilobytes);
    EXPECT_EQ(text.number, c.number) << c.size;
    EXPECT_EQ(text.unit, c.unit) << c.size;
  }
}

// One row: a byte count, a modem speed and the expected seconds text.
struct DownloadCase {
  int64_t size;
  TDownloadSpeed speed;
  const char* text;
};

// 7200 bytes are 57600 bits: exactly 2 s at 28800 bit/s, and 1.0286 s at 56000 bit/s, which prints
// "1.0". 359999 bytes give 99.9997 s, below 100, so one decimal remains and rounding shows
// "100.0".
TEST(DownloadTimeText, SecondsAtEitherModemSpeed) {
  const DownloadCase cases[] = {
      {7200, TDownloadSpeed::k28k8, "2.0"},     {7200, TDownloadSpeed::k56k, "1.0"},  // 1.03
      {1800, TDownloadSpeed::k28k8, "0.50"},     // below a second: two decimals
      {360000, TDownloadSpeed::k28k8, "100"},    // from 100 s on: none
      {359999, TDownloadSpeed::k28k8, "100.0"},  // 99.9997 still has one
      {7200, TDownloadSpeed::kNotShown, ""},
  };
  for (const DownloadCase& c : cases)
    EXPECT_EQ(FormatDownloadTime(c.size, c.speed), c.text) << c.size;
}

TEST(ShareAndRatioText, QuestionMarkWithoutAShare) {
  EXPECT_EQ(FormatShare(1007.25), "1007");
  EXPECT_EQ(FormatShare(9.93), "10");
  EXPECT_EQ(FormatShare(5), " 5");  // "%2.0f" pads to two places
  EXPECT_EQ(FormatShare(0), "?");
  EXPECT_EQ(FormatShare(-3), "?");
  EXPECT_EQ(FormatRatio(10.07), "1:10.1");
  EXPECT_EQ(FormatRatio(3.25), "1:3.2");  // exact half, to even
}

// One row: source and result sizes with the colour and bevel each panel should get.
struct FiguresCase {
  const char* label;
  int64_t source, result;
  TColor source_colour, result_colour;
  TBevel source_bevel, result_bevel;
};

// The raw size 3000 plays no part in colours or bevels. A missing result keeps both colours black
// yet still raises the source, while equal sizes keep every default.
TEST(StatusFigures, ColoursAndBevelsFollowWhichIsSmaller) {
  const FiguresCase cases[] = {
      {"smaller result", 1000, 100, kRed, kBlue, TBevel::kRaised, TBevel::kLowered},
      {"no result yet", 1000, 0, kBlack, kBlack, TBevel::kRaised, TBevel::kLowered},
      {"larger result", 100, 1000, kBlue, kRed, TBevel::kLowered, TBevel::kRaised},
      {"equal", 500, 500, kBlack, kBlack, TBevel::kLowered, TBevel::kLowered},
  };
  for (const FiguresCase& c : cases) {
    StatusFigures f = ComputeStatusFigures(c.source, c.result, 3000);
    EXPECT_EQ(f.source_colour, c.source_colour) << c.label;
    EXPECT_EQ(f.result_colour, c.result_colour) << c.label;
    EXPECT_EQ(f.source_bevel, c.source_bevel) << c.label;
    EXPECT_EQ(f.result_bevel, c.result_bevel) << c.label;
  }
}

// The expected values repeat the code's own double expressions. A zero result leaves both shares
// and the ratio at their default 0, and a zero source leaves the result share at 0 too.
TEST(StatusFigures, SharesAndRatioAreZeroWithoutADivisor) {
  StatusFigures f = ComputeStatusFigures(124345, 12345, 921600);
  EXPECT_DOUBLE_EQ(f.source_share, 124345.0 * 100 / 12345);
  EXPECT_DOUBLE_EQ(f.result_share, 12345.0 * 100 / 124345);
  EXPECT_DOUBLE_EQ(f.ratio, 921600.0 / 12345);
  StatusFigures none = ComputeStatusFigures(124345, 0, 921600);
  EXPECT_EQ(none.source_share, 0);
  EXPECT_EQ(none.result_share, 0);
  EXPECT_EQ(none.ratio, 0);
  StatusFigures no_source = ComputeStatusFigures(0, 10, 300);
  EXPECT_EQ(no_source.result_share, 0);
}

// One row: sizes, a display options word, both panels' joined texts and the ratio text.
struct PanelCase {
  const char* label;
  int64_t source, result;
  int options;
  const char* source_text;
  const char* result_text;
  const char* ratio;
};

// Traced: 124345 bytes are 121.43 KB, printed with one decimal because the size is above 10239;
// 3600 bytes are 3.5156 KB, giving "3.52", and 28800 bits at 56000 bit/s take 0.514 s, giving
// "0.51". 921600 ÷ 3600 = 256 gives "1:256.0". Before the first result both shares are 0 and print
// "?", and the ratio stays empty.
TEST(DocumentPanels, TextsForEveryDisplayOption) {
  const PanelCase cases[] = {
      {"bytes", 124345, 12345, 0, "Source: 124345 bytes  [1007%*Result]",
       "Result: 12345 bytes  [10%*Source]   ", "1:74.7"},
      {"kilobytes", 124345, 12345, kSizesInKilobytes, "Source: 121.4 Kbytes  [1007%*Result]",
       "Result: 12.1 Kbytes  [10%*Source]   ", "1:74.7"},
      {"28.8 kbit/s", 7200, 3600, kDownloadAt28k8, "Source: 7200 bytes, 2.0 sec  [200%*Result]",
       "Result: 3600 bytes, 1.0 sec  [50%*Source]   ", "1:256.0"},
      {"56 kbit/s in kilobytes", 7200, 3600, kSizesInKilobytes | kDownloadAt56k,
       "Source: 7.03 Kbytes, 1.0 sec  [200%*Result]",
       "Result: 3.52 Kbytes, 0.51 sec  [50%*Source]   ", "1:256.0"},
      {"before the first result", 7200, 0, kDownloadAt28k8,
       "Source: 7200 bytes, 2.0 sec  [?%*Result]", "Result: ?  [?%*Source]   ", ""},
  };
  for (const PanelCase& c : cases) {
    StatusFigures f = ComputeStatusFigures(c.source, c.result, 921600);
    // The fields are arrangement, Quick Compare held, then the options word.
    DocumentPanelView view{kSideBySide, false, c.options};
    EXPECT_EQ(SourcePanel(f, view).Text(), c.source_text) << c.label;
    DocumentPanel result = ResultPanel(f, view);
    EXPECT_EQ(result.Text(), c.result_text) << c.label;
    EXPECT_EQ(result.ratio, c.ratio) << c.label;
  }
}

TEST(DocumentPanels, BoldRunsCarryTheFiguresInTheirColours) {
  StatusFigures f = ComputeStatusFigures(100, 1000, 3000);  // a larger result
  DocumentPanelView view{kSideBySide, false, kDownloadAt28k8};
  std::vector<TextRun> source = SourcePanel(f, view).runs;
  const std::vector<TextRun> expected_source = {
      {"Source: ", false, kBlack},  {"100", true, kBlack},      {" bytes, ", false, kBlack},
      {"0.03", true, kBlack},       {" sec  [", false, kBlack}, {"10", true, kBlue},
      {"%*Result]", false, kBlack},
  };
  EXPECT_EQ(source, expected_source);
  DocumentPanel result = ResultPanel(f, view);
  const std::vector<TextRun> expected_result = {
      {"Result: ", false, kBlack},     {"1000", true, kRed},       {" bytes, ", false, kBlack},
      {"0.28", true, kBlack},          {" sec  [", false, kBlack}, {"1000", true, kRed},
      {"%*Source]   ", false, kBlack},
  };
  EXPECT_EQ(result.runs, expected_result);
  EXPECT_EQ(result.bevel, TBevel::kRaised);
  EXPECT_EQ(SourcePanel(f, view).bevel, TBevel::kLowered);
}

// Source icons step by 3 when Quick Compare is held (kStacked 1 becomes 4), and a result panel
// with Quick Compare held shows kQuickCompare whatever the arrangement. SourcePanelWidth(801)
// divides by 2 in integers, giving 400.
TEST(DocumentPanels, IconsShowArrangementAndQuickCompare) {
  StatusFigures f = ComputeStatusFigures(100, 10, 300);
  EXPECT_EQ(SourcePanel(f, {kStacked, false, 0}).icon, TPanelIcon::kStacked);
  EXPECT_EQ(SourcePanel(f, {kStacked, true, 0}).icon, TPanelIcon::kStackedCompare);
  EXPECT_EQ(ResultPanel(f, {kResultOnly, false, 0}).icon, TPanelIcon::kResultOnlyResult);
  EXPECT_EQ(ResultPanel(f, {kResultOnly, true, 0}).icon, TPanelIcon::kQuickCompare);
  EXPECT_EQ(SourcePanelWidth(801), 400);
}

// One menu choice and the options word expected after it.
struct UnitsStep {
  TFileSizeUnitsItem chosen;
  int options_after;
};

// Each step starts from the previous step's result, so the order matters. Choosing 28.8 while 56
// is on sets 8 and clears 16; choosing a checked download item clears it; Bytes and KBytes only
// set or clear bit 4 and leave the download bits alone.
TEST(FileSizeUnits, MenuChoicesSetAndClearTheirBits) {
  // Starting from the default (kilobytes, no download time).
  const UnitsStep steps[] = {
      {TFileSizeUnitsItem::kKBytes, 4},  // already checked: no change
      {TFileSizeUnitsItem::kDownload56k, 4 | 16},
      {TFileSizeUnitsItem::kDownload28k8, 4 | 8},  // 28.8 on, 56 off
      {TFileSizeUnitsItem::kDownload28k8, 4},      // checked: off again
      {TFileSizeUnitsItem::kBytes, 0},
      {TFileSizeUnitsItem::kBytes, 0},
      {TFileSizeUnitsItem::kDownload56k, 16},
      {TFileSizeUnitsItem::kKBytes, 4 | 16},
  };
  int options = kDefaultImageInfoOptions;
  for (const UnitsStep& step : steps) {
    options = ChooseFileSizeUnits(options, step.chosen);
    EXPECT_EQ(options, step.options_after);
  }
  EXPECT_TRUE(IsChecked(4 | 16, TFileSizeUnitsItem::kKBytes));
  EXPECT_FALSE(IsChecked(4 | 16, TFileSizeUnitsItem::kBytes));
  EXPECT_TRUE(IsChecked(4 | 16, TFileSizeUnitsItem::kDownload56k));
  EXPECT_FALSE(IsChecked(4 | 16, TFileSizeUnitsItem::kDownload28k8));
  EXPECT_EQ(DownloadSpeedOf(16), TDownloadSpeed::k56k);
  EXPECT_EQ(DownloadSpeedOf(4), TDownloadSpeed::kNotShown);
}

// Traced: 600 leaves 415, and 2 × 415 ÷ 5 = 166 is capped at 160, leaving a hint width of 255; 300
// leaves 115, giving 46 and 69; 191 leaves 6, and 2.4 rounds to 2, leaving 4; 100 leaves −85, and
// both widths clamp to 0.
TEST(MainStatusBar, VariablePanelWidths) {
  const std::tuple<int, int, int> cases[] = {
      {600, 255, 160}, {300, 69, 46}, {585, 240, 160},
      {185, 0, 0},     {100, 0, 0},   {191, 4, 2},  // round(2.4)
  };
  for (auto [bar, hint, source] : cases) {
    MainPanelWidths widths = MainStatusPanelWidths(bar);
    EXPECT_EQ(widths.hint, hint) << bar;
    EXPECT_EQ(widths.source, source) << bar;
  }
}

// Format number 0 has an empty label, so the description keeps its trailing space; numbers past
// the table or below 0 give an empty label.
TEST(MainStatusBar, SourceDescriptionAndFormatLabels) {
  EXPECT_EQ(SourceDescription(640, 480, 24, 2), "Source: [640x480]x24 JPEG");
  EXPECT_EQ(SourceDescription(10, 20, 8, 0), "Source: [10x20]x8 ");
  EXPECT_EQ(FormatLabel(10), "Targa");
  EXPECT_EQ(FormatLabel(16), "Autodesk");
  EXPECT_EQ(FormatLabel(17), "");
  EXPECT_EQ(FormatLabel(-1), "");
}

// "%3d" pads the percent to three places, so 5 reads "  5" and 100 takes the whole field; kind 42
// matches no named kind and reads as a batch.
TEST(MainStatusBar, ProgressLabels) {
  EXPECT_EQ(ProgressLabel(kProgressCompressing, 45), "Compressing.. 45%");
  EXPECT_EQ(ProgressLabel(kProgressDecompressing, 5), "Decompressing..  5%");
  EXPECT_EQ(ProgressLabel(kProgressResampling, 100), "Resampling..100%");
  EXPECT_EQ(ProgressLabel(kProgressBatch, 7), "Batch Processing..  7%");
  EXPECT_EQ(ProgressLabel(42, 7), "Batch Processing..  7%");
}

// Without a secondary percent the primary bar takes the full height; 45 % of 120 is 54.
TEST(ProgressBarRects, OneBarOrTwoWhileARatioIsHeld) {
  ProgressBars one = ProgressBarRects(45, std::nullopt, 120, 17);
  EXPECT_EQ(one.primary, (ViewRect{0, 0, 54, 17}));
  EXPECT_FALSE(one.secondary);

  // Height 20: 13 × 20 ÷ 20 = 13 rows for the primary bar, from top 7; the secondary bar is 7 − 1
  // = 6 rows high and 30 % of 120 = 36 wide.
  ProgressBars two = ProgressBarRects(45, 30, 120, 20);
  EXPECT_EQ(two.primary, (ViewRect{0, 7, 54, 13}));  // the lower 65 %
  ASSERT_TRUE(two.secondary);
  EXPECT_EQ(*two.secondary, (ViewRect{0, 0, 36, 6}));  // one pixel above it

  ProgressBars odd = ProgressBarRects(50, 50, 121, 18);  // 60.5 to even; 11.7 → 12
  EXPECT_EQ(odd.primary, (ViewRect{0, 6, 60, 12}));
  EXPECT_EQ(odd.secondary->width, 60);
  EXPECT_EQ(odd.secondary->height, 5);

  // Percentages are clamped before scaling: 140 becomes 100, the full width, and −5 becomes 0, an
  // empty width.
  EXPECT_EQ(ProgressBarRects(140, -5, 120, 20).primary.width, 120);
  EXPECT_EQ(ProgressBarRects(140, -5, 120, 20).secondary->width, 0);
}

// One row: a panel state and every field of the content it should yield.
struct ProgressPanelCase {
  const char* label;
  ProgressPanelState state;
  bool bars, filled;
  int percent;
  std::optional<int> secondary;
  int kind;
  const char* text;
  TColor text_colour;
};

// The states build on one another: holding copies compressing and adds a search figure, and
// resampling copies holding but changes the kind, so the search figure must be dropped there.
TEST(MainProgressPanel, ShowsTheActiveDocumentOrTheLastBatch) {
  ProgressPanelState none;
  ProgressPanelState batch_only;
  batch_only.batch_running = true;
  batch_only.batch_progress = 33;
  ProgressPanelState compressing;
  compressing.has_document = compressing.busy = true;
  compressing.progress = 45;
  ProgressPanelState holding = compressing;
  holding.search_progress = 20;
  ProgressPanelState resampling = holding;  // a search figure is for compressions only
  resampling.op_kind = kProgressResampling;
  ProgressPanelState changed;
  changed.has_document = changed.changed = true;
  // An idle document with a batch running shows the batch as an unfilled outline at 33 %, under
  // the "Done." text.
  ProgressPanelState done_with_batch = batch_only;
  done_with_batch.has_document = true;

  const ProgressPanelCase cases[] = {
      {"nothing", none, false, false, 0, std::nullopt, kProgressCompressing, "", kBlack},
      {"batch without documents", batch_only, true, true, 33, std::nullopt, kProgressBatch, "",
       kBlack},
      {"compressing", compressing, true, true, 45, std::nullopt, kProgressCompressing, "", kBlack},
      {"holding a ratio", holding, true, true, 45, 20, kProgressCompressing, "", kBlack},
      {"resampling", resampling, true, true, 45, std::nullopt, kProgressResampling, "", kBlack},
      {"changed", changed, false, false, 0, std::nullopt, kProgressCompressing, "Changed", kNavy},
      {"done, batch outline", done_with_batch, true, false, 33, std::nullopt, kProgressBatch,
       "Done.", kBlack},
  };
  for (const ProgressPanelCase& c : cases) {
    ProgressPanelContent content = MainProgressPanel(c.state);
    EXPECT_EQ(content.bars, c.bars) << c.label;
    EXPECT_EQ(content.filled, c.filled) << c.label;
    EXPECT_EQ(content.percent, c.percent) << c.label;
    EXPECT_EQ(content.secondary, c.secondary) << c.label;
    EXPECT_EQ(content.kind, c.kind) << c.label;
    EXPECT_EQ(content.text, c.text) << c.label;
    EXPECT_EQ(content.text_colour, c.text_colour) << c.label;
  }
}

// Work in either the document or a batch turns both icons to working; when idle, the right icon
// shows only whether batches exist.
TEST(MainStateIcons, WorkingIdleAndBatches) {
  using enum TStateIcon;
  EXPECT_EQ(MainStateIcons(false, false, false), (StateIcons{kIdle, kNone}));
  EXPECT_EQ(MainStateIcons(true, false, false), (StateIcons{kWorking, kWorking}));
  EXPECT_EQ(MainStateIcons(false, true, true), (StateIcons{kWorking, kWorking}));
  EXPECT_EQ(MainStateIcons(false, true, false), (StateIcons{kIdle, kBatchesIdle}));
}

}  // namespace
}  // namespace qvx
