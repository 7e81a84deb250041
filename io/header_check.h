// The one check every picture reader makes between reading a header and
// allocating anything for the pixels: the picture size against the limits,
// and whether the bytes the file still holds could plausibly expand into the
// pixel data the header promises.
#pragma once

#include <cstdint>

#include "imaging/limits.h"

namespace qvx {

// What a header promises and what the file holds to keep that promise.
struct PictureHeaderFacts {
  int64_t width = 0;
  int64_t height = 0;
  // Bits per pixel of the bitmap the reader will allocate (1..32).
  int bitmap_bits_per_pixel = 24;
  // Bits per pixel of the stored samples, for the compression ratio.
  int stored_bits_per_pixel = 24;
  // Bytes of the file from the start of the pixel data to its end.
  uint64_t available_bytes = 0;
  // The largest expansion (unpacked bytes ÷ packed bytes) the file's coding
  // can reach; 0 when the coding has no useful bound (CCITT, JPEG).
  double max_compression_ratio = 1.0;
};

// Largest plausible expansions of the codings the readers meet. A run-length
// packet of two bytes yields at most 128 samples of up to 2 bytes; PackBits
// the same; an LZW code of at least 9 bits yields at most 4,096 bytes;
// Deflate's longest match of 258 bytes costs at least 2 bits (zlib's bound
// is 1032:1); ThunderScan runs hold at most 63 4-bit pixels in one byte.
inline constexpr double kRatioUncompressed = 1.0;
inline constexpr double kRatioRunLength = 256.0;
inline constexpr double kRatioPackBits = 128.0;
inline constexpr double kRatioLzw = 4096.0;
inline constexpr double kRatioDeflate = 1032.0;
inline constexpr double kRatioThunderScan = 64.0;
inline constexpr double kRatioUnbounded = 0.0;

// Throws EInvalidGraphic unless the picture passes CheckPictureSize and,
// when the ratio is bounded, its unpacked size (whole bytes per row, no
// padding) is at most available_bytes × max_compression_ratio (kTruncated).
void CheckPictureHeader(const PictureHeaderFacts& facts, const ImageLimits& limits);

}  // namespace qvx
