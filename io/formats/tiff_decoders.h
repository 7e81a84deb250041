// The byte-oriented decompressors of TIFF 6.0 strips: TIFF LZW and
// ThunderScan 4-bit here, PackBits and Deflate from their own headers (other
// readers use them too). The reader begins and ends decoding around every
// strip, so each strip is a stream of its own.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "io/formats/decoder.h"
#include "io/formats/lz77_decoder.h"
#include "io/formats/packbits_decoder.h"

namespace qvx {

// TIFF LZW (TIFF 6.0 section 13): codes of 9 to 12 bits, most significant
// bit first, Clear 256, EndOfInformation 257, the code width growing one code
// early. The old LSB-first variant is refused.
class TTIFFLZWDecoder : public TDecoder {
 public:
  TTIFFLZWDecoder();
  void DecodeBlock(std::span<const uint8_t>& source, std::span<uint8_t>& target) override;

 private:
  static constexpr int kMaxCodes = 4096;
  // Where the string of a code was written in the output, and its length.
  struct StringPlace {
    uint32_t offset;
    uint32_t length;
  };
  std::vector<StringPlace> strings_;
};

// ThunderScan 4-bit data (TIFF compression 32809): packed 4-bit gray pixels
// coded as runs, 2-bit and 3-bit deltas and raw values; each row starts from
// pixel value 0 and ends at `width` pixels.
class TThunderDecoder : public TDecoder {
 public:
  explicit TThunderDecoder(int width) : width_(width) {}
  void DecodeBlock(std::span<const uint8_t>& source, std::span<uint8_t>& target) override;

 private:
  int width_;
};

}  // namespace qvx
