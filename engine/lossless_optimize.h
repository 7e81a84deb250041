// Lossless optimization of a JPEG file's bytes: the same coefficients
// written again with optimized Huffman tables (and, when asked, progressive
// scans or another restart interval), with the source's markers kept or
// stripped by kind. Every decoded pixel stays as it was.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "engine/codec/jpeg_transcoder.h"

namespace qvx {

// Which of the source's COM and APPn segments the optimized file carries.
// Without `strip` all of them (as jpegtran's -copy all); with it none but
// the kinds kept: picture metadata (every APP1 segment, EXIF and XMP, and
// APP13 "Photoshop 3.0", IPTC), the ICC profile's APP2 segments, comments.
struct TMarkerChoice {
  bool strip = false;
  bool keep_exif = false;
  bool keep_icc = false;
  bool keep_comment = false;
};

struct TLosslessSettings {
  TTranscodeScans scans = TTranscodeScans::kAsSource;
  std::optional<unsigned> restart_interval;  // in MCUs; nullopt keeps the source's
  TMarkerChoice markers;
};

// Whether the segment (`marker` 0xE0..0xEF or 0xFE) goes into the optimized
// file. A Multi-Picture Format index never does: it gives offsets of
// pictures inside the source file that the new file does not have.
bool KeepsMarker(const TMarkerChoice& choice, int marker, std::string_view data);

// The optimized bytes of `jpeg`, with the source's warnings and the bytes
// after its end (see TranscodeJpeg, whose errors it throws).
TTranscodeResult OptimizeJpeg(std::span<const uint8_t> jpeg, const TLosslessSettings& settings);

}  // namespace qvx
