/*
 * Reads the first raster layer of a little-endian, block-structured image file. ReadHeader matches
 * a case-insensitive signature and version at least 3, then reads the first block for size,
 * resolution, compression, depth and the greyscale flag it stores for LoadPixels. LoadPixels walks
 * the top-level blocks for a palette and a layer bank, and FindRasterLayer and ReadChannels pick
 * the first raster layer and its channels. UnpackChannel expands each channel (raw, TPSPRLEDecoder
 * or LZ77), and the rows are converted and placed at the layer's saved rectangle. The version
 * decides both the block header size and where a block's fixed fields live.
 */
#include "io/formats/psp_reader.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <vector>

#include "imaging/byte_order.h"
#include "imaging/geometry.h"
#include "io/formats/lz77_decoder.h"
#include "io/formats/reader_errors.h"

namespace qvx {
namespace {

constexpr std::string_view kName = "PSP";
constexpr std::string_view kSignature = "Paint Shop Pro Image File";
// The signature field is followed by the major version at offset 32 and the minor at 34.
constexpr size_t kFileHeaderBytes = 36;  // 32-byte signature field, major and minor version

// Only these identifiers are looked at; blocks with any other identifier are skipped.
enum BlockId : uint16_t {
  kImageAttributes = 0,
  kColorPalette = 2,
  kLayerBank = 3,
  kLayer = 4,
  kChannel = 5,
};
enum BitmapType : uint16_t { kImageBitmap = 0, kTransparencyMask = 1 };

// One block as stored: its identifier, body and (version 3) the length of
// its initial data.
struct Block {
  // Only the body is kept; the header is not part of it.
  uint16_t id = 0;
  std::span<const uint8_t> body;
  uint32_t initial = 0;
};

// Reads the block at the front of `data`, advancing past it; nullopt when
// there is none. A block that runs past the end of the file fails with the
// stream-read message.
std::optional<Block> NextBlock(std::span<const uint8_t>& data, uint32_t version) {
  // Four-byte marker and two-byte id, then for version 3 a four-byte initial length and a
  // four-byte total (14 bytes); later versions have only the total (10 bytes).
  const size_t header = version <= 3 ? 14 : 10;
  // A missing marker ends the walk quietly, so trailing bytes that are not blocks are ignored.
  if (data.size() < header || std::memcmp(data.data(), "~BK\0", 4) != 0) return std::nullopt;
  Block block;
  block.id = static_cast<uint16_t>(bytes::U16LE(data, 4));
  const uint32_t total = bytes::U32LE(data, version <= 3 ? 10 : 6);
  // Subtracts from the size rather than adding to the total, so a huge total cannot overflow.
  if (total > data.size() - header) RaiseStreamReadError(kName);  // the file ends inside it
  block.body = data.subspan(header, total);
  if (version <= 3) block.initial = bytes::U32LE(data, 6);
  // Advances the caller's span, so repeated calls walk the blocks in order.
  data = data.subspan(header + total);
  return block;
}

// A block's fixed fields and what follows them: version 3 keeps the fields
// in the initial data, later versions in a first chunk that starts with its
// own length.
struct Split {
  std::span<const uint8_t> fields;
  std::span<const uint8_t> rest;
};
// For later versions the first four bytes give the chunk length including themselves: e.g. length
// 30 gives fields at bytes 4–29 and the rest from 30. A length under 4 fails as end < start.
Split SplitBlock(const Block& block, uint32_t version) {
  size_t start = 0, end = block.initial;
  if (version > 3) {
    if (block.body.size() < 4) RaiseInvalidFormat(kName);
    start = 4;
    end = bytes::U32LE(block.body, 0);
  }
  if (end > block.body.size() || end < start) RaiseInvalidFormat(kName);
  return {block.body.subspan(start, end - start), block.body.subspan(end)};
}

struct Channel {
  // The unpacked length as the block declares it; UnpackChannel checks it against the rectangle.
  uint32_t uncompressed = 0;
  std::span<const uint8_t> packed;
};

// The first raster layer: where its stored pixels go, and its channels.
struct RasterLayer {
  TRect saved;
  // Only the first channel of each kind is kept.
  std::optional<Channel> composite, red, green, blue, alpha;
};

// The layer information: name, type, image rectangle, saved rectangle.
// Layer type 0 is the raster layer of version 3; later versions number it
// 1, and 2 for a floating raster selection.
std::optional<TRect> RasterRectOf(std::span<const uint8_t> fields, uint32_t version) {
  size_t pos;
  if (version <= 3) {
    pos = 256;
  } else {
    if (fields.size() < 2) return std::nullopt;
    pos = 2 + bytes::U16LE(fields, 0);
  }
  // One type byte and two 16-byte rectangles must fit, or the layer is treated as not raster.
  if (fields.size() < pos + 1 + 32) return std::nullopt;
  const uint8_t type = fields[pos];
  const bool raster = version <= 3 ? type == 0 : (type == 1 || type == 2);
  if (!raster) return std::nullopt;
  pos += 1 + 16;  // the image rectangle; the saved one holds the pixels
  return TRect{bytes::S32LE(fields, pos), bytes::S32LE(fields, pos + 4),
               bytes::S32LE(fields, pos + 8), bytes::S32LE(fields, pos + 12)};
}

// The channel blocks of a layer.
void ReadChannels(std::span<const uint8_t> blocks, uint32_t version, RasterLayer& layer) {
  // Blocks other than channels are skipped.
  while (std::optional<Block> block = NextBlock(blocks, version)) {
    if (block->id != kChannel) continue;
    // Compressed length, unpacked length, bitmap type, channel type.
    const Split split = SplitBlock(*block, version);
    // Needs 12 bytes: two 32-bit lengths and two 16-bit types.
    if (split.fields.size() < 12) RaiseInvalidFormat(kName);
    const uint32_t packed = bytes::U32LE(split.fields, 0);
    // The compressed bytes must lie within the block after the fields.
    if (packed > split.rest.size()) RaiseStreamReadError(kName);
    const Channel channel{bytes::U32LE(split.fields, 4), split.rest.first(packed)};
    const uint32_t bitmap_type = bytes::U16LE(split.fields, 8);
    const uint32_t channel_type = bytes::U16LE(split.fields, 10);
    // The first transparency mask becomes alpha whatever its channel type.
    if (bitmap_type == kTransparencyMask && !layer.alpha) layer.alpha = channel;
    if (bitmap_type != kImageBitmap) continue;
    std::optional<Channel>* slot[] = {&layer.composite, &layer.red, &layer.green, &layer.blue};
    // Types 0–3 fill composite, red, green and blue; duplicates and higher types are ignored.
    if (channel_type < 4 && !*slot[channel_type]) *slot[channel_type] = channel;
  }
}

// The first raster layer of the layer bank.
std::optional<RasterLayer> FindRasterLayer(std::span<const uint8_t> bank, uint32_t version) {
  // Non-layer blocks and non-raster layers are skipped, so the first raster layer wins.
  while (std::optional<Block> block = NextBlock(bank, version)) {
    if (block->id != kLayer) continue;
    const Split split = SplitBlock(*block, version);
    const std::optional<TRect> rect = RasterRectOf(split.fields, version);
    if (!rect) continue;
    RasterLayer layer;
    layer.saved = *rect;
    std::span<const uint8_t> channels = split.rest;
    // Later versions put a length-prefixed bitmap information chunk between the fields and the
    // channel blocks; it is skipped by its length.
    if (version > 3) {
      // The bitmap information chunk: length, bitmap count, channel count.
      if (channels.size() < 4 || bytes::U32LE(channels, 0) > channels.size())
        RaiseInvalidFormat(kName);
      channels = channels.subspan(bytes::U32LE(channels, 0));
    }
    ReadChannels(channels, version, layer);
    return layer;
  }
  return std::nullopt;
}

// Palette entries are blue, green, red and a reserved byte.
std::vector<TColor> ReadPalette(const Block& stored, uint32_t version) {
  const Split block = SplitBlock(stored, version);
  if (block.fields.size() < 4) RaiseInvalidPalette(kName);
  const uint32_t count = bytes::U32LE(block.fields, 0);
  if (count > 256 || count * 4ull > block.rest.size()) RaiseInvalidPalette(kName);
  std::vector<TColor> palette;
  for (uint32_t i = 0; i < count; ++i) {
    const uint8_t* e = block.rest.data() + 4 * i;
    palette.push_back(RGBColor(e[2], e[1], e[0]));
  }
  return palette;
}

}  // namespace

// A header byte n above 128 repeats the next byte n − 128 times; n up to 128 copies the next n
// bytes, and 0 copies none. E.g. {0x83, 9} → 9, 9, 9. Both spans are advanced past what was used
// and written, so the caller can test target.empty().
void TPSPRLEDecoder::DecodeBlock(std::span<const uint8_t>& source, std::span<uint8_t>& target) {
  size_t in = 0, out = 0;
  while (in < source.size() && out < target.size()) {
    const uint8_t n = source[in++];
    if (n > 128) {
      // A repeat header with no value byte after it ends decoding.
      if (in == source.size()) break;
      // Counts are cut to the room left, so the output never overruns.
      const size_t count = std::min<size_t>(n - 128u, target.size() - out);
      std::memset(target.data() + out, source[in++], count);
      out += count;
    } else {
      const size_t count = std::min<size_t>({n, source.size() - in, target.size() - out});
      std::memcpy(target.data() + out, source.data() + in, count);
      in += std::min<size_t>(n, source.size() - in);
      out += count;
    }
  }
  source = source.subspan(in);
  target = target.subspan(out);
}

bool TPSPGraphic::MatchesContent(std::span<const uint8_t> data) {
  // Needs more than the 36-byte file header; the first 25 bytes must match the signature
  // case-insensitively, and the major version must be at least 3.
  if (data.size() <= kFileHeaderBytes) return false;
  for (size_t i = 0; i < kSignature.size(); ++i) {
    auto lower = [](uint8_t c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); };
    if (lower(data[i]) != lower(static_cast<uint8_t>(kSignature[i]))) return false;
  }
  return bytes::U16LE(data, 32) >= 3;
}

