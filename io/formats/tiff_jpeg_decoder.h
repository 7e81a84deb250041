// JPEG-compressed TIFF strips (TIFF compression 7, TIFF Technical Note 2)
// through libjpeg-turbo. The tables of tag 347 (an abbreviated JPEG stream
// holding only tables) are loaded once; each strip is then a JPEG stream of
// its own that may leave the tables out. Rows come out as 8-bit BGR for three
// components or 8-bit gray for one.
#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "io/formats/decoder.h"

namespace qvx {

// How the strips' components are to be read.
enum class TIFFJpegColor { kGray, kRGB, kYCbCr };

class TTIFFJPEGDecoder : public TDecoder {
 public:
  // Throws EGraphicCompression "Bogus JPEG tables field." when `tables` is
  // not a tables-only JPEG stream.
  TTIFFJPEGDecoder(std::span<const uint8_t> tables, int width, TIFFJpegColor color);
  ~TTIFFJPEGDecoder() override;

  // Components per output pixel: 1 for gray, else 3.
  int OutputComponents() const;
  // Decodes one strip into whole rows of width × OutputComponents() bytes.
  void DecodeBlock(std::span<const uint8_t>& source, std::span<uint8_t>& target) override;

  struct State;

 private:
  std::unique_ptr<State> state_;
};

}  // namespace qvx
