#include "io/formats/tiff_reader.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "imaging/byte_order.h"
#include "imaging/errors.h"
#include "imaging/limits.h"
#include "imaging/tiff_directory.h"
#include "io/formats/ccitt_decoder.h"
#include "io/formats/reader_errors.h"
#include "io/formats/tiff_decoders.h"
#include "io/formats/tiff_jpeg_decoder.h"

namespace qvx {
namespace {

// ---- Tags and field types (TIFF 6.0 sections 2 and 8) -------------------------

enum Tag : uint16_t {
  kImageWidth = 256,
  kImageLength = 257,
  kBitsPerSample = 258,
  kCompression = 259,
  kPhotometric = 262,
  kFillOrder = 266,
  kStripOffsets = 273,
  kSamplesPerPixel = 277,
  kRowsPerStrip = 278,
  kStripByteCounts = 279,
  kXResolution = 282,
  kYResolution = 283,
  kPlanarConfig = 284,
  kT4Options = 292,
  kResolutionUnit = 296,
  kPredictor = 317,
  kColorMap = 320,
  kTileWidth = 322,
  kTileLength = 323,
  kExtraSamples = 338,
  kJpegTables = 347,
  kYCbCrCoefficients = 529,
  kYCbCrSubSampling = 530,
  kYCbCrPositioning = 531,
};

using enum tiff::FieldType;

constexpr size_t kHeaderBytes = tiff::kHeaderBytes;
constexpr uint16_t kVersion = 42;

bytes::Order OrderOf(std::span<const uint8_t> data) {
  return data[0] == 'M' ? bytes::Order::kBigEndian : bytes::Order::kLittleEndian;
}

std::vector<uint32_t> AllValues(const TTIFFGraphic::Entry* e) {
  std::vector<uint32_t> values;
  if (!e) return values;
  values.reserve(e->count);
  for (size_t i = 0; i < e->count; ++i) values.push_back(e->Unsigned(i));
  return values;
}

TCompressionKind CompressionKindOf(uint32_t tag_value) {
  switch (tag_value) {
    case 1: return TCompressionKind::kNone;
    case 2: return TCompressionKind::kCcittHuffman;
    case 3: return TCompressionKind::kCcittFax3;
    case 4: return TCompressionKind::kCcittFax4;
    case 5: return TCompressionKind::kLzw;
    case 6: return TCompressionKind::kOldStyleJpeg;
    case 7: return TCompressionKind::kJpeg;
    case 8:
    case 32946: return TCompressionKind::kDeflate;
    case 32766: return TCompressionKind::kNeXT;
    case 32771: return TCompressionKind::kCcittHuffmanWordAligned;
    case 32773: return TCompressionKind::kPackBits;
    case 32809: return TCompressionKind::kThunderScan;
    case 32895: return TCompressionKind::kIt8CtPad;
    case 32896: return TCompressionKind::kIt8Lw;
    case 32897: return TCompressionKind::kIt8Mp;
    case 32898: return TCompressionKind::kIt8Bl;
    case 32908: return TCompressionKind::kPixarFilm;
    case 32909: return TCompressionKind::kPixarLog;
    case 32947: return TCompressionKind::kKodakDcs;
    case 34661: return TCompressionKind::kJbig;
    default: return TCompressionKind::kUndefined;
  }
}

ColorScheme SchemeOf(uint32_t photometric, uint32_t samples) {
  switch (photometric) {
    case 0:
    case 1: return ColorScheme::kGray;
    case 2: return samples < 4 ? ColorScheme::kRGB : ColorScheme::kRGBA;
    case 3: return ColorScheme::kIndexed;
    case 5: return ColorScheme::kCMYK;
    case 6: return ColorScheme::kYCbCr;
    case 8: return ColorScheme::kCIELab;
    default: return ColorScheme::kUndefined;
  }
}

// Reads the entries of the directory at `offset`, sorted by tag; false when
// they do not lie inside the data. An entry of an unknown type or with values
// outside the data is kept with no values (count 0).
bool ReadEntries(std::span<const uint8_t> data, bytes::Order order, size_t offset,
                 std::vector<TTIFFGraphic::Entry>& entries) {
  std::optional<tiff::Directory> directory = tiff::ReadDirectory(data, order, offset);
  if (!directory) return false;
  entries = std::move(directory->entries);
  for (TTIFFGraphic::Entry& e : entries) {
    if (tiff::TypeSize(e.type) == 0 || !e.value_inside) e.count = 0;
  }
  std::stable_sort(entries.begin(), entries.end(),
                   [](const auto& a, const auto& b) { return a.tag < b.tag; });
  return true;
}

// The offset of directory `index`, following the chain from the first;
// nothing when the chain ends, loops or leaves the data before it.
std::optional<size_t> FindDirectory(std::span<const uint8_t> data, bytes::Order order,
                                    uint32_t first, int index) {
  tiff::DirectoryWalk walk;
  std::optional<uint32_t> offset = first;
  for (int i = 0; offset && *offset != 0 && walk.Enter(*offset, 0); ++i) {
    if (!bytes::Holds(data, *offset, 2)) return std::nullopt;
    if (i == index) return *offset;
    offset = tiff::NextDirectoryOffset(data, order, *offset);
  }
  return std::nullopt;
}

}  // namespace

// ---- Sniff and header -----------------------------------------------------------

bool TTIFFGraphic::MatchesContent(std::span<const uint8_t> data) {
  if (data.size() <= kHeaderBytes) return false;
  const std::optional<bytes::Order> order = tiff::HeaderOrder(data);
  return order && bytes::U16(data, 2, *order) == kVersion &&
         bytes::U32(data, 4, *order) < data.size();
}

const TTIFFGraphic::Entry* TTIFFGraphic::Find(uint16_t tag) const {
  auto it = std::lower_bound(entries_.begin(), entries_.end(), tag,
                             [](const Entry& e, uint16_t t) { return e.tag < t; });
  return it != entries_.end() && it->tag == tag && it->count > 0 ? &*it : nullptr;
}

namespace {

// A TIFF header whose first directory lies at or past the end of the data:
// the file was cut before its directory (writers often put it last).
bool DirectoryCutOff(std::span<const uint8_t> data) {
  if (data.size() <= kHeaderBytes) return false;
  if (!((data[0] == 'I' && data[1] == 'I') || (data[0] == 'M' && data[1] == 'M'))) return false;
  const bytes::Order order = OrderOf(data);
  return bytes::U16(data, 2, order) == kVersion && bytes::U32(data, 4, order) >= data.size();
}

}  // namespace

bool TTIFFGraphic::ReadHeader(std::span<const uint8_t> data, int image_index) {
  ResetProperties();
  entries_.clear();
  photometric_ = 0;
  compression_tag_ = 0;
  ycbcr_positioning_ = 1;
  const YCbCrCoefficients defaults;
  ycbcr_coefficients_[0] = defaults.red;
  ycbcr_coefficients_[1] = defaults.green;
  ycbcr_coefficients_[2] = defaults.blue;
  if (DirectoryCutOff(data)) RaiseStreamReadError(FormatName());
  if (!MatchesContent(data) || image_index < 0) return false;
  TImageProperties& p = Properties();
  const bytes::Order order = OrderOf(data);
  if (order == bytes::Order::kBigEndian) p.options |= kImageBigEndian;
  p.version = kVersion;
  p.first_ifd = bytes::U32(data, 4, order);
  std::optional<size_t> directory = FindDirectory(data, order, p.first_ifd, image_index);
  if (!directory || !ReadEntries(data, order, *directory, entries_)) return false;

  auto value = [&](uint16_t tag, uint32_t fallback) {
    const Entry* e = Find(tag);
    return e ? e->Unsigned(0) : fallback;
  };
  // Size, rows per strip (0 or all ones mean one strip), samples, tiles and
  // whether the extra samples are alpha.
  uint32_t width = value(kImageWidth, 0), height = value(kImageLength, 0);
  if (width == 0 || height == 0 || width > INT32_MAX || height > INT32_MAX) return false;
  p.width = static_cast<int32_t>(width);
  p.height = static_cast<int32_t>(height);
  p.rows_per_strip = AllValues(Find(kRowsPerStrip));
  if (p.rows_per_strip.empty()) p.rows_per_strip.push_back(height);
  for (uint32_t& rows : p.rows_per_strip)
    if (rows == 0 || rows == 0xFFFFFFFF) rows = height;  // one strip of the full height
  uint32_t samples = value(kSamplesPerPixel, 1);
  uint32_t bits = value(kBitsPerSample, 1);
  if (samples == 0 || bits == 0 || bits > 16 || samples * bits > 255) return false;
  p.samples_per_pixel = static_cast<uint8_t>(samples);
  p.bits_per_sample = static_cast<uint8_t>(bits);
  p.bits_per_pixel = static_cast<uint8_t>(samples * bits);
  p.tile_width = value(kTileWidth, 0);
  p.tile_length = value(kTileLength, 0);
  if (p.tile_width != 0 && p.tile_length != 0) p.options |= kImageTiled;
  if (const Entry* extra = Find(kExtraSamples)) {
    std::vector<uint32_t> kinds = AllValues(extra);
    p.has_alpha = std::all_of(kinds.begin(), kinds.end(), [](uint32_t k) { return k <= 2; });
  }
  // The compression scheme; the tag value itself is kept for the pixel stage.
  compression_tag_ = static_cast<uint16_t>(value(kCompression, 0));
  p.compression = CompressionKindOf(compression_tag_);
  // The colour scheme from the photometric interpretation; YCbCr also takes
  // its subsampling (2 × 2 by default), positioning and coefficients.
  photometric_ = static_cast<uint16_t>(value(kPhotometric, 0));
  p.color_scheme = SchemeOf(photometric_, samples);
  if (photometric_ == 0) p.options |= kImageMinIsWhite;
  if (p.color_scheme == ColorScheme::kYCbCr) {
    const Entry* sub = Find(kYCbCrSubSampling);
    p.ycbcr_subsampling = {static_cast<uint8_t>(sub ? sub->Unsigned(0) : 2),
                           static_cast<uint8_t>(sub && sub->count > 1 ? sub->Unsigned(1) : 2)};
    ycbcr_positioning_ = static_cast<uint16_t>(value(kYCbCrPositioning, 1));
    if (const Entry* k = Find(kYCbCrCoefficients); k && k->count >= 3) {
      for (size_t i = 0; i < 3; ++i) ycbcr_coefficients_[i] = k->Number(i);
    }
  }
  // JPEG defaults, planar configuration, resolution in dots per inch (from
  // centimetres when the unit says so), predictor, fill order, strip count.
  p.jpeg_tables_mode = 3;
  p.jpeg_color_mode = 0;
  p.planar_config = value(kPlanarConfig, 1);
  double unit_scale = value(kResolutionUnit, 2) == 3 ? 2.54 : 1.0;
  if (const Entry* x = Find(kXResolution))
    p.x_resolution = static_cast<float>(x->Number(0) * unit_scale);
  if (const Entry* y = Find(kYResolution))
    p.y_resolution = static_cast<float>(y->Number(0) * unit_scale);
  p.predictor = value(kPredictor, 1);
  if (value(kFillOrder, 1) == 2) p.options |= kImageReversedBitOrder;
  if (const Entry* offsets = Find(kStripOffsets)) p.strip_count = offsets->count;
  return true;
}

// ---- Pixels -----------------------------------------------------------------------

namespace {

// Undoes horizontal differencing (TIFF 6.0 section 14) in one row of
// `samples` interleaved samples of 8 or 16 bits.
void UndoHorizontalPredictor(uint8_t* row, size_t bytes, int samples, int bits, bool big_endian) {
  const auto step = static_cast<size_t>(samples);
  if (bits == 8) {
    for (size_t i = step; i < bytes; ++i) row[i] = static_cast<uint8_t>(row[i] + row[i - step]);
  } else if (bits == 16) {
    const bytes::Order order = big_endian ? bytes::Order::kBigEndian : bytes::Order::kLittleEndian;
    const size_t count = bytes / 2;
    for (size_t i = step; i < count; ++i) {
      const auto sum = static_cast<uint16_t>(bytes::LoadU16(row + 2 * i, order) +
                                             bytes::LoadU16(row + 2 * (i - step), order));
      bytes::StoreU16(row + 2 * i, sum, order);
    }
  }
}

uint8_t ReverseBits(uint8_t b) {
  b = static_cast<uint8_t>((b & 0xF0) >> 4 | (b & 0x0F) << 4);
  b = static_cast<uint8_t>((b & 0xCC) >> 2 | (b & 0x33) << 2);
  return static_cast<uint8_t>((b & 0xAA) >> 1 | (b & 0x55) << 1);
}

TIFFJpegColor JpegColorOf(uint16_t photometric) {
  switch (photometric) {
    case 0:
    case 1: return TIFFJpegColor::kGray;
    case 2: return TIFFJpegColor::kRGB;
    default: return TIFFJpegColor::kYCbCr;
  }
}

}  // namespace

// Decodes the strips of one TIFF image into the graphic's bitmap.
class TiffPixelLoader {
 public:
  TiffPixelLoader(TTIFFGraphic& graphic, std::span<const uint8_t> data,
                  const GraphicLoadOptions& options)
      : g_(graphic),
        p_(graphic.Properties()),
        data_(data),
        options_(options),
        big_endian_((graphic.Properties().options & kImageBigEndian) != 0) {}

