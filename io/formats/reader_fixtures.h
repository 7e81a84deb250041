// One small good file of every format the loader reads, for the tests that
// run over all readers: where its pixel data can be cut short, and the class
// that reads it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "io/picture.h"

namespace qvx::test {

struct ReaderFixture {
  std::string file_name;  // with an extension its class is registered for
  const TGraphicClass* graphic_class = nullptr;
  std::vector<uint8_t> bytes;
  size_t cut_inside_pixels = 0;  // a length that ends inside the pixel data
};

// Windows bitmap, JPEG (colour and gray; no pixel cut), TIFF, EPS and every
// other reader's format.
std::vector<ReaderFixture> ReaderFixtures();

// An uncompressed 8-bit gray TIFF of `width` × `height` (pixel x + y) whose
// directory comes before its strips of `rows_per_strip` rows, so that cutting
// the file short cuts the strips, never the directory.
std::vector<uint8_t> MakeTiffWithLeadingDirectory(int width, int height, int rows_per_strip);

}  // namespace qvx::test
