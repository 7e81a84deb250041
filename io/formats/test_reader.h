// A tiny reader for the tests of the reader framework and the loader. Its
// files: "QVXT", width and height (16-bit little-endian), a compression byte
// (1 none), then rows of 8-bit gray samples.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "io/formats/format_graphic.h"

namespace qvx::test {

class TTestGraphic : public TFormatGraphic {
 public:
  static constexpr std::string_view kClassName = "TTestGraphic";
  static bool MatchesContent(std::span<const uint8_t> data);

  std::string_view ClassName() const override { return kClassName; }
  std::string_view FormatName() const override { return "QVXT"; }
  bool ReadHeader(std::span<const uint8_t> data, int image_index) override;

  int pixel_loads = 0;  // how often LoadPixels ran

 protected:
  void LoadPixels(std::span<const uint8_t> data, const GraphicLoadOptions& options) override;
};

// The same reader under the name of a class in the format number table.
class TTiffStandIn : public TTestGraphic {
 public:
  static constexpr std::string_view kClassName = "TTIFFGraphic";
  std::string_view ClassName() const override { return kClassName; }
};

// A file of this format: `width` × `height` samples of x + y, with a header
// that may claim another size.
std::vector<uint8_t> MakeTestGraphicFile(int width, int height, int claimed_width = -1,
                                         int claimed_height = -1);

}  // namespace qvx::test