bool TPSPGraphic::ReadHeader(std::span<const uint8_t> data, int) {
  ResetProperties();
  if (!MatchesContent(data)) return false;
  TImageProperties& p = Properties();
  p.version = bytes::U16LE(data, 32);
  std::span<const uint8_t> blocks = data.subspan(kFileHeaderBytes);
  // The first block must be the image attributes, or the header is refused.
  const std::optional<Block> block = NextBlock(blocks, p.version);
  if (!block || block->id != kImageAttributes) return false;
  // Width, height, resolution (a double), its unit, compression, bit depth,
  // plane count, colour count and the greyscale flag.
  const std::span<const uint8_t> f = SplitBlock(*block, p.version).fields;
  // Width 0, height 4, resolution 8, unit 16, compression 17, depth 19, and the greyscale flag at
  // byte 27.
  if (f.size() < 28) return false;
  const int32_t width = bytes::S32LE(f, 0), height = bytes::S32LE(f, 4);
  if (width <= 0 || height <= 0) return false;
  double resolution = 0;
  // The double is copied as raw bytes in the machine's byte order.
  std::memcpy(&resolution, f.data() + 8, sizeof resolution);
  // E.g. 100 per centimetre becomes 254 per inch.
  if (f[16] == 2) resolution *= 2.54;  // dots per centimetre
  const uint32_t compression = bytes::U16LE(f, 17), depth = bytes::U16LE(f, 19);
  greyscale_ = f[27] != 0;
  p.width = width;
  p.height = height;
  p.x_resolution = p.y_resolution = static_cast<float>(resolution);
  // JPEG and unknown codes are kept here; LoadPixels rejects them.
  p.compression = compression == 0   ? TCompressionKind::kNone
                  : compression == 1 ? TCompressionKind::kRunLength
                  : compression == 2 ? TCompressionKind::kDeflate
                  : compression == 3 ? TCompressionKind::kJpeg
                                     : TCompressionKind::kUndefined;
  // Only depth 24 is colour; any other depth is one sample, gray or indexed by the flag.
  if (depth == 24) {
    p.color_scheme = ColorScheme::kRGB;
    p.bits_per_sample = 8;
    p.samples_per_pixel = 3;
  } else {
    p.color_scheme = greyscale_ ? ColorScheme::kGray : ColorScheme::kIndexed;
    p.bits_per_sample = static_cast<uint8_t>(std::min<uint32_t>(depth, 255));
    p.samples_per_pixel = 1;
  }
  p.bits_per_pixel = static_cast<uint8_t>(std::min<uint32_t>(depth, 255));
  return true;
}

