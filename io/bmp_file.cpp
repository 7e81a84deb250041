// Windows bitmap files: the OS/2 1.x core header, BITMAPINFOHEADER and its
// extended forms (52/56-byte, BITMAPV4HEADER, BITMAPV5HEADER), indexed, RLE8,
// RLE4, 16/24/32-bit and bit-field pixels; writing with BITMAPINFOHEADER.
//
// Reading rules a user can rely on:
// - Indexed pictures keep their palette, padded with black to 2^bits entries,
//   so a pixel value beyond the file's palette reads as black. A palette that
//   would reach past the pixel offset is cut to the entries before it.
// - 16 bits without masks is 5-5-5 (pf15bit); masks 5-5-5 → pf15bit, 5-6-5 →
//   pf16bit; 32 bits with the B-G-R byte masks → pf32bit as stored. Any other
//   mask layout is converted, each channel scaled to 8 bits: to pf32bit with
//   alpha when the file has an alpha mask, else to pf24bit. Masks that are all
//   zero mean the default layout of the pixel size.
// - Top-down files keep their row order (RowOrder::kTopDown).
// - Uncompressed pixel data must be complete (only the padding of the last
//   row may be missing): a picture cut short is refused as truncated rather
//   than shown with an invented remainder.
// - RLE data may end the picture early with an end-of-bitmap code (the rest
//   stays index 0); data that stops before the picture is complete without
//   that code is truncated. A run, absolute run or delta that leaves the row
//   or the picture is corrupt.
#include "io/bmp_file.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <optional>
#include <string>

#include "imaging/byte_order.h"
#include "imaging/errors.h"
#include "imaging/files.h"

