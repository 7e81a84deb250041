#include "io/bmp_file.h"

#include "imaging/errors.h"
#include "imaging/files.h"

namespace qvx {

bool IsBmpContent(std::span<const uint8_t> data) {
  return data.size() >= 2 && data[0] == 'B' && data[1] == 'M';
}

BmpHeader ReadBmpHeader(std::span<const uint8_t>, const ImageLimits&) {
  throw EInvalidGraphic("Bitmap reading is not available yet", GraphicFault::kUnsupported);
}

TBitmap ReadBmp(std::span<const uint8_t>, const ImageLimits&) {
  throw EInvalidGraphic("Bitmap reading is not available yet", GraphicFault::kUnsupported);
}

std::vector<uint8_t> EncodeBmp(const TBitmap&) {
  throw EInvalidGraphic("Bitmap writing is not available yet", GraphicFault::kUnsupported);
}

void SaveBmpFile(const TBitmap& bitmap, const std::filesystem::path& path) {
  WriteFileAtomically(path, EncodeBmp(bitmap));
}

}  // namespace qvx
