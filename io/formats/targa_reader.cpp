/*
 * Reads Targa pictures from an in-memory byte span. MatchesContent is a cheap plausibility test on
 * the fixed 18-byte header. ReadHeader fills the image properties and stores the pixel depth and
 * the offsets of the colour map and of the pixel data. LoadPixels relies on those stored values,
 * so ReadHeader must run first on the same data. LoadPixels sizes the bitmap and, for
 * colour-mapped pictures with a map, builds the palette. It then hands each stored row, raw or
 * run-length decoded, to StoreRow, which places it in the top-down bitmap.
 */
#include "io/formats/targa_reader.h"

#include <algorithm>
#include <cstring>

#include "imaging/byte_order.h"
#include "io/formats/reader_errors.h"

namespace qvx {
namespace {

// The fixed header size; the identifier field, colour map and pixels follow it in that order.
constexpr size_t kHeaderBytes = 18;

// Header fields (TGA 2.0, all little-endian).
constexpr size_t kIdLength = 0;
constexpr size_t kColorMapType = 1;
constexpr size_t kImageType = 2;
constexpr size_t kColorMapFirst = 3;
constexpr size_t kColorMapLength = 5;
constexpr size_t kColorMapEntryBits = 7;
constexpr size_t kWidth = 12;
constexpr size_t kHeight = 14;
constexpr size_t kDepth = 16;
constexpr size_t kDescriptor = 17;
constexpr uint8_t kTopDownBit = 0x20;

// Type 0 passes this test, so MatchesContent accepts it, but ReadHeader refuses it separately.
bool IsKnownImageType(int type) { return type <= 3 || (type >= 9 && type <= 11); }
bool IsEntrySize(int bits) { return bits == 15 || bits == 16 || bits == 24 || bits == 32; }
bool IsDepth(int bits) { return bits == 8 || IsEntrySize(bits); }
bool IsGrayType(int type) { return type == 3 || type == 11; }
// Rounds up to whole bytes: 8 gives 1, 15 and 16 give 2, 24 gives 3 and 32 gives 4.
size_t BytesFor(int bits) { return static_cast<size_t>(bits + 7) / 8; }

// A 5-5-5 colour-map entry, each component × 8.
TColor FromWord555(uint16_t w) {
  // Red sits in bits 10–14, green in 5–9 and blue in 0–4, and bit 15 is ignored; the full 31
  // becomes 248, and components (1, 2, 3) become (8, 16, 24).
  return RGBColor(static_cast<uint8_t>(((w >> 10) & 31) * 8),
                  static_cast<uint8_t>(((w >> 5) & 31) * 8), static_cast<uint8_t>((w & 31) * 8));
}

}  // namespace

// Consumes only the count byte for a literal packet, whose pixels DecodeBlock copies later. A run
// also takes its single pixel now, so a run header without a whole pixel after it fails without
// consuming anything. For example, 0x82 starts a run of 3.
bool TTargaRLEDecoder::StartPacket(std::span<const uint8_t>& source) {
  if (source.empty()) return false;
  const uint8_t head = source[0];
  const bool run = (head & 0x80) != 0;
  if (run && source.size() < 1 + bytes_per_pixel_) return false;
  source = source.subspan(1);
  left_in_packet_ = (head & 0x7F) + 1u;
  is_run_ = run;
  if (run) {
    std::memcpy(run_pixel_, source.data(), bytes_per_pixel_);
    source = source.subspan(bytes_per_pixel_);
  }
  return true;
}

// Fills the target with whole pixels until it holds less than one pixel or the input runs out. The
// packet state lives in members, so a packet cut by the end of one row goes on in the next call. A
// target left non-empty means the data ended early.
void TTargaRLEDecoder::DecodeBlock(std::span<const uint8_t>& source, std::span<uint8_t>& target) {
  const size_t bpp = bytes_per_pixel_;
  while (target.size() >= bpp) {
    if (left_in_packet_ == 0 && !StartPacket(source)) return;
    // Takes no more than what remains of the packet and what fits in the target.
    size_t n = std::min(left_in_packet_, target.size() / bpp);
    if (is_run_) {
      for (size_t i = 0; i < n; ++i) std::memcpy(target.data() + i * bpp, run_pixel_, bpp);
    } else {
      // A literal packet may be copied in part; the rest of its count stays in left_in_packet_ for
      // the next call.
      n = std::min(n, source.size() / bpp);
      if (n == 0) return;  // the data ends inside the packet
      std::memcpy(target.data(), source.data(), n * bpp);
      source = source.subspan(n * bpp);
    }
    target = target.subspan(n * bpp);
    left_in_packet_ -= n;
  }
}

// The colour-map entry size must be valid even when the file has no map, so a header with entry
// bits 0 is refused.
bool TTargaGraphic::MatchesContent(std::span<const uint8_t> data) {
  return data.size() > kHeaderBytes && IsKnownImageType(data[kImageType]) &&
         data[kColorMapType] <= 1 && IsEntrySize(data[kColorMapEntryBits]) && IsDepth(data[kDepth]);
}

bool TTargaGraphic::ReadHeader(std::span<const uint8_t> data, int) {
  ResetProperties();
  if (data.size() < kHeaderBytes) return false;
  const int type = data[kImageType];
  const int depth = data[kDepth];
  // Type 0 holds no picture.
  if (type == 0 || !IsKnownImageType(type) || !IsDepth(depth) || data[kColorMapType] > 1)
    return false;
  depth_ = depth;
  // The identifier field, with a length of 0–255 bytes, lies between the header and the colour
  // map.
  color_map_start_ = kHeaderBytes + data[kIdLength];
  // The map is skipped only when the map type is 1; for example, 256 entries of 24 bits take 768
  // bytes.
  const size_t map_bytes = data[kColorMapType] == 1 ? bytes::U16LE(data, kColorMapLength) *
                                                          BytesFor(data[kColorMapEntryBits])
                                                    : 0;
  pixels_start_ = color_map_start_ + map_bytes;

  TImageProperties& p = Properties();
  p.width = bytes::U16LE(data, kWidth);
  p.height = bytes::U16LE(data, kHeight);
  // Types 9–11 are the run-length versions of types 1–3.
  p.compression = type >= 9 ? TCompressionKind::kRunLength : TCompressionKind::kNone;
  // A clear bit 5 in the descriptor means the first stored row is the bottom one.
  p.bottom_up = (data[kDescriptor] & kTopDownBit) == 0;
  switch (depth) {
    case 8:
      p.color_scheme = IsGrayType(type) ? ColorScheme::kGray : ColorScheme::kIndexed;
      p.bits_per_sample = 8;
      p.samples_per_pixel = 1;
      break;
    case 15:
    case 16:
      p.color_scheme = ColorScheme::kRGB;
      p.bits_per_sample = 5;
      p.samples_per_pixel = 3;
      break;
    case 24:
      p.color_scheme = ColorScheme::kRGB;
      p.bits_per_sample = 8;
      p.samples_per_pixel = 3;
      break;
    // IsDepth leaves only 32 bits for this branch.
    default:
      p.color_scheme = ColorScheme::kRGBA;
      p.bits_per_sample = 8;
      p.samples_per_pixel = 4;
      p.has_alpha = true;
      break;
  }
  p.bits_per_pixel = static_cast<uint8_t>(depth);
  // A zero width or height is refused only after the properties have been filled.
  return p.width > 0 && p.height > 0;
}

// Always builds 256 entries. Entries of 3 or 4 bytes are read as B, G, R, with a fourth byte
// ignored. Two-byte entries are expanded from 5-5-5.
void TTargaGraphic::ReadColorMap(std::span<const uint8_t> data) {
  const int entry_bits = data[kColorMapEntryBits];
  const size_t first = bytes::U16LE(data, kColorMapFirst);
  const size_t length = bytes::U16LE(data, kColorMapLength);
  const size_t entry_bytes = BytesFor(entry_bits);
  if (!IsEntrySize(entry_bits)) RaiseInvalidPalette(FormatName());
  // The whole map must lie inside the data before any entry is read.
  if (!bytes::Holds(data, color_map_start_, length * entry_bytes))
    RaiseStreamReadError(FormatName());
  // Indices the map does not cover show black.
  std::vector<TColor>& palette = Palette();
  palette.assign(256, RGBColor(0, 0, 0));
  // With first = 2 and length = 2, only entries 2 and 3 are set. Entries that would land past
  // index 255 are dropped.
  for (size_t i = 0; i < length && first + i < palette.size(); ++i) {
    const size_t at = color_map_start_ + i * entry_bytes;
    palette[first + i] = entry_bytes == 2 ? FromWord555(bytes::U16LE(data, at))
                                          : RGBColor(data[at + 2], data[at + 1], data[at]);
  }
}

void TTargaGraphic::LoadPixels(std::span<const uint8_t> data, const GraphicLoadOptions& options) {
  const TImageProperties& p = Properties();
  StartStage(LoadStage::kPreparing);
  TPixelFormat format = TPixelFormat::pf8bit;
  // Both 15 and 16 bits use the same bitmap format; StoreRow clears the extra bit.
  if (depth_ == 15 || depth_ == 16) format = TPixelFormat::pf15bit;
  if (depth_ == 24) format = TPixelFormat::pf24bit;
  if (depth_ == 32) format = TPixelFormat::pf32bit;
  // The bitmap is always top-down; StoreRow places bottom-up rows.
  Reset(p.width, p.height, format, RowOrder::kTopDown, options.limits);
  // The bitmap starts with a gray ramp, which is what gray pictures and
  // colour-mapped ones without a map keep.
  if (p.color_scheme == ColorScheme::kIndexed && data[kColorMapType] == 1) ReadColorMap(data);

  StartStage(LoadStage::kTransferring);
  if (!bytes::Holds(data, pixels_start_, 0)) RaiseStreamReadError(FormatName());
  std::span<const uint8_t> rest = data.subspan(pixels_start_);
  const size_t bytes_per_pixel = BytesFor(depth_);
  // One stored row; for example, width 2 at 32 bits gives 8 bytes.
  std::vector<uint8_t> row(static_cast<size_t>(p.width) * bytes_per_pixel);
  // A single decoder serves all rows, so packets may cross row boundaries.
  TTargaRLEDecoder decoder(static_cast<int>(bytes_per_pixel));
  DecodingScope scope(decoder);
  for (int r = 0; r < p.height; ++r) {
    if (p.compression == TCompressionKind::kRunLength) {
      std::span<uint8_t> target(row);
      decoder.DecodeBlock(rest, target);
      // Whatever is left of the row means the packets ran out before the row was full.
      if (!target.empty()) RaiseStreamReadError(FormatName());
      StoreRow(r, row);
    } else {
      // Uncompressed rows are taken straight from the input without the row buffer.
      if (rest.size() < row.size()) RaiseStreamReadError(FormatName());
      StoreRow(r, rest.first(row.size()));
      rest = rest.subspan(row.size());
    }
    ReportRow(r + 1, p.height);
  }
}

// Row `row` of the file, in the file's order, into its scanline.
void TTargaGraphic::StoreRow(int row, std::span<const uint8_t> pixels) {
  // In a bottom-up picture of height 2, stored row 0 goes to scanline 1.
  const int y = Properties().bottom_up ? Height() - 1 - row : row;
  uint8_t* line = ScanLine(y);
  std::memcpy(line, pixels.data(), pixels.size());
  if (PixelFormat() == TPixelFormat::pf15bit) {
    // The top bit is Targa's attribute (or alpha) bit; the bitmap's is unused.
    for (size_t i = 1; i < pixels.size(); i += 2) line[i] &= 0x7F;
  }
}

const TGraphicClass& TargaGraphicClass() {
  // Built once at compile time and shared by every caller.
  static constexpr TGraphicClass kClass = ReaderClass<TTargaGraphic>();
  return kClass;
}

}  // namespace qvx
