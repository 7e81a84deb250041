// Kodak Photo CD image packs. The base resolution (level 2, 768 × 512) is
// stored uncompressed from sector 96: each pair of luma rows is followed by
// one row of each chroma plane at half width and half height. The chroma is
// doubled to full size, the Photo YCC samples are converted to 24-bit
// colour, and pictures the pack marks as turned are turned upright
// (512 × 768).
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "io/formats/format_graphic.h"

namespace qvx {

class TPCDGraphic : public TFormatGraphic {
 public:
  static constexpr std::string_view kClassName = "TPCDGraphic";
  // "PCD_OPA" at the start (an overview pack) or "PCD" at byte 2048, in a
  // file of more than 6144 bytes.
  static bool MatchesContent(std::span<const uint8_t> data);

  std::string_view ClassName() const override { return kClassName; }
  std::string_view FormatName() const override { return "PCD"; }
  // Image index i asks for resolution level min(i, 5) (0 for an overview
  // pack): 192·2^L × 128·2^L, the sides swapped when the picture is turned.
  bool ReadHeader(std::span<const uint8_t> data, int image_index) override;

  // The orientation of the pack: 0 upright, 1 and 3 stored turned.
  int Orientation() const { return orientation_; }

 protected:
  void LoadPixels(std::span<const uint8_t> data, const GraphicLoadOptions& options) override;
  PictureHeaderFacts DescribePixelData(std::span<const uint8_t> data) const override;
  // The base resolution the load reads, whatever level the header describes.
  TPictureFacts FactsFromHeader() const override;

 private:
  bool overview_ = false;
  int orientation_ = 0;
};

// The class descriptor the format registry lists.
const TGraphicClass& PCDGraphicClass();

}  // namespace qvx
