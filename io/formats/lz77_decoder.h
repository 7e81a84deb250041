// TLZ77Decoder: Deflate streams (RFC 1950 zlib wrapper around RFC 1951) through
// zlib's inflate. The stream may arrive in several blocks (PNG IDAT chunks);
// each DecodeBlock call inflates until the target is full, the block is used
// up or the stream ends, so the output never grows beyond what the caller
// expects.
#pragma once

#include <zlib.h>

#include "io/formats/decoder.h"

struct libdeflate_decompressor;

namespace qvx {

class TLZ77Decoder : public TDecoder {
 public:
  // `whole_streams`: every stream arrives whole in one DecodeBlock call (a
  // TIFF strip), so a complete one is inflated in a single step by
  // libdeflate; anything else (a stream cut short, broken, or longer than
  // the target) is left to zlib, which gives what it always gave.
  explicit TLZ77Decoder(bool whole_streams = false);
  ~TLZ77Decoder() override;
  TLZ77Decoder(const TLZ77Decoder&) = delete;
  TLZ77Decoder& operator=(const TLZ77Decoder&) = delete;

  // Throws EGraphicCompression "LZ77 decompression error." on any zlib failure.
  void DecodeBlock(std::span<const uint8_t>& source, std::span<uint8_t>& target) override;
  void BeginDecoding() override;
  void EndDecoding() override;

  // The end of the Deflate stream has been reached.
  bool StreamEnded() const { return ended_; }

 private:
  bool DecodeWholeStream(std::span<const uint8_t>& source, std::span<uint8_t>& target);

  libdeflate_decompressor* whole_ = nullptr;
  z_stream stream_{};
  bool started_ = false;
  bool ended_ = false;
  bool fresh_ = false;  // nothing of the current stream decoded yet
};

}  // namespace qvx