  void Run() {
    ReadStripTables();
    ConfigureColors();
    AllocateBitmap();
    MakeDecoder();
    g_.StartStage(LoadStage::kTransferring);
    if (planar_) {
      LoadPlanarStrips();
    } else {
      LoadChunkyStrips();
    }
  }

 private:
  bool Jpeg() const { return p_.compression == TCompressionKind::kJpeg; }
  bool Compressed() const { return p_.compression != TCompressionKind::kNone; }
  [[noreturn]] void Invalid() const { RaiseInvalidFormat(g_.FormatName()); }

  void ReadStripTables() {
    offsets_ = AllValues(g_.Find(kStripOffsets));
    counts_ = AllValues(g_.Find(kStripByteCounts));
    if (offsets_.empty()) Invalid();
    planar_ = p_.planar_config == 2 && p_.samples_per_pixel > 1 && !Jpeg();
  }

  void ConfigureColors() {
    g_.StartStage(LoadStage::kPreparing);
    TColorManager& cm = g_.ColorManager();
    const ColorScheme scheme = p_.color_scheme;
    ColorSourceOptions source;
    source.big_endian = big_endian_;
    source.lab_byte_range = scheme == ColorScheme::kCIELab;
    cm.SetSourceOptions(source);
    if (Jpeg()) {
      ConfigureJpegColors(cm);
      return;
    }
    cm.SetSourceScheme(scheme);
    cm.SetSourceBitsPerSample(p_.bits_per_sample);
    cm.SetSourceSamplesPerPixel(p_.samples_per_pixel);
    cm.SetTargetBitsPerSample(p_.bits_per_sample == 16 ? 8 : p_.bits_per_sample);
    switch (scheme) {
      case ColorScheme::kIndexed:
      case ColorScheme::kGray:
        cm.SetTargetScheme(scheme);
        cm.SetTargetSamplesPerPixel(1);
        break;
      case ColorScheme::kRGB:
        cm.SetTargetScheme(ColorScheme::kBGR);
        cm.SetTargetSamplesPerPixel(3);
        break;
      case ColorScheme::kRGBA:
        cm.SetTargetScheme(ColorScheme::kBGRA);
        cm.SetTargetSamplesPerPixel(4);
        break;
      case ColorScheme::kCMYK:
      case ColorScheme::kCIELab:
      case ColorScheme::kYCbCr:
        cm.SetTargetScheme(ColorScheme::kBGR);
        cm.SetTargetSamplesPerPixel(3);
        break;
      default: RaiseInvalidColorFormat(g_.FormatName());
    }
    if (scheme == ColorScheme::kYCbCr && !planar_) {
      const YCbCrCoefficients k{g_.ycbcr_coefficients_[0], g_.ycbcr_coefficients_[1],
                                g_.ycbcr_coefficients_[2]};
      cm.SetYCbCrParameters(k, p_.ycbcr_subsampling[0], p_.ycbcr_subsampling[1]);
      unit_rows_ = cm.VerticalSubsampling();
    }
  }

