// JPEG files as a graphic of the picture container (class name "TJPEGImage").
//
// SEAM: the compression engine's TJPEGImage (engine/jpeg_image.h) is the JPEG
// graphic of this system. Until it is wired in, TJpegGraphic stands in for
// it: it keeps the file's bytes, reads the facts the file information needs
// from the frame header (T.81 B.2.2) without decoding anything, and decodes
// at full size with libjpeg-turbo into a 24-bit bitmap when the pixels are
// asked for. Wiring the engine in means: JpegGraphicClass() creates a graphic
// that wraps the engine's TJPEGImage, LoadFromBytes hands it the bytes, and
// PrepareReducedDecode asks its ChoosePreviewScale.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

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
  int Width() const override { return facts_.width; }
  int Height() const override { return facts_.height; }
  // 8 for a one-component (gray) file, else 24.
  int ImageBitsPerPixel() const override { return Grayscale() ? 8 : 24; }
  // Decodes the kept bytes once, full size, into a 24-bit top-down bitmap.
  // Throws EJPEG with the library's text when the data cannot be decoded.
  const TBitmap& Bitmap() override;

  bool Grayscale() const { return facts_.components == 1; }
  bool ProgressiveEncoding() const { return facts_.progressive; }
  const JpegHeaderFacts& Facts() const { return facts_; }
  std::span<const uint8_t> Bytes() const { return bytes_; }

  // SEAM: asks for a reduced decode that fits a preview box; true when a
  // reduced scale was chosen. The engine's scale choice is not wired in yet,
  // so this decodes at full size and answers false.
  bool PrepareReducedDecode(int box_width, int box_height);

 private:
  std::vector<uint8_t> bytes_;
  JpegHeaderFacts facts_;
  ImageLimits limits_;
  std::optional<TBitmap> bitmap_;
};

// Decodes a whole JPEG file at full size into a 24-bit top-down bitmap
// (gray files as equal blue, green and red). At most
// ImageLimits::kMaxJpegScans scans are read. Throws EInvalidGraphic for a
// picture the limits refuse, EJPEG with the library's text otherwise.
TBitmap DecodeJpegBytes(std::span<const uint8_t> data, const ImageLimits& limits = {});

// The "TJPEGImage" class; no content test (the loader checks 0xFF 0xD8 itself).
const TGraphicClass& JpegGraphicClass();

}  // namespace qvx
