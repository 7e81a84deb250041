// Alias/Wavefront RLA and RPF pictures: a 740-byte big-endian header, a table
// of one 32-bit file offset per scanline, and per scanline each channel as a
// 16-bit byte count followed by that many run-length coded bytes. Three
// 8-bit colour channels and an optional matte are read; the "xyz" colour
// space is not.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "io/formats/decoder.h"
#include "io/formats/format_graphic.h"

namespace qvx {

// Wavefront run-length bytes: a signed count; c ≥ 0 repeats the next byte
// c + 1 times, c < 0 copies the next −c bytes.
class TRLADecoder : public TDecoder {
 public:
  void DecodeBlock(std::span<const uint8_t>& source, std::span<uint8_t>& target) override;
};

class TRLAGraphic : public TFormatGraphic {
 public:
  static constexpr std::string_view kClassName = "TRLAGraphic";
  // Revision bytes FF FE and the colour-channel text "rgb" or "xyz" (any case)
  // in a file of more than 740 bytes.
  static bool MatchesContent(std::span<const uint8_t> data);

  std::string_view ClassName() const override { return kClassName; }
  std::string_view FormatName() const override { return "RLA"; }
  bool ReadHeader(std::span<const uint8_t> data, int image_index) override;

 protected:
  void LoadPixels(std::span<const uint8_t> data, const GraphicLoadOptions& options) override;

 private:
  bool xyz_ = false;
  int color_channels_ = 0;
  int matte_channels_ = 0;
  int matte_bits_ = 0;
};

// The class descriptor the format registry lists.
const TGraphicClass& RLAGraphicClass();

}  // namespace qvx
