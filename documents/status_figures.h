// The figures and texts of the status displays: a document's two panels
// comparing source and result (sizes, shares, download times, ratio, their
// colours and bevels), the display options behind the "File Size Units"
// menu, and the main status bar's panel widths, source description,
// progress bars and state icons. Painting is the desktop program's; this
// says what to paint.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "documents/view_geometry.h"
#include "imaging/bitmap.h"

namespace qvx {

inline constexpr TColor kBlack = RGBColor(0, 0, 0);
inline constexpr TColor kWhite = RGBColor(255, 255, 255);
inline constexpr TColor kRed = RGBColor(255, 0, 0);
inline constexpr TColor kBlue = RGBColor(0, 0, 255);
inline constexpr TColor kNavy = RGBColor(0, 0, 128);

// --- Display options ("ImageInfoOptions") -------------------------------------------

inline constexpr int kSizesInKilobytes = 4;
inline constexpr int kDownloadAt28k8 = 8;
inline constexpr int kDownloadAt56k = 16;
inline constexpr int kDefaultImageInfoOptions = kSizesInKilobytes;

enum class TDownloadSpeed { kNotShown, k28k8, k56k };

constexpr bool SizesInKilobytes(int options) { return (options & kSizesInKilobytes) != 0; }
TDownloadSpeed DownloadSpeedOf(int options);

// The items of the "File Size Units" submenu.
enum class TFileSizeUnitsItem { kBytes, kKBytes, kDownload28k8, kDownload56k };

bool IsChecked(int options, TFileSizeUnitsItem item);
// The options after the user chose `item`: Bytes and KBytes select the unit;
// a download-time item toggles, and switching one on switches the other off.
int ChooseFileSizeUnits(int options, TFileSizeUnitsItem item);

// --- Figures ---------------------------------------------------------------------------

enum class TBevel { kRaised, kLowered };

struct StatusFigures {
  int64_t source_size = 0;  // S
  int64_t result_size = 0;  // R; 0 without a result
  double source_share = 0;  // S ÷ R × 100, 0 without a result
  double result_share = 0;  // R ÷ S × 100, 0 without a source size
  double ratio = 0;         // raw size ÷ R, 0 without a result
  TColor source_colour = kBlack;
  TColor result_colour = kBlack;
  TBevel source_bevel = TBevel::kLowered;
  TBevel result_bevel = TBevel::kLowered;
};

// The figures for a source of `source_size` bytes, a result of
// `result_size` bytes and a picture of `raw_size` bytes at 24 bits.
StatusFigures ComputeStatusFigures(int64_t source_size, int64_t result_size, int64_t raw_size);

// --- Texts --------------------------------------------------------------------------------

struct SizeText {
  std::string number;  // "124345", "10.00"
  std::string unit;    // "bytes", "Kbytes"
};

SizeText FormatFileSize(int64_t size, bool kilobytes);
// The seconds a file of `size` bytes takes at `speed`, "2.0"; empty when
// not shown.
std::string FormatDownloadTime(int64_t size, TDownloadSpeed speed);
// "1007", or "?" when the share is not above 0.
std::string FormatShare(double share);
// "1:10.1".
std::string FormatRatio(double ratio);

// --- Document panels ----------------------------------------------------------------------

// The icon at a panel's left edge.
enum class TPanelIcon {
  kSideBySide,
  kStacked,
  kResultOnly,  // source panel
  kSideBySideCompare,
  kStackedCompare,
  kResultOnlyCompare,  // source panel, Quick Compare held
  kSideBySideResult,
  kStackedResult,
  kResultOnlyResult,  // result panel
  kQuickCompare,      // result panel, Quick Compare held
};

// A piece of a panel's text, drawn left to right after the one before.
struct TextRun {
  std::string text;
  bool bold = false;
  TColor colour = kBlack;
  friend bool operator==(const TextRun&, const TextRun&) = default;
};

// The document status bar's hint: no tooltip, the rest for the main status bar.
inline constexpr const char* kDocumentStatusHint =
    "|File sizes of source and result (compressed) images and the compression ratio";

inline constexpr int kPanelTextLeft = 20;    // the text's start, right of the icon
inline constexpr int kRatioTextOffset = 19;  // the ratio's start, right of the ratio icon

struct DocumentPanel {
  TPanelIcon icon = TPanelIcon::kSideBySide;
  std::vector<TextRun> runs;
  // The ratio, drawn in bold after the ratio icon; empty: neither is drawn.
  std::string ratio;
  TBevel bevel = TBevel::kLowered;