  // libjpeg hands over 8-bit BGR (or gray for one component).
  void ConfigureJpegColors(TColorManager& cm) {
    const TIFFJpegColor color = JpegColorOf(g_.photometric_);
    if (g_.photometric_ > 6 || g_.photometric_ == 3 || g_.photometric_ == 4 || g_.photometric_ == 5)
      RaiseInvalidColorFormat(g_.FormatName());
    const bool gray = color == TIFFJpegColor::kGray;
    const ColorScheme scheme = gray ? ColorScheme::kGray : ColorScheme::kBGR;
    cm.SetSourceScheme(scheme);
    cm.SetTargetScheme(scheme);
    cm.SetSourceBitsPerSample(8);
    cm.SetTargetBitsPerSample(8);
    cm.SetSourceSamplesPerPixel(gray ? 1 : 3);
    cm.SetTargetSamplesPerPixel(gray ? 1 : 3);
  }

  void AllocateBitmap() {
    TColorManager& cm = g_.ColorManager();
    std::optional<TPixelFormat> format = cm.PixelFormatOf(ColorSide::kTarget);
    if (!format) RaiseInvalidColorFormat(g_.FormatName());
    g_.Reset(p_.width, p_.height, *format, RowOrder::kTopDown, options_.limits);
    if (cm.TargetScheme() == ColorScheme::kIndexed) {
      g_.Palette() = ColorMapPalette();
    } else if (cm.TargetScheme() == ColorScheme::kGray) {
      g_.Palette() = cm.GrayPalette((p_.options & kImageMinIsWhite) != 0);
    }
  }

