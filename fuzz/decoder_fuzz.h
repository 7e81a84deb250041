// The shared body of the decoder fuzzers: the first four bytes choose the
// settings (a row width, option flags, the expected unpacked size), the rest
// is one packed block. A decoder may refuse the data with one of our
// exceptions, never crash or write past the expected size.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "imaging/errors.h"
#include "io/formats/decoder.h"

namespace qvx::fuzz {

struct DecoderSettings {
  int width;      // 1..4096 pixels
  uint8_t flags;  // decoder options, one bit each
};

// Runs `make(settings)` (returning the decoder by value) over the block.
template <typename MakeDecoder>
int FuzzDecoder(const uint8_t* data, size_t size, MakeDecoder make) {
  if (size < 4) return 0;
  const DecoderSettings settings{1 + ((data[0] << 8 | data[1]) % 4096), data[2]};
  std::vector<uint8_t> out(1 + static_cast<size_t>(data[3]) * 1024);
  std::span<const uint8_t> source(data + 4, size - 4);
  std::span<uint8_t> target(out);
  try {
    auto decoder = make(settings);
    DecodingScope scope(*decoder);
    decoder->DecodeBlock(source, target);
  } catch (const EQvxError&) {
  }
  return 0;
}

}  // namespace qvx::fuzz
