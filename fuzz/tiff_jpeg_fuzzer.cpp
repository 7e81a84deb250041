// Arbitrary bytes into the JPEG-in-TIFF decoder, split into a tables stream
// and a strip: it may refuse them, never crash.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "imaging/errors.h"
#include "io/formats/tiff_jpeg_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 5) return 0;
  const int width = 1 + ((data[0] << 8 | data[1]) % 2048);
  const auto color = static_cast<qvx::TIFFJpegColor>(data[2] % 3);
  const size_t tables_size = std::min<size_t>(static_cast<size_t>(data[3]) * 4, size - 5);
  const size_t rows = 1 + data[4] % 64;
  std::span<const uint8_t> tables(data + 5, tables_size);
  std::span<const uint8_t> source(data + 5 + tables_size, size - 5 - tables_size);
  try {
    qvx::TTIFFJPEGDecoder decoder(tables, width, color);
    std::vector<uint8_t> out(rows * static_cast<size_t>(width) * 3);
    std::span<uint8_t> target(out);
    decoder.DecodeBlock(source, target);
  } catch (const qvx::EQvxError&) {
  }
  return 0;
}