namespace qvx {
namespace {

constexpr size_t kFileHeaderBytes = 14;
// What a file read in place is first read of: every header, mask and
// palette a bitmap file has fits.
constexpr size_t kDirectHeadBytes = 64 * 1024;
constexpr uint32_t kCoreHeaderBytes = 12;
constexpr uint32_t kInfoHeaderBytes = 40;

constexpr uint32_t kBiRgb = 0;
constexpr uint32_t kBiRle8 = 1;
constexpr uint32_t kBiRle4 = 2;
constexpr uint32_t kBiBitFields = 3;
constexpr uint32_t kBiJpeg = 4;
constexpr uint32_t kBiPng = 5;
constexpr uint32_t kBiAlphaBitFields = 6;

struct ColorMasks {
  uint32_t red = 0, green = 0, blue = 0, alpha = 0;
};

constexpr ColorMasks kMasks555{0x7C00, 0x03E0, 0x001F, 0};
constexpr ColorMasks kMasks565{0xF800, 0x07E0, 0x001F, 0};
constexpr ColorMasks kMasks888{0xFF0000, 0x00FF00, 0x0000FF, 0};

// Everything ReadBmp needs to know about where things lie in the file.
struct BmpLayout {
  BmpHeader header;
  ColorMasks masks;  // meaningful for 16 and 32 bits
  size_t palette_offset = 0;
  int palette_entry_bytes = 4;  // 3 for the OS/2 core header's RGBTRIPLEs
  int palette_entries = 0;      // entries present in the file, at most 2^bits
  uint64_t file_row_bytes = 0;  // padded to 4 bytes
};

[[noreturn]] void Fail(GraphicFault fault, const std::string& what) {
  throw EInvalidGraphic("Invalid Windows bitmap: " + what, fault);
}

bool IsKnownHeaderSize(uint32_t size) {
  return size == kCoreHeaderBytes || size == kInfoHeaderBytes || size == 52 || size == 56 ||
         size == 108 || size == 124;
}

bool UsesMasks(uint32_t compression) {
  return compression == kBiBitFields || compression == kBiAlphaBitFields;
}

// OS/2 1.x: 16-bit unsigned sides, always bottom-up, never compressed.
void ReadCoreHeader(std::span<const uint8_t> d, BmpHeader& h, int& planes) {
  constexpr size_t at = kFileHeaderBytes + 4;
  h.width = bytes::U16LE(d, at);
  h.height = bytes::U16LE(d, at + 2);
  planes = bytes::U16LE(d, at + 4);
  h.bits_per_pixel = bytes::U16LE(d, at + 6);
  if (h.bits_per_pixel != 1 && h.bits_per_pixel != 4 && h.bits_per_pixel != 8 &&
      h.bits_per_pixel != 24)
    Fail(GraphicFault::kUnsupported,
         "OS/2 bitmaps have 1, 4, 8 or 24 bits per pixel, not " + std::to_string(h.bits_per_pixel));
}

// BITMAPINFOHEADER and every header that extends it.
void ReadInfoHeader(std::span<const uint8_t> d, BmpHeader& h, int& planes) {
  constexpr size_t at = kFileHeaderBytes + 4;
  int32_t width = bytes::S32LE(d, at);
  int64_t height = bytes::S32LE(d, at + 4);
  planes = bytes::U16LE(d, at + 8);
  h.bits_per_pixel = bytes::U16LE(d, at + 10);
  h.compression = bytes::U32LE(d, at + 12);
  h.x_pels_per_meter = bytes::S32LE(d, at + 20);
  h.y_pels_per_meter = bytes::S32LE(d, at + 24);
  h.colors_used = bytes::U32LE(d, at + 28);
  if (width <= 0 || height == 0)
    Fail(GraphicFault::kCorrupt,
         "picture size " + std::to_string(width) + " x " + std::to_string(height));
  h.top_down = height < 0;
  if (h.top_down) height = -height;
  if (height > ImageLimits::kMaxSide)
    Fail(GraphicFault::kTooLarge, "picture height " + std::to_string(height) + " is too large");
  h.width = width;
  h.height = static_cast<int>(height);
}

void CheckCompression(const BmpHeader& h) {
  const int bits = h.bits_per_pixel;
  switch (h.compression) {
    case kBiRgb:
      if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32)
        Fail(GraphicFault::kUnsupported,
             std::to_string(bits) + " bits per pixel are not supported");
      return;
    case kBiRle8:
    case kBiRle4:
      if (bits != (h.compression == kBiRle8 ? 8 : 4))
        Fail(GraphicFault::kCorrupt, std::string(h.compression == kBiRle8 ? "RLE8" : "RLE4") +
                                         " data with " + std::to_string(bits) + " bits per pixel");
      if (h.top_down) Fail(GraphicFault::kCorrupt, "run-length data cannot be top-down");
      return;
    case kBiBitFields:
    case kBiAlphaBitFields:
      if (bits != 16 && bits != 32)
        Fail(GraphicFault::kCorrupt,
             "bit-field masks with " + std::to_string(bits) + " bits per pixel");
      return;
    case kBiJpeg:
    case kBiPng:
      Fail(GraphicFault::kUnsupported, std::string("embedded ") +
                                           (h.compression == kBiJpeg ? "JPEG" : "PNG") +
                                           " data is not supported");
    default:
      Fail(GraphicFault::kUnsupported, "unknown compression " + std::to_string(h.compression));
  }
}

// A channel mask must be one run of set bits inside the pixel.
void CheckMask(uint32_t mask, int bits, const char* channel) {
  if (mask == 0) return;
  uint32_t shifted = mask >> std::countr_zero(mask);
  bool contiguous = (shifted & (shifted + 1)) == 0;
  bool inside = bits == 32 || (mask >> bits) == 0;
  if (!contiguous || !inside)
    Fail(GraphicFault::kCorrupt, std::string(channel) + " mask " + std::to_string(mask) +
                                     " is not one run of bits inside the pixel");
}

// Reads the masks from the header (52 bytes and up) or, for a plain
// BITMAPINFOHEADER, from the 12 or 16 bytes after it. Returns the bytes the
// masks took after the header.
size_t ReadMasks(std::span<const uint8_t> d, BmpLayout& layout) {
  const BmpHeader& h = layout.header;
  ColorMasks& m = layout.masks;
  if (!UsesMasks(h.compression)) {
    m = h.bits_per_pixel == 16 ? kMasks555 : kMasks888;
    return 0;
  }
  size_t at = kFileHeaderBytes + kInfoHeaderBytes;
  size_t after_header = 0;
  bool with_alpha = h.header_size >= 56;
  if (h.header_size == kInfoHeaderBytes) {
    with_alpha = h.compression == kBiAlphaBitFields;
    after_header = with_alpha ? 16 : 12;
    if (at + after_header > d.size())
      Fail(GraphicFault::kTruncated, "the file ends inside the colour masks");
  }
  m.red = bytes::U32LE(d, at);
  m.green = bytes::U32LE(d, at + 4);
  m.blue = bytes::U32LE(d, at + 8);
  m.alpha = with_alpha ? bytes::U32LE(d, at + 12) : 0;
  if (m.red == 0 && m.green == 0 && m.blue == 0) {
    uint32_t alpha = m.alpha;
    m = h.bits_per_pixel == 16 ? kMasks555 : kMasks888;
    m.alpha = alpha;
  }
  CheckMask(m.red, h.bits_per_pixel, "red");
  CheckMask(m.green, h.bits_per_pixel, "green");
  CheckMask(m.blue, h.bits_per_pixel, "blue");
  CheckMask(m.alpha, h.bits_per_pixel, "alpha");
  return after_header;
}

// Places the palette between the headers and the pixel data.
void PlacePalette(BmpLayout& layout, size_t headers_end) {
  const BmpHeader& h = layout.header;
  if (h.pixel_offset < headers_end)
    Fail(GraphicFault::kCorrupt,
         "pixel data at offset " + std::to_string(h.pixel_offset) + " overlaps the headers");
  layout.palette_offset = headers_end;
  if (h.bits_per_pixel > 8) return;
  uint32_t full = 1u << h.bits_per_pixel;
  uint32_t wanted = (h.colors_used == 0 || h.colors_used > full) ? full : h.colors_used;
  uint32_t room = static_cast<uint32_t>((h.pixel_offset - headers_end) /
                                        static_cast<size_t>(layout.palette_entry_bytes));
  layout.palette_entries = static_cast<int>(std::min(wanted, room));
}

BmpLayout ParseLayout(std::span<const uint8_t> d, const ImageLimits& limits) {
  if (d.size() < 2 || !IsBmpContent(d)) Fail(GraphicFault::kCorrupt, "no \"BM\" signature");
  if (d.size() < kFileHeaderBytes + 4)
    Fail(GraphicFault::kTruncated, "the file ends inside its header");
  BmpLayout layout;
  BmpHeader& h = layout.header;
  h.pixel_offset = bytes::U32LE(d, 10);
  h.header_size = bytes::U32LE(d, kFileHeaderBytes);
  if (!IsKnownHeaderSize(h.header_size))
    Fail(GraphicFault::kUnsupported, "header size " + std::to_string(h.header_size));
  size_t headers_end = kFileHeaderBytes + h.header_size;
  if (headers_end > d.size()) Fail(GraphicFault::kTruncated, "the file ends inside its header");

  int planes = 0;
  if (h.header_size == kCoreHeaderBytes) {
    ReadCoreHeader(d, h, planes);
    layout.palette_entry_bytes = 3;
  } else {
    ReadInfoHeader(d, h, planes);
  }
  if (planes != 1)
    Fail(GraphicFault::kCorrupt, std::to_string(planes) + " colour planes instead of 1");
  CheckCompression(h);
  CheckPictureSize(h.width, h.height, h.bits_per_pixel, limits);
  if (h.bits_per_pixel == 16 || h.bits_per_pixel == 32) headers_end += ReadMasks(d, layout);
  if (h.pixel_offset > d.size())
    Fail(GraphicFault::kTruncated, "pixel data at offset " + std::to_string(h.pixel_offset) +
                                       " lies past the end of the file (" +
                                       std::to_string(d.size()) + " bytes)");
  PlacePalette(layout, headers_end);
  layout.file_row_bytes = *PaddedRowBytes(h.width, h.bits_per_pixel);
  return layout;
}

// ---- pixels ----

bool SameMasks(const ColorMasks& a, const ColorMasks& b) {
  return a.red == b.red && a.green == b.green && a.blue == b.blue && a.alpha == b.alpha;
}

// True when the file's pixels go into the bitmap byte for byte: indexed,
// 24 bits, 5-5-5 and 5-6-5 words, and B-G-R(-A) 32-bit pixels.
bool KeepsStoredPixels(const BmpLayout& layout) {
  const ColorMasks& m = layout.masks;
  switch (layout.header.bits_per_pixel) {
    case 16: return SameMasks(m, kMasks555) || SameMasks(m, kMasks565);
    case 32: {
      ColorMasks rgb = m;
      rgb.alpha = 0;
      return SameMasks(rgb, kMasks888) && (m.alpha == 0 || m.alpha == 0xFF000000u);
    }
    default: return true;
  }
}

// The format that holds the file's pixels without loss, or the 24/32-bit
// format other bit-field layouts are converted into.
TPixelFormat TargetFormat(const BmpLayout& layout) {
  if (!KeepsStoredPixels(layout))
    return layout.masks.alpha != 0 ? TPixelFormat::pf32bit : TPixelFormat::pf24bit;
  switch (layout.header.bits_per_pixel) {
    case 1: return TPixelFormat::pf1bit;
    case 4: return TPixelFormat::pf4bit;
    case 8: return TPixelFormat::pf8bit;
    case 16:
      return SameMasks(layout.masks, kMasks555) ? TPixelFormat::pf15bit : TPixelFormat::pf16bit;
    case 24: return TPixelFormat::pf24bit;
    default: return TPixelFormat::pf32bit;
  }
}

void ReadPalette(std::span<const uint8_t> d, const BmpLayout& layout, TBitmap& bitmap) {
  std::vector<TColor>& palette = bitmap.Palette();
  palette.assign(size_t{1} << layout.header.bits_per_pixel, RGBColor(0, 0, 0));
  for (int i = 0; i < layout.palette_entries; ++i) {
    size_t at = layout.palette_offset + static_cast<size_t>(i) * layout.palette_entry_bytes;
    palette[i] = RGBColor(d[at + 2], d[at + 1], d[at]);  // stored blue, green, red
  }
}

// Uncompressed rows need every byte that carries pixels; the file is
// `file_size` bytes long.
void CheckPixelDataPresent(uint64_t file_size, const BmpLayout& layout) {
  const BmpHeader& h = layout.header;
  uint64_t last_row_bytes = (static_cast<uint64_t>(h.width) * h.bits_per_pixel + 7) / 8;
  uint64_t needed = layout.file_row_bytes * static_cast<uint64_t>(h.height - 1) + last_row_bytes;
  uint64_t present = file_size - h.pixel_offset;
  if (present < needed)
    Fail(GraphicFault::kTruncated, "the pixel data is cut short (" + std::to_string(present) +
                                       " of " + std::to_string(needed) + " bytes)");
}

// File rows and bitmap rows have the same padded size and storage order.
void CopyRows(std::span<const uint8_t> d, const BmpLayout& layout, TBitmap& bitmap) {
  const uint8_t* src = d.data() + layout.header.pixel_offset;
  size_t available = d.size() - layout.header.pixel_offset;
  size_t row_bytes = bitmap.RowBytes();
  uint8_t* dst = bitmap.Bits();
  for (int row = 0; row < bitmap.Height(); ++row) {
    size_t start = static_cast<size_t>(row) * row_bytes;
    std::memcpy(dst + start, src + start, std::min(row_bytes, available - start));
  }
}

// One channel of a bit-field pixel scaled to 0..255 by (v·255 + max/2) / max;
// max = 2^n − 1 is odd, so the quotient is never a tie.
struct Channel {
  uint32_t mask = 0;
  int shift = 0;
  uint64_t max = 0;

