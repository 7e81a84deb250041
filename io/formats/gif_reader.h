// TGIFGraphic: Graphics Interchange Format 87a and 89a. Only the first image
// of a file is read, into an 8-bit indexed bitmap with the local colour table,
// else the global one. Extension blocks are skipped; interlaced images are
// put back in row order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "io/formats/decoder.h"
#include "io/formats/format_graphic.h"

namespace qvx {

// GIF's variable-length LZW (GIF89a appendix F): codes of initial code size
// + 1 bits, least significant bit first, growing to 12 bits, with clear and
// end-of-information codes.
class TGIFLZWDecoder : public TDecoder {
 public:
  // `initial_code_size`: the LZW minimum code size of the image, 1..8.
  explicit TGIFLZWDecoder(int initial_code_size);

  // Decodes one whole code stream; stops at its end code, when the target is
  // full or when the source is used up. A code that is not yet defined raises
  // "Cannot load image. Compression error found in GIF file.".
  void DecodeBlock(std::span<const uint8_t>& source, std::span<uint8_t>& target) override;

 private:
  int initial_code_size_;
};

class TGIFGraphic : public TFormatGraphic {
 public:
  static constexpr std::string_view kClassName = "TGIFGraphic";
  // More than 22 bytes starting with "GIF" in any case.
  static bool MatchesContent(std::span<const uint8_t> data);

  std::string_view ClassName() const override { return kClassName; }
  std::string_view FormatName() const override { return "GIF"; }
  // The screen descriptor and the descriptor of the first image.
  bool ReadHeader(std::span<const uint8_t> data, int image_index) override;

 protected:
  void LoadPixels(std::span<const uint8_t> data, const GraphicLoadOptions& options) override;

 private:
  struct ColorTable {
    size_t offset = 0;
    int entries = 0;
  };
  ColorTable global_table_;
  ColorTable local_table_;
  size_t image_data_offset_ = 0;  // the LZW minimum code size byte
};

const TGraphicClass& GIFGraphicClass();

}  // namespace qvx
