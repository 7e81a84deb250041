/*
 * Decodes SGI image files into top-down 8-bit rows. ReadHeader checks the file with
 * MatchesContent, fills the properties from fixed big-endian header offsets, and records the
 * sample size, row count and stored channel count. LoadPixels then sets up the colour manager and
 * sizes the image. For run-length files it first checks that the offset and length tables fit. It
 * then walks the stored rows from the bottom, fetches one row per used channel through StoredRow,
 * and converts those rows together into one image row. StoredRow either slices a verbatim plane or
 * runs TSGIRLEDecoder over the row's bytes, which must fill the buffer exactly.
 */
#include "io/formats/sgi_reader.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "imaging/byte_order.h"
#include "io/formats/reader_errors.h"

namespace qvx {
namespace {

constexpr size_t kHeaderBytes = 512;
constexpr uint16_t kMagic = 474;

// Any size other than 2 reads a single byte.
uint32_t ReadValue(std::span<const uint8_t> d, size_t at, size_t bytes) {
  return bytes == 2 ? bytes::U16BE(d, at) : d[at];
}

void WriteValue(std::span<uint8_t> d, size_t at, size_t bytes, uint32_t v) {
  if (bytes == 2) {
    bytes::PutU16(d, at, static_cast<uint16_t>(v), bytes::Order::kBigEndian);
  } else {
    d[at] = static_cast<uint8_t>(v);
  }
}

}  // namespace

void TSGIRLEDecoder::DecodeBlock(std::span<const uint8_t>& source, std::span<uint8_t>& target) {
  const size_t b = bytes_;
  // Stops once fewer than one whole value is left in either span; LoadPixels's caller StoredRow
  // treats leftover target as a compression error.
  while (target.size() >= b && source.size() >= b) {
    const uint32_t head = ReadValue(source, 0, b);
    source = source.subspan(b);
    // Only bits 0..6 count; for example a 16-bit head of 0x0082 means two literal values.
    size_t count = head & 0x7F;
    if (count == 0) return;  // end of the row
    // An over-long run is cut to what the row can hold, so decoding never writes past the buffer.
    count = std::min(count, target.size() / b);
    if (head & 0x80) {
      // Copies whole values only, and no more than the source still holds.
      const size_t n = std::min(count, source.size() / b) * b;
      std::memcpy(target.data(), source.data(), n);
      source = source.subspan(n);
      target = target.subspan(n);
      if (n < count * b) return;  // the row's data ends early
    } else {
      // A repeat count with no value after it ends decoding and leaves the target unfilled.
      if (source.size() < b) return;
      const uint32_t value = ReadValue(source, 0, b);
      source = source.subspan(b);
      for (size_t i = 0; i < count; ++i) WriteValue(target, i * b, b, value);
      target = target.subspan(count * b);
    }
  }
}

bool TSGIGraphic::MatchesContent(std::span<const uint8_t> data) {
  // The 512-byte header must be followed by at least one more byte.
  if (data.size() <= kHeaderBytes) return false;
  const uint16_t dimension = bytes::U16BE(data, 4);
  return bytes::U16BE(data, 0) == kMagic && (data[3] == 1 || data[3] == 2) && dimension >= 1 &&
         dimension <= 3;
}

bool TSGIGraphic::ReadHeader(std::span<const uint8_t> data, int) {
  ResetProperties();
  if (!MatchesContent(data)) return false;
  const uint16_t dimension = bytes::U16BE(data, 4);
  bytes_per_sample_ = data[3];
  // Dimension 1 is a single row; dimension 2 or 3 reads the row count at offset 8, and only
  // dimension 3 reads the channel count at offset 10.
  rows_ = dimension == 1 ? 1 : bytes::U16BE(data, 8);
  channels_ = dimension < 3 ? 1 : bytes::U16BE(data, 10);
  // A zero channel count is rejected before any table size or row index depends on it.
  if (channels_ == 0) return false;

  TImageProperties& p = Properties();
  p.options = kImageBigEndian;
  p.width = bytes::U16BE(data, 6);
  p.height = static_cast<int32_t>(rows_);
  p.bits_per_sample = static_cast<uint8_t>(8 * bytes_per_sample_);
  // The property field is 8 bits wide, so a larger count is clamped to 255.
  p.channels = static_cast<uint8_t>(std::min<size_t>(channels_, 255));
  if (channels_ == 3 || channels_ == 4) {
    p.color_scheme = channels_ == 3 ? ColorScheme::kRGB : ColorScheme::kRGBA;
    p.samples_per_pixel = static_cast<uint8_t>(channels_);
    p.has_alpha = channels_ == 4;
  } else {
    p.color_scheme = ColorScheme::kIndexed;
    p.samples_per_pixel = 1;
  }
  p.bits_per_pixel = static_cast<uint8_t>(p.bits_per_sample * p.samples_per_pixel);
  // Storage byte 1 means run-length; every other value is read as verbatim.
  p.compression = data[2] == 1 ? TCompressionKind::kRunLength : TCompressionKind::kNone;
  p.bottom_up = true;
  return p.width > 0 && p.height > 0;
}

// The samples of stored row `row` (0 at the bottom) of `channel`: straight
// from the file when verbatim, else decoded into `buffer`.
std::span<const uint8_t> TSGIGraphic::StoredRow(std::span<const uint8_t> data, size_t row,
                                                size_t channel, std::span<uint8_t> buffer) {
  const size_t row_bytes = buffer.size();
  // Channels are stored one after another, so with 2 rows, row 0 of channel 1 has index 2.
  const size_t index = channel * rows_ + row;
  if (Properties().compression == TCompressionKind::kNone) {
    // Computed in 64 bits so that a large index times the row size cannot wrap before the bounds
    // check.
    const uint64_t at = kHeaderBytes + static_cast<uint64_t>(index) * row_bytes;
    if (!bytes::Holds(data, at, row_bytes)) RaiseStreamReadError(FormatName());
    return data.subspan(static_cast<size_t>(at), row_bytes);
  }
  // The offset table, then the length table, each one 32-bit entry per row
  // of every channel; LoadPixels has checked that both fit.
  const size_t entries = rows_ * channels_;
  // The length entry sits after all offset entries; with 2 rows and 3 channels, entries is 6 and
  // index 2's length is at 512 + 4 × 8 = 544.
  const uint32_t offset = bytes::U32BE(data, kHeaderBytes + 4 * index);
  const uint32_t length = bytes::U32BE(data, kHeaderBytes + 4 * (entries + index));
  if (!bytes::Holds(data, offset, length)) RaiseStreamReadError(FormatName());
  std::span<const uint8_t> source = data.subspan(offset, length);
  std::span<uint8_t> target = buffer;
  TSGIRLEDecoder decoder(static_cast<int>(bytes_per_sample_));
  DecodingScope scope(decoder);
  decoder.DecodeBlock(source, target);
  // The row must decode to exactly width × bytes-per-sample bytes.
  if (!target.empty()) RaiseCompressionError(FormatName());
  return buffer;
}

void TSGIGraphic::LoadPixels(std::span<const uint8_t> data, const GraphicLoadOptions& options) {
  const TImageProperties& p = Properties();
  StartStage(LoadStage::kPreparing);
  const int samples = p.samples_per_pixel;
  const bool indexed = p.color_scheme == ColorScheme::kIndexed;
  TColorManager& cm = ColorManager();
  cm.SetSourceScheme(p.color_scheme);
  cm.SetSourceBitsPerSample(p.bits_per_sample);
  cm.SetSourceSamplesPerPixel(samples);
  cm.SetSourceOptions({.big_endian = true});
  // Colour output is BGR or BGRA with 8 bits per sample; gray stays indexed.
  cm.SetTargetScheme(indexed ? ColorScheme::kIndexed
                             : (samples == 4 ? ColorScheme::kBGRA : ColorScheme::kBGR));
  cm.SetTargetBitsPerSample(8);
  cm.SetTargetSamplesPerPixel(samples);
  if (p.compression == TCompressionKind::kRunLength) {
    // Each stored row of each channel has a 4-byte offset and a 4-byte length, so the whole tables
    // take 8 × rows × channels bytes. Checking them once here lets StoredRow read entries without
    // checks.
    const uint64_t table_bytes = 8ull * rows_ * channels_;
    if (!bytes::Holds(data, kHeaderBytes, table_bytes)) RaiseStreamReadError(FormatName());
  }
  Reset(p.width, p.height, *cm.PixelFormatOf(ColorSide::kTarget), RowOrder::kTopDown,
        options.limits);
  // Indexed images are shown through a gray palette.
  if (indexed) Palette() = cm.GrayPalette(false);

  StartStage(LoadStage::kTransferring);
  const size_t row_bytes = static_cast<size_t>(p.width) * bytes_per_sample_;
  // One buffer per used channel is reused for every row; each buffer's size is the row size that
  // StoredRow reads.
  std::vector<std::vector<uint8_t>> buffers(samples, std::vector<uint8_t>(row_bytes));
  std::vector<std::span<const uint8_t>> planes(samples);
  for (size_t r = 0; r < rows_; ++r) {
    for (int c = 0; c < samples; ++c) planes[c] = StoredRow(data, r, c, buffers[c]);
    // Stored rows count from the bottom, so with a height of 2, stored row 0 lands in image row 1.
    const int y = p.height - 1 - static_cast<int>(r);
    cm.ConvertRow(planes, 0xFF, p.width, std::span<uint8_t>(ScanLine(y), RowBytes()));
    ReportRow(static_cast<int64_t>(r) + 1, p.height);
  }
}

const TGraphicClass& SGIGraphicClass() {
  static constexpr TGraphicClass kClass = ReaderClass<TSGIGraphic>();
  return kClass;
}

}  // namespace qvx
