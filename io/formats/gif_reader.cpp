/*
 * Reads the first image of a GIF into an 8-bit indexed bitmap. ReadHeader walks the screen
 * descriptor, the global colour table and any extension blocks up to the first image descriptor,
 * and stores the table positions and the offset of the image data in members. LoadPixels depends
 * on those members, so it must follow a successful ReadHeader. It builds the palette from the
 * local table, else the global one, joins the image's sub-blocks, LZW-decodes the whole image into
 * an index buffer, and then copies the rows through the colour manager, putting interlaced rows
 * back in order.
 */
#include "io/formats/gif_reader.h"

#include <algorithm>
#include <array>
#include <vector>

#include "imaging/byte_order.h"
#include "io/formats/reader_errors.h"

namespace qvx {
namespace {

constexpr std::string_view kName = "GIF";
// 6 signature bytes plus the 7-byte logical screen descriptor; a global table starts here.
constexpr size_t kScreenDescriptorEnd = 13;
constexpr int kMaxCodeBits = 12;
// 4096 table entries, the limit for 12-bit codes.
constexpr int kMaxCodes = 1 << kMaxCodeBits;

// Reads the little-endian bit stream of LZW codes.
class CodeReader {
 public:
  explicit CodeReader(std::span<const uint8_t> source) : source_(source) {}
  // The next code of `bits` bits, or -1 at the end of the data.
  int Next(int bits) {
    // Appends whole bytes above the bits already held until a code fits. For example, with 9 bits
    // and an empty buffer it reads two bytes (16 bits), returns the low 9 and keeps 7.
    while (count_ < bits) {
      // A code cut short by the end of the data is dropped, and the bits still held are lost.
      if (pos_ == source_.size()) return -1;
      buffer_ |= uint32_t{source_[pos_++]} << count_;
      count_ += 8;
    }
    const int code = static_cast<int>(buffer_ & ((1u << bits) - 1));
    buffer_ >>= bits;
    count_ -= bits;
    return code;
  }
  // Whole bytes taken, including a last byte that is only partly used.
  size_t Consumed() const { return pos_; }