  explicit Channel(uint32_t m) : mask(m) {
    if (m == 0) return;
    shift = std::countr_zero(m);
    max = m >> shift;
  }
  uint8_t Scale(uint32_t pixel) const {
    if (max == 0) return 0;
    uint64_t v = (pixel & mask) >> shift;
    return static_cast<uint8_t>((v * 255 + max / 2) / max);
  }
};

void ConvertBitFields(std::span<const uint8_t> d, const BmpLayout& layout, TBitmap& bitmap) {
  const ColorMasks& m = layout.masks;
  const Channel red(m.red), green(m.green), blue(m.blue), alpha(m.alpha);
  const int in_bytes = layout.header.bits_per_pixel / 8;
  const int out_bytes = bitmap.BitsPerPixel() / 8;
  for (int row = 0; row < bitmap.Height(); ++row) {
    const uint8_t* src = d.data() + layout.header.pixel_offset + row * layout.file_row_bytes;
    uint8_t* dst = bitmap.Bits() + static_cast<size_t>(row) * bitmap.RowBytes();
    for (int x = 0; x < bitmap.Width(); ++x, src += in_bytes, dst += out_bytes) {
      constexpr auto kLittle = bytes::Order::kLittleEndian;
      uint32_t pixel = in_bytes == 2 ? bytes::LoadU16(src, kLittle) : bytes::LoadU32(src, kLittle);
      dst[0] = blue.Scale(pixel);
      dst[1] = green.Scale(pixel);
      dst[2] = red.Scale(pixel);
      if (out_bytes == 4) dst[3] = alpha.Scale(pixel);
    }
  }
}

// Decodes RLE8 or RLE4 data into a bottom-up indexed bitmap.
class RleDecoder {
 public:
  RleDecoder(std::span<const uint8_t> data, TBitmap& bitmap, int bits)
      : data_(data), bitmap_(bitmap), bits_(bits) {}

