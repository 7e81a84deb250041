// Arbitrary bytes into the TIFF and EPS readers: they may refuse them, never crash.
#include <cstddef>
#include <cstdint>
#include <span>

#include "imaging/errors.h"
#include "io/formats/tiff_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  qvx::GraphicLoadOptions options;
  options.limits.max_pixels = 4'000'000;
  std::span<const uint8_t> bytes(data, size);
  try {
    qvx::TTIFFGraphic tiff;
    tiff.LoadFromBytes(bytes, options);
  } catch (const qvx::EQvxError&) {
  }
  try {
    qvx::TEPSGraphic eps;
    if (qvx::TEPSGraphic::MatchesContent(bytes)) eps.LoadFromBytes(bytes, options);
  } catch (const qvx::EQvxError&) {
  }
  return 0;
}
