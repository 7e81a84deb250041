// Dr. Halo CUT pictures: 8-bit palette indices in run-length coded rows. The
// palette lives in a Dr. Halo palette file of the same name with the
// extension ".pal"; without one the picture is shown in grays. CUT files have
// no signature, so they are only opened by their extension.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "io/formats/decoder.h"
#include "io/formats/format_graphic.h"

namespace qvx {

// Dr. Halo run-length bytes: a count byte (0 ends the row); with its high bit
// set the next byte repeats (count & 0x7F) times, else that many literal
// bytes follow.
class TCUTRLEDecoder : public TDecoder {
 public:
  void DecodeBlock(std::span<const uint8_t>& source, std::span<uint8_t>& target) override;
};

class TCUTGraphic : public TFormatGraphic {
 public:
  static constexpr std::string_view kClassName = "TCUTGraphic";

  std::string_view ClassName() const override { return kClassName; }
  std::string_view FormatName() const override { return "CUT"; }
  bool ReadHeader(std::span<const uint8_t> data, int image_index) override;

 protected:
  void LoadPixels(std::span<const uint8_t> data, const GraphicLoadOptions& options) override;
};

// The palette of a Dr. Halo palette file: a 40-byte header whose 16-bit value
// at offset 12 is the largest index, then red, green, blue 16-bit values per
// entry, in 512-byte blocks that no entry straddles (the low byte of each
// value is used). Throws the invalid-palette failure of "CUT" when the file
// is too short.
std::vector<TColor> ReadHaloPalette(std::span<const uint8_t> file);

// The class descriptor the format registry lists (no content test).
const TGraphicClass& CUTGraphicClass();

}  // namespace qvx
