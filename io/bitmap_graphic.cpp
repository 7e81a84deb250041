/*
 * Adapts the bitmap file reader to the graphic interface. Loading replaces the held bitmap and the
 * stated resolution, and ReadFacts reports size and bits per pixel from the header alone.
 */
#include "io/bitmap_graphic.h"

#include "io/bmp_file.h"

namespace qvx {
namespace {

std::unique_ptr<TGraphic> CreateBitmapGraphic() { return std::make_unique<TBitmapGraphic>(); }

constexpr TGraphicClass kBitmapGraphicClass{"TBitmap", &CreateBitmapGraphic, nullptr};

}  // namespace

void TBitmapGraphic::LoadFromBytes(std::span<const uint8_t> data,
                                   const GraphicLoadOptions& options) {
  // Clearing first leaves the graphic empty rather than holding the previous picture when reading
  // throws; the resolution is reset because TakeResolution sets it only for positive values.
  bitmap_ = TBitmap();
  resolution_.reset();
  bitmap_ = ReadBmp(data, options.limits);
  TakeResolution(ReadBmpHeader(data, options.limits));
}

void TBitmapGraphic::LoadFromFile(const std::filesystem::path& file,
                                  const GraphicLoadOptions& options) {
  bitmap_ = TBitmap();
  resolution_.reset();
  BmpHeader header;
  bitmap_ = ReadBmpFile(file, options.limits, header);
  TakeResolution(header);
}

void TBitmapGraphic::TakeResolution(const BmpHeader& header) {
  if (header.x_pels_per_meter > 0 && header.y_pels_per_meter > 0) {
    // For example, 2835 pixels per metre × 0.0254 gives about 72 dots per inch.
    constexpr double kMetresPerInch = 0.0254;
    resolution_ = TStatedResolution{header.x_pels_per_meter * kMetresPerInch,
                                    header.y_pels_per_meter * kMetresPerInch};
  }
}

TPictureFacts TBitmapGraphic::ReadFacts(std::span<const uint8_t> data,
                                        const GraphicLoadOptions& options) {
  bitmap_ = TBitmap();
  resolution_.reset();
  const BmpHeader header = ReadBmpHeader(data, options.limits);
  // The bit count is that of the format ReadBmp would produce, which ReadBmpHeader fills in.
  return {header.width, header.height, BitsPerPixelOf(header.bitmap_format)};
}

const TGraphicClass& BitmapGraphicClass() { return kBitmapGraphicClass; }

}  // namespace qvx
