// What the picture dialogs and the Image Information dialog say about a
// file: the open dialog's information box (its rows, their labels with the
// chosen units, which rows have a value), the option flags behind its context
// menu, where its preview goes and how it fades in, and the texts of the
// Image Information dialog. The widgets only show these texts.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "imaging/bitmap.h"
#include "documents/view_geometry.h"
#include "imaging/geometry.h"
#include "io/picture_loader.h"

namespace qvx {

// --- Option flags of the picture dialogs ("FileDialogOptions") ----------------------

inline constexpr int kFileDialogPreviewOff = 1;
inline constexpr int kFileDialogSmoothOff = 2;
inline constexpr int kFileDialogKilobytes = 4;
inline constexpr int kFileDialogDownload28k8 = 8;
inline constexpr int kFileDialogDownload56k = 16;
inline constexpr int kFileDialogBitsPerPixel = 32;

// Flags as read from the settings, made sound: only the six known bits, and
// at most one download time (28.8 kbit/s wins, as in the status panels).
int NormalisedFileDialogOptions(int options);
// The flags after the person chose the item of `flag`: the two download
// times exclude each other, so switching one on switches the other off;
// every other flag toggles. The byte/kilobyte and ratio unit items select
// rather than toggle: pass `on` for them.
int ToggleFileDialogOption(int options, int flag);
int SetFileDialogOption(int options, int flag, bool on);

// --- Information box ---------------------------------------------------------------

struct TFactRow {
  std::string label;
  std::string value;     // empty when the row has none
  bool enabled = false;  // the label is enabled exactly when there is a value
  friend bool operator==(const TFactRow&, const TFactRow&) = default;
};

enum TFactRowIndex {
  kFactFileName,
  kFactFormat,
  kFactWidth,
  kFactHeight,
  kFactFileSize,
  kFactPixelFormat,
  kFactRatio,
  kFactCreated,
  kFactRowCount
};

// The rows for `info` under `options`. A file that nothing could read keeps
// only its name, size and dates (the other fields are 0). `format_time`
// writes the creation time in the desktop's short date and long time format.
std::vector<TFactRow> FileFactRows(
    const TImageFileInfo& info, int options,
    const std::function<std::string(const LocalDateTime&)>& format_time);

// --- Preview -----------------------------------------------------------------------------

// Where a picture of `picture` size goes in a preview area of `area` size:
// at its own size, centred, when it fits and is not a reduced JPEG decode;
// otherwise scaled to fit keeping its aspect ratio, centred.
TRect PreviewPlacement(PixelSize picture, PixelSize area, bool reduced_jpeg);

inline constexpr int kFadeStartPercent = 100;
inline constexpr int kFadeStepPercent = 7;
inline constexpr int kFadeTickMs = 30;

// The fade's next percentage: 7 less, never below 0; 0 at once when smooth
// appearing is off.
int NextFadePercent(int percent, bool smooth);
// One frame of the fade, byte by byte: now + (previous − now) × percent ÷ 100,
// rounded. The three spans have the same length.
void BlendFadeFrame(std::span<const uint8_t> now, std::span<const uint8_t> previous, int percent,
                    std::span<uint8_t> frame);

// --- Image Information dialog ------------------------------------------------------------

struct TImageInformationInput {
  int width = 0, height = 0;
  std::string file_name;
  int64_t source_size = 0;
  std::string format_description;
  bool source_is_jpeg = false, source_gray = false, source_progressive = false;
  int bits_per_pixel = 0;
  double source_ratio = 0;
  bool has_result = false;
  int64_t result_size = 0;
  bool result_gray = false, result_progressive = false;
  double ratio = 0;
  bool saved = false;
};

enum class TSavedColour { kNone, kTeal, kRed };

struct TImageInformationTexts {
  std::string width, height, file_name;
  std::string source_size, source_type, source_sub_type, source_pixels, source_ratio;
  std::string result_size, result_type, result_sub_type, result_pixels, result_ratio;
  std::string saved;
  TSavedColour saved_colour = TSavedColour::kNone;
};

// "Grayscale", "Progressive", both joined by ", ", or "-" (also for a
// picture that is not a JPEG).
std::string JpegSubType(bool is_jpeg, bool gray, bool progressive);
TImageInformationTexts DescribeImageInformation(const TImageInformationInput& in);

}  // namespace qvx