  // Tag 320: N 16-bit values, red from 0, green from N ÷ 3, blue from 2N ÷ 3.
  std::vector<TColor> ColorMapPalette() const {
    const TTIFFGraphic::Entry* map = g_.Find(kColorMap);
    if (!map || map->type != kShort || map->count < 3) RaiseInvalidPalette(g_.FormatName());
    const size_t third = map->count / 3;
    const size_t entries = std::min<size_t>(third, 256);
    const std::span<const uint8_t> planes[3] = {map->value.subspan(0, third * 2),
                                                map->value.subspan(third * 2, third * 2),
                                                map->value.subspan(third * 4, third * 2)};
    return g_.ColorManager().PaletteFromColorMap(planes, 2, static_cast<int>(entries));
  }

  void MakeDecoder() {
    const bool reversed = (p_.options & kImageReversedBitOrder) != 0;
    switch (p_.compression) {
      case TCompressionKind::kNone: break;
      case TCompressionKind::kPackBits: decoder_ = std::make_unique<TPackbitsRLEDecoder>(); break;
      case TCompressionKind::kLzw: decoder_ = std::make_unique<TTIFFLZWDecoder>(); break;
      case TCompressionKind::kCcittFax3: {
        const TTIFFGraphic::Entry* t4 = g_.Find(kT4Options);
        decoder_ =
            std::make_unique<TCCITTFax3Decoder>(t4 ? t4->Unsigned(0) : 0, p_.width, reversed);
        break;
      }
      case TCompressionKind::kCcittHuffman:
      case TCompressionKind::kCcittHuffmanWordAligned:
        decoder_ = std::make_unique<TCCITTMHDecoder>(
            p_.width, reversed, p_.compression == TCompressionKind::kCcittHuffmanWordAligned);
        break;
      case TCompressionKind::kDeflate:
        decoder_ = std::make_unique<TLZ77Decoder>(/*whole_streams=*/true);
        break;
      case TCompressionKind::kJpeg: {
        const TTIFFGraphic::Entry* tables = g_.Find(kJpegTables);
        decoder_ =
            std::make_unique<TTIFFJPEGDecoder>(tables ? tables->value : std::span<const uint8_t>{},
                                               p_.width, JpegColorOf(g_.photometric_));
        break;
      }
      case TCompressionKind::kThunderScan:
        decoder_ = std::make_unique<TThunderDecoder>(p_.width);
        break;
      default: RaiseUnsupportedCompression(g_.FormatName());
    }
  }

