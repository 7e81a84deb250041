// TDecoder: the base of the decompressors the readers use (run-length
// schemes, LZW, CCITT, Deflate, ...). A reader makes one per image and calls
// BeginDecoding, DecodeBlock for each packed block, and EndDecoding.
#pragma once

#include <cstdint>
#include <span>

namespace qvx {

class TDecoder {
 public:
  virtual ~TDecoder() = default;

  // Unpacks the packed bytes at the front of `source` into the front of
  // `target` and advances both spans past what was read and written. Stops
  // when `target` is full (the expected unpacked size) or `source` is used
  // up; never writes beyond `target`. Throws EGraphicCompression on data it
  // cannot decode.
  virtual void DecodeBlock(std::span<const uint8_t>& source, std::span<uint8_t>& target) = 0;
  virtual void EndDecoding() {}
  virtual void BeginDecoding() {}
  // Packs `source` into `target` the same way; only a coder that also writes
  // has one. Throws EInvalidGraphicOperation by default.
  virtual void EncodeBlock(std::span<const uint8_t>& source, std::span<uint8_t>& target);
};

// Begins decoding on construction and ends it on destruction, whatever happens
// in between.
class DecodingScope {
 public:
  explicit DecodingScope(TDecoder& decoder) : decoder_(decoder) { decoder_.BeginDecoding(); }
  ~DecodingScope() {
    try {
      decoder_.EndDecoding();
    } catch (...) {
    }
  }
  DecodingScope(const DecodingScope&) = delete;
  DecodingScope& operator=(const DecodingScope&) = delete;

 private:
  TDecoder& decoder_;
};

}  // namespace qvx
