// Lossless rewriting of a JPEG file with libjpeg-turbo's coefficient API:
// the quantized DCT coefficients are read as they are stored and written
// again with optimized Huffman tables, another scan layout or another
// restart interval, so every decoded pixel stays the same. Markers are
// copied by the caller's choice.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "imaging/limits.h"

namespace qvx {

// The scans of the rewritten file.
enum class TTranscodeScans {
  kAsSource,     // progressive when the source is, else one sequential scan
  kProgressive,  // jpeg_simple_progression's script
  kSequential,   // one interleaved scan (baseline)
};

struct TTranscodeOptions {
  TTranscodeScans scans = TTranscodeScans::kAsSource;
  // In MCUs (0 none); nullopt keeps the source's.
  std::optional<unsigned> restart_interval;
  // Which of the source's COM and APPn segments to copy (`marker` 0xE0..0xEF
  // or 0xFE); empty copies all. The JFIF and Adobe headers that the library
  // writes itself for the frame's colour space are never copied twice.
  std::function<bool(int marker, std::string_view data)> keep_marker;
  ImageLimits limits;
};

struct TTranscodeResult {
  std::vector<uint8_t> bytes;
  // The library's warnings about the source (corrupt data, cut short): what
  // it could not read was filled in, so the rewrite would not equal it.
  std::vector<std::string> warnings;
  // Bytes after the source's end of image (other than padding: zeros or
  // 0xFF), which a rewrite leaves out: further pictures of a multi-picture
  // file, say.
  uint64_t trailing_bytes = 0;
};

// Rewrites `source` (Huffman tables always optimized, arithmetic coding
// turned into Huffman coding). Throws EJPEG for a stream the library
// refuses, EInvalidGraphic for a frame above the limits, before its
// coefficients are allocated.
TTranscodeResult TranscodeJpeg(std::span<const uint8_t> source, const TTranscodeOptions& options);

}  // namespace qvx