  // Rows in strip `s` (of one plane): the strip's value, or the last value
  // when there are fewer values than strips.
  uint32_t RowsPerStrip(size_t s) const {
    return p_.rows_per_strip[std::min(s, p_.rows_per_strip.size() - 1)];
  }

  // Decodes strip `index` into `target` (sized to the strip's unpacked
  // bytes); returns the bytes decoded.
  size_t DecodeStrip(size_t index, std::span<uint8_t> target) {
    const uint64_t offset = offsets_[index];
    if (offset >= data_.size()) RaiseStreamReadError(g_.FormatName());
    std::span<const uint8_t> rest = data_.subspan(static_cast<size_t>(offset));
    // The one place where data that ends early does not fail the load: a
    // strip that starts inside the file but holds less than its byte count
    // (or its rows) is decoded as far as it goes, and the rows it does not
    // reach stay black. Strip byte counts are the least reliable field of
    // TIFF files met in practice (writers round them, count padding or the
    // uncompressed size), so a short strip is far more often a miscounted
    // one than a cut file, and showing the rows it holds beats refusing a
    // nearly whole picture. A strip that starts past the end still fails.
    // Without compression the rows are read whatever the byte count says.
    const size_t packed = !decoder_                ? std::min(rest.size(), target.size())
                          : index < counts_.size() ? std::min<size_t>(counts_[index], rest.size())
                                                   : rest.size();
    std::span<const uint8_t> source = BitOrderFixed(rest.first(packed));
    if (!decoder_) {
      std::memcpy(target.data(), source.data(), source.size());
      return source.size();
    }
    std::span<uint8_t> out = target;
    DecodingScope scope(*decoder_);
    decoder_->DecodeBlock(source, out);
    return target.size() - out.size();
  }

