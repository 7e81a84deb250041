/*
 * Reads PCX pictures: a 128-byte header, then pixel rows stored as one plane per channel or bit
 * plane, each padded to bytes_per_line. The rows may be run-length coded, and 8-bit pictures may
 * end with a 256-entry palette. ReadHeader fills the properties. LoadPixels decodes the whole
 * image into one buffer, builds the palette for indexed layouts, then converts each row through
 * the colour manager, merging four 1-bit planes into 4-bit pixels first.
 */
#include "io/formats/pcx_reader.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "imaging/byte_order.h"
#include "imaging/limits.h"
#include "io/formats/reader_errors.h"

namespace qvx {
namespace {

constexpr std::string_view kName = "PCX";
constexpr size_t kHeaderBytes = 128;
constexpr size_t kHeaderPaletteOffset = 16;
constexpr size_t kTrailingPaletteBytes = 769;  // marker 12 + 256 RGB entries
constexpr uint8_t kTrailingPaletteMarker = 12;

// The header's plane count is kept in samples_per_pixel.
int Planes(const TImageProperties& p) { return p.samples_per_pixel; }
// bytes_per_line counts the bytes of one plane's row, not of the whole row.
int BytesPerLine(const TImageProperties& p) { return static_cast<int>(p.bytes_per_line); }

// The pixel layouts the reader has: bits per plane and plane count.
bool IsKnownLayout(int bits, int planes) {
  if (planes == 1) return bits == 1 || bits == 2 || bits == 4 || bits == 8;
  // That allows 1, 2, 4 or 8 bits in one plane, four 1-bit planes, or three 8-bit planes.
  return (bits == 1 && planes == 4) || (bits == 8 && planes == 3);
}

// The 16-colour palette of EGA/VGA text mode, which version 3 files (no
// palette information) assume.
constexpr std::array<TColor, 16> kSystemPalette = {
    RGBColor(0, 0, 0),       RGBColor(128, 0, 0),   RGBColor(0, 128, 0),   RGBColor(128, 128, 0),
    RGBColor(0, 0, 128),     RGBColor(128, 0, 128), RGBColor(0, 128, 128), RGBColor(192, 192, 192),
    RGBColor(128, 128, 128), RGBColor(255, 0, 0),   RGBColor(0, 255, 0),   RGBColor(255, 255, 0),
    RGBColor(0, 0, 255),     RGBColor(255, 0, 255), RGBColor(0, 255, 255), RGBColor(255, 255, 255)};

// Merges 4 planes of 1 bit into 4-bit pixels: plane p gives bit p.
void MergeBitPlanes(std::span<const uint8_t> planes, size_t plane_bytes, int width,
                    uint8_t* target) {
  for (int x = 0; x < width; ++x) {
    // Pixel x sits in byte x / 8 of each plane, most significant bit first: x = 9 is byte 1, shift
    // 6.
    const size_t byte = static_cast<size_t>(x) / 8;
    const int shift = 7 - x % 8;
    int value = 0;
    for (int p = 0; p < 4; ++p) value |= ((planes[p * plane_bytes + byte] >> shift) & 1) << p;
    // Even pixels set the high nibble and clear the low one, so target needs no clearing
    // beforehand.
    if (x % 2 == 0)
      target[x / 2] = static_cast<uint8_t>(value << 4);
    else
      target[x / 2] |= static_cast<uint8_t>(value);
  }
}

}  // namespace

void TPCXRLEDecoder::DecodeBlock(std::span<const uint8_t>& source, std::span<uint8_t>& target) {
  size_t in = 0, out = 0;
  while (in < source.size() && out < target.size()) {
    const uint8_t b = source[in++];
    // With both top bits set, the low 6 bits give a repeat count of 0 to 63 for the next byte; any
    // other byte is a literal.
    if ((b & 0xC0) == 0xC0) {
      // A run header as the last source byte is consumed without output.
      if (in == source.size()) break;
      // A run longer than the room left in the target is cut, and its remainder is not carried to
      // the next call.
      const size_t count = std::min<size_t>(b & 0x3F, target.size() - out);
      std::memset(target.data() + out, source[in++], count);
      out += count;
    } else {
      target[out++] = b;
    }
  }
  source = source.subspan(in);
  target = target.subspan(out);
}

bool TPCXGraphic::MatchesContent(std::span<const uint8_t> data) {
  if (data.size() <= kHeaderBytes) return false;
  const uint8_t version = data[1];
  return (data[0] == 10 || data[0] == 12) &&
         (version == 0 || version == 2 || version == 3 || version == 5) &&
         (data[2] == 0 || data[2] == 1);
}

bool TPCXGraphic::ReadHeader(std::span<const uint8_t> data, int) {
  ResetProperties();
  if (data.size() <= kHeaderBytes) return false;
  // A too-short buffer returns false, while a wrong first byte raises an error.
  if (data[0] != 10 && data[0] != 205) RaiseInvalidFormat("PCX or SCR");
  const int xmin = bytes::U16LE(data, 4), ymin = bytes::U16LE(data, 6);
  const int xmax = bytes::U16LE(data, 8), ymax = bytes::U16LE(data, 10);
  // The picture window is inclusive, so xmin 0 and xmax 639 give a width of 640; an inverted
  // window is rejected.
  if (xmax < xmin || ymax < ymin) return false;
  TImageProperties& p = Properties();
  p.version = data[1];
  p.width = xmax - xmin + 1;
  p.height = ymax - ymin + 1;
  p.bits_per_sample = data[3];
  p.samples_per_pixel = data[65];
  // The product is capped at 255 so it fits the 8-bit field; 8 bits × 3 planes gives 24.
  p.bits_per_pixel = static_cast<uint8_t>(std::min(255, p.bits_per_sample * p.samples_per_pixel));
  p.color_scheme = p.bits_per_pixel > 8 ? ColorScheme::kRGB : ColorScheme::kIndexed;
  p.compression = data[2] == 1 ? TCompressionKind::kRunLength : TCompressionKind::kNone;
  p.x_resolution = static_cast<float>(bytes::U16LE(data, 12));
  p.y_resolution = static_cast<float>(bytes::U16LE(data, 14));
  p.bytes_per_line = static_cast<uint32_t>(bytes::U16LE(data, 66));
  return true;
}

bool TPCXGraphic::HasTrailingPalette(std::span<const uint8_t> data) const {
  // Only 8-bit pictures have one: marker 12 exactly 769 bytes before the end, followed by 768
  // palette bytes.
  return Properties().bits_per_pixel == 8 && data.size() >= kHeaderBytes + kTrailingPaletteBytes &&
         data[data.size() - kTrailingPaletteBytes] == kTrailingPaletteMarker;
}

// The stored planes, rows padded to bytes_per_line, must fit in the data.
PictureHeaderFacts TPCXGraphic::DescribePixelData(std::span<const uint8_t> data) const {
  PictureHeaderFacts facts = TFormatGraphic::DescribePixelData(data);
  const TImageProperties& p = Properties();
  facts.stored_bits_per_pixel = std::max<int>(1, p.bits_per_pixel);
  facts.bitmap_bits_per_pixel = p.bits_per_pixel > 8 ? 24 : p.bits_per_pixel;
  if (facts.bitmap_bits_per_pixel == 2) facts.bitmap_bits_per_pixel = 4;
  facts.bitmap_bits_per_pixel = std::clamp(facts.bitmap_bits_per_pixel, 1, 32);
  facts.available_bytes = data.size() - kHeaderBytes;
  return facts;
}

void TPCXGraphic::BuildPalette(std::span<const uint8_t> data) {
  const TImageProperties& p = Properties();
  // Header word 68 set to 2 selects a gray palette for the layouts that reach that case.
  const int palette_type = bytes::U16LE(data, 68);
  std::vector<TColor>& palette = Palette();
  auto from_map = [&](std::span<const uint8_t> map, int entries) {
    const std::span<const uint8_t> planes[1] = {map};
    palette = ColorManager().PaletteFromColorMap(planes, 1, entries);
  };
  // Cases are tried in order. 1 bit is black and white, and 8 bits use the trailing palette or
  // gray. Other version 3 files get the fixed colours, and a palette type of 2 gives gray.
  // Anything else reads the map at byte 16.
  if (p.bits_per_pixel == 1) {
    palette = {RGBColor(0, 0, 0), RGBColor(255, 255, 255)};
  } else if (p.bits_per_pixel == 8) {
    if (HasTrailingPalette(data))
      from_map(data.last(kTrailingPaletteBytes - 1), 256);
    else
      palette = ColorManager().GrayPalette(false);
  } else if (p.version == 3) {
    // Takes only the first 2^bits entries, so 4 for a 2-bit picture.
    palette.assign(kSystemPalette.begin(), kSystemPalette.begin() + (1 << p.bits_per_pixel));
  } else if (palette_type == 2) {
    palette = ColorManager().GrayPalette(false);
  } else {
    from_map(data.subspan(kHeaderPaletteOffset, 48), 1 << p.bits_per_pixel);
  }
}

void TPCXGraphic::LoadPixels(std::span<const uint8_t> data, const GraphicLoadOptions& options) {
  const TImageProperties& p = Properties();
  StartStage(LoadStage::kPreparing);
  const int bits = p.bits_per_sample, planes = Planes(p);
  if (!IsKnownLayout(bits, planes)) RaiseInvalidColorFormat(kName);
  const size_t plane_bytes = static_cast<size_t>(BytesPerLine(p));
  // One plane row must hold width × bits, so 640 one-bit pixels need 80 bytes.
  if (plane_bytes < (static_cast<size_t>(p.width) * bits + 7) / 8) RaiseInvalidFormat(kName);

  // The whole image at once: runs may cross rows. The buffer is bounded by
  // what the remaining bytes can expand to.
  const uint64_t line = plane_bytes * static_cast<uint64_t>(planes);
  const uint64_t total = line * static_cast<uint64_t>(p.height);
  std::span<const uint8_t> packed = data.subspan(kHeaderBytes);
  // The trailing palette is not pixel data, so it is cut off before decoding.
  if (HasTrailingPalette(data)) packed = packed.first(packed.size() - kTrailingPaletteBytes);
  // A two-byte run gives at most 63 bytes, so 63 per packed byte bounds the expansion; 1000 packed
  // bytes allow at most 63000.
  const double ratio = p.compression == TCompressionKind::kRunLength ? 63.0 : 1.0;
  if (static_cast<double>(total) > static_cast<double>(packed.size()) * ratio ||
      total > ImageLimits::kMaxAllocation)
    RaiseStreamReadError(kName);

  TColorManager& cm = ColorManager();
  const bool rgb = bits == 8 && planes == 3;
  // Indexed layouts combine their planes into one sample, so four 1-bit planes become 4-bit
  // indexes.
  const int pixel_bits = rgb ? 8 : bits * planes;
  cm.SetSourceScheme(rgb ? ColorScheme::kRGB : ColorScheme::kIndexed);
  cm.SetTargetScheme(rgb ? ColorScheme::kBGR : ColorScheme::kIndexed);
  cm.SetSourceBitsPerSample(pixel_bits);
  cm.SetTargetBitsPerSample(pixel_bits);
  cm.SetSourceSamplesPerPixel(rgb ? 3 : 1);
  cm.SetTargetSamplesPerPixel(rgb ? 3 : 1);
  Reset(p.width, p.height, *cm.PixelFormatOf(ColorSide::kTarget), RowOrder::kTopDown,
        options.limits);
  // Only indexed layouts need a palette; RGB rows carry their colours.
  if (!rgb) BuildPalette(data);

  StartStage(LoadStage::kLoadingData);
  std::vector<uint8_t> image(total);
  std::span<uint8_t> target(image);
  if (p.compression == TCompressionKind::kRunLength) {
    TPCXRLEDecoder decoder;
    DecodingScope scope(decoder);
    decoder.DecodeBlock(packed, target);
  } else {
    const size_t n = std::min(packed.size(), target.size());
    std::memcpy(target.data(), packed.data(), n);
    target = target.subspan(n);
  }
  // Any unfilled byte means the data ended early.
  if (!target.empty()) RaiseStreamReadError(kName);

  StartStage(LoadStage::kTransferring);
  // Two 4-bit pixels share a byte, so 5 pixels need 3 bytes.
  std::vector<uint8_t> merged(bits == 1 && planes == 4 ? (static_cast<size_t>(p.width) + 1) / 2
                                                       : 0);
  for (int y = 0; y < p.height; ++y) {
    const std::span<const uint8_t> row = std::span<const uint8_t>(image).subspan(y * line, line);
    const std::span<uint8_t> scanline(ScanLine(y), RowBytes());
    if (rgb) {
      // The row's three planes supply the RGB source samples in stored order.
      const std::span<const uint8_t> rgb_planes[3] = {row.subspan(0, plane_bytes),
                                                      row.subspan(plane_bytes, plane_bytes),
                                                      row.subspan(2 * plane_bytes, plane_bytes)};
      cm.ConvertRow(rgb_planes, 0xFF, p.width, scanline);
    } else if (planes == 4) {
      MergeBitPlanes(row, plane_bytes, p.width, merged.data());
      const std::span<const uint8_t> one[1] = {merged};
      cm.ConvertRow(one, 0xFF, p.width, scanline);
    } else {
      const std::span<const uint8_t> one[1] = {row};
      cm.ConvertRow(one, 0xFF, p.width, scanline);
    }
    ReportRow(y + 1, p.height);
  }
}

const TGraphicClass& PCXGraphicClass() {
  static constexpr TGraphicClass kClass = ReaderClass<TPCXGraphic>();
  return kClass;
}

}  // namespace qvx
