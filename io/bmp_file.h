// Windows bitmap files (.bmp, .dib, .rle): reading every header and pixel
// variant a user meets, and writing a bitmap in its own pixel format.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

#include "imaging/bitmap.h"
#include "imaging/limits.h"

namespace qvx {

// The facts of a bitmap file's header, read without decoding the pixels.
struct BmpHeader {
  int width = 0;
  int height = 0;            // always positive
  bool top_down = false;     // negative height in the file
  int bits_per_pixel = 0;    // as stored: 1, 4, 8, 16, 24 or 32
  uint32_t compression = 0;  // 0 BI_RGB, 1 BI_RLE8, 2 BI_RLE4, 3 BI_BITFIELDS, 6 BI_ALPHABITFIELDS
  uint32_t header_size = 0;  // 12 (core/OS2), 40, 52, 56, 108, 124
  uint32_t colors_used = 0;  // palette entries in the file
  uint32_t pixel_offset = 0;
  int32_t x_pels_per_meter = 0;
  int32_t y_pels_per_meter = 0;
  TPixelFormat bitmap_format = TPixelFormat::pf24bit;  // what ReadBmp decodes into
};

// True when `data` starts like a bitmap file ("BM").
bool IsBmpContent(std::span<const uint8_t> data);

// Reads and checks the headers, masks and the picture size against `limits`;
// the pixel data itself is not looked at. Throws EInvalidGraphic on anything
// malformed (GraphicFault tells corrupt, truncated, unsupported, too large).
BmpHeader ReadBmpHeader(std::span<const uint8_t> data, const ImageLimits& limits = {});

// Decodes the whole file into a bitmap of the file's own pixel format and row
// order: 1/4/8 bits keep their palette (padded with black to 2^bits entries,
// so values beyond the file's palette read as black); 16 bits 5-5-5 → pf15bit,
// 5-6-5 → pf16bit; 24 → pf24bit; 32-bit B-G-R(-A) → pf32bit. Other bit-field
// layouts are scaled to 8 bits per channel: pf32bit with an alpha mask, else
// pf24bit. Uncompressed data cut short is refused (kTruncated); RLE data may
// end the picture early with its end-of-bitmap code. Throws EInvalidGraphic
// with a clear message on bad input.
TBitmap ReadBmp(std::span<const uint8_t> data, const ImageLimits& limits = {});

// ReadBmp of a file, with the same result and errors, and its header as
// ReadBmpHeader gives it; plain uncompressed rows go from the file straight
// into the bitmap, without the file's bytes held in memory beside it.
TBitmap ReadBmpFile(const std::filesystem::path& path, const ImageLimits& limits,
                    BmpHeader& header);

// The file bytes of `bitmap` in its own pixel format, with a
// BITMAPINFOHEADER, bottom-up rows, uncompressed (15/16 bits as bit fields),
// a full 2^bits palette for indexed formats. Throws EInvalidGraphicOperation
// for an empty bitmap.
std::vector<uint8_t> EncodeBmp(const TBitmap& bitmap);

// EncodeBmp written through a temporary file renamed over `path`.
void SaveBmpFile(const TBitmap& bitmap, const std::filesystem::path& path);

}  // namespace qvx