  void Decode() {
    while (pos_ + 2 <= data_.size()) {
      uint8_t count = data_[pos_++];
      uint8_t value = data_[pos_++];
      if (count > 0) {
        Run(count, value);
      } else if (value == 0) {
        EndOfLine();
      } else if (value == 1) {
        return;  // end of bitmap: what was not drawn stays index 0
      } else if (value == 2) {
        Delta();
      } else {
        Absolute(value);
      }
    }
    if (!PictureComplete())
      Fail(GraphicFault::kTruncated, "the run-length data ends before the picture is complete");
  }

 private:
  // Row counted from the bottom of the picture, as RLE data runs.
  int FileRowToPictureRow(int y) const { return bitmap_.Height() - 1 - y; }

  bool PictureComplete() const {
    return y_ >= bitmap_.Height() || (y_ == bitmap_.Height() - 1 && x_ >= bitmap_.Width());
  }

  void CheckRoom(int pixels) const {
    if (y_ >= bitmap_.Height())
      Fail(GraphicFault::kCorrupt, "run-length data goes past the top of the picture");
    if (pixels > bitmap_.Width() - x_)
      Fail(GraphicFault::kCorrupt,
           "a run-length run goes past the end of row " + std::to_string(y_));
  }

  void Put(uint32_t index) { bitmap_.SetRawPixel(x_++, FileRowToPictureRow(y_), index); }

