/*
 * Builds the texts of the file-information views. It fills the fact rows of the file dialog from a
 * TImageFileInfo and an options bitmask, and the texts of the Image Information view. It also
 * places a preview inside its area and blends the fade frames. The options helpers keep at most
 * one download speed set, and those bits decide the file-size label and value. FileFactRows fills
 * a fixed-size vector by kFact index, and a row is enabled only when its value text is non-empty.
 * For the fade, NextFadePercent counts the blend percentage down and BlendFadeFrame mixes the
 * previous frame into the current one at that percentage.
 */
#include "documents/file_facts_text.h"

#include <algorithm>
#include <cstdio>

#include "documents/status_figures.h"
#include "imaging/rounding.h"

namespace qvx {
namespace {

template <typename... Args>
std::string Printf(const char* format, Args... args) {
  char text[256];
  std::snprintf(text, sizeof text, format, args...);
  return text;
}

std::string BaseName(const std::string& path) {
  // Only '/' counts as a separator; a path without one is returned whole.
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

TFactRow Row(std::string label, std::string value) {
  // An empty value disables its row, so each missing fact shows as a disabled row.
  const bool enabled = !value.empty();
  return {std::move(label), std::move(value), enabled};
}

bool DownloadChosen(int options) {
  return (options & (kFileDialogDownload28k8 | kFileDialogDownload56k)) != 0;
}

TFactRow FileSizeRow(const TImageFileInfo& info, int options) {
  const bool kilobytes = (options & kFileDialogKilobytes) != 0;
  // The label is built even when the file facts were not read, so the row keeps its label with an
  // empty value.
  const std::string label = Printf("File Size (%s%s):", kilobytes ? "Kbytes" : "bytes",
                                   DownloadChosen(options) ? ", sec" : "");
  if (!info.file_facts_read) return Row(label, "");
  std::string value = FormatFileSize(info.file_size, kilobytes).number;
  if (DownloadChosen(options)) {
    // The dialog's own estimate: 3,500 bytes a second at 28.8 kbit/s.
    double seconds = static_cast<double>(info.file_size) / 3500.0;
    if (options & kFileDialogDownload56k) seconds /= 2;
    value += Printf(" (%3.2F)", seconds);
  }
  return Row(label, value);
}

TFactRow RatioRow(const TImageFileInfo& info, int options) {
  const bool bpp = (options & kFileDialogBitsPerPixel) != 0;
  const std::string label = Printf("Compression Ratio%s:", bpp ? " (bpp)" : "");
  // A ratio of at most 1.1 gives an empty value. The negated comparison also sends NaN to this
  // branch.
  if (!(info.ratio > 1.1)) return Row(label, "");
  if (bpp) {
    const double bits = info.file_bits_per_pixel;
    // Values of 10 or more show one decimal, smaller ones two.
    return Row(label, Printf(bits >= 10 ? "%2.1f" : "%2.2f", bits));
  }
  // When the ratio differs from the 24-bit ratio, both are shown, as in "1 : 10.0 (12.5)".
  if (info.ratio != info.ratio_24)
    return Row(label, Printf("1 : %2.1f (%2.1f)", info.ratio, info.ratio_24));
  return Row(label, Printf("1 : %2.1f", info.ratio));
}

// Zero or negative values become empty text, which disables the row.
std::string Positive(int value) { return value > 0 ? std::to_string(value) : std::string(); }

}  // namespace

int NormalisedFileDialogOptions(int options) {
  // Keeps the six lowest option bits. If both download speeds are set, 28k8 wins.
  options &= 63;
  if ((options & kFileDialogDownload28k8) && (options & kFileDialogDownload56k))
    options &= ~kFileDialogDownload56k;
  return options;
}

// Flips the flag. Turning one download speed on clears the other; turning it off leaves the other
// as it was.
int ToggleFileDialogOption(int options, int flag) {
  options ^= flag;
  if (flag == kFileDialogDownload28k8 && (options & flag)) options &= ~kFileDialogDownload56k;
  if (flag == kFileDialogDownload56k && (options & flag)) options &= ~kFileDialogDownload28k8;
  return options;
}

int SetFileDialogOption(int options, int flag, bool on) {
  return on ? options | flag : options & ~flag;
}

std::vector<TFactRow> FileFactRows(
    const TImageFileInfo& info, int options,
    const std::function<std::string(const LocalDateTime&)>& format_time) {
  std::vector<TFactRow> rows(kFactRowCount);
  rows[kFactFileName] = Row("File Name:", BaseName(info.file_name));
  rows[kFactFormat] = Row("Format:", info.format_recognised ? info.format_description : "");
  rows[kFactWidth] = Row("Width (pixels):", Positive(info.width));
  rows[kFactHeight] = Row("Height (pixels):", Positive(info.height));
  rows[kFactFileSize] = FileSizeRow(info, options);
  rows[kFactPixelFormat] = Row("Pixel Format (bits):", Positive(info.bits_per_pixel));
  rows[kFactRatio] = RatioRow(info, options);
  // The creation time shows only when the facts were read and a formatter was given; an empty
  // std::function tests false.
  rows[kFactCreated] =
      Row("File Created:", info.file_facts_read && format_time ? format_time(info.created) : "");
  return rows;
}

TRect PreviewPlacement(PixelSize picture, PixelSize area, bool reduced_jpeg) {
  // Any non-positive size gives an empty default rectangle.
  if (picture.width <= 0 || picture.height <= 0 || area.width <= 0 || area.height <= 0) return {};
  int width = picture.width, height = picture.height;
  const bool fits = width <= area.width && height <= area.height;
  // A picture that fits keeps its own size unless reduced_jpeg is set. Otherwise it is scaled by
  // the smaller ratio and centred. For example, 400×200 in 100×100 gives scale 0.25, size 100×50,
  // and the rectangle {0, 25, 100, 75}.
  if (!fits || reduced_jpeg) {
    const double scale = std::min(static_cast<double>(area.width) / picture.width,
                                  static_cast<double>(area.height) / picture.height);
    width = std::clamp(RoundToInt(picture.width * scale), 1, area.width);
    height = std::clamp(RoundToInt(picture.height * scale), 1, area.height);
  }
  const int left = (area.width - width) / 2;
  const int top = (area.height - height) / 2;
  return {left, top, left + width, top + height};
}

int NextFadePercent(int percent, bool smooth) {
  // A smooth fade steps down by kFadeStepPercent, never below 0; otherwise it jumps straight to 0.
  return smooth ? std::max(0, percent - kFadeStepPercent) : 0;
}

void BlendFadeFrame(std::span<const uint8_t> now, std::span<const uint8_t> previous, int percent,
                    std::span<uint8_t> frame) {
  const size_t count = std::min({now.size(), previous.size(), frame.size()});
  for (size_t i = 0; i < count; ++i) {
    // At 100 percent the previous frame shows, at 0 the current one. For example, now 100 and
    // previous 200 at 25 percent give 125. Only the length of the shortest of the three spans is
    // processed.
    const double value = now[i] + (static_cast<double>(previous[i]) - now[i]) * percent / 100.0;
    frame[i] = static_cast<uint8_t>(std::clamp(RoundToInt(value), 0, 255));
  }
}

std::string JpegSubType(bool is_jpeg, bool gray, bool progressive) {
  // "-" when the file is not JPEG or is neither gray nor progressive.
  if (!is_jpeg || !(gray || progressive)) return "-";
  if (gray && progressive) return "Grayscale, Progressive";
  return gray ? "Grayscale" : "Progressive";
}

TImageInformationTexts DescribeImageInformation(const TImageInformationInput& in) {
  TImageInformationTexts t;
  t.width = std::to_string(in.width);
  t.height = std::to_string(in.height);
  t.file_name = in.file_name;
  t.source_size = Printf("%lld %s", static_cast<long long>(in.source_size), "bytes");
  t.source_type = in.format_description;
  t.source_sub_type = JpegSubType(in.source_is_jpeg, in.source_gray, in.source_progressive);
  t.source_pixels = Printf("%d %s", in.bits_per_pixel, "bits");
  t.source_ratio = in.source_ratio > 0 ? Printf("1:%5.1f", in.source_ratio) : "-";
  t.result_size = Printf("%lld %s", static_cast<long long>(in.result_size), "bytes");
  t.result_type = "JPEG [JFIF] compliant";
  t.result_sub_type = JpegSubType(in.has_result, in.result_gray, in.result_progressive);
  t.result_pixels = Printf("%d %s", in.result_gray ? 8 : 24, "bits");
  t.result_ratio = in.ratio > 0 ? Printf("1:%5.1f", in.ratio) : "1:??";
  t.saved = std::string(in.has_result ? (in.saved ? "Yes" : "No") : "-");
  // Without a result, saved shows "-" and saved_colour keeps its default.
  if (in.has_result) t.saved_colour = in.saved ? TSavedColour::kTeal : TSavedColour::kRed;
  return t;
}

}  // namespace qvx