  // Fill order 2 (TIFF 6.0 section 8) stores every byte's bits last bit
  // first. The fax decoders read such bytes themselves; for every other
  // coding the strip is turned back into the usual order first.
  std::span<const uint8_t> BitOrderFixed(std::span<const uint8_t> strip) {
    const bool fax = p_.compression == TCompressionKind::kCcittFax3 ||
                     p_.compression == TCompressionKind::kCcittHuffman ||
                     p_.compression == TCompressionKind::kCcittHuffmanWordAligned;
    if ((p_.options & kImageReversedBitOrder) == 0 || fax) return strip;
    reversed_.resize(strip.size());
    for (size_t i = 0; i < strip.size(); ++i) reversed_[i] = ReverseBits(strip[i]);
    return reversed_;
  }

  std::span<uint8_t> StripBuffer(std::vector<uint8_t>& buffer, uint64_t bytes) const {
    if (bytes > ImageLimits::kMaxAllocation) Invalid();
    buffer.resize(static_cast<size_t>(bytes));
    return buffer;
  }

  void Predict(uint8_t* rows, size_t row_count, size_t row_bytes, int samples) const {
    if (!Compressed() || p_.predictor != 2 || Jpeg() || unit_rows_ > 1 ||
        g_.ColorManager().HorizontalSubsampling() > 1)
      return;
    for (size_t r = 0; r < row_count; ++r)
      UndoHorizontalPredictor(rows + r * row_bytes, row_bytes, samples, p_.bits_per_sample,
                              big_endian_);
  }

