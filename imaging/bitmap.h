// TBitmap: the device-independent bitmap every layer exchanges.
//
// Rows are padded to 4 bytes and stored top-down or bottom-up; ScanLine(y)
// always returns picture row y (0 at the top) and RowDistance() is the signed
// byte distance from row y to row y + 1, negative for bottom-up storage, so
// loops that walk rows by pointer arithmetic work for both layouts.
// Bitmaps are top-down unless asked otherwise: that is the layout a display
// toolkit's image can wrap without a copy and the one the codec takes in a
// single call. Bottom-up storage exists for bitmap files that keep their own
// row order.
// Pixel bytes of 24- and 32-bit formats are blue, green, red (and an unused or
// alpha byte). 1-bit rows hold the most significant bit first.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "imaging/large_memory.h"
#include "imaging/limits.h"

namespace qvx {

// A colour with red in the lowest byte, then green, then blue.
using TColor = uint32_t;

constexpr TColor RGBColor(uint8_t r, uint8_t g, uint8_t b) {
  return static_cast<TColor>(r) | (static_cast<TColor>(g) << 8) | (static_cast<TColor>(b) << 16);
}
constexpr uint8_t RedOf(TColor c) { return c & 0xFF; }
constexpr uint8_t GreenOf(TColor c) { return (c >> 8) & 0xFF; }
constexpr uint8_t BlueOf(TColor c) { return (c >> 16) & 0xFF; }

enum class TPixelFormat { pf1bit, pf4bit, pf8bit, pf15bit, pf16bit, pf24bit, pf32bit };

// 15 bits: x RRRRR GGGGG BBBBB; 16 bits: RRRRR GGGGGG BBBBB (little-endian words).
int BitsPerPixelOf(TPixelFormat format);
bool IsIndexed(TPixelFormat format);

enum class RowOrder { kBottomUp, kTopDown };

class TBitmap {
 public:
  TBitmap() = default;
  TBitmap(const TBitmap&) = default;
  TBitmap& operator=(const TBitmap&) = default;
  // A bitmap moved from is empty.
  TBitmap(TBitmap&& other) noexcept;
  TBitmap& operator=(TBitmap&& other) noexcept;
  // Zero-filled pixels; an indexed format gets a gray ramp palette of
  // 2^bits entries. Throws EInvalidGraphic when the size breaks `limits`.
  TBitmap(int width, int height, TPixelFormat format, RowOrder order = RowOrder::kTopDown,
          const ImageLimits& limits = {});

  // Reallocates; pixel contents are zero afterwards. A 0 × 0 bitmap is empty.
  void Reset(int width, int height, TPixelFormat format, RowOrder order = RowOrder::kTopDown,
             const ImageLimits& limits = {});

  int Width() const { return width_; }
  int Height() const { return height_; }
  bool Empty() const { return width_ == 0 || height_ == 0; }
  TPixelFormat PixelFormat() const { return format_; }
  int BitsPerPixel() const { return BitsPerPixelOf(format_); }
  RowOrder Order() const { return order_; }

  // Bytes per row including the padding to a multiple of 4.
  size_t RowBytes() const { return row_bytes_; }
  // ScanLine(y + 1) − ScanLine(y).
  ptrdiff_t RowDistance() const {
    return order_ == RowOrder::kTopDown ? static_cast<ptrdiff_t>(row_bytes_)
                                        : -static_cast<ptrdiff_t>(row_bytes_);
  }
  uint8_t* ScanLine(int y);
  const uint8_t* ScanLine(int y) const;
  // The whole pixel store in memory order (the bottom row first when bottom-up).
  uint8_t* Bits() { return pixels_.data(); }
  const uint8_t* Bits() const { return pixels_.data(); }
  size_t SizeInBytes() const { return pixels_.size(); }

  std::vector<TColor>& Palette() { return palette_; }
  const std::vector<TColor>& Palette() const { return palette_; }

  // The stored value of one pixel: a palette index for indexed formats, the
  // packed word for 15/16 bits, B | G << 8 | R << 16 (| X << 24) otherwise.
  uint32_t RawPixel(int x, int y) const;
  void SetRawPixel(int x, int y, uint32_t value);

  // The colour of one pixel whatever the format (through the palette for
  // indexed formats; an index outside the palette reads as black).
  TColor PixelColor(int x, int y) const;

  // Every pixel := `value`, a colour for direct formats, an index for indexed ones.
  void Fill(uint32_t value);

  // A 24-bit copy with the same size and row order.
  TBitmap To24Bit() const;

 private:
  int width_ = 0;
  int height_ = 0;
  TPixelFormat format_ = TPixelFormat::pf24bit;
  RowOrder order_ = RowOrder::kTopDown;
  size_t row_bytes_ = 0;
  // Big pictures live on huge pages; Reset clears them itself.
  std::vector<uint8_t, TUninitializedAllocator<uint8_t>> pixels_;
  std::vector<TColor> palette_;
};

// Raw value for a colour in a direct format (15, 16, 24, 32 bits).
uint32_t PackColor(TPixelFormat format, TColor color);
// Colour of a raw value in a direct format.
TColor UnpackColor(TPixelFormat format, uint32_t raw);

// Nearest-sample stretched copy of the source rectangle (sx, sy, sw, sh) onto
// the destination rectangle (dx, dy, dw, dh). Destination pixels outside the
// destination bitmap are skipped; source samples are clamped to the source.
// Formats must match, or the destination must be a direct format (then
// colours are converted).
void StretchCopy(const TBitmap& src, int sx, int sy, int sw, int sh, TBitmap& dst, int dx, int dy,
                 int dw, int dh);

}  // namespace qvx
