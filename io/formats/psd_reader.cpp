/*
 * Reads the merged image of a planar, big-endian image file. ReadHeader checks the signature,
 * skips three length-prefixed sections to find the pixel data, and fills the image properties. It
 * also stores the mode and the colour-data and image-data offsets that LoadPixels and
 * ConfigureColors need later, so it must run first. LoadPixels checks mode, depth and compression,
 * then has ConfigureColors set the colour manager and palette. It then indexes every stored row
 * with PlaneRows, reads one row per plane into a shared buffer, and converts the planes into each
 * scan line. CMYK and Lab rows are first reduced to 8 bits, and CMYK rows are inverted.
 */
#include "io/formats/psd_reader.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "imaging/byte_order.h"
#include "io/formats/packbits_decoder.h"
#include "io/formats/reader_errors.h"

namespace qvx {
namespace {

// Appears in every error message this reader raises; the tests match whole messages containing it.
constexpr std::string_view kName = "PSD or PDD";
// Signature 4, version 2, reserved 6, channels 2, height 4, width 4, depth 2 and mode 2 bytes;
// ReadHeader reads the fields at these offsets.
constexpr size_t kHeaderBytes = 26;

// Mode values as stored at header offset 24; any value not listed falls to ColorScheme::kUndefined
// and is rejected by LoadPixels.
enum PsdMode : uint16_t {
  kBitmap = 0,
  kGrayscale = 1,
  kIndexedMode = 2,
  kRGBMode = 3,
  kCMYKMode = 4,
  kMultichannel = 7,
  kDuotone = 8,
  kLab = 9,
};

// `samples` is the channel count clamped to 4, so RGB or multichannel with exactly 3 gives RGB and
// any other count gives RGBA; with fewer than 4, LoadPixels then rejects it because it needs 4
// planes.
ColorScheme SchemeOf(uint16_t mode, int samples) {
  switch (mode) {
    case kBitmap:
    case kGrayscale:
    case kDuotone: return ColorScheme::kGray;
    case kIndexedMode: return ColorScheme::kIndexed;
    case kRGBMode:
    case kMultichannel: return samples == 3 ? ColorScheme::kRGB : ColorScheme::kRGBA;
    case kCMYKMode: return ColorScheme::kCMYK;
    case kLab: return ColorScheme::kCIELab;
    default: return ColorScheme::kUndefined;
  }
}

// Planes the colour scheme reads from the file.
int PlanesOf(ColorScheme scheme) {
  // Channels past this count are never read, e.g. a fifth spot channel after RGBA. Undefined
  // schemes also get 1, but LoadPixels rejects them before using it.
  switch (scheme) {
    case ColorScheme::kRGB:
    case ColorScheme::kCIELab: return 3;
    case ColorScheme::kRGBA:
    case ColorScheme::kCMYK: return 4;
    default: return 1;
  }
}

// Locates each stored row of each plane the reader uses, and unpacks it.
class PlaneRows {
 public:
  // Works out every row's start offset up front, indexed plane × height + y, and fails with the
  // stream-read error if any row runs past the data, so Read needs no bounds checks of its own.
  PlaneRows(std::span<const uint8_t> data, size_t offset, bool packed, int channels, int planes,
            int height, size_t row_bytes)
      : data_(data), packed_(packed), height_(height), row_bytes_(row_bytes) {
    // Done in 64 bits so a huge plane count times height cannot wrap.
    const uint64_t rows = static_cast<uint64_t>(planes) * static_cast<uint64_t>(height);
    if (!packed) {
      // Planes follow each other, every row row_bytes long.
      if (rows * row_bytes > data.size() - std::min(offset, data.size()))
        RaiseStreamReadError(kName);
      // E.g. offset 100, row_bytes 4, 2 planes of height 2: starts 100, 104, 108, 112.
      for (uint64_t i = 0; i < rows; ++i) starts_.push_back(offset + i * row_bytes);
      return;
    }
    // A table of packed row lengths for every row of every channel comes first.
    const uint64_t table = 2ull * static_cast<uint64_t>(channels) * static_cast<uint64_t>(height);
    if (table > data.size() - std::min(offset, data.size())) RaiseStreamReadError(kName);
    // Packed rows follow the table in the same plane-then-row order as their lengths, so each
    // start is the previous start plus its length.
    uint64_t position = offset + table;
    for (uint64_t i = 0; i < rows; ++i) {
      // Only the first `rows` lengths are used; lengths of unread channels later in the table are
      // ignored.
      const uint32_t length = bytes::U16BE(data, offset + 2 * i);
      // Compares against the bytes remaining rather than adding, so neither a huge length nor a
      // position past the end can overflow.
      if (length > data.size() - std::min<uint64_t>(position, data.size()))
        RaiseStreamReadError(kName);
      starts_.push_back(position);
      lengths_.push_back(length);
      position += length;
    }
  }

