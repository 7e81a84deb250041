// TPSPGraphic: Jasc Paint Shop Pro images (PSP file format versions 3 and
// later, Paint Shop Pro 5 onwards). A file is a chain of blocks; the reader
// takes the general image attributes, the palette and the first raster
// layer of the layer bank, whose channels are raw, run-length or Deflate
// coded. JPEG-coded files are refused.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "io/formats/decoder.h"
#include "io/formats/format_graphic.h"

namespace qvx {

// Paint Shop Pro run-length coding: a byte n above 128 repeats the next byte
// n − 128 times, any other byte copies the next n bytes.
class TPSPRLEDecoder : public TDecoder {
 public:
  // Stops when the target is full or the source is used up.
  void DecodeBlock(std::span<const uint8_t>& source, std::span<uint8_t>& target) override;
};

class TPSPGraphic : public TFormatGraphic {
 public:
  static constexpr std::string_view kClassName = "TPSPGraphic";
  // More than 36 bytes, "Paint Shop Pro Image File" in any case and a major
  // version of at least 3.
  static bool MatchesContent(std::span<const uint8_t> data);

  std::string_view ClassName() const override { return kClassName; }
  std::string_view FormatName() const override { return "PSP"; }
  // The general image attributes block, which comes first.
  bool ReadHeader(std::span<const uint8_t> data, int image_index) override;

 protected:
  void LoadPixels(std::span<const uint8_t> data, const GraphicLoadOptions& options) override;

 private:
  bool greyscale_ = false;
};

const TGraphicClass& PSPGraphicClass();

}  // namespace qvx
