// Status figures and texts. Decimal texts are printed by the C library,
// which gives the correctly rounded decimal of the binary value; quotients
// of sizes are taken as one division of exactly held values so that a
// share or ratio that lies on a half prints as its exact value does.
#include "documents/status_figures.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "imaging/rounding.h"

namespace qvx {
namespace {

// Prints into a 128-character buffer with snprintf and returns it as a string; snprintf cuts any
// longer output to fit. The C library does all decimal rounding, so halves follow the binary
// value.
template <typename... Args>
std::string Format(const char* format, Args... args) {
  char text[128];
  std::snprintf(text, sizeof text, format, args...);
  return text;
}

// numerator × scale ÷ denominator as one correctly rounded division.
double ScaledQuotient(int64_t numerator, double scale, int64_t denominator) {
  // Used with scale 100 for the two shares and 1 for the ratio. For example, 124345 × 100 ÷ 12345
  // = 1007.25…, which FormatShare prints as "1007".
  return static_cast<double>(numerator) * scale / static_cast<double>(denominator);
}

int RoundedShare(int64_t part_of_100, int extent) {
  // The pixel width for a percentage of an extent, rounded by Round: 45 of 120 gives 54. 50 of 121
  // gives 60.5, which the tests expect to become 60.
  return static_cast<int>(Round(static_cast<double>(part_of_100) * extent / 100.0));
}

// Indexed by format number; entry 0 is empty. FormatLabel checks the range before it reads.
constexpr std::array<const char*, 17> kFormatLabels = {
    "",    "BMP",   "JPEG", "TIFF", "EPS", "PCX", "PSD", "GIF",      "PNG",
    "PCD", "Targa", "PSP",  "CUT",  "PPM", "SGI", "RLA", "Autodesk",
};

// The unit run after a size: ", " leads to the download time, "  [" to the share.
std::string UnitTail(const std::string& unit, bool download_shown) {
  // For example, "Kbytes" becomes " Kbytes, " when a download time follows and " Kbytes  [" when
  // it does not.
  return " " + unit + (download_shown ? ", " : "  [");
}

// Appends the bold black time and then closes it with the text that opens the share's bracket, so
// the caller's next run is the share.
void AddDownloadTime(std::vector<TextRun>& runs, int64_t size, TDownloadSpeed speed) {
  runs.push_back({FormatDownloadTime(size, speed), true, kBlack});
  runs.push_back({" sec  [", false, kBlack});
}

// Values outside 0..2 are clamped, so the icon arithmetic in the panels stays within each group of
// three icons.
int ArrangementIndex(TArrangement arrangement) {
  return std::clamp(static_cast<int>(arrangement), 0, 2);
}

}  // namespace

// The 28.8 bit is tested first, so it wins if both bits are set; ChooseFileSizeUnits never leaves
// both set.
TDownloadSpeed DownloadSpeedOf(int options) {
  if (options & kDownloadAt28k8) return TDownloadSpeed::k28k8;
  if (options & kDownloadAt56k) return TDownloadSpeed::k56k;
  return TDownloadSpeed::kNotShown;
}

bool IsChecked(int options, TFileSizeUnitsItem item) {
  switch (item) {
    // Bytes and KBytes read the same bit, so exactly one of the two is checked.
    case TFileSizeUnitsItem::kBytes: return !SizesInKilobytes(options);
    case TFileSizeUnitsItem::kKBytes: return SizesInKilobytes(options);
    case TFileSizeUnitsItem::kDownload28k8: return (options & kDownloadAt28k8) != 0;
    case TFileSizeUnitsItem::kDownload56k: return (options & kDownloadAt56k) != 0;
  }
  return false;
}

int ChooseFileSizeUnits(int options, TFileSizeUnitsItem item) {
  auto toggle = [options](int bit, int other) {
    // If the bit is set it is cleared; otherwise it is set and the other speed is cleared. For
    // example, 4|16 with 28.8 chosen gives (4|16|8) & ~16 = 12.
    return (options & bit) ? options & ~bit : (options | bit) & ~other;
  };
  switch (item) {
    // Choosing a unit sets or clears bit 4 only, so choosing it again changes nothing.
    case TFileSizeUnitsItem::kBytes: return options & ~kSizesInKilobytes;
    case TFileSizeUnitsItem::kKBytes: return options | kSizesInKilobytes;
    case TFileSizeUnitsItem::kDownload28k8: return toggle(kDownloadAt28k8, kDownloadAt56k);
    case TFileSizeUnitsItem::kDownload56k: return toggle(kDownloadAt56k, kDownloadAt28k8);
  }
  return options;
}

// Negative sizes clamp to 0 (raw_size is not clamped). Each quotient is taken only when its
// divisor is above 0, so a share or ratio left at 0 later prints as "?" or no ratio.
StatusFigures ComputeStatusFigures(int64_t source_size, int64_t result_size, int64_t raw_size) {
  StatusFigures f;
  f.source_size = std::max<int64_t>(0, source_size);
  f.result_size = std::max<int64_t>(0, result_size);
  const int64_t s = f.source_size, r = f.result_size;
  if (r > 0) {
    f.source_share = ScaledQuotient(s, 100.0, r);
    f.ratio = ScaledQuotient(raw_size, 1.0, r);
  }
  if (s > 0) f.result_share = ScaledQuotient(r, 100.0, s);
  // A missing result with a source falls here: the source is raised, but both colours stay black.
  // Equal sizes take neither branch and keep black with both bevels lowered.
  if (r < s) {
    f.source_colour = r == 0 ? kBlack : kRed;
    f.result_colour = r == 0 ? kBlack : kBlue;
    f.source_bevel = TBevel::kRaised;
    f.result_bevel = TBevel::kLowered;
  } else if (r > s) {
    f.source_colour = kBlue;
    f.result_colour = kRed;
    f.source_bevel = TBevel::kLowered;
    f.result_bevel = TBevel::kRaised;
  }
  return f;
}

SizeText FormatFileSize(int64_t size, bool kilobytes) {
  if (!kilobytes) return {std::to_string(size), "bytes"};
  const double kb = static_cast<double>(size) / 1024.0;
  // Kilobytes take two decimals up to 10239 bytes, one decimal up to 1023999 and none above. For
  // example, 10239 bytes are 9.999 KB and print as "10.00", and 1024000 bytes print as "1000".
  const char* format = size <= 10239 ? "%1.2f" : size > 1023999 ? "%1.0f" : "%1.1f";
  return {Format(format, kb), "Kbytes"};
}

std::string FormatDownloadTime(int64_t size, TDownloadSpeed speed) {
  if (speed == TDownloadSpeed::kNotShown) return {};
  const double bits_per_second = speed == TDownloadSpeed::k28k8 ? 28800.0 : 56000.0;
  // Held in single precision, as the time has always been.
  const float t = static_cast<float>(static_cast<double>(size) * 8.0 / bits_per_second);
  const char* format = t < 1 ? "%1.2f" : t >= 100 ? "%1.0f" : "%1.1f";
  return Format(format, static_cast<double>(t));
}

// "%2.0f" pads to two places, so 5 prints " 5". A share of 0 or below prints "?".
std::string FormatShare(double share) { return share > 0 ? Format("%2.0f", share) : "?"; }

// For example, 921600 ÷ 12345 = 74.65… prints as "1:74.7".
std::string FormatRatio(double ratio) { return Format("1:%2.1f", ratio); }

std::string DocumentPanel::Text() const {
  std::string text;
  for (const TextRun& run : runs) text += run.text;
  return text;
}

// Runs follow the order label, bold size, unit tail, optional time, bold share, closing text. Only
// the share takes the figures' colour; the source size stays black.
DocumentPanel SourcePanel(const StatusFigures& figures, const DocumentPanelView& view) {
  const TDownloadSpeed speed = DownloadSpeedOf(view.options);
  const bool download = speed != TDownloadSpeed::kNotShown;
  const SizeText size = FormatFileSize(figures.source_size, SizesInKilobytes(view.options));
  DocumentPanel panel;
  panel.icon =
      static_cast<TPanelIcon>(ArrangementIndex(view.arrangement) + (view.quick_compare ? 3 : 0));
  panel.runs.push_back({"Source: ", false, kBlack});
  panel.runs.push_back({size.number, true, kBlack});
  panel.runs.push_back({UnitTail(size.unit, download), false, kBlack});
  if (download) AddDownloadTime(panel.runs, figures.source_size, speed);
  panel.runs.push_back({FormatShare(figures.source_share), true, figures.source_colour});
  // The percent sign that follows the share, then "*Result]".
  panel.runs.push_back({"%*Result]", false, kBlack});
  panel.bevel = figures.source_bevel;
  return panel;
}

DocumentPanel ResultPanel(const StatusFigures& figures, const DocumentPanelView& view) {
  const TDownloadSpeed speed = DownloadSpeedOf(view.options);
  const bool download = speed != TDownloadSpeed::kNotShown;
  const bool has_result = figures.result_size > 0;
  DocumentPanel panel;
  panel.icon = view.quick_compare ? TPanelIcon::kQuickCompare
                                  : static_cast<TPanelIcon>(ArrangementIndex(view.arrangement) + 6);
  panel.runs.push_back({"Result: ", false, kBlack});
  // Without a result the size, unit and download time are replaced by a bold "?" and the opening
  // bracket.
  if (has_result) {
    const SizeText size = FormatFileSize(figures.result_size, SizesInKilobytes(view.options));
    panel.runs.push_back({size.number, true, figures.result_colour});
    panel.runs.push_back({UnitTail(size.unit, download), false, kBlack});
    if (download) AddDownloadTime(panel.runs, figures.result_size, speed);
  } else {
    panel.runs.push_back({"?", true, figures.result_colour});
    panel.runs.push_back({"  [", false, kBlack});
  }
  panel.runs.push_back({FormatShare(figures.result_share), true, figures.result_colour});
  panel.runs.push_back({"%*Source]   ", false, kBlack});
  // A ratio of 0 leaves the text empty, so neither the ratio nor its icon is drawn.
  if (figures.ratio > 0) panel.ratio = FormatRatio(figures.ratio);
  panel.bevel = figures.result_bevel;
  return panel;
}

MainPanelWidths MainStatusPanelWidths(int bar_width) {
  // The width left after subtracting 185; it can be negative for narrow bars.
  const int64_t free_width = int64_t{bar_width} - 185;
  // round(free × 0.4) as round(2 free ÷ 5)
  int64_t source = Round(static_cast<double>(2 * free_width) / 5.0);
  source = std::clamp<int64_t>(source, 0, 160);
  // The hint panel gets the rest, never below 0: for width 600, free 415, source 160, hint 255.
  const int64_t hint = std::max<int64_t>(0, free_width - source);
  return {static_cast<int>(hint), static_cast<int>(source)};
}

std::string FormatLabel(int format_number) {
  if (format_number < 0 || format_number >= static_cast<int>(kFormatLabels.size())) return {};
  return kFormatLabels[static_cast<size_t>(format_number)];
}

std::string SourceDescription(int width, int height, int bits_per_pixel, int format_number) {
  // A format number with an empty label leaves the description ending in a space.
  return Format("%s[%dx%d]x%d %s", "Source: ", width, height, bits_per_pixel,
                FormatLabel(format_number).c_str());
}

std::string ProgressLabel(int kind, int percent) {
  // Any kind that matches none of the first three reads as a batch.
  const char* word = kind == kProgressCompressing     ? "Compressing"
                     : kind == kProgressDecompressing ? "Decompressing"
                     : kind == kProgressResampling    ? "Resampling"
                                                      : "Batch Processing";
  // "%3d" pads the percent to three places; the percent sign is passed as an argument, so it is
  // not read as a conversion.
  return std::string(word) + Format("..%3d%s", percent, "%");
}

ProgressBars ProgressBarRects(int percent, std::optional<int> secondary, int width, int height) {
  // Negative sizes become 0, so every rectangle has a width and height of at least 0.
  width = std::max(0, width);
  height = std::max(0, height);
  const int primary_width = RoundedShare(std::clamp(percent, 0, 100), width);
  ProgressBars bars;
  if (!secondary) {
    bars.primary = {0, 0, primary_width, height};
    return bars;
  }
  // round(H × 0.65) as round(13 H ÷ 20)
  const int primary_height =
      static_cast<int>(Round(static_cast<double>(13 * int64_t{height}) / 20.0));
  const int primary_top = height - primary_height;
  bars.primary = {0, primary_top, primary_width, primary_height};
  bars.secondary = ViewRect{0, 0, RoundedShare(std::clamp(*secondary, 0, 100), width),
                            std::max(0, primary_top - 1)};
  return bars;
}

// Precedence: without a document only a running batch is shown; a busy document shows its own
// progress; otherwise the panel shows the status text, with an unfilled outline of a running
// batch.
ProgressPanelContent MainProgressPanel(const ProgressPanelState& state) {
  ProgressPanelContent content;
  if (!state.has_document) {
    if (state.batch_running) {
      content.bars = content.filled = true;
      content.percent = state.batch_progress;
      content.kind = kProgressBatch;
    }
    return content;
  }
  if (state.busy) {
    content.bars = content.filled = true;
    content.percent = state.progress;
    content.kind = state.op_kind;
    // Only compressions show the search figure; other kinds leave the secondary bar empty even
    // when one is held.
    if (state.op_kind == kProgressCompressing) content.secondary = state.search_progress;
    return content;
  }
  if (state.batch_running) {
    content.bars = true;
    content.percent = state.batch_progress;
    content.kind = kProgressBatch;
  }
  content.text = state.changed ? "Changed" : "Done.";
  content.text_colour = state.changed ? kNavy : kBlack;
  return content;
}

StateIcons MainStateIcons(bool document_busy, bool batch_exists, bool batch_working) {
  // Work in either place sets both icons to working; when idle, the right icon shows only whether
  // batches exist.
  const bool working = document_busy || batch_working;
  if (working) return {TStateIcon::kWorking, TStateIcon::kWorking};
  return {TStateIcon::kIdle, batch_exists ? TStateIcon::kBatchesIdle : TStateIcon::kNone};
}

}  // namespace qvx
