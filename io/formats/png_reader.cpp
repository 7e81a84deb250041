/*
 * Decodes PNG files into the program's bitmap. ReadHeader checks the signature and IHDR and fills
 * the image properties. Without CRC checks, it also takes resolution and gamma from chunks that
 * come before the first IDAT. LoadPixels depends on the color_type_ and properties that ReadHeader
 * left. It validates the type/depth pair and walks all chunks again with CRCs checked to gather
 * IDAT blocks, palette, tRNS and bKGD. It then configures the colour manager and allocates the
 * bitmap, and finally inflates the IDAT data row by row, reverses each row's filter and hands the
 * row to the colour manager. DescribePixelData reports the bitmap depth from the same header
 * fields.
 */
#include "io/formats/png_reader.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>

#include "imaging/byte_order.h"
#include "io/formats/lz77_decoder.h"
#include "io/formats/reader_errors.h"

namespace qvx {
namespace {

constexpr std::string_view kName = "PNG";
constexpr std::array<uint8_t, 8> kSignature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
// A chunk therefore occupies its data length plus 12 bytes; an empty IEND takes exactly 12.
constexpr size_t kChunkOverhead = 12;  // length, type, CRC
constexpr uint32_t kMaxChunkLength = 0x7FFFFFFF;

enum PngColorType : uint8_t { kGray = 0, kRGB = 2, kPalette = 3, kGrayAlpha = 4, kRGBA = 6 };

// Compares exactly four bytes, so both the type span and the name must have at least four.
bool IsType(std::span<const uint8_t> type, std::string_view name) {
  return std::memcmp(type.data(), name.data(), 4) == 0;
}

// Gray and palette carry one sample each, the level or the index; unknown colour types also yield
// 1.
int SamplesOf(uint8_t color_type) {
  switch (color_type) {
    case kRGB: return 3;
    case kGrayAlpha: return 2;
    case kRGBA: return 4;
    default: return 1;
  }
}

// Unknown colour types map to kUndefined; LoadPixels rejects them later through
// IsValidCombination.
ColorScheme SchemeOf(uint8_t color_type) {
  switch (color_type) {
    case kGray: return ColorScheme::kGray;
    case kRGB: return ColorScheme::kRGB;
    case kPalette: return ColorScheme::kIndexed;
    case kGrayAlpha: return ColorScheme::kGrayAlpha;
    case kRGBA: return ColorScheme::kRGBA;
    default: return ColorScheme::kUndefined;
  }
}

// The colour type / bit depth pairs PNG allows (PNG table 11.1).
bool IsValidCombination(uint8_t color_type, int depth) {
  switch (color_type) {
    case kGray: return depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16;
    case kPalette: return depth == 1 || depth == 2 || depth == 4 || depth == 8;
    case kRGB:
    case kGrayAlpha:
    case kRGBA: return depth == 8 || depth == 16;
    default: return false;
  }
}

// Bits per pixel of the bitmap a valid combination is loaded into.
int BitmapBitsOf(uint8_t color_type, int depth) {
  // Example: gray at depth 2 gives a 4-bit bitmap, gray at 16 gives 8, and gray with alpha gives 8
  // because ConfigureColors targets one gray sample.
  switch (color_type) {
    case kRGB: return 24;
    case kRGBA: return 32;
    case kGrayAlpha: return 8;
    default: return depth == 1 ? 1 : depth <= 4 ? 4 : 8;
  }
}

// A chunk as it sits in the file: its type and data.
struct RawChunk {
  std::span<const uint8_t> type;
  std::span<const uint8_t> body;
};

// Walks the chunks after the signature, calling `visit` for each until it
// returns false or IEND has been visited. Throws on a chunk running past the
// end of the data and, when `check_crc`, on a CRC mismatch.
template <class Visit>
void WalkChunks(std::span<const uint8_t> data, bool check_crc, Visit visit) {
  // The signature itself is not checked here; walking starts at the first chunk.
  size_t pos = kSignature.size();
  while (pos < data.size()) {
    if (data.size() - pos < kChunkOverhead) RaiseStreamReadError(kName);
    const uint32_t length = bytes::U32BE(data, pos);
    // At least 12 bytes remain at this point, so the subtraction cannot wrap, and comparing
    // against the remainder avoids overflowing pos + length.
    if (length > kMaxChunkLength || length > data.size() - pos - kChunkOverhead)
      RaiseStreamReadError(kName);
    const RawChunk chunk{data.subspan(pos + 4, 4), data.subspan(pos + 8, length)};
    if (check_crc) {
      // The CRC covers the type and the data but not the length field, hence length + 4 bytes from
      // pos + 4.
      const uLong crc = crc32(0L, data.data() + pos + 4, length + 4);
      if (crc != bytes::U32BE(data, pos + 8 + length)) RaiseCrcError(kName);
    }
    pos += kChunkOverhead + length;
    // Any bytes after IEND are never read.
    if (!visit(chunk) || IsType(chunk.type, "IEND")) return;
  }
}

// Reverses one PNG row filter (PNG clause 9) in place. `prior` is the
// unfiltered row above in the same pass, all zeros for the first.
void UnfilterRow(uint8_t filter, std::span<uint8_t> row, std::span<const uint8_t> prior,
                 size_t bpp) {
  // For the first bpp bytes the left neighbour counts as zero. Paeth example: a=10, b=20, c=5 give
  // pa=15, pb=5, pc=20, so the predictor is b=20.
  const size_t n = row.size();
  uint8_t* r = row.data();
  const uint8_t* p = prior.data();
  switch (filter) {
    case 0: break;
    case 1:
      for (size_t i = bpp; i < n; ++i) r[i] = static_cast<uint8_t>(r[i] + r[i - bpp]);
      break;
    case 2:
      for (size_t i = 0; i < n; ++i) r[i] = static_cast<uint8_t>(r[i] + p[i]);
      break;
    case 3:
      for (size_t i = 0; i < std::min(bpp, n); ++i) r[i] = static_cast<uint8_t>(r[i] + (p[i] >> 1));
      for (size_t i = bpp; i < n; ++i)
        r[i] = static_cast<uint8_t>(r[i] + ((unsigned{r[i - bpp]} + p[i]) >> 1));
      break;
    case 4:
      for (size_t i = 0; i < std::min(bpp, n); ++i) r[i] = static_cast<uint8_t>(r[i] + p[i]);
      for (size_t i = bpp; i < n; ++i) {
        const int a = r[i - bpp], b = p[i], c = p[i - bpp];
        const int pa = std::abs(b - c), pb = std::abs(a - c), pc = std::abs(a + b - 2 * c);
        const int predictor = (pa <= pb && pa <= pc) ? a : (pb <= pc ? b : c);
        r[i] = static_cast<uint8_t>(r[i] + predictor);
      }
      break;
    // Filter types above 4 fail as a compression error.
    default: RaiseCompressionError(kName);
  }
}

// One Adam7 pass (PNG clause 8.2): first pixel, steps, and the row mask that
// places its pixels within each group of 8.
struct Pass {
  int x0, y0, dx, dy;
  uint8_t mask;
};
// Masks count columns from the top bit: pass 2 starts at x=4 with step 8, so 0x08 marks column 4;
// pass 6 starts at 1 with step 2, so 0x55 marks columns 1, 3, 5 and 7.
constexpr std::array<Pass, 7> kAdam7 = {{{0, 0, 8, 8, 0x80},
                                         {4, 0, 8, 8, 0x08},
                                         {0, 4, 4, 8, 0x88},
                                         {2, 0, 4, 4, 0x22},
                                         {0, 2, 2, 4, 0xAA},
                                         {1, 0, 2, 2, 0x55},
                                         {0, 1, 1, 2, 0xFF}}};
// A non-interlaced image is read as one pass covering every pixel.
constexpr std::array<Pass, 1> kSinglePass = {{{0, 0, 1, 1, 0xFF}}};

// Example: width 10, start 4, step 8 gives (10-4+7)/8 = 1 column; width 4 with start 4 gives 0.
int PassExtent(int size, int start, int step) {
  return size > start ? (size - start + step - 1) / step : 0;
}

// Feeds the concatenated IDAT data to inflate, one row at a time.
class ImageDataStream {
 public:
  explicit ImageDataStream(const std::vector<std::span<const uint8_t>>& blocks)
      : blocks_(blocks), scope_(decoder_) {}