  void ConvertInto(int y, std::span<const std::span<const uint8_t>> planes, int unit_line = 0) {
    g_.ColorManager().ConvertRow(planes, 0xFF, p_.width,
                                 std::span<uint8_t>(g_.ScanLine(y), g_.RowBytes()), unit_line);
    g_.ReportRow(y + 1, p_.height);
  }

  // Interleaved samples: each strip holds whole rows (or rows of YCbCr data
  // units covering `unit_rows_` picture rows each).
  void LoadChunkyStrips() {
    const auto width = static_cast<uint64_t>(p_.width);
    uint64_t unit_bytes = (uint64_t{p_.bits_per_pixel} * width + 7) / 8;
    if (Jpeg()) {
      unit_bytes = width * static_cast<uint64_t>(g_.ColorManager().SourceSamplesPerPixel());
    } else if (unit_rows_ > 1 || g_.ColorManager().HorizontalSubsampling() > 1) {
      unit_bytes = g_.ColorManager().SourcePlaneBytes(p_.width);
    }
    const int height = p_.height;
    std::vector<uint8_t> buffer;
    int y = 0;
    for (size_t s = 0; s < offsets_.size() && y < height; ++s) {
      const uint64_t rows = std::min<uint64_t>(RowsPerStrip(s), static_cast<uint64_t>(height - y));
      const uint64_t units = (rows + unit_rows_ - 1) / static_cast<uint64_t>(unit_rows_);
      std::span<uint8_t> strip = StripBuffer(buffer, units * unit_bytes);
      const size_t decoded = DecodeStrip(s, strip);
      const size_t whole_units = decoded / unit_bytes;
      Predict(strip.data(), whole_units, unit_bytes, p_.samples_per_pixel);
      for (size_t u = 0; u < whole_units; ++u) {
        const std::span<const uint8_t> planes[1] = {strip.subspan(u * unit_bytes, unit_bytes)};
        for (int line = 0; line < unit_rows_; ++line) {
          const int64_t row = y + static_cast<int64_t>(u) * unit_rows_ + line;
          if (row >= y + static_cast<int64_t>(rows)) break;
          ConvertInto(static_cast<int>(row), planes, line);
        }
      }
      y += static_cast<int>(rows);
    }
  }

  // One plane per sample: strip s of plane k is strip k × strips per plane + s.
  void LoadPlanarStrips() {
    const int samples = p_.samples_per_pixel;
    const size_t strips_per_plane = offsets_.size() / static_cast<size_t>(samples);
    if (strips_per_plane == 0) Invalid();
    const uint64_t row_bytes =
        (uint64_t{p_.bits_per_sample} * static_cast<uint64_t>(p_.width) + 7) / 8;
    std::vector<std::vector<uint8_t>> buffers(static_cast<size_t>(samples));
    std::vector<std::span<const uint8_t>> planes(static_cast<size_t>(samples));
    const int height = p_.height;
    int y = 0;
    for (size_t s = 0; s < strips_per_plane && y < height; ++s) {
      const uint64_t rows = std::min<uint64_t>(RowsPerStrip(s), static_cast<uint64_t>(height - y));
      size_t whole_rows = rows;
      for (size_t k = 0; k < buffers.size(); ++k) {
        std::span<uint8_t> strip = StripBuffer(buffers[k], rows * row_bytes);
        const size_t decoded = DecodeStrip(k * strips_per_plane + s, strip);
        whole_rows = std::min<size_t>(whole_rows, decoded / row_bytes);
        Predict(strip.data(), decoded / row_bytes, row_bytes, 1);
      }
      for (size_t r = 0; r < whole_rows; ++r) {
        for (size_t k = 0; k < buffers.size(); ++k)
          planes[k] = std::span<const uint8_t>(buffers[k]).subspan(r * row_bytes, row_bytes);
        ConvertInto(y + static_cast<int>(r), planes);
      }
      y += static_cast<int>(rows);
    }
  }

