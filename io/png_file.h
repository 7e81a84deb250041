// Writing a bitmap as a PNG file (through libpng), for the tools that hand
// back pixels rather than JPEG data.
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

#include "imaging/bitmap.h"

namespace qvx {

// The file bytes of `bitmap` as an 8-bit RGB PNG, top row first, without
// interlacing. Any pixel format is first brought to 24 bits. Throws
// EInvalidGraphicOperation for an empty bitmap.
std::vector<uint8_t> EncodePng(const TBitmap& bitmap);

// EncodePng written through a temporary file renamed over `path`.
void SavePngFile(const TBitmap& bitmap, const std::filesystem::path& path);

}  // namespace qvx
