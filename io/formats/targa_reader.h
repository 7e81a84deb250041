// Truevision Targa (TGA 2.0): colour-mapped (types 1 and 9), true-colour
// (2 and 10) and gray (3 and 11) pictures of 8, 15, 16, 24 or 32 bits per
// pixel, stored raw or with Targa's run-length packets, top-down or
// bottom-up. Pixels are copied into the bitmap as stored: Targa's pixel
// layouts are the bitmap's own (B, G, R, A bytes; 16-bit words x-R5-G5-B5).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "io/formats/decoder.h"
#include "io/formats/format_graphic.h"

namespace qvx {

// Targa run-length packets: a count byte (low 7 bits + 1 pixels; high bit
// set for a run of the one pixel that follows, clear for that many literal
// pixels). A packet may run on into the next row: the coder keeps what is
// left of it between blocks.
class TTargaRLEDecoder : public TDecoder {
 public:
  explicit TTargaRLEDecoder(int bytes_per_pixel) : bytes_per_pixel_(bytes_per_pixel) {}
  void DecodeBlock(std::span<const uint8_t>& source, std::span<uint8_t>& target) override;
  void BeginDecoding() override { left_in_packet_ = 0; }

 private:
  bool StartPacket(std::span<const uint8_t>& source);

  size_t bytes_per_pixel_;
  size_t left_in_packet_ = 0;  // pixels
  bool is_run_ = false;
  uint8_t run_pixel_[4] = {};
};

class TTargaGraphic : public TFormatGraphic {
 public:
  static constexpr std::string_view kClassName = "TTargaGraphic";
  // Plausible image type, colour-map type, colour-map entry size and pixel
  // depth in a file of more than 18 bytes.
  static bool MatchesContent(std::span<const uint8_t> data);

  std::string_view ClassName() const override { return kClassName; }
  std::string_view FormatName() const override { return "TGA"; }
  bool ReadHeader(std::span<const uint8_t> data, int image_index) override;

 protected:
  void LoadPixels(std::span<const uint8_t> data, const GraphicLoadOptions& options) override;

 private:
  void ReadColorMap(std::span<const uint8_t> data);
  void StoreRow(int row, std::span<const uint8_t> pixels);

  int depth_ = 0;
  size_t color_map_start_ = 0;
  size_t pixels_start_ = 0;
};

// The class descriptor the format registry lists.
const TGraphicClass& TargaGraphicClass();

}  // namespace qvx
