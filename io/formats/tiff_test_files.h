// Builds small TIFF files byte by byte for the reader's tests and the fuzz
// seeds: the directory entries given, strips placed after the header and
// StripOffsets / StripByteCounts filled in.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace qvx::test {

struct TiffField {
  uint16_t tag;
  uint16_t type;                 // 1 BYTE, 2 ASCII, 3 SHORT, 4 LONG, 5 RATIONAL, 7 UNDEFINED
  std::vector<uint32_t> values;  // RATIONAL: numerator, denominator pairs
};

struct TiffLayout {
  bool big_endian = false;
  std::vector<TiffField> fields;
  std::vector<std::vector<uint8_t>> strips;
  // Added to every strip byte count (to claim more than the file holds).
  uint32_t extra_byte_count = 0;
};

std::vector<uint8_t> BuildTiff(const TiffLayout& layout);

// The usual fields of a picture: width, height, bits, samples, compression,
// photometric, rows per strip.
std::vector<TiffField> BasicFields(uint32_t width, uint32_t height, uint32_t bits, uint32_t samples,
                                   uint32_t compression, uint32_t photometric,
                                   uint32_t rows_per_strip);

// A DOS EPS binary header (30 bytes) with PostScript text around `tiff`.
std::vector<uint8_t> WrapInEps(std::span<const uint8_t> tiff);

}  // namespace qvx::test
