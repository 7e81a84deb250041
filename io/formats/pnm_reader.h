// The portable maps of the netpbm tools: PBM (P1, P4), PGM (P2, P5) and
// PPM (P3, P6), plain (ASCII) and raw. Bitmaps become 1-bit black and white,
// gray maps 8-bit gray, pixel maps 24-bit. Samples are scaled from the file's
// maximum value to 0..255; raw files with a maximum above 255 hold two bytes
// per sample, most significant first (netpbm's pgm(5) and ppm(5)).
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string_view>

#include "io/formats/format_graphic.h"

namespace qvx {

class TPPMGraphic : public TFormatGraphic {
 public:
  static constexpr std::string_view kClassName = "TPPMGraphic";
  // "P" and a digit 1..6, in a file of more than 10 bytes.
  static bool MatchesContent(std::span<const uint8_t> data);

  std::string_view ClassName() const override { return kClassName; }
  std::string_view FormatName() const override { return "PBM, PGM or PPM"; }
  // Running out of samples names the format by its oldest member.
  std::string_view StreamReadName() const override { return "PPM"; }
  bool ReadHeader(std::span<const uint8_t> data, int image_index) override;
  // Raw 8-bit maps (P5, P6 with a maximum of 255) whole in the file are read from it
  // straight into the bitmap in chunks of rows; any other file is read whole first.
  void LoadFromFile(const std::filesystem::path& file, const GraphicLoadOptions& options) override;

  // The header's maximum sample value (1 for bitmaps).
  uint32_t MaxValue() const { return max_value_; }

 protected:
  void LoadPixels(std::span<const uint8_t> data, const GraphicLoadOptions& options) override;

 private:
  void LoadPlainBits(std::span<const uint8_t> data);
  void LoadPlainSamples(std::span<const uint8_t> data, int samples);
  void LoadRawBits(std::span<const uint8_t> data);
  void LoadRawSamples(std::span<const uint8_t> data, int samples);
  void ConvertRow(int y, std::span<const uint8_t> row);
  // Raw samples of 8 bits with a maximum of 255 are the bitmap's bytes as they are
  // (pixel maps with red and blue swapped): no scaling, no per-sample conversion.
  bool HoldsBitmapBytes() const;
  size_t RawRowBytes() const;
  void PrepareBitmap(const GraphicLoadOptions& options);
  void CopyRawRows(int first_row, int rows, const uint8_t* from);

  int kind_ = 0;  // the digit after "P"
  uint32_t max_value_ = 0;
  size_t data_start_ = 0;  // first byte after the header
};

// The class descriptor the format registry lists.
const TGraphicClass& PPMGraphicClass();

}  // namespace qvx
