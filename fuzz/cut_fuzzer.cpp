// Arbitrary bytes into the Dr. Halo reader: it may refuse them, never crash.
// The same bytes serve as the palette file beside the picture, so the
// palette reader is fuzzed too.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "imaging/errors.h"
#include "io/formats/cut_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span<const uint8_t> bytes(data, size);
  qvx::GraphicLoadOptions options;
  options.limits.max_pixels = 4'000'000;
  options.sibling_file = [bytes](std::string_view) {
    return std::optional<std::vector<uint8_t>>(std::in_place, bytes.begin(), bytes.end());
  };
  try {
    qvx::TCUTGraphic graphic;
    graphic.LoadFromBytes(bytes, options);
  } catch (const qvx::EQvxError&) {
  }
  return 0;
}
