/*
 * Holds the pixel store behind TBitmap and the conversions between its formats. Reset is the only
 * place that sizes the store and sets the palette, and the constructor runs through it. ScanLine
 * turns a picture row into a stored row, and RawPixel, SetRawPixel, Fill and To24Bit all work
 * through it, so they behave the same for both row orders. PackColor and UnpackColor convert
 * between TColor, which keeps red in the low byte, and the raw words, which keep blue in the low
 * byte. StretchCopy builds on RawPixel, PixelColor and PackColor.
 */
#include "imaging/bitmap.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "imaging/errors.h"

namespace qvx {

int BitsPerPixelOf(TPixelFormat format) {
  switch (format) {
    case TPixelFormat::pf1bit: return 1;
    case TPixelFormat::pf4bit: return 4;
    case TPixelFormat::pf8bit: return 8;
    // pf15bit takes 16 bits of storage, one unused bit per pixel; only the packing differs from
    // pf16bit.
    case TPixelFormat::pf15bit: return 16;
    case TPixelFormat::pf16bit: return 16;
    case TPixelFormat::pf24bit: return 24;
    case TPixelFormat::pf32bit: return 32;
  }
  // Reached only for a value outside the enumerators.
  return 24;
}

bool IsIndexed(TPixelFormat format) {
  return format == TPixelFormat::pf1bit || format == TPixelFormat::pf4bit ||
         format == TPixelFormat::pf8bit;
}

TBitmap::TBitmap(int width, int height, TPixelFormat format, RowOrder order,
                 const ImageLimits& limits) {
  Reset(width, height, format, order, limits);
}

TBitmap::TBitmap(TBitmap&& other) noexcept
    : width_(std::exchange(other.width_, 0)),
      height_(std::exchange(other.height_, 0)),
      format_(other.format_),
      order_(other.order_),
      row_bytes_(std::exchange(other.row_bytes_, 0)),
      pixels_(std::move(other.pixels_)),
      palette_(std::move(other.palette_)) {
  // A moved-from vector's state is not guaranteed, so both are cleared to leave the source empty,
  // as the header promises.
  other.pixels_.clear();
  other.palette_.clear();
}

TBitmap& TBitmap::operator=(TBitmap&& other) noexcept {
  // Without this, the exchanges would zero the sizes of the bitmap being kept.
  if (this == &other) return *this;
  width_ = std::exchange(other.width_, 0);
  height_ = std::exchange(other.height_, 0);
  format_ = other.format_;
  order_ = other.order_;
  row_bytes_ = std::exchange(other.row_bytes_, 0);
  pixels_ = std::move(other.pixels_);
  palette_ = std::move(other.palette_);
  other.pixels_.clear();
  other.palette_.clear();
  return *this;
}

void TBitmap::Reset(int width, int height, TPixelFormat format, RowOrder order,
                    const ImageLimits& limits) {
  format_ = format;
  order_ = order;
  palette_.clear();
  // Gray ramp from black to white: 2 entries give 0 and 255, 16 give steps of 17, and 256 give i.
  // The palette is set before the empty check, so an empty indexed bitmap still has one.
  if (IsIndexed(format)) {
    int count = 1 << BitsPerPixelOf(format);
    palette_.resize(count);
    for (int i = 0; i < count; ++i) {
      auto v = static_cast<uint8_t>(i * 255 / (count - 1));
      palette_[i] = RGBColor(v, v, v);
    }
  }
  if (width == 0 || height == 0) {
    width_ = height_ = 0;
    row_bytes_ = 0;
    pixels_.clear();
    return;
  }
  // Runs before any field changes, so a refused size leaves the old size and pixels in place.
  CheckPictureSize(width, height, BitsPerPixelOf(format), limits);
  width_ = width;
  height_ = height;
  row_bytes_ = *PaddedRowBytes(width, BitsPerPixelOf(format));
  // The allocator leaves memory uninitialized, so zeroing here is what makes a new bitmap black or
  // index 0.
  pixels_.assign(row_bytes_ * static_cast<size_t>(height), 0);
}

uint8_t* TBitmap::ScanLine(int y) {
  // Bottom-up with height 5: picture row 0 is stored row 4, which is why Bits() equals
  // ScanLine(4). Nothing here checks y against the height.
  int stored_row = order_ == RowOrder::kTopDown ? y : height_ - 1 - y;
  return pixels_.data() + static_cast<size_t>(stored_row) * row_bytes_;
}

const uint8_t* TBitmap::ScanLine(int y) const { return const_cast<TBitmap*>(this)->ScanLine(y); }

uint32_t TBitmap::RawPixel(int x, int y) const {
  const uint8_t* row = ScanLine(y);
  switch (format_) {
    // The most significant bit is the leftmost pixel: x = 10 is byte 1, shifted right by 7 − 2 =
    // 5.
    case TPixelFormat::pf1bit: return (row[x >> 3] >> (7 - (x & 7))) & 1;
    // An even x reads the high nibble and an odd x the low one.
    case TPixelFormat::pf4bit: return (x & 1) ? row[x >> 1] & 0x0F : row[x >> 1] >> 4;
    case TPixelFormat::pf8bit: return row[x];
    case TPixelFormat::pf15bit:
    case TPixelFormat::pf16bit: return row[2 * x] | (row[2 * x + 1] << 8);
    case TPixelFormat::pf24bit:
      return row[3 * x] | (row[3 * x + 1] << 8) | (static_cast<uint32_t>(row[3 * x + 2]) << 16);
    case TPixelFormat::pf32bit: {
      uint32_t v;
      std::memcpy(&v, row + 4 * x, 4);
      return v;
    }
  }
  return 0;
}

void TBitmap::SetRawPixel(int x, int y, uint32_t value) {
  uint8_t* row = ScanLine(y);
  switch (format_) {
    case TPixelFormat::pf1bit: {
      uint8_t bit = static_cast<uint8_t>(0x80 >> (x & 7));
      // Only the bit for x changes, so the neighbouring pixels in the byte keep their values.
      row[x >> 3] = (value & 1) ? (row[x >> 3] | bit) : (row[x >> 3] & ~bit);
      break;
    }
    case TPixelFormat::pf4bit:
      if (x & 1)
        row[x >> 1] = static_cast<uint8_t>((row[x >> 1] & 0xF0) | (value & 0x0F));
      else
        row[x >> 1] = static_cast<uint8_t>((row[x >> 1] & 0x0F) | ((value & 0x0F) << 4));
      break;
    case TPixelFormat::pf8bit: row[x] = static_cast<uint8_t>(value); break;
    case TPixelFormat::pf15bit:
    case TPixelFormat::pf16bit:
      row[2 * x] = static_cast<uint8_t>(value);
      row[2 * x + 1] = static_cast<uint8_t>(value >> 8);
      break;
    case TPixelFormat::pf24bit:
      row[3 * x] = static_cast<uint8_t>(value);
      row[3 * x + 1] = static_cast<uint8_t>(value >> 8);
      row[3 * x + 2] = static_cast<uint8_t>(value >> 16);
      break;
    case TPixelFormat::pf32bit: std::memcpy(row + 4 * x, &value, 4); break;
  }
}

uint32_t PackColor(TPixelFormat format, TColor c) {
  uint32_t r = RedOf(c), g = GreenOf(c), b = BlueOf(c);
  switch (format) {
    // Drops the low 3 bits of each channel, so red 255 becomes 31 << 10. In the default case red
    // and blue swap places, because TColor keeps red lowest and raw words keep blue lowest.
    case TPixelFormat::pf15bit: return ((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3);
    case TPixelFormat::pf16bit: return ((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3);
    default: return b | (g << 8) | (r << 16);
  }
}

TColor UnpackColor(TPixelFormat format, uint32_t raw) {
  switch (format) {
    case TPixelFormat::pf15bit:
      // Each 5-bit channel is shifted back by 3, so 31 reads as 248, not 255. The low bits lost in
      // packing do not come back.
      return RGBColor(static_cast<uint8_t>(((raw >> 10) & 31) << 3),
                      static_cast<uint8_t>(((raw >> 5) & 31) << 3),
                      static_cast<uint8_t>((raw & 31) << 3));
    case TPixelFormat::pf16bit:
      return RGBColor(static_cast<uint8_t>(((raw >> 11) & 31) << 3),
                      static_cast<uint8_t>(((raw >> 5) & 63) << 2),
                      static_cast<uint8_t>((raw & 31) << 3));
    default:
      return RGBColor(static_cast<uint8_t>(raw >> 16), static_cast<uint8_t>(raw >> 8),
                      static_cast<uint8_t>(raw));
  }
}

TColor TBitmap::PixelColor(int x, int y) const {
  uint32_t raw = RawPixel(x, y);
  if (IsIndexed(format_)) return raw < palette_.size() ? palette_[raw] : RGBColor(0, 0, 0);
  return UnpackColor(format_, raw);
}

void TBitmap::Fill(uint32_t value) {
  if (Empty()) return;
  // For direct formats `value` is a TColor and gets packed; for indexed ones it is stored as it
  // is.
  uint32_t raw = IsIndexed(format_) ? value : PackColor(format_, value);
  for (int x = 0; x < width_; ++x) SetRawPixel(x, 0, raw);
  // Row 0 is complete; copy it to every other row.
  const uint8_t* first = ScanLine(0);
  for (int y = 1; y < height_; ++y) std::memcpy(ScanLine(y), first, row_bytes_);
}

TBitmap TBitmap::To24Bit() const {
  TBitmap out;
  if (Empty()) {
    out.order_ = order_;
    return out;
  }
  // Uses the widest limits, because this size already passed when the source was made and must not
  // be refused now.
  out.Reset(width_, height_, TPixelFormat::pf24bit, order_, ImageLimits{INT64_MAX});
  if (format_ == TPixelFormat::pf24bit) {
    // Same size and format give the same row stride and order, so the bytes can be copied whole.
    out.pixels_ = pixels_;
    return out;
  }
  for (int y = 0; y < height_; ++y) {
    uint8_t* dst = out.ScanLine(y);
    for (int x = 0; x < width_; ++x) {
      TColor c = PixelColor(x, y);
      dst[3 * x] = BlueOf(c);
      dst[3 * x + 1] = GreenOf(c);
      dst[3 * x + 2] = RedOf(c);
    }
  }
  return out;
}

void StretchCopy(const TBitmap& src, int sx, int sy, int sw, int sh, TBitmap& dst, int dx, int dy,
                 int dw, int dh) {
  if (src.Empty() || dst.Empty() || sw <= 0 || sh <= 0 || dw <= 0 || dh <= 0) return;
  bool same_format = src.PixelFormat() == dst.PixelFormat();
  // An indexed destination of another format would need a colour-to-index mapping, which is not
  // done. An indexed source into a direct destination converts through PixelColor.
  if (!same_format && IsIndexed(dst.PixelFormat()))
    throw EInvalidGraphicOperation("Cannot stretch into an indexed bitmap of another format");
  // Clips the destination rectangle to the bitmap; dst (3, 3, 4, 4) on a 4 × 4 bitmap writes only
  // pixel (3, 3).
  int x0 = std::max(dx, 0), x1 = std::min(dx + dw, dst.Width());
  int y0 = std::max(dy, 0), y1 = std::min(dy + dh, dst.Height());
  for (int y = y0; y < y1; ++y) {
    // Sample at the centre of the destination pixel.
    int64_t syy = sy + (static_cast<int64_t>(y - dy) * 2 + 1) * sh / (2 * static_cast<int64_t>(dh));
    int srow = static_cast<int>(std::clamp<int64_t>(syy, 0, src.Height() - 1));
    for (int x = x0; x < x1; ++x) {
      int64_t sxx =
          sx + (static_cast<int64_t>(x - dx) * 2 + 1) * sw / (2 * static_cast<int64_t>(dw));
      int scol = static_cast<int>(std::clamp<int64_t>(sxx, 0, src.Width() - 1));
      uint32_t v = same_format ? src.RawPixel(scol, srow)
                               : PackColor(dst.PixelFormat(), src.PixelColor(scol, srow));
      dst.SetRawPixel(x, y, v);
    }
  }
}

}  // namespace qvx
