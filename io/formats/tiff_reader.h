// The TIFF 6.0 reader (baseline and the extensions of sections 13-23 that
// matter for photographs and faxes) and the EPS reader, which reads the TIFF
// preview of a DOS EPS binary file.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "imaging/tiff_directory.h"
#include "io/formats/format_graphic.h"

namespace qvx {

class TTIFFGraphic : public TFormatGraphic {
 public:
  static constexpr std::string_view kClassName = "TTIFFGraphic";
  // "II" or "MM", the version 42 in that byte order and a first directory
  // offset inside the data; more than 8 bytes.
  static bool MatchesContent(std::span<const uint8_t> data);

  std::string_view ClassName() const override { return kClassName; }
  std::string_view FormatName() const override { return "TIF/TIFF"; }
  // Walks the directory chain to image `image_index` and fills the
  // properties from its entries.
  bool ReadHeader(std::span<const uint8_t> data, int image_index) override;

  // One directory entry, its value bytes located in the file; an entry
  // whose values lie outside the file has count 0.
  using Entry = tiff::Entry;

 protected:
  void LoadPixels(std::span<const uint8_t> data, const GraphicLoadOptions& options) override;
  // Subsampled YCbCr stores fewer bits per pixel than its three samples.
  PictureHeaderFacts DescribePixelData(std::span<const uint8_t> data) const override;
  // A tiled picture loads empty, so its facts have no size either.
  TPictureFacts FactsFromHeader() const override;

  // The entries of the directory ReadHeader chose, sorted by tag.
  std::vector<Entry> entries_;
  // Values kept from the header for the pixel stage.
  uint16_t photometric_ = 0;
  uint16_t compression_tag_ = 0;
  uint16_t ycbcr_positioning_ = 1;
  double ycbcr_coefficients_[3] = {0.299, 0.587, 0.114};

 private:
  friend class TiffPixelLoader;
  const Entry* Find(uint16_t tag) const;
};

class TEPSGraphic : public TTIFFGraphic {
 public:
  static constexpr std::string_view kClassName = "TEPSGraphic";
  // More than 30 bytes: the DOS EPS magic C5 D0 D3 C6, a TIFF preview that
  // starts beyond the 30-byte header and has a positive length.
  static bool MatchesContent(std::span<const uint8_t> data);

  std::string_view ClassName() const override { return kClassName; }
  std::string_view FormatName() const override { return "EPS"; }
  bool ReadHeader(std::span<const uint8_t> data, int image_index) override;

  // The preview's bytes in `data` (empty when there is none); they are the
  // TIFF data, offsets counted from their start.
  static std::span<const uint8_t> TiffPreview(std::span<const uint8_t> data);

 protected:
  void LoadPixels(std::span<const uint8_t> data, const GraphicLoadOptions& options) override;
  PictureHeaderFacts DescribePixelData(std::span<const uint8_t> data) const override;
};

const TGraphicClass& TIFFGraphicClass();
const TGraphicClass& EPSGraphicClass();

}  // namespace qvx