 private:
  std::span<const uint8_t> source_;
  size_t pos_ = 0;
  uint32_t buffer_ = 0;
  int count_ = 0;
};

// Skips data sub-blocks from `pos`; returns the position after the
// terminator, or the end of the data when it is missing.
size_t SkipSubBlocks(std::span<const uint8_t> data, size_t pos) {
  // Each sub-block is a length byte followed by that many bytes, and a zero length ends the chain.
  // A length that runs past the end of the data ends the loop, which then returns data.size().
  while (pos < data.size()) {
    const size_t size = data[pos];
    if (size == 0) return pos + 1;
    pos += 1 + size;
  }
  return data.size();
}

// The data of the sub-blocks from `pos`, joined; a last block cut short by
// the end of the file keeps the bytes that are there.
std::vector<uint8_t> JoinSubBlocks(std::span<const uint8_t> data, size_t pos) {
  std::vector<uint8_t> joined;
  while (pos < data.size() && data[pos] != 0) {
    // Clamps a block to the bytes present: a length byte of 200 with only 50 bytes after it takes
    // those 50.
    const size_t size = std::min<size_t>(data[pos], data.size() - pos - 1);
    joined.insert(joined.end(), data.begin() + static_cast<ptrdiff_t>(pos + 1),
                  data.begin() + static_cast<ptrdiff_t>(pos + 1 + size));
    pos += 1 + size;
  }
  return joined;
}

// The picture row that row `index` of an interlaced image belongs to
// (GIF89a appendix E: rows 0, 8, ...; 4, 12, ...; 2, 6, ...; 1, 3, ...).
int InterlacedRow(int index, int height) {
  constexpr std::array<std::pair<int, int>, 4> kPasses = {{{0, 8}, {4, 8}, {2, 4}, {1, 2}}};
  for (const auto& [start, step] : kPasses) {
    // Rows in this pass, rounded up. For height 5 the passes hold 1, 1, 1 and 2 rows, so index 3
    // is the second row of the last pass: 1 + 1 × 2 = 3.
    const int rows = height > start ? (height - start + step - 1) / step : 0;
    if (index < rows) return start + index * step;
    index -= rows;
  }
  // Reached only for an index of height or more, since the four passes cover exactly height rows.
  return 0;
}

}  // namespace

TGIFLZWDecoder::TGIFLZWDecoder(int initial_code_size) : initial_code_size_(initial_code_size) {}

void TGIFLZWDecoder::DecodeBlock(std::span<const uint8_t>& source, std::span<uint8_t>& target) {
  // Codes below clear stand for themselves as bytes; the first free code is clear + 2.
  const int clear = 1 << initial_code_size_;
  const int end = clear + 1;
  // prefix, suffix and first describe each code's string as its prefix code, its last byte and its
  // first byte. stack gathers one string's bytes in reverse.
  std::vector<uint16_t> prefix(kMaxCodes);
  std::vector<uint8_t> suffix(kMaxCodes), first(kMaxCodes), stack(kMaxCodes + 1);
  for (int i = 0; i < clear; ++i) suffix[i] = first[i] = static_cast<uint8_t>(i);

  CodeReader reader(source);
  // previous < 0 means no code has been read since the start or the last clear, so there is
  // nothing yet to extend into a new entry.
  int bits = initial_code_size_ + 1, next = clear + 2, previous = -1;
  size_t out = 0;
  while (out < target.size()) {
    const int code = reader.Next(bits);
    // Ending without error leaves the target partly filled; the caller decides whether that is an
    // error.
    if (code < 0 || code == end) break;
    if (code == clear) {
      bits = initial_code_size_ + 1;
      next = clear + 2;
      previous = -1;
      continue;
    }
    // A code above next is not defined yet, and the first code after a clear must be a literal
    // byte.
    if (code > next || (previous < 0 && code >= clear)) RaiseCompressionError(kName);
    // The string of `code`; the one code not yet in the table (KwKwK) is the
    // previous string followed by its own first byte.
    size_t depth = 0;
    int walk = code;
    if (code == next) {
      // KwKwK needs a previous string and a free table slot to stand for.
      if (previous < 0 || next >= kMaxCodes) RaiseCompressionError(kName);
      stack[depth++] = first[previous];
      walk = previous;
    }
    // Follows the prefix chain back to a literal, pushing each code's last byte.
    while (walk >= clear) {
      stack[depth++] = suffix[walk];
      walk = prefix[walk];
    }
    stack[depth++] = static_cast<uint8_t>(walk);
    const uint8_t head = static_cast<uint8_t>(walk);
    while (depth > 0 && out < target.size()) target[out++] = stack[--depth];

    // The new entry is the previous string plus this string's first byte. Once 4096 entries exist
    // the table stops growing until a clear.
    if (previous >= 0 && next < kMaxCodes) {
      prefix[next] = static_cast<uint16_t>(previous);
      suffix[next] = head;
      first[next] = first[previous];
      ++next;
      // Widens the code when the next entry needs another bit. With code size 8, bits start at 9
      // and next at 258; when next reaches 512, bits become 10. The width stays at 12.
      if (next == (1 << bits) && bits < kMaxCodeBits) ++bits;
    }
    previous = code;
  }
  // The source advances by whole bytes, including a partly read last one.
  source = source.subspan(reader.Consumed());
  target = target.subspan(out);
}

bool TGIFGraphic::MatchesContent(std::span<const uint8_t> data) {
  auto upper = [](uint8_t c) { return static_cast<uint8_t>(c >= 'a' && c <= 'z' ? c - 32 : c); };
  return data.size() > 22 && upper(data[0]) == 'G' && upper(data[1]) == 'I' &&
         upper(data[2]) == 'F';
}

// The image index is ignored, so the first image is always read. Both tables are reset so the
// positions from an earlier file do not carry over.
bool TGIFGraphic::ReadHeader(std::span<const uint8_t> data, int) {
  ResetProperties();
  global_table_ = local_table_ = {};
  if (!MatchesContent(data)) return false;
  TImageProperties& p = Properties();
  // MatchesContent guaranteed more than 22 bytes, so bytes 3 to 10 are in range. For "89a" the
  // version is 8 × 10 + 9 = 89.
  if (data[3] < '0' || data[3] > '9' || data[4] < '0' || data[4] > '9') return false;
  p.version = static_cast<uint32_t>((data[3] - '0') * 10 + (data[4] - '0'));
  const int screen_width = bytes::U16LE(data, 6), screen_height = bytes::U16LE(data, 8);
  size_t pos = kScreenDescriptorEnd;
  if (data[10] & 0x80) {
    // The flag's low 3 bits n give 2 << n entries, so n = 7 gives 256 entries of 3 bytes each.
    global_table_ = {pos, 2 << (data[10] & 7)};
    pos += 3 * static_cast<size_t>(global_table_.entries);
  }
  // Find the first image descriptor, skipping extensions.
  while (pos < data.size() && data[pos] == 0x21) pos = SkipSubBlocks(data, pos + 2);
  // 0x2C starts an image descriptor: 10 bytes, plus at least the code-size byte after it.
  if (pos >= data.size() || data[pos] != 0x2C || data.size() - pos < 11) return false;
  // The descriptor holds left and top at +1 and +3, width at +5, height at +7 and the flags at +9.
  const int flags = data[pos + 9];
  p.width = bytes::U16LE(data, pos + 5);
  p.height = bytes::U16LE(data, pos + 7);
  // A zero size takes the screen's size.
  if (p.width == 0) p.width = screen_width;
  if (p.height == 0) p.height = screen_height;
  pos += 10;
  if (flags & 0x80) {
    local_table_ = {pos, 2 << (flags & 7)};
    pos += 3 * static_cast<size_t>(local_table_.entries);
  }
  // There must be a byte left for the LZW minimum code size.
  if (pos >= data.size()) return false;
  image_data_offset_ = pos;
  p.interlaced = (flags & 0x40) != 0;
  p.local_color_table = (flags & 0x80) != 0;
  p.color_scheme = ColorScheme::kIndexed;
  p.bits_per_sample = 8;
  p.samples_per_pixel = 1;
  p.bits_per_pixel = 8;
  p.compression = TCompressionKind::kLzw;
  p.image_count = 1;
  return true;
}

void TGIFGraphic::LoadPixels(std::span<const uint8_t> data, const GraphicLoadOptions& options) {
  const TImageProperties& p = Properties();
  StartStage(LoadStage::kPreparing);
  TColorManager& cm = ColorManager();
  cm.SetSourceScheme(ColorScheme::kIndexed);
  cm.SetTargetScheme(ColorScheme::kIndexed);
  cm.SetSourceBitsPerSample(8);
  cm.SetTargetBitsPerSample(8);
  cm.SetSourceSamplesPerPixel(1);
  cm.SetTargetSamplesPerPixel(1);
  // Allocates the bitmap under the load's limits before anything is decoded.
  Reset(p.width, p.height, TPixelFormat::pf8bit, RowOrder::kTopDown, options.limits);
  const ColorTable& table = p.local_color_table ? local_table_ : global_table_;
  if (table.entries > 0) {
    const std::span<const uint8_t> planes[1] = {
        data.subspan(table.offset,
                     std::min(data.size() - table.offset, static_cast<size_t>(table.entries) * 3))};
    Palette() = cm.PaletteFromColorMap(planes, 1, table.entries);
  }

  StartStage(LoadStage::kLoadingData);
  const int code_size = data[image_data_offset_];
  // 1 to 8 bits keeps the clear code at most 256 and the literals within one byte.
  if (code_size < 1 || code_size > 8) RaiseCompressionError(kName);
  const std::vector<uint8_t> packed = JoinSubBlocks(data, image_data_offset_ + 1);
  // The whole image first: interlaced rows arrive out of order.
  const size_t width = static_cast<size_t>(p.width);
  std::vector<uint8_t> indices(width * static_cast<size_t>(p.height));
  std::span<const uint8_t> source(packed);
  std::span<uint8_t> target(indices);
  TGIFLZWDecoder decoder(code_size);
  {
    // The scope brings decoding to an end even when DecodeBlock throws.
    DecodingScope scope(decoder);
    decoder.DecodeBlock(source, target);
  }
  // Image data that ends (or says it ends) before the last pixel.
  if (!target.empty()) RaiseStreamReadError(kName);

  StartStage(LoadStage::kTransferring);
  for (int i = 0; i < p.height; ++i) {
    // Stored row i goes to the picture row its interlace pass gives it.
    const int y = p.interlaced ? InterlacedRow(i, p.height) : i;
    const std::span<const uint8_t> planes[1] = {
        std::span<const uint8_t>(indices).subspan(static_cast<size_t>(i) * width, width)};
    cm.ConvertRow(planes, 0xFF, p.width, std::span<uint8_t>(ScanLine(y), RowBytes()));
    ReportRow(i + 1, p.height);
  }
}

const TGraphicClass& GIFGraphicClass() {
  static constexpr TGraphicClass kClass = ReaderClass<TGIFGraphic>();
  return kClass;
}

}  // namespace qvx