  void Run(int count, uint8_t value) {
    CheckRoom(count);
    for (int i = 0; i < count; ++i) {
      // RLE4 runs alternate the high and the low nibble.
      uint32_t index = bits_ == 8 ? value : ((i & 1) ? value & 0x0F : value >> 4);
      Put(index);
    }
  }

  void EndOfLine() {
    if (y_ >= bitmap_.Height())
      Fail(GraphicFault::kCorrupt, "run-length data goes past the top of the picture");
    x_ = 0;
    ++y_;
  }

  void Delta() {
    if (pos_ + 2 > data_.size())
      Fail(GraphicFault::kTruncated, "the run-length data ends inside a delta");
    int dx = data_[pos_++];
    int dy = data_[pos_++];
    if (x_ + dx > bitmap_.Width() || y_ + dy > bitmap_.Height())
      Fail(GraphicFault::kCorrupt, "a run-length delta moves outside the picture");
    x_ += dx;
    y_ += dy;
  }

  // `count` literal pixels, their bytes padded to a 16-bit word.
  void Absolute(int count) {
    size_t bytes = bits_ == 8 ? count : (count + 1) / 2;
    size_t padded = (bytes + 1) & ~size_t{1};
    if (pos_ + bytes > data_.size())
      Fail(GraphicFault::kTruncated, "the run-length data ends inside an absolute run");
    CheckRoom(count);
    for (int i = 0; i < count; ++i) {
      uint8_t byte = data_[pos_ + (bits_ == 8 ? i : i / 2)];
      Put(bits_ == 8 ? byte : ((i & 1) ? byte & 0x0F : byte >> 4));
    }
    pos_ = std::min(pos_ + padded, data_.size());
  }