  // Fills `target` completely or throws.
  void Read(std::span<uint8_t> target) {
    // DecodeBlock advances current_ and target through their references, so one block may feed
    // several reads and one read may span several blocks.
    while (!target.empty()) {
      if (current_.empty()) {
        // Running out of blocks, or inflate reaching its end before the target is full, is a read
        // error.
        if (next_ == blocks_.size() || decoder_.StreamEnded()) RaiseStreamReadError(kName);
        current_ = blocks_[next_++];
        continue;
      }
      if (decoder_.StreamEnded()) RaiseStreamReadError(kName);
      decoder_.DecodeBlock(current_, target);
    }
  }

 private:
  // Held by reference: the vector of blocks must outlive the stream.
  const std::vector<std::span<const uint8_t>>& blocks_;
  // Declared before scope_ so the decoder exists when the scope is constructed from it.
  TLZ77Decoder decoder_;
  DecodingScope scope_;
  size_t next_ = 0;
  std::span<const uint8_t> current_;
};

}  // namespace

// The spans point into the file data and are only valid while that data lives.
struct TPNGGraphic::Chunks {
  std::vector<std::span<const uint8_t>> image_data;
  std::span<const uint8_t> palette;
  bool has_palette = false;
};

// At least one byte beyond the eight signature bytes is required.
bool TPNGGraphic::MatchesContent(std::span<const uint8_t> data) {
  return data.size() > kSignature.size() &&
         std::equal(kSignature.begin(), kSignature.end(), data.begin());
}

bool TPNGGraphic::ReadHeader(std::span<const uint8_t> data, int) {
  // Cleared before any early return, so a rejected header leaves nothing from a previous image.
  ResetProperties();
  transparency_.clear();
  background_.clear();
  // 8 signature bytes, 8 for length and type, 13 IHDR data bytes and 4 CRC bytes: 33.
  constexpr size_t kIhdrEnd = 8 + 8 + 13 + 4;
  if (!MatchesContent(data) || data.size() < kIhdrEnd) return false;
  if (bytes::U32BE(data, 8) != 13 || !IsType(data.subspan(12, 4), "IHDR")) return false;
  const uint32_t width = bytes::U32BE(data, 16), height = bytes::U32BE(data, 20);
  if (width == 0 || height == 0 || width > kMaxChunkLength || height > kMaxChunkLength)
    return false;
  const uint8_t depth = data[24];
  color_type_ = data[25];
  interlace_method_ = data[28];
  // An unknown compression method is not rejected here; it is recorded as kUndefined and
  // LoadPixels raises unsupported compression.
  if (data[27] != 0 || interlace_method_ > 1) return false;  // filter method, interlace method

  TImageProperties& p = Properties();
  p.options = kImageBigEndian;
  p.width = static_cast<int32_t>(width);
  p.height = static_cast<int32_t>(height);
  p.color_scheme = SchemeOf(color_type_);
  p.bits_per_sample = depth;
  p.samples_per_pixel = static_cast<uint8_t>(SamplesOf(color_type_));
  // Example: 16-bit RGBA gives 16 × 4 = 64 bits per pixel.
  p.bits_per_pixel = static_cast<uint8_t>(std::min(255, depth * p.samples_per_pixel));
  p.compression = data[26] == 0 ? TCompressionKind::kDeflate : TCompressionKind::kUndefined;
  p.interlaced = interlace_method_ == 1;
  p.has_alpha = color_type_ == kGrayAlpha || color_type_ == kRGBA;

  // gAMA and pHYs must come before the image data (PNG clause 5.6). pHYs
  // states a resolution only with the metre as its unit.
  WalkChunks(data, false, [&](const RawChunk& c) {
    if (IsType(c.type, "IDAT")) return false;
    if (IsType(c.type, "pHYs") && c.body.size() == 9 && c.body[8] == 1) {
      constexpr double kMetresPerInch = 0.0254;
      // pHYs gives pixels per metre; 11811 × 0.0254 is about 300 per inch.
      p.x_resolution = static_cast<float>(bytes::U32BE(c.body, 0) * kMetresPerInch);
      p.y_resolution = static_cast<float>(bytes::U32BE(c.body, 4) * kMetresPerInch);
    }
    if (IsType(c.type, "gAMA") && c.body.size() == 4) {
      const uint32_t gamma = bytes::U32BE(c.body, 0);
      if (gamma != 0) {
        // gAMA stores gamma times 100000, so 45455 becomes 0.45455; a zero value leaves gamma
        // correction off.
        p.file_gamma = static_cast<float>(gamma / 100000.0);
        p.options |= kImageApplyGamma;
      }
    }
    return true;
  });
  return true;
}

PictureHeaderFacts TPNGGraphic::DescribePixelData(std::span<const uint8_t> data) const {
  PictureHeaderFacts facts = TFormatGraphic::DescribePixelData(data);
  const TImageProperties& p = Properties();
  // For an invalid pair the base class's bitmap depth stays.
  if (IsValidCombination(color_type_, p.bits_per_sample))
    facts.bitmap_bits_per_pixel = BitmapBitsOf(color_type_, p.bits_per_sample);
  facts.max_compression_ratio = kRatioDeflate;
  return facts;
}

// Every chunk with its CRC checked: the image data blocks, the palette,
// tRNS and bKGD. An unknown critical chunk (upper-case first letter) is fatal.
TPNGGraphic::Chunks TPNGGraphic::ReadChunks(std::span<const uint8_t> data) {
  Chunks chunks;
  bool first = true;
  WalkChunks(data, true, [&](const RawChunk& c) {
    const bool header = IsType(c.type, "IHDR");
    // Raises when the first chunk is not IHDR and when IHDR appears again later.
    if (header != first) RaiseInvalidFormat(kName);
    first = false;
    if (IsType(c.type, "IDAT")) {
      chunks.image_data.push_back(c.body);
    } else if (IsType(c.type, "PLTE")) {
      // The palette holds 1 to 256 RGB triples.
      if (c.body.empty() || c.body.size() % 3 != 0 || c.body.size() > 256 * 3)
        RaiseInvalidPalette(kName);
      chunks.palette = c.body;
      chunks.has_palette = true;
    } else if (IsType(c.type, "tRNS")) {
      // A later tRNS or bKGD replaces an earlier one.
      transparency_.assign(c.body.begin(), c.body.end());
    } else if (IsType(c.type, "bKGD")) {
      background_.assign(c.body.begin(), c.body.end());
    } else if (!header && !IsType(c.type, "IEND") && !IsType(c.type, "gAMA") &&
               (c.type[0] & 0x20) == 0) {
      RaiseUnexpectedCriticalChunk();
    }
    return true;
  });
  // At least one IDAT chunk is required.
  if (chunks.image_data.empty()) RaiseStreamReadError(kName);
  if (color_type_ == kPalette && !chunks.has_palette) RaiseInvalidPalette(kName);
  return chunks;
}

// Source: the file's samples, big-endian. Target: 8 bits per sample (gray and
// indexed keep 1, 2 and 4 bits), BGR or BGRA for colour, gray without alpha.
void TPNGGraphic::ConfigureColors(const Chunks& chunks, const ImageLimits& limits) {
  const TImageProperties& p = Properties();
  const int depth = p.bits_per_sample;
  const bool gamma = (p.options & kImageApplyGamma) != 0;
  TColorManager& cm = ColorManager();
  cm.SetSourceOptions({.apply_gamma = gamma, .big_endian = true});
  if (gamma) cm.SetGamma(p.file_gamma);
  cm.SetSourceScheme(p.color_scheme);
  cm.SetSourceBitsPerSample(depth);
  cm.SetSourceSamplesPerPixel(p.samples_per_pixel);
  switch (color_type_) {
    case kRGB:
    case kRGBA:
      cm.SetTargetScheme(color_type_ == kRGB ? ColorScheme::kBGR : ColorScheme::kBGRA);
      cm.SetTargetBitsPerSample(8);
      cm.SetTargetSamplesPerPixel(color_type_ == kRGB ? 3 : 4);
      break;
    default:
      cm.SetTargetScheme(color_type_ == kPalette ? ColorScheme::kIndexed : ColorScheme::kGray);
      cm.SetTargetBitsPerSample(std::min(depth, 8));
      cm.SetTargetSamplesPerPixel(1);
      break;
  }
  const std::optional<TPixelFormat> format = cm.PixelFormatOf(ColorSide::kTarget);
  if (!format) RaiseInvalidColorFormat(kName);
  // Allocates the bitmap top-down, so row y of the image is scan line y.
  Reset(p.width, p.height, *format, RowOrder::kTopDown, limits);
  if (color_type_ == kPalette) {
    // Example: a depth-2 image with 100 PLTE entries uses only the first 4.
    const int entries = std::min<int>(static_cast<int>(chunks.palette.size() / 3), 1 << depth);
    const std::span<const uint8_t> planes[1] = {chunks.palette};
    Palette() = cm.PaletteFromColorMap(planes, 1, entries);
  } else if (color_type_ != kRGB && color_type_ != kRGBA) {
    Palette() = cm.GrayPalette(false);
  }
}

void TPNGGraphic::LoadPixels(std::span<const uint8_t> data, const GraphicLoadOptions& options) {
  const TImageProperties& p = Properties();
  StartStage(LoadStage::kPreparing);
  if (!IsValidCombination(color_type_, p.bits_per_sample)) RaiseInvalidColorFormat(kName);
  if (p.compression != TCompressionKind::kDeflate) RaiseUnsupportedCompression(kName);
  const Chunks chunks = ReadChunks(data);
  ConfigureColors(chunks, options.limits);

  StartStage(LoadStage::kTransferring);
  const size_t pixel_bits = static_cast<size_t>(p.bits_per_sample) * p.samples_per_pixel;
  // Bytes per whole pixel, at least 1: 4-bit gray gives 1, 16-bit RGBA gives 8.
  const size_t filter_step = std::max<size_t>(1, pixel_bits / 8);
  // Example: 10 pixels at 4 bits take (40+7)/8 = 5 bytes; the vectors hold one more for the
  // filter-type byte.
  const size_t full_row = (static_cast<size_t>(p.width) * pixel_bits + 7) / 8;
  std::vector<uint8_t> row(full_row + 1), prior(full_row + 1);
  ImageDataStream stream(chunks.image_data);
  TColorManager& cm = ColorManager();

  const std::span<const Pass> passes =
      p.interlaced ? std::span<const Pass>(kAdam7) : std::span<const Pass>(kSinglePass);
  int64_t rows_total = 0, rows_done = 0;
  // Passes with no columns are left out here, as the loop below skips them, so the progress total
  // matches the rows actually read.
  for (const Pass& pass : passes)
    if (PassExtent(p.width, pass.x0, pass.dx) > 0)
      rows_total += PassExtent(p.height, pass.y0, pass.dy);
  for (const Pass& pass : passes) {
    const int pass_width = PassExtent(p.width, pass.x0, pass.dx);
    const int pass_height = PassExtent(p.height, pass.y0, pass.dy);
    if (pass_width == 0 || pass_height == 0) continue;
    const size_t row_bytes = (static_cast<size_t>(pass_width) * pixel_bits + 7) / 8;
    // Each pass filters independently, so its first row sees an all-zero prior row.
    std::fill_n(prior.begin(), row_bytes + 1, 0);
    for (int r = 0; r < pass_height; ++r) {
      const std::span<uint8_t> raw(row.data(), row_bytes + 1);
      stream.Read(raw);
      const std::span<uint8_t> samples = raw.subspan(1);
      // The prior row's first byte is its filter type and is skipped.
      UnfilterRow(raw[0], samples, std::span<const uint8_t>(prior).subspan(1, row_bytes),
                  filter_step);
      const int y = pass.y0 + r * pass.dy;
      const std::span<const uint8_t> planes[1] = {samples};
      // The pass mask and the full image width place this pass's pixels into scan line y.
      cm.ConvertRow(planes, pass.mask, p.width, std::span<uint8_t>(ScanLine(y), RowBytes()));
      // Swapping makes the just-unfiltered row the prior one without copying; the raw span is
      // rebuilt from row each iteration.
      std::swap(row, prior);
      ReportRow(++rows_done, rows_total);
    }
  }
}

const TGraphicClass& PNGGraphicClass() {
  static constexpr TGraphicClass kClass = ReaderClass<TPNGGraphic>();
  return kClass;
}

}  // namespace qvx
