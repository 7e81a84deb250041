// JPEG files as a graphic of the picture container (class name "TJPEGImage").
//
// The graphic wraps the compression engine's TJPEGImage, which keeps the
// file's bytes and decodes them when the pixels are first asked for. The
// frame header (T.81 B.2.2) is walked here first, with bounds checks, so the
// file information has its facts before anything is decoded.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "engine/jpeg_image.h"
#include "imaging/bitmap.h"
#include "imaging/limits.h"
#include "io/picture.h"

namespace qvx {

// The frame header of a JPEG file.
struct JpegHeaderFacts {
  int width = 0;
  int height = 0;
  int components = 0;        // 1 gray, 3 colour, 4 CMYK / YCCK
  int precision = 0;         // bits per sample, 8 or 12 (2..16 for lossless)
  bool progressive = false;  // SOF2, SOF6, SOF10, SOF14
};

// True when `data` starts with the start-of-image marker (0xFF 0xD8).
bool IsJpegContent(std::span<const uint8_t> data);

// Walks the markers from the start of `data` up to the first frame header
// and returns its facts. Throws EInvalidGraphic when the data does not start
// like a JPEG file, a marker segment runs past the end (kTruncated), the
// scan starts before any frame header, or the frame has no height (DNL).
JpegHeaderFacts ReadJpegHeaderFacts(std::span<const uint8_t> data);

class TJpegGraphic final : public TGraphic {
 public:
  std::string_view ClassName() const override { return "TJPEGImage"; }
  // Keeps the bytes and reads the header facts; decodes nothing.
  void LoadFromBytes(std::span<const uint8_t> data, const GraphicLoadOptions& options) override;
  // The frame header's facts; keeps nothing.
  TPictureFacts ReadFacts(std::span<const uint8_t> data,
                          const GraphicLoadOptions& options) override;
  int Width() const override { return facts_.width; }
  int Height() const override { return facts_.height; }
  // 8 for a one-component (gray) file, else 24.
  int ImageBitsPerPixel() const override { return Grayscale() ? 8 : 24; }
  // Decodes the kept bytes once at the engine's decode scale (a gray file
  // gives an 8-bit gray bitmap). Throws EJPEG with the library's text when
  // the data cannot be decoded.
  const TBitmap& Bitmap() override;
  // The decoded pixels, moved out (the graphic decodes again when asked).
  TBitmap TakeBitmap() override;

  bool Grayscale() const { return facts_.components == 1; }
  bool ProgressiveEncoding() const { return facts_.progressive; }
  const JpegHeaderFacts& Facts() const { return facts_; }
  std::span<const uint8_t> Bytes() const { return image_->JPEGBytes(); }
  // The image holding the file (its marker texts and settings after the decode).
  TJPEGImage& Image() { return *image_; }

  // Asks for a reduced decode that fits a preview box; true when a reduced
  // scale was chosen.
  bool PrepareReducedDecode(int box_width, int box_height);

 private:
  std::unique_ptr<TJPEGImage> image_ = std::make_unique<TJPEGImage>();
  JpegHeaderFacts facts_;
};

// Decodes a whole JPEG file at full size into a 24-bit top-down bitmap
// (gray files as equal blue, green and red). At most
// ImageLimits::kMaxJpegScans scans are read. Throws EInvalidGraphic for a
// picture the limits refuse, EJPEG with the library's text otherwise.
TBitmap DecodeJpegBytes(std::span<const uint8_t> data, const ImageLimits& limits = {});

// The "TJPEGImage" class; no content test (the loader checks 0xFF 0xD8 itself).
const TGraphicClass& JpegGraphicClass();

}  // namespace qvx