  std::span<const uint8_t> data_;
  TBitmap& bitmap_;
  int bits_;
  size_t pos_ = 0;
  int x_ = 0;
  int y_ = 0;  // 0 is the bottom row
};

void DecodePixels(std::span<const uint8_t> d, const BmpLayout& layout, TBitmap& bitmap) {
  const BmpHeader& h = layout.header;
  if (h.compression == kBiRle8 || h.compression == kBiRle4) {
    RleDecoder(d.subspan(h.pixel_offset), bitmap, h.bits_per_pixel).Decode();
    return;
  }
  CheckPixelDataPresent(d.size(), layout);
  if (KeepsStoredPixels(layout))
    CopyRows(d, layout, bitmap);
  else
    ConvertBitFields(d, layout, bitmap);
}

// ---- writing ----

class ByteWriter {
 public:
  explicit ByteWriter(size_t capacity) { bytes_.reserve(capacity); }
  void U16(uint32_t v) {
    bytes_.push_back(static_cast<uint8_t>(v));
    bytes_.push_back(static_cast<uint8_t>(v >> 8));
  }
  void U32(uint32_t v) {
    U16(v & 0xFFFF);
    U16(v >> 16);
  }
  void Bytes(const uint8_t* p, size_t n) { bytes_.insert(bytes_.end(), p, p + n); }
  std::vector<uint8_t> Take() { return std::move(bytes_); }

 private:
  std::vector<uint8_t> bytes_;
};

std::optional<ColorMasks> WrittenMasks(TPixelFormat format) {
  if (format == TPixelFormat::pf15bit) return kMasks555;
  if (format == TPixelFormat::pf16bit) return kMasks565;
  return std::nullopt;
}

void WritePalette(ByteWriter& out, const TBitmap& bitmap) {
  size_t entries = size_t{1} << bitmap.BitsPerPixel();
  const std::vector<TColor>& palette = bitmap.Palette();
  for (size_t i = 0; i < entries; ++i) {
    TColor c = i < palette.size() ? palette[i] : RGBColor(0, 0, 0);
    const uint8_t quad[4] = {BlueOf(c), GreenOf(c), RedOf(c), 0};
    out.Bytes(quad, 4);
  }
}

}  // namespace

bool IsBmpContent(std::span<const uint8_t> data) {
  return data.size() >= 2 && data[0] == 'B' && data[1] == 'M';
}

BmpHeader ReadBmpHeader(std::span<const uint8_t> data, const ImageLimits& limits) {
  BmpLayout layout = ParseLayout(data, limits);
  layout.header.bitmap_format = TargetFormat(layout);
  return layout.header;
}

TBitmap ReadBmp(std::span<const uint8_t> data, const ImageLimits& limits) {
  BmpLayout layout = ParseLayout(data, limits);
  const BmpHeader& h = layout.header;
  TPixelFormat format = TargetFormat(layout);
  TBitmap bitmap(h.width, h.height, format, h.top_down ? RowOrder::kTopDown : RowOrder::kBottomUp,
                 limits);
  if (IsIndexed(format)) ReadPalette(data, layout, bitmap);
  DecodePixels(data, layout, bitmap);
  return bitmap;
}

namespace {

TBitmap ReadBmpBytes(std::span<const uint8_t> data, const ImageLimits& limits, BmpHeader& header) {
  TBitmap bitmap = ReadBmp(data, limits);
  header = ReadBmpHeader(data, limits);
  return bitmap;
}

}  // namespace

TBitmap ReadBmpFile(const std::filesystem::path& path, const ImageLimits& limits,
                    BmpHeader& header) {
  const TReadOnlyFile file(path);
  std::vector<uint8_t> head(static_cast<size_t>(std::min<uint64_t>(file.Size(), kDirectHeadBytes)));
  head.resize(file.ReadAt(0, head));
  if (head.size() == file.Size()) return ReadBmpBytes(head, limits, header);
  // Only plain rows whose headers lie in the head are read in place;
  // anything else (compressed, converted, a pipe) takes the whole-file way.
  if (head.size() < kFileHeaderBytes + 4 || bytes::U32LE(head, 10) > head.size())
    return ReadBmpBytes(ReadWholeFile(path), limits, header);
  BmpLayout layout = ParseLayout(head, limits);
  const BmpHeader& h = layout.header;
  if (h.compression == kBiRle8 || h.compression == kBiRle4 || !KeepsStoredPixels(layout))
    return ReadBmpBytes(ReadWholeFile(path), limits, header);
  CheckPixelDataPresent(file.Size(), layout);
  layout.header.bitmap_format = TargetFormat(layout);
  TBitmap bitmap(h.width, h.height, h.bitmap_format,
                 h.top_down ? RowOrder::kTopDown : RowOrder::kBottomUp, limits);
  if (IsIndexed(h.bitmap_format)) ReadPalette(head, layout, bitmap);
  // File rows and bitmap rows have the same padded size and order.
  const uint64_t all_rows = static_cast<uint64_t>(bitmap.RowBytes()) * bitmap.Height();
  const size_t wanted = static_cast<size_t>(std::min(all_rows, file.Size() - h.pixel_offset));
  if (file.ReadAt(h.pixel_offset, {bitmap.Bits(), wanted}) != wanted)
    Fail(GraphicFault::kTruncated, "the pixel data is cut short (the file shrank while read)");
  header = h;
  return bitmap;
}

