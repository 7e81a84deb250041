// Silicon Graphics image files (the SGI image file format, version 1.0):
// big-endian, one or two bytes per sample, channels stored one after the
// other with the bottom row first, verbatim or run-length coded with a table
// of row offsets and lengths. Three channels make RGB, four RGBA; any other
// count is read as gray from the first channel.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "io/formats/decoder.h"
#include "io/formats/format_graphic.h"

namespace qvx {

// SGI run-length rows of 8- or 16-bit values: a count value whose bits 0..6
// give the length (0 ends the row) and whose bit 7 says that many literal
// values follow; otherwise the one value that follows repeats.
class TSGIRLEDecoder : public TDecoder {
 public:
  explicit TSGIRLEDecoder(int bytes_per_sample) : bytes_(bytes_per_sample) {}
  void DecodeBlock(std::span<const uint8_t>& source, std::span<uint8_t>& target) override;

 private:
  size_t bytes_;
};

class TSGIGraphic : public TFormatGraphic {
 public:
  static constexpr std::string_view kClassName = "TSGIGraphic";
  // Magic 474, one or two bytes per sample and dimension 1..3 in a file of
  // more than 512 bytes.
  static bool MatchesContent(std::span<const uint8_t> data);

  std::string_view ClassName() const override { return kClassName; }
  std::string_view FormatName() const override { return "sgi, bw or rgb(a)"; }
  bool ReadHeader(std::span<const uint8_t> data, int image_index) override;

 protected:
  void LoadPixels(std::span<const uint8_t> data, const GraphicLoadOptions& options) override;

 private:
  std::span<const uint8_t> StoredRow(std::span<const uint8_t> data, size_t row, size_t channel,
                                     std::span<uint8_t> buffer);

  size_t bytes_per_sample_ = 1;
  size_t rows_ = 0;
  size_t channels_ = 0;  // stored channels (zsize)
};

// The class descriptor the format registry lists.
const TGraphicClass& SGIGraphicClass();

}  // namespace qvx