  std::string Text() const;  // the runs joined, for tests and tooltips
};

struct DocumentPanelView {
  TArrangement arrangement = kSideBySide;
  bool quick_compare = false;
  int options = kDefaultImageInfoOptions;  // "ImageInfoOptions"
};

DocumentPanel SourcePanel(const StatusFigures& figures, const DocumentPanelView& view);
DocumentPanel ResultPanel(const StatusFigures& figures, const DocumentPanelView& view);

// The source panel takes half the window's client width; the result panel
// the rest.
constexpr int SourcePanelWidth(int client_width) { return client_width > 0 ? client_width / 2 : 0; }

// --- Main status bar ---------------------------------------------------------------------

inline constexpr int kHintPanelInitialWidth = 350;
inline constexpr int kSourcePanelInitialWidth = 150;
inline constexpr int kProgressPanelWidth = 120;
inline constexpr int kStateIconsPanelWidth = 60;

struct MainPanelWidths {
  int hint = 0;    // panel 0
  int source = 0;  // panel 1
};

// The widths of the two variable panels of a bar `bar_width` wide.
MainPanelWidths MainStatusPanelWidths(int bar_width);

// "JPEG" for format number 2 and so on; empty for 0 and unknown numbers.
std::string FormatLabel(int format_number);
// "Source: [640x480]x24 JPEG".
std::string SourceDescription(int width, int height, int bits_per_pixel, int format_number);

// What a progress report is about.
enum TProgressKind : int {
  kProgressCompressing = 0,
  kProgressDecompressing = 1,
  kProgressResampling = 2,
  kProgressBatch = 3,  // any other value reads as a batch as well
};

// "Compressing.. 45%".
std::string ProgressLabel(int kind, int percent);

struct ProgressBars {
  ViewRect primary;
  std::optional<ViewRect> secondary;  // above the primary bar while a ratio is held
};

// The bars inside a panel of `width` × `height`, relative to its top left:
// the primary bar spans `percent` of the width; with a secondary percent it
// keeps the lower 65 % and the secondary bar spans its percent of the width
// above it, one pixel apart. Percentages are taken within 0..100.
ProgressBars ProgressBarRects(int percent, std::optional<int> secondary, int width, int height);

// What panel 2 shows.
struct ProgressPanelState {
  bool has_document = false;
  bool busy = false;                   // the active document runs a worker
  int progress = 0;                    // its `Progress`
  int op_kind = kProgressCompressing;  // its `OpKind`
  std::optional<int> search_progress;  // the ratio search's progress while one is held
  bool changed = false;                // it has changes not compressed yet
  bool batch_running = false;
  int batch_progress = 0;  // the last batch's progress
};

// Filled bars are navy; their label is white over the bars and black
// beside them, on a transparent background.
inline constexpr TColor kProgressFillColour = kNavy;
inline constexpr TColor kProgressLabelOnBars = kWhite;
inline constexpr TColor kProgressLabelBesideBars = kBlack;

struct ProgressPanelContent {
  bool bars = false;    // draw progress bars
  bool filled = false;  // filled and labelled; else a raised outline of the primary bar
  int percent = 0;
  std::optional<int> secondary;
  int kind = kProgressCompressing;
  std::string text;  // "Changed" or "Done.", centred over the bars
  TColor text_colour = kBlack;
};

ProgressPanelContent MainProgressPanel(const ProgressPanelState& state);

enum class TStateIcon { kNone, kIdle, kWorking, kBatchesIdle };

struct StateIcons {
  TStateIcon left = TStateIcon::kIdle;
  TStateIcon right = TStateIcon::kNone;
  friend bool operator==(const StateIcons&, const StateIcons&) = default;
};

inline constexpr int kLeftStateIconX = 4;
inline constexpr int kRightStateIconX = 24;

// Panel 3: the left icon shows whether anything works (the active document
// or the last batch); the right one whether batches exist and work.
StateIcons MainStateIcons(bool document_busy, bool batch_exists, bool batch_working);

}  // namespace qvx
