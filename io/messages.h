// The fixed user-facing texts of picture loading and color conversion, in one
// table. They are kept byte for byte, spelling included: users, scripts and
// logs match on them. Each text with a "%s" takes one argument through
// FormatMessage. Callers word a failure for the user themselves; these texts
// are the core's part of it. Texts shared with lower layers are in
// imaging/errors.h.
#pragma once

#include <string>
#include <string_view>

namespace qvx::messages {

// The picture container and the format registry.
inline constexpr std::string_view kUnknownExtension = "Unknown picture file extension (.%s)";
inline constexpr std::string_view kRegisteredTwice = "Attempt to register %s twice.";

// The file format readers. "%s" is the reader's format name.
inline constexpr std::string_view kInvalidFormat =
    "Cannot load image. Invalid or unexpected %s image format.";
inline constexpr std::string_view kInvalidColorFormat = "Invalid color format in %s file.";
inline constexpr std::string_view kStreamReadError = "Stream read error in %s file.";
// Two arguments: "The compression scheme is" and the format name.
inline constexpr std::string_view kNotSupported =
    "Cannot load image. %s not supported for %s files.";
inline constexpr std::string_view kCompressionScheme = "The compression scheme is";
inline constexpr std::string_view kCrcError = "Cannot load image. CRC error found in %s file.";
inline constexpr std::string_view kCompressionError =
    "Cannot load image. Compression error found in %s file.";
inline constexpr std::string_view kExtraCompressedData =
    "Cannot load image. Extra compressed data found in %s file.";
inline constexpr std::string_view kInvalidPalette =
    "Cannot load image. Palette in %s file is invalid.";
inline constexpr std::string_view kUnexpectedCriticalChunk =
    "Cannot load PNG image. Unexpected but critical chunk detected.";
inline constexpr std::string_view kLz77Error = "LZ77 decompression error.";

// The color manager (io/color_manager.h).
inline constexpr std::string_view kIndexedMismatch =
    "Conversion between indexed and non-indexed pixel formats is not supported.";
inline constexpr std::string_view kNoMethod =
    "Color conversion failed. Could not find a proper method.";
inline constexpr std::string_view kBadSubsampling =
    "Subsampling value is invalid. Allowed are 1, 2 and 4.";
inline constexpr std::string_view kVerticalAboveHorizontal =
    "Vertical subsampling value must be <= horizontal subsampling value.";
inline constexpr std::string_view kBadDepth =
    "Color depth is invalid. Bits per sample must be 1, 2, 4, 8 or 16.";
inline constexpr std::string_view kBadSampleCount =
    "Sample count per pixel does not correspond to the given color scheme.";
inline constexpr std::string_view kShortBuffer =
    "Color conversion failed. A row buffer is too short.";

// Progress stage texts of the readers.
inline constexpr std::string_view kStagePreparing = "Preparing...";
inline constexpr std::string_view kStageLoadingData = "Loading data...";
inline constexpr std::string_view kStageUpsampling = "Upsampling...";
inline constexpr std::string_view kStageTransferring = "Transfering...";

// `pattern` with each "%s", left to right, replaced by the next argument;
// missing arguments become empty text.
inline std::string FormatMessage(std::string_view pattern, std::string_view first,
                                 std::string_view second = {}) {
  std::string out;
  out.reserve(pattern.size() + first.size() + second.size());
  int used = 0;
  for (size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] == '%' && i + 1 < pattern.size() && pattern[i + 1] == 's') {
      out += used == 0 ? first : (used == 1 ? second : std::string_view{});
      ++used;
      ++i;
    } else {
      out += pattern[i];
    }
  }
  return out;
}

}  // namespace qvx::messages
