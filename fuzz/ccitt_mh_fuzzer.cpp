// Arbitrary bytes into the CCITT modified Huffman decoder: it may refuse them, never crash or write
// past the expected output size.
#include <memory>

#include "fuzz/decoder_fuzz.h"
#include "io/formats/ccitt_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return qvx::fuzz::FuzzDecoder(data, size,
                                []([[maybe_unused]] const qvx::fuzz::DecoderSettings& s) {
                                  return std::make_unique<qvx::TCCITTMHDecoder>(
                                      s.width, (s.flags & 8) != 0, (s.flags & 16) != 0);
                                });
}
