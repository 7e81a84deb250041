// The byte-oriented decompressors of TIFF 6.0 strips (also used by other
// readers): PackBits, TIFF LZW, Deflate and ThunderScan 4-bit. Each
// DecodeBlock call takes one whole packed block (a TIFF strip): LZW and
// Deflate streams start afresh in every call.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "io/formats/decoder.h"

namespace qvx {

// PackBits (TIFF 6.0 section 9, Apple's MacPaint run-length scheme).
class TPackbitsRLEDecoder : public TDecoder {
 public:
  void DecodeBlock(std::span<const uint8_t>& source, std::span<uint8_t>& target) override;
};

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

// Deflate (zlib streams, TIFF compression 8 and 32946) through zlib's inflate.
// Any zlib failure raises "LZ77 decompression error.".
class TLZ77Decoder : public TDecoder {
 public:
  TLZ77Decoder();
  ~TLZ77Decoder() override;
  void DecodeBlock(std::span<const uint8_t>& source, std::span<uint8_t>& target) override;

 private:
  struct Stream;
  std::unique_ptr<Stream> stream_;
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
