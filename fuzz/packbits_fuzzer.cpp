// Arbitrary bytes into the PackBits decoder: it may refuse them, never crash or write
// past the expected output size.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "imaging/errors.h"
#include "io/formats/tiff_decoders.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4) return 0;
  // The first bytes choose the settings, the rest is the packed block.
  const int width = 1 + ((data[0] << 8 | data[1]) % 4096);
  const uint8_t flags = data[2];
  const size_t unpacked = 1 + static_cast<size_t>(data[3]) * 1024;
  (void)width;
  (void)flags;
  std::vector<uint8_t> out(unpacked);
  std::span<const uint8_t> source(data + 4, size - 4);
  std::span<uint8_t> target(out);
  try {
    qvx::TPackbitsRLEDecoder decoder;
    qvx::DecodingScope scope(decoder);
    decoder.DecodeBlock(source, target);
  } catch (const qvx::EQvxError&) {
  }
  return 0;
}