namespace {

// Everything of the file before the pixel rows: headers, masks, palette.
std::vector<uint8_t> EncodeBmpHead(const TBitmap& bitmap) {
  if (bitmap.Empty()) throw EInvalidGraphicOperation("Cannot write an empty bitmap");
  const TPixelFormat format = bitmap.PixelFormat();
  const std::optional<ColorMasks> masks = WrittenMasks(format);
  const size_t palette_bytes = IsIndexed(format) ? (size_t{4} << bitmap.BitsPerPixel()) : 0;
  const size_t pixel_offset =
      kFileHeaderBytes + kInfoHeaderBytes + (masks ? 12 : 0) + palette_bytes;
  const uint64_t image_bytes = static_cast<uint64_t>(bitmap.RowBytes()) * bitmap.Height();
  const uint64_t file_bytes = pixel_offset + image_bytes;
  if (file_bytes > UINT32_MAX)
    throw EInvalidGraphicOperation("Bitmap too large for a Windows bitmap file");

  ByteWriter out(pixel_offset);
  out.U16('B' | ('M' << 8));
  out.U32(static_cast<uint32_t>(file_bytes));
  out.U32(0);  // reserved
  out.U32(static_cast<uint32_t>(pixel_offset));
  out.U32(kInfoHeaderBytes);
  out.U32(static_cast<uint32_t>(bitmap.Width()));
  out.U32(static_cast<uint32_t>(bitmap.Height()));  // positive: bottom-up rows
  out.U16(1);                                       // planes
  out.U16(static_cast<uint32_t>(bitmap.BitsPerPixel()));
  out.U32(masks ? kBiBitFields : kBiRgb);
  out.U32(static_cast<uint32_t>(image_bytes));
  out.U32(0);  // horizontal resolution unknown
  out.U32(0);  // vertical resolution unknown
  out.U32(0);  // colours used: all 2^bits
  out.U32(0);  // colours important: all
  if (masks) {
    out.U32(masks->red);
    out.U32(masks->green);
    out.U32(masks->blue);
  }
  if (IsIndexed(format)) WritePalette(out, bitmap);
  return out.Take();
}

// The head, then the rows bottom first, in pieces of about a megabyte.
void WriteBmp(const TBitmap& bitmap, const TChunkWriter& write) {
  write(EncodeBmpHead(bitmap));
  const size_t row_bytes = bitmap.RowBytes();
  const int rows_per_piece = std::max<int>(1, static_cast<int>((1u << 20) / row_bytes));
  std::vector<uint8_t> piece;
  for (int y = bitmap.Height() - 1; y >= 0;) {
    piece.clear();
    for (int n = 0; n < rows_per_piece && y >= 0; ++n, --y)
      piece.insert(piece.end(), bitmap.ScanLine(y), bitmap.ScanLine(y) + row_bytes);
    write(piece);
  }
}

}  // namespace

std::vector<uint8_t> EncodeBmp(const TBitmap& bitmap) {
  std::vector<uint8_t> file;
  WriteBmp(bitmap, [&file](std::span<const uint8_t> bytes) {
    file.insert(file.end(), bytes.begin(), bytes.end());
  });
  return file;
}

void SaveBmpFile(const TBitmap& bitmap, const std::filesystem::path& path) {
  // Written as it is encoded: the file's bytes are never all in memory.
  EncodeBmpHead(bitmap);  // refuses what cannot be written before a file exists
  WriteFileAtomically(path, [&bitmap](const TChunkWriter& write) { WriteBmp(bitmap, write); });
}

}  // namespace qvx
