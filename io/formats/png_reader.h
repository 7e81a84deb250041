// TPNGGraphic: Portable Network Graphics (PNG, ISO/IEC 15948 / W3C PNG
// Second Edition). Every colour type and depth that has a bitmap layout:
// 16-bit samples become 8-bit, 2-bit gray and indexed pictures land in 4-bit
// bitmaps, gray with alpha drops the alpha, RGBA becomes 32-bit BGRA. Chunks
// are CRC-checked; Adam7 interlacing and the five row filters are undone.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "io/formats/format_graphic.h"

namespace qvx {

class TPNGGraphic : public TFormatGraphic {
 public:
  static constexpr std::string_view kClassName = "TPNGGraphic";
  // More than the 8-byte signature.
  static bool MatchesContent(std::span<const uint8_t> data);

  std::string_view ClassName() const override { return kClassName; }
  std::string_view FormatName() const override { return "PNG"; }
  // IHDR, and gAMA when it comes before the image data. Chunk CRCs are
  // checked when the pixels are loaded.
  bool ReadHeader(std::span<const uint8_t> data, int image_index) override;

  // The tRNS chunk as stored (palette alphas, or the transparent gray / RGB
  // sample values), empty when the file has none.
  const std::vector<uint8_t>& Transparency() const { return transparency_; }
  // The bKGD chunk as stored, empty when the file has none.
  const std::vector<uint8_t>& Background() const { return background_; }

 protected:
  void LoadPixels(std::span<const uint8_t> data, const GraphicLoadOptions& options) override;
  PictureHeaderFacts DescribePixelData(std::span<const uint8_t> data) const override;

 private:
  struct Chunks;
  Chunks ReadChunks(std::span<const uint8_t> data);
  void ConfigureColors(const Chunks& chunks, const ImageLimits& limits);

  uint8_t color_type_ = 0;
  uint8_t interlace_method_ = 0;
  std::vector<uint8_t> transparency_;
  std::vector<uint8_t> background_;
};

// The class descriptor the format registry lists.
const TGraphicClass& PNGGraphicClass();

}  // namespace qvx
