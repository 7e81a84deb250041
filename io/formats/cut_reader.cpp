/*
 * Reads Dr. Halo CUT pictures: ReadHeader takes the width and height from the 6-byte header, then
 * LoadPixels sizes an 8-bit top-down bitmap, takes its palette from a sibling ".pal" file or else
 * from a gray ramp, and unpacks each row with TCUTRLEDecoder. Every row is preceded by its 16-bit
 * little-endian byte count, so the decoder sees only that row's bytes and must fill exactly the
 * picture width.
 */
#include "io/formats/cut_reader.h"

#include <algorithm>
#include <cstring>

#include "imaging/byte_order.h"
#include "io/formats/reader_errors.h"

namespace qvx {
namespace {

constexpr size_t kHeaderBytes = 6;  // width, height, a reserved word
constexpr size_t kPaletteHeaderBytes = 40;
constexpr size_t kPaletteMaxIndex = 12;
// Palette entries are laid out in blocks of this size, and no entry crosses a block end.
constexpr size_t kPaletteBlock = 512;
constexpr size_t kPaletteEntryBytes = 6;
constexpr std::string_view kName = "CUT";

}  // namespace

void TCUTRLEDecoder::DecodeBlock(std::span<const uint8_t>& source, std::span<uint8_t>& target) {
  while (!target.empty() && !source.empty()) {
    const uint8_t head = source[0];
    source = source.subspan(1);
    // A zero count ends the row even when the target is not yet full; LoadPixels then reports a
    // compression error.
    if (head == 0) return;  // end of the row
    // Clamping to the room left means a run longer than the row never writes past it; the rest of
    // that run is dropped.
    const size_t count = std::min<size_t>(head & 0x7F, target.size());
    if (head & 0x80) {
      // A run head with no value byte after it leaves the target unfilled.
      if (source.empty()) return;
      std::memset(target.data(), source[0], count);
      source = source.subspan(1);
      target = target.subspan(count);
    } else {
      // A literal run cut short by the end of the row's bytes copies what is there, and the loop
      // then stops on the empty source.
      const size_t n = std::min(count, source.size());
      std::memcpy(target.data(), source.data(), n);
      source = source.subspan(n);
      target = target.subspan(n);
    }
  }
}

std::vector<TColor> ReadHaloPalette(std::span<const uint8_t> file) {
  if (file.size() < kPaletteHeaderBytes) RaiseInvalidPalette(kName);
  // The largest index plus one, capped at 256; a stored 99 gives 100 entries, and adding in size_t
  // keeps 65535 from wrapping.
  const size_t count = std::min<size_t>(bytes::U16LE(file, kPaletteMaxIndex) + 1u, 256);
  // Entries past `count` stay black.
  std::vector<TColor> palette(256, RGBColor(0, 0, 0));
  size_t at = kPaletteHeaderBytes;
  for (size_t i = 0; i < count; ++i) {
    // An entry that would cross a block end moves to the next block: after the 40-byte header, 78
    // entries end at 508, and 508 + 6 > 512, so entry 78 starts at 512.
    if (at % kPaletteBlock + kPaletteEntryBytes > kPaletteBlock)
      at += kPaletteBlock - at % kPaletteBlock;
    if (!bytes::Holds(file, at, kPaletteEntryBytes)) RaiseInvalidPalette(kName);
    // Only the low byte of each 16-bit channel value is used.
    palette[i] = RGBColor(file[at], file[at + 2], file[at + 4]);
    at += kPaletteEntryBytes;
  }
  return palette;
}

bool TCUTGraphic::ReadHeader(std::span<const uint8_t> data, int) {
  ResetProperties();
  if (data.size() < kHeaderBytes) return false;
  TImageProperties& p = Properties();
  p.width = bytes::U16LE(data, 0);
  p.height = bytes::U16LE(data, 2);
  p.color_scheme = ColorScheme::kIndexed;
  p.bits_per_sample = 8;
  p.samples_per_pixel = 1;
  p.bits_per_pixel = 8;
  p.compression = TCompressionKind::kRunLength;
  // A zero width or height rejects the file, which LoadFromBytes reports as an invalid format.
  return p.width > 0 && p.height > 0;
}

void TCUTGraphic::LoadPixels(std::span<const uint8_t> data, const GraphicLoadOptions& options) {
  const TImageProperties& p = Properties();
  StartStage(LoadStage::kPreparing);
  Reset(p.width, p.height, TPixelFormat::pf8bit, RowOrder::kTopDown, options.limits);
  std::optional<std::vector<uint8_t>> palette_file;
  // The sibling lookup is optional; without a callback, or when it finds nothing, the gray palette
  // is used.
  if (options.sibling_file) palette_file = options.sibling_file("pal");
  if (palette_file) {
    Palette() = ReadHaloPalette(*palette_file);
  } else {
    ColorManager().SetSourceScheme(ColorScheme::kIndexed);
    ColorManager().SetSourceBitsPerSample(8);
    ColorManager().SetSourceSamplesPerPixel(1);
    Palette() = ColorManager().GrayPalette(false);
  }

  StartStage(LoadStage::kTransferring);
  // ReadHeader has already made sure the header bytes are present.
  std::span<const uint8_t> rest = data.subspan(kHeaderBytes);
  TCUTRLEDecoder decoder;
  // Keeps BeginDecoding and EndDecoding paired even when a row fails.
  DecodingScope scope(decoder);
  for (int y = 0; y < p.height; ++y) {
    // Each row starts with the count of its coded bytes.
    if (rest.size() < 2) RaiseStreamReadError(kName);
    const size_t length = bytes::U16LE(rest, 0);
    rest = rest.subspan(2);
    if (rest.size() < length) RaiseStreamReadError(kName);
    // Limiting the decoder to this row's bytes stops an unfinished row from eating into the next
    // one.
    std::span<const uint8_t> source = rest.first(length);
    std::span<uint8_t> target(ScanLine(y), static_cast<size_t>(p.width));
    decoder.DecodeBlock(source, target);
    // A row whose codes produce fewer pixels than the width is a compression error.
    if (!target.empty()) RaiseCompressionError(kName);
    rest = rest.subspan(length);
    ReportRow(y + 1, p.height);
  }
}

const TGraphicClass& CUTGraphicClass() {
  // The null content test keeps CUT files from being recognised by their bytes.
  static constexpr TGraphicClass kClass{TCUTGraphic::kClassName, &CreateGraphic<TCUTGraphic>,
                                        nullptr};
  return kClass;
}

}  // namespace qvx
