// Autodesk Animator CEL and PIC pictures: a 32-byte header (magic 0x9119,
// width, height, position, depth 8, no compression), a palette of 256 entries
// of three 6-bit values, then one byte per pixel, top row first.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "io/formats/format_graphic.h"

namespace qvx {

class TAutodeskGraphic : public TFormatGraphic {
 public:
  static constexpr std::string_view kClassName = "TAutodeskGraphic";
  // Magic 0x9119, depth 8 and compression 0 in a file of more than 32 bytes.
  static bool MatchesContent(std::span<const uint8_t> data);

  std::string_view ClassName() const override { return kClassName; }
  std::string_view FormatName() const override { return "Autodesk"; }
  bool ReadHeader(std::span<const uint8_t> data, int image_index) override;

 protected:
  void LoadPixels(std::span<const uint8_t> data, const GraphicLoadOptions& options) override;
};

// The class descriptor the format registry lists.
const TGraphicClass& AutodeskGraphicClass();

}  // namespace qvx
