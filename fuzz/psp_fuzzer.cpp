// Arbitrary bytes into the PSP reader: it may refuse them, never crash.
#include <cstddef>
#include <cstdint>
#include <span>

#include "imaging/errors.h"
#include "io/formats/psp_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  qvx::GraphicLoadOptions options;
  options.limits.max_pixels = 4'000'000;
  qvx::TPSPGraphic graphic;
  try {
    graphic.LoadFromBytes(std::span<const uint8_t>(data, size), options);
  } catch (const qvx::EQvxError&) {
  }
  return 0;
}
