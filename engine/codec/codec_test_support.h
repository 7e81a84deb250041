// Test helpers: synthetic pictures, libjpeg-turbo's own compression as the
// peer our files are compared with, and decoding back to coefficients or
// pixels.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/codec/jpeg_compressor.h"

namespace qvx::testing {

// 24-bit rows (blue, green, red), top-down, `stride` bytes apart (0: packed).
struct TTestImage {
  int width = 0, height = 0;
  size_t stride = 0;
  std::vector<uint8_t> pixels;
  const uint8_t* Row(int y) const { return pixels.data() + y * stride; }
};

// Gradients, edges and noise, like a photograph with texture.
TTestImage MakePhotoImage(int width, int height, uint32_t seed, size_t stride = 0);

// Our compressor, fed `rows_per_call` rows at a time (0: all at once),
// keeping its coefficients or coding straight into the library's blocks.
std::vector<uint8_t> CompressWithUs(const TCompressParams& params, const TTestImage& image,
                                    int rows_per_call = 0, bool keep_coefficients = true);
// libjpeg-turbo's own jpeg_write_scanlines compression with the same
// tables (slots 0 and 1), sampling, Huffman mode, progression, restart
// interval and JFIF density.
std::vector<uint8_t> CompressWithLibrary(const TCompressParams& params, const TTestImage& image);

struct TDecodedCoefficients {
  struct TPlane {
    int width_in_blocks = 0, height_in_blocks = 0;
    std::vector<int16_t> blocks;  // natural order
    int16_t At(int row, int col, int k) const {
      return blocks[(static_cast<size_t>(row) * width_in_blocks + col) * 64 + k];
    }
  };
  std::vector<TPlane> planes;
};
TDecodedCoefficients ReadCoefficients(const std::vector<uint8_t>& jpeg);

struct TDecodedImage {
  int width = 0, height = 0, components = 0;
  long warnings = 0;  // the library's num_warnings: damaged or nonstandard data
  std::vector<uint8_t> samples;  // RGB or gray, packed
};
TDecodedImage Decode(const std::vector<uint8_t>& jpeg);

}  // namespace qvx::testing
