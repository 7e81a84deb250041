// Arbitrary bytes into the TIFF LZW decoder: it may refuse them, never crash or write past
// the expected output size.
#include <memory>

#include "fuzz/decoder_fuzz.h"
#include "io/formats/tiff_decoders.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return qvx::fuzz::FuzzDecoder(data, size,
                                []([[maybe_unused]] const qvx::fuzz::DecoderSettings& s) {
                                  return std::make_unique<qvx::TTIFFLZWDecoder>();
                                });
}
