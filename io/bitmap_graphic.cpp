#include "io/bitmap_graphic.h"

#include "io/bmp_file.h"

namespace qvx {
namespace {

std::unique_ptr<TGraphic> CreateBitmapGraphic() { return std::make_unique<TBitmapGraphic>(); }

constexpr TGraphicClass kBitmapGraphicClass{"TBitmap", &CreateBitmapGraphic, nullptr};

}  // namespace

void TBitmapGraphic::LoadFromBytes(std::span<const uint8_t> data,
                                   const GraphicLoadOptions& options) {
  bitmap_ = TBitmap();
  bitmap_ = ReadBmp(data, options.limits);
}

TPictureFacts TBitmapGraphic::ReadFacts(std::span<const uint8_t> data,
                                        const GraphicLoadOptions& options) {
  bitmap_ = TBitmap();
  const BmpHeader header = ReadBmpHeader(data, options.limits);
  return {header.width, header.height, BitsPerPixelOf(header.bitmap_format)};
}

const TGraphicClass& BitmapGraphicClass() { return kBitmapGraphicClass; }

}  // namespace qvx
