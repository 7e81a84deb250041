// TPSDGraphic: the merged image of Adobe Photoshop files (PSD, PDD; Adobe
// Photoshop file format document): bitmap, gray, duotone, indexed,
// RGB(A), CMYK, multichannel and Lab at 1, 8 or 16 bits per channel, raw or
// PackBits. Image resources and layers are skipped. Data is big-endian and
// stored plane by plane; rows are gathered from each plane as they are needed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "io/formats/format_graphic.h"

namespace qvx {

class TPSDGraphic : public TFormatGraphic {
 public:
  static constexpr std::string_view kClassName = "TPSDGraphic";
  // More than 26 bytes, "8BPS" in any case and version 1.
  static bool MatchesContent(std::span<const uint8_t> data);

  std::string_view ClassName() const override { return kClassName; }
  std::string_view FormatName() const override { return "PSD or PDD"; }
  bool ReadHeader(std::span<const uint8_t> data, int image_index) override;

 protected:
  void LoadPixels(std::span<const uint8_t> data, const GraphicLoadOptions& options) override;

 private:
  void ConfigureColors(std::span<const uint8_t> data, const ImageLimits& limits);

  uint16_t mode_ = 0;
  size_t color_data_offset_ = 0;
  size_t color_data_size_ = 0;
  size_t image_data_offset_ = 0;  // after the compression field
};

const TGraphicClass& PSDGraphicClass();

}  // namespace qvx
