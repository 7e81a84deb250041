/*
 * Reads Autodesk CEL/PIC pictures in two steps. ReadHeader runs the content test and fills the
 * image properties from the little-endian width and height. LoadPixels then allocates an 8-bit
 * top-down image, builds the 256-entry palette and copies one row of bytes per scan line,
 * reporting progress after each row. LoadPixels relies on the properties ReadHeader left behind.
 */
#include "io/formats/autodesk_reader.h"

#include <cstring>

#include "imaging/byte_order.h"
#include "io/formats/reader_errors.h"

namespace qvx {
namespace {

constexpr size_t kHeaderBytes = 32;
constexpr uint16_t kMagic = 0x9119;
constexpr size_t kPaletteBytes = 256 * 3;

}  // namespace

bool TAutodeskGraphic::MatchesContent(std::span<const uint8_t> data) {
  // More than 32 bytes are required so the depth byte at 10 and the compression byte at 11 can be
  // read; apart from the magic, those are the only fields checked.
  return data.size() > kHeaderBytes && bytes::U16LE(data, 0) == kMagic && data[10] == 8 &&
         data[11] == 0;
}

bool TAutodeskGraphic::ReadHeader(std::span<const uint8_t> data, int) {
  ResetProperties();
  if (!MatchesContent(data)) return false;
  TImageProperties& p = Properties();
  p.width = bytes::U16LE(data, 2);
  p.height = bytes::U16LE(data, 4);
  p.color_scheme = ColorScheme::kIndexed;
  p.bits_per_sample = 8;
  p.samples_per_pixel = 1;
  p.bits_per_pixel = 8;
  p.compression = TCompressionKind::kNone;
  // A zero width or height rejects the file even though the content test passed.
  return p.width > 0 && p.height > 0;
}

void TAutodeskGraphic::LoadPixels(std::span<const uint8_t> data,
                                  const GraphicLoadOptions& options) {
  const TImageProperties& p = Properties();
  StartStage(LoadStage::kPreparing);
  // The palette is checked before Reset allocates, so a file cut inside its palette fails before
  // any pixels exist.
  if (!bytes::Holds(data, kHeaderBytes, kPaletteBytes)) RaiseStreamReadError(FormatName());
  Reset(p.width, p.height, TPixelFormat::pf8bit, RowOrder::kTopDown, options.limits);
  // VGA palette values run 0..63.
  std::vector<TColor>& palette = Palette();
  palette.resize(256);
  for (size_t i = 0; i < 256; ++i) {
    const uint8_t* rgb = data.data() + kHeaderBytes + 3 * i;
    // Only the low six bits count, scaled by 4, so 63 becomes 252 and no channel reaches 255.
    palette[i] =
        RGBColor(static_cast<uint8_t>((rgb[0] & 63) * 4), static_cast<uint8_t>((rgb[1] & 63) * 4),
                 static_cast<uint8_t>((rgb[2] & 63) * 4));
  }

  StartStage(LoadStage::kTransferring);
  std::span<const uint8_t> rest = data.subspan(kHeaderBytes + kPaletteBytes);
  const size_t row_bytes = static_cast<size_t>(p.width);
  for (int y = 0; y < p.height; ++y) {
    // Each row is checked before it is copied, so a file cut inside its pixels fails at the first
    // short row; bytes after the last row are ignored.
    if (rest.size() < row_bytes) RaiseStreamReadError(FormatName());
    std::memcpy(ScanLine(y), rest.data(), row_bytes);
    rest = rest.subspan(row_bytes);
    ReportRow(y + 1, p.height);
  }
}

const TGraphicClass& AutodeskGraphicClass() {
  static constexpr TGraphicClass kClass = ReaderClass<TAutodeskGraphic>();
  return kClass;
}

}  // namespace qvx