namespace {

// Unpacks one channel into `rows` × `row_bytes` bytes. The stored rows are
// padded to 4 bytes; the channel's own unpacked length says whether they are.
std::vector<uint8_t> UnpackChannel(const Channel& channel, TCompressionKind compression,
                                   int64_t rows, size_t& row_bytes) {
  // Rounded up to a multiple of 4, e.g. 5 → 8.
  const size_t padded = (row_bytes + 3) & ~size_t{3};
  const uint64_t padded_total = static_cast<uint64_t>(rows) * padded;
  // E.g. 3 rows of 5 bytes: a declared 24 means padded rows, 15 means unpadded, and anything else
  // fails below.
  if (channel.uncompressed == padded_total) row_bytes = padded;
  const uint64_t total = static_cast<uint64_t>(rows) * row_bytes;
  if (channel.uncompressed != total) RaiseInvalidFormat(kName);
  const double ratio = compression == TCompressionKind::kNone      ? 1.0
                       : compression == TCompressionKind::kDeflate ? kRatioDeflate
                                                                   : 128.0;
  // Rejects a declared size larger than the packed bytes could produce at this ratio, before
  // allocating; for raw data this also ensures the copy below has enough bytes.
  if (static_cast<double>(total) > static_cast<double>(channel.packed.size()) * ratio)
    RaiseStreamReadError(kName);
  std::vector<uint8_t> out(total);
  std::span<const uint8_t> source = channel.packed;
  std::span<uint8_t> target(out);
  if (compression == TCompressionKind::kNone) {
    std::memcpy(target.data(), source.data(), total);
    target = target.subspan(total);
  } else if (compression == TCompressionKind::kRunLength) {
    TPSPRLEDecoder decoder;
    DecodingScope scope(decoder);
    decoder.DecodeBlock(source, target);
  } else {
    TLZ77Decoder decoder;
    DecodingScope scope(decoder);
    decoder.DecodeBlock(source, target);
  }
  // Fewer bytes produced than declared fails with the stream-read message.
  if (!target.empty()) RaiseStreamReadError(kName);
  return out;
}

}  // namespace

