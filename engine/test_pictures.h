// Small synthetic pictures for the engine's tests.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "engine/codec/jpeg_compressor.h"
#include "imaging/bitmap.h"

namespace qvx::testing {

// "Exif\0\0" and a little-endian TIFF block whose first directory holds the
// resolution tags: XResolution, YResolution (x/1, y/1) and ResolutionUnit.
inline std::string MakeExifWithResolution(uint32_t x, uint32_t y, uint16_t unit) {
  std::string b("Exif\0\0", 6);
  auto u16 = [&b](uint16_t v) { b += char(v & 0xFF), b += char(v >> 8); };
  auto u32 = [&](uint32_t v) { u16(v & 0xFFFF), u16(v >> 16); };
  b += "II";
  u16(42);
  u32(8);
  u16(3);
  u16(282), u16(5), u32(1), u32(8 + 2 + 3 * 12 + 4);
  u16(283), u16(5), u32(1), u32(8 + 2 + 3 * 12 + 4 + 8);
  u16(296), u16(3), u32(1), u32(unit);
  u32(0);
  u32(x), u32(1), u32(y), u32(1);
  return b;
}

// A smooth gradient with some texture, so levels change the file size.
inline TBitmap MakePhotoLike(int width, int height, RowOrder order = RowOrder::kTopDown) {
  TBitmap b(width, height, TPixelFormat::pf24bit, order);
  uint32_t seed = 12345;
  for (int y = 0; y < height; ++y) {
    uint8_t* row = b.ScanLine(y);
    for (int x = 0; x < width; ++x) {
      seed = seed * 1103515245u + 12345u;
      int noise = static_cast<int>((seed >> 16) & 31) - 16;
      auto clamp = [](int v) { return static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v); };
      row[3 * x] = clamp(x * 255 / (width > 1 ? width - 1 : 1) + noise);
      row[3 * x + 1] = clamp(y * 255 / (height > 1 ? height - 1 : 1) - noise);
      row[3 * x + 2] = clamp(((x ^ y) & 63) * 4 + noise);
    }
  }
  return b;
}

// The layout of a JPEG file made by MakeJpeg.
struct SourceLayout {
  int width = 48, height = 32;
  uint8_t density_unit = 1;
  uint16_t x_density = 96, y_density = 96;
  bool progressive = false;
  bool gray = false;
  unsigned restart = 0;
  bool optimize = false;
  std::vector<std::pair<int, std::string>> markers;
};

// A JPEG file of MakePhotoLike's picture made directly with the codec
// (standard Huffman tables unless `optimize`), carrying the given markers.
inline std::vector<uint8_t> MakeJpeg(const SourceLayout& layout) {
  TBitmap picture = MakePhotoLike(layout.width, layout.height, RowOrder::kTopDown);
  TCompressParams params;
  params.image_width = layout.width;
  params.image_height = layout.height;
  params.SetDefaults();
  params.density_unit = layout.density_unit;
  params.x_density = layout.x_density;
  params.y_density = layout.y_density;
  params.progressive = layout.progressive;
  params.grayscale = layout.gray;
  params.restart_interval = layout.restart;
  params.optimize_coding = layout.optimize;
  TJPEGCompressor codec(params);
  codec.Start();
  for (const auto& [marker, data] : layout.markers)
    codec.WriteMarker(marker, std::span<const uint8_t>(
                                  reinterpret_cast<const uint8_t*>(data.data()), data.size()));
  codec.WriteScanlines(picture.ScanLine(0), picture.RowDistance(), layout.height);
  return codec.Finish();
}

}  // namespace qvx::testing