  TTIFFGraphic& g_;
  const TImageProperties& p_;
  std::span<const uint8_t> data_;
  const GraphicLoadOptions& options_;
  bool big_endian_;
  std::vector<uint32_t> offsets_;
  std::vector<uint32_t> counts_;
  bool planar_ = false;
  int unit_rows_ = 1;
  std::unique_ptr<TDecoder> decoder_;
  std::vector<uint8_t> reversed_;  // a strip in fill order 2, bits put back
};

void TTIFFGraphic::LoadPixels(std::span<const uint8_t> data, const GraphicLoadOptions& options) {
  if (Properties().options & kImageTiled) return;  // tiles are not read: the picture stays empty
  TiffPixelLoader(*this, data, options).Run();
}

TPictureFacts TTIFFGraphic::FactsFromHeader() const {
  TPictureFacts facts = TFormatGraphic::FactsFromHeader();
  if (Properties().options & kImageTiled) facts.width = facts.height = 0;
  return facts;
}

PictureHeaderFacts TTIFFGraphic::DescribePixelData(std::span<const uint8_t> data) const {
  PictureHeaderFacts facts = TFormatGraphic::DescribePixelData(data);
  const TImageProperties& p = Properties();
  if (p.color_scheme == ColorScheme::kYCbCr && p.compression != TCompressionKind::kJpeg &&
      p.planar_config != 2 && p.ycbcr_subsampling.size() == 2) {
    // A data unit of h × v pixels holds h × v luma and two chroma samples.
    const int luma = std::max(p.ycbcr_subsampling[0] * p.ycbcr_subsampling[1], 1);
    facts.stored_bits_per_pixel = std::max(1, p.bits_per_sample * (luma + 2) / luma);
  }
  return facts;
}

// ---- EPS ----------------------------------------------------------------------------

namespace {

constexpr size_t kEpsHeaderBytes = 30;

}  // namespace

std::span<const uint8_t> TEPSGraphic::TiffPreview(std::span<const uint8_t> data) {
  if (data.size() <= kEpsHeaderBytes) return {};
  if (!(data[0] == 0xC5 && data[1] == 0xD0 && data[2] == 0xD3 && data[3] == 0xC6)) return {};
  const uint64_t offset = bytes::U32LE(data, 20), length = bytes::U32LE(data, 24);
  if (offset < kEpsHeaderBytes || length == 0 || offset >= data.size()) return {};
  return data.subspan(static_cast<size_t>(offset),
                      static_cast<size_t>(std::min<uint64_t>(length, data.size() - offset)));
}

bool TEPSGraphic::MatchesContent(std::span<const uint8_t> data) {
  return !TiffPreview(data).empty();
}

bool TEPSGraphic::ReadHeader(std::span<const uint8_t> data, int image_index) {
  std::span<const uint8_t> preview = TiffPreview(data);
  if (preview.empty()) {
    ResetProperties();
    return false;
  }
  return TTIFFGraphic::ReadHeader(preview, image_index);
}

void TEPSGraphic::LoadPixels(std::span<const uint8_t> data, const GraphicLoadOptions& options) {
  TTIFFGraphic::LoadPixels(TiffPreview(data), options);
}

PictureHeaderFacts TEPSGraphic::DescribePixelData(std::span<const uint8_t> data) const {
  return TTIFFGraphic::DescribePixelData(TiffPreview(data));
}

const TGraphicClass& TIFFGraphicClass() {
  static constexpr TGraphicClass kClass = ReaderClass<TTIFFGraphic>();
  return kClass;
}

const TGraphicClass& EPSGraphicClass() {
  static constexpr TGraphicClass kClass = ReaderClass<TEPSGraphic>();
  return kClass;
}

}  // namespace qvx
