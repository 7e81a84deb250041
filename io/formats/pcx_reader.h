// TPCXGraphic: ZSoft PCX (ZSoft "PCX Technical Reference Manual", version 5).
// 1-bit, 2- and 4-bit single-plane, 4 planes of 1 bit (merged into 4-bit
// pixels), 8-bit with the 256-colour palette at the end of the file, and 3
// planes of 8 bits (24-bit pixels); raw or run-length coded.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "io/formats/decoder.h"
#include "io/formats/format_graphic.h"

namespace qvx {

// PCX run-length coding: a byte with its two top bits set repeats the next
// byte (its low six bits) times; any other byte is itself. Runs may cross row
// and plane boundaries, so the whole image is decoded at once.
class TPCXRLEDecoder : public TDecoder {
 public:
  // Stops when the target is full or the source is used up.
  void DecodeBlock(std::span<const uint8_t>& source, std::span<uint8_t>& target) override;
};

class TPCXGraphic : public TFormatGraphic {
 public:
  static constexpr std::string_view kClassName = "TPCXGraphic";
  // More than the 128-byte header; manufacturer 10 or 12, version 0, 2, 3 or
  // 5, encoding 0 or 1.
  static bool MatchesContent(std::span<const uint8_t> data);

  std::string_view ClassName() const override { return kClassName; }
  std::string_view FormatName() const override { return "PCX"; }
  // A manufacturer other than 10 (PCX) or 205 (SCR) raises the invalid-format
  // message naming "PCX or SCR".
  bool ReadHeader(std::span<const uint8_t> data, int image_index) override;

 protected:
  void LoadPixels(std::span<const uint8_t> data, const GraphicLoadOptions& options) override;
  PictureHeaderFacts DescribePixelData(std::span<const uint8_t> data) const override;

 private:
  void BuildPalette(std::span<const uint8_t> data);
  bool HasTrailingPalette(std::span<const uint8_t> data) const;
};

const TGraphicClass& PCXGraphicClass();

}  // namespace qvx
