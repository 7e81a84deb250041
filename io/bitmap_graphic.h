// Windows bitmap files as a graphic of the picture container (class name
// "TBitmap"), read by io/bmp_file.h in the file's own pixel format.
#pragma once

#include "imaging/bitmap.h"
#include "io/bmp_file.h"
#include "io/picture.h"

namespace qvx {

class TBitmapGraphic final : public TGraphic {
 public:
  TBitmapGraphic() = default;
  explicit TBitmapGraphic(TBitmap bitmap) : bitmap_(std::move(bitmap)) {}

  std::string_view ClassName() const override { return "TBitmap"; }
  void LoadFromBytes(std::span<const uint8_t> data, const GraphicLoadOptions& options) override;
  void LoadFromFile(const std::filesystem::path& file, const GraphicLoadOptions& options) override;
  TPictureFacts ReadFacts(std::span<const uint8_t> data,
                          const GraphicLoadOptions& options) override;
  int Width() const override { return bitmap_.Width(); }
  int Height() const override { return bitmap_.Height(); }
  // The bit count of the bitmap as stored (16 for 5-5-5 and 5-6-5 pixels).
  int ImageBitsPerPixel() const override { return bitmap_.BitsPerPixel(); }
  const TBitmap& Bitmap() override { return bitmap_; }
  TBitmap TakeBitmap() override { return std::move(bitmap_); }
  // The header's pixels per metre in dots per inch, when both are above zero.
  std::optional<TStatedResolution> StatedResolution() const override { return resolution_; }

 private:
  void TakeResolution(const BmpHeader& header);

  TBitmap bitmap_;
  std::optional<TStatedResolution> resolution_;
};

// The "TBitmap" class; no content test (the loader checks for "BM" itself).
const TGraphicClass& BitmapGraphicClass();

}  // namespace qvx