  // Row `y` of plane `plane`, unpacked into `target` (row_bytes long).
  void Read(int plane, int y, std::span<uint8_t> target) {
    // Same index as the constructor built: plane × height + y.
    const size_t i =
        static_cast<size_t>(plane) * static_cast<size_t>(height_) + static_cast<size_t>(y);
    if (!packed_) {
      std::memcpy(target.data(), data_.data() + starts_[i], row_bytes_);
      return;
    }
    // A non-empty target after decoding means the packed row produced fewer than row_bytes bytes,
    // which fails.
    std::span<const uint8_t> source = data_.subspan(starts_[i], lengths_[i]);
    decoder_.DecodeBlock(source, target);
    if (!target.empty()) RaiseStreamReadError(kName);
  }

 private:
  // A view of the caller's bytes, not a copy; they must outlive this object.
  std::span<const uint8_t> data_;
  bool packed_;
  int height_;
  size_t row_bytes_;
  // One entry per row read; lengths_ stays empty for raw data.
  std::vector<uint64_t> starts_;
  std::vector<uint32_t> lengths_;
  // One decoder reused for every packed row.
  TPackbitsRLEDecoder decoder_;
};

// 16-bit samples to 8 (value × 255 ÷ 65535), in place at the front of `row`.
void ReduceTo8Bits(std::span<uint8_t> row, size_t count) {
  // Sample i is read from bytes 2i and 2i+1 before byte i is written, and i ≤ 2i, so no unread
  // sample is overwritten. E.g. 0x8080 = 32896, × 255 ÷ 65535 = 128.
  for (size_t i = 0; i < count; ++i)
    row[i] = static_cast<uint8_t>(uint32_t{bytes::U16BE(row, 2 * i)} * 255 / 65535);
}

}  // namespace

// Requires strictly more than the 26 header bytes, matches the three letters case-insensitively,
// and accepts only version 1 at offset 4.
bool TPSDGraphic::MatchesContent(std::span<const uint8_t> data) {
  auto upper = [](uint8_t c) { return static_cast<uint8_t>(c >= 'a' && c <= 'z' ? c - 32 : c); };
  return data.size() > kHeaderBytes && data[0] == '8' && upper(data[1]) == 'B' &&
         upper(data[2]) == 'P' && upper(data[3]) == 'S' && bytes::U16BE(data, 4) == 1;
}

bool TPSDGraphic::ReadHeader(std::span<const uint8_t> data, int) {
  // Cleared first so a header that returns false leaves no stale properties behind.
  ResetProperties();
  if (!MatchesContent(data)) return false;
  // Colour mode data, image resources, layer and mask information: each a
  // 32-bit length and its bytes.
  size_t pos = kHeaderBytes;
  // Start of each section's body; only the colour mode data's is kept.
  size_t sections[3] = {};
  for (size_t& section : sections) {
    // `pos` never passes data.size(), since the check below rejects any length that runs past the
    // end, so this subtraction cannot wrap.
    if (data.size() - pos < 4) return false;
    const uint32_t length = bytes::U32BE(data, pos);
    section = pos + 4;
    // Subtracts rather than adds so a 32-bit length near its maximum cannot overflow `pos`.
    if (length > data.size() - pos - 4) return false;
    pos += 4 + length;
  }
  // The two-byte compression field must follow the layer section.
  if (data.size() - pos < 2) return false;
  color_data_offset_ = sections[0];
  color_data_size_ = bytes::U32BE(data, kHeaderBytes);
  // Pixel data starts right after the compression field.
  image_data_offset_ = pos + 2;
  mode_ = static_cast<uint16_t>(bytes::U16BE(data, 24));

  TImageProperties& p = Properties();
  const uint32_t channels = bytes::U16BE(data, 12);
  // Height is stored before width.
  const uint32_t height = bytes::U32BE(data, 14), width = bytes::U32BE(data, 18);
  // Both must fit int32 for the properties; a zero in any dimension or channel count is rejected.
  if (channels == 0 || width == 0 || height == 0 || width > 0x7FFFFFFF || height > 0x7FFFFFFF)
    return false;
  p.version = 1;
  // Bitmap mode is marked min-is-white, which later gives a palette where a set bit is black.
  p.options = kImageBigEndian | (mode_ == kBitmap ? kImageMinIsWhite : 0);
  p.width = static_cast<int32_t>(width);
  p.height = static_cast<int32_t>(height);
  // E.g. 5 channels keep channels 5 but samples_per_pixel 4; both are clamped to fit a byte.
  p.channels = static_cast<uint8_t>(std::min<uint32_t>(channels, 255));
  p.samples_per_pixel = static_cast<uint8_t>(std::min<uint32_t>(channels, 4));
  p.bits_per_sample = static_cast<uint8_t>(std::min<uint32_t>(bytes::U16BE(data, 22), 255));
  // E.g. 16 bits × 4 samples = 64; larger products are capped at 255.
  p.bits_per_pixel = static_cast<uint8_t>(std::min(255, p.bits_per_sample * p.samples_per_pixel));
  p.color_scheme = SchemeOf(mode_, p.samples_per_pixel);
  p.has_alpha = p.color_scheme == ColorScheme::kRGBA;
  // Stored codes above 3 become kUndefined; LoadPixels rejects everything but raw and PackBits.
  const uint32_t compression = bytes::U16BE(data, pos);
  // 2 and 3 are ZIP without and with prediction: Deflate, which we do not read.
  p.compression = compression == 0   ? TCompressionKind::kNone
                  : compression == 1 ? TCompressionKind::kPackBits
                  : compression <= 3 ? TCompressionKind::kDeflate
                                     : TCompressionKind::kUndefined;
  return true;
}

// Source: the planes as stored, but CMYK and Lab as 8-bit planes the reader
// prepares. Targets: indexed and gray as they are (16 bits become 8), RGB →
// BGR, RGBA → BGRA, CMYK and Lab → BGR.
void TPSDGraphic::ConfigureColors(std::span<const uint8_t> data, const ImageLimits& limits) {
  // Must run after Reset-free validation in LoadPixels: it calls Reset, and the bitmap's format
  // comes from the target side configured here.
  const TImageProperties& p = Properties();
  const ColorScheme scheme = p.color_scheme;
  // CMYK and Lab are fed to the converter as 8-bit planes because LoadPixels reduces 16-bit rows
  // and inverts CMYK before conversion.
  const bool prepared = scheme == ColorScheme::kCMYK || scheme == ColorScheme::kCIELab;
  const int depth = p.bits_per_sample;
  TColorManager& cm = ColorManager();
  cm.SetSourceOptions({.big_endian = true,
                       .lab_byte_range = scheme == ColorScheme::kCIELab,
                       .lab_chroma_offset = scheme == ColorScheme::kCIELab});
  cm.SetSourceScheme(scheme);
  // Gray, indexed, RGB and RGBA keep their stored depth, so 16-bit RGB goes in at 16 and comes out
  // at 8.
  cm.SetSourceBitsPerSample(prepared ? 8 : depth);
  cm.SetSourceSamplesPerPixel(PlanesOf(scheme));
  switch (scheme) {
    case ColorScheme::kGray:
    case ColorScheme::kIndexed:
      cm.SetTargetScheme(scheme);
      // A 1-bit bitmap stays 1 bit; 16-bit gray becomes 8.
      cm.SetTargetBitsPerSample(std::min(depth, 8));
      cm.SetTargetSamplesPerPixel(1);
      break;
    default:
      cm.SetTargetScheme(scheme == ColorScheme::kRGBA ? ColorScheme::kBGRA : ColorScheme::kBGR);
      cm.SetTargetBitsPerSample(8);
      cm.SetTargetSamplesPerPixel(scheme == ColorScheme::kRGBA ? 4 : 3);
      break;
  }
  // Sizes the bitmap from the target format just chosen, so the colour manager must be fully
  // configured first.
  Reset(p.width, p.height, *cm.PixelFormatOf(ColorSide::kTarget), RowOrder::kTopDown, limits);
  if (scheme == ColorScheme::kGray) {
    // Inverted for bitmap mode via the min-is-white flag from ReadHeader.
    Palette() = cm.GrayPalette((p.options & kImageMinIsWhite) != 0);
  } else if (scheme == ColorScheme::kIndexed) {
    // Colour mode data: 256 reds, 256 greens, 256 blues.
    if (color_data_size_ < 768) RaiseInvalidPalette(kName);
    // Within the file: ReadHeader checked that the whole colour section fits, and it holds at
    // least 768 bytes here.
    const std::span<const uint8_t> map = data.subspan(color_data_offset_, 768);
    const std::span<const uint8_t> planes[3] = {map.subspan(0, 256), map.subspan(256, 256),
                                                map.subspan(512, 256)};
    Palette() = cm.PaletteFromColorMap(planes, 1, 256);
  }
}

void TPSDGraphic::LoadPixels(std::span<const uint8_t> data, const GraphicLoadOptions& options) {
  const TImageProperties& p = Properties();
  StartStage(LoadStage::kPreparing);
  const ColorScheme scheme = p.color_scheme;
  const int depth = p.bits_per_sample;
  const int planes = PlanesOf(scheme);
  // 8 and 16 bits for every mode, 1 bit only for bitmap mode; e.g. 32 bits fails with the
  // colour-format message.
  const bool depth_fits = depth == 8 || depth == 16 || (depth == 1 && mode_ == kBitmap);
  // samples < planes catches e.g. RGB with 2 channels, which maps to RGBA and would need 4 planes.
  if (scheme == ColorScheme::kUndefined || !depth_fits || p.samples_per_pixel < planes ||
      (mode_ == kBitmap && depth != 1))
    RaiseInvalidColorFormat(kName);
  // Deflate and unknown codes pass ReadHeader but fail here.
  if (p.compression != TCompressionKind::kNone && p.compression != TCompressionKind::kPackBits)
    RaiseUnsupportedCompression(kName);
  ConfigureColors(data, options.limits);

  StartStage(LoadStage::kTransferring);
  // E.g. width 10 at 1 bit → 2 bytes; width 4 at 16 bits → 8 bytes.
  const size_t row_bytes = (static_cast<size_t>(p.width) * depth + 7) / 8;
  // Fails with the stream-read error before any row is transferred if the data is too short.
  PlaneRows rows(data, image_data_offset_, p.compression == TCompressionKind::kPackBits, p.channels,
                 planes, p.height, row_bytes);
  // One row per plane, side by side; plane c starts at c × row_bytes.
  std::vector<uint8_t> buffer(row_bytes * static_cast<size_t>(planes));
  std::vector<std::span<const uint8_t>> plane_spans;
  const size_t width = static_cast<size_t>(p.width);
  for (int y = 0; y < p.height; ++y) {
    plane_spans.clear();
    for (int c = 0; c < planes; ++c) {
      const std::span<uint8_t> plane(buffer.data() + c * row_bytes, row_bytes);
      rows.Read(c, y, plane);
      if (scheme == ColorScheme::kCMYK || scheme == ColorScheme::kCIELab) {
        // Leaves the first `width` bytes as 8-bit samples; the span stays row_bytes long, but the
        // converter was told 8 bits and reads only those bytes.
        if (depth == 16) ReduceTo8Bits(plane, width);
        // Photoshop stores CMYK as 255 − ink; the converter wants ink.
        if (scheme == ColorScheme::kCMYK)
          for (size_t x = 0; x < width; ++x) plane[x] = static_cast<uint8_t>(255 - plane[x]);
      }
      plane_spans.push_back(plane);
    }
    // Every plane in plane_spans points into `buffer`, which is overwritten on the next row, so
    // conversion must happen here.
    ColorManager().ConvertRow(plane_spans, 0xFF, p.width,
                              std::span<uint8_t>(ScanLine(y), RowBytes()));
    ReportRow(y + 1, p.height);
  }
}

const TGraphicClass& PSDGraphicClass() {
  // Built once at compile time and returned by reference for the format registry.
  static constexpr TGraphicClass kClass = ReaderClass<TPSDGraphic>();
  return kClass;
}

}  // namespace qvx