void TPSPGraphic::LoadPixels(std::span<const uint8_t> data, const GraphicLoadOptions& options) {
  const TImageProperties& p = Properties();
  StartStage(LoadStage::kPreparing);
  const int depth = p.bits_per_pixel;
  // Depth comes from bits per pixel, so 24-bit RGB is allowed alongside the palette depths 1, 4
  // and 8.
  if (depth != 1 && depth != 4 && depth != 8 && depth != 24) RaiseInvalidColorFormat(kName);
  // JPEG and unknown compression fail here.
  if (p.compression != TCompressionKind::kNone && p.compression != TCompressionKind::kRunLength &&
      p.compression != TCompressionKind::kDeflate)
    RaiseUnsupportedCompression(kName);

  std::vector<TColor> palette;
  std::optional<RasterLayer> layer;
  std::span<const uint8_t> blocks = data.subspan(kFileHeaderBytes);
  // Stops at the first layer bank with a raster layer; a palette is seen only if its block comes
  // before that bank.
  while (!layer) {
    const std::optional<Block> block = NextBlock(blocks, p.version);
    if (!block) break;
    if (block->id == kColorPalette) palette = ReadPalette(*block, p.version);
    // The layer bank holds nothing but the layer blocks.
    if (block->id == kLayerBank) layer = FindRasterLayer(block->body, p.version);
  }
  // No raster layer anywhere fails as an invalid format.
  if (!layer) RaiseInvalidFormat(kName);
  const bool rgb = depth == 24;
  const bool alpha = rgb && layer->alpha.has_value();
  // RGB needs all three colour channels; other depths need the composite channel.
  if (rgb ? !(layer->red && layer->green && layer->blue) : !layer->composite)
    RaiseInvalidFormat(kName);

  TColorManager& cm = ColorManager();
  cm.SetSourceScheme(rgb ? (alpha ? ColorScheme::kRGBA : ColorScheme::kRGB) : p.color_scheme);
  cm.SetTargetScheme(rgb ? (alpha ? ColorScheme::kBGRA : ColorScheme::kBGR) : p.color_scheme);
  cm.SetSourceBitsPerSample(rgb ? 8 : depth);
  cm.SetTargetBitsPerSample(rgb ? 8 : depth);
  cm.SetSourceSamplesPerPixel(rgb ? (alpha ? 4 : 3) : 1);
  cm.SetTargetSamplesPerPixel(rgb ? (alpha ? 4 : 3) : 1);
  Reset(p.width, p.height, *cm.PixelFormatOf(ColorSide::kTarget), RowOrder::kTopDown,
        options.limits);
  // Greyscale images, and palette images with no palette block, get a gray ramp.
  if (!rgb) Palette() = (greyscale_ || palette.empty()) ? cm.GrayPalette(false) : palette;

  // The saved rectangle, clipped to the picture.
  const TRect& saved = layer->saved;
  // A saved rectangle that is empty or reaches outside the picture fails.
  if (saved.Width() <= 0 || saved.Height() <= 0 || saved.left < 0 || saved.top < 0 ||
      saved.right > p.width || saved.bottom > p.height)
    RaiseInvalidFormat(kName);
  const int layer_width = static_cast<int>(saved.Width());
  StartStage(LoadStage::kLoadingData);
  const size_t sample_bits = rgb ? 8 : static_cast<size_t>(depth);
  // Each channel with its own row length: padded or not, as it says.
  struct Plane {
    std::vector<uint8_t> bytes;
    size_t row_bytes;
  };
  std::vector<Plane> planes;
  // Planes are ordered red, green, blue, then alpha when present, matching the source samples set
  // above.
  for (const std::optional<Channel>* channel :
       rgb ? std::vector<const std::optional<Channel>*>{&layer->red, &layer->green, &layer->blue,
                                                        &layer->alpha}
           : std::vector<const std::optional<Channel>*>{&layer->composite}) {
    if (!channel->has_value()) continue;
    // Recomputed for each channel because UnpackChannel may pad it for that channel only.
    size_t row_bytes = (static_cast<size_t>(layer_width) * sample_bits + 7) / 8;
    std::vector<uint8_t> bytes = UnpackChannel(**channel, p.compression, saved.Height(), row_bytes);
    planes.push_back({std::move(bytes), row_bytes});
  }

  StartStage(LoadStage::kTransferring);
  // One converted row of the layer's width, reused for every row.
  std::vector<uint8_t> row(cm.TargetRowBytes(layer_width));
  const size_t bits_per_pixel = static_cast<size_t>(BitsPerPixel());
  for (int64_t r = 0; r < saved.Height(); ++r) {
    std::vector<std::span<const uint8_t>> sources;
    for (const Plane& plane : planes)
      sources.push_back(std::span<const uint8_t>(plane.bytes)
                            .subspan(static_cast<size_t>(r) * plane.row_bytes, plane.row_bytes));
    cm.ConvertRow(sources, 0xFF, layer_width, row);
    const int y = static_cast<int>(saved.top + r);
    if (bits_per_pixel >= 8) {
      // Byte-aligned formats copy straight in at byte left × bits ÷ 8, e.g. left 2 at 24 bits →
      // byte 6.
      std::memcpy(ScanLine(y) + saved.left * bits_per_pixel / 8, row.data(), row.size());
    } else {
      // Below 8 bits the layer may not start on a byte boundary, so the row is unpacked through a
      // one-row bitmap and set pixel by pixel.
      TBitmap line(layer_width, 1, PixelFormat(), RowOrder::kTopDown);
      std::memcpy(line.ScanLine(0), row.data(), std::min(row.size(), line.RowBytes()));
      for (int x = 0; x < layer_width; ++x) SetRawPixel(saved.left + x, y, line.RawPixel(x, 0));
    }
    ReportRow(r + 1, saved.Height());
  }
}

const TGraphicClass& PSPGraphicClass() {
  // Built once at compile time and returned by reference for the format registry.
  static constexpr TGraphicClass kClass = ReaderClass<TPSPGraphic>();
  return kClass;
}

}  // namespace qvx
