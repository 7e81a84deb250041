#include "io/formats/pnm_reader.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <vector>

#include "imaging/byte_order.h"
#include "imaging/files.h"
#include "imaging/rounding.h"
#include "io/formats/reader_errors.h"

namespace qvx {
namespace {

// Larger numbers than this are never a sensible size or sample.
constexpr uint32_t kNumberCap = 1u << 30;
constexpr uint32_t kLargestMaxValue = 65535;

bool IsDigit(uint8_t c) { return c >= '0' && c <= '9'; }

// Reads the numbers of a header or of plain data. Anything that is not a
// digit separates numbers; "#" starts a comment that runs to the end of the
// line (pbm(5)).
class NumberScanner {
 public:
  NumberScanner(std::span<const uint8_t> data, size_t pos) : data_(data), pos_(pos) {}

  // Moves to the next digit; false at the end of the data.
  bool SkipToDigit() {
    while (pos_ < data_.size() && !IsDigit(data_[pos_])) {
      if (data_[pos_] == '#') {
        while (pos_ < data_.size() && data_[pos_] != '\n' && data_[pos_] != '\r') ++pos_;
      } else {
        ++pos_;
      }
    }
    return pos_ < data_.size();
  }

  // The next decimal number, or nothing when the data ends first or the
  // number is absurdly large.
  std::optional<uint32_t> Next() {
    if (!SkipToDigit()) return std::nullopt;
    uint64_t value = 0;
    while (pos_ < data_.size() && IsDigit(data_[pos_])) {
      value = value * 10 + (data_[pos_++] - '0');
      if (value > kNumberCap) return std::nullopt;
    }
    return static_cast<uint32_t>(value);
  }

  // The next single digit (plain bitmaps may run their bits together).
  std::optional<uint8_t> NextDigit() {
    if (!SkipToDigit()) return std::nullopt;
    return static_cast<uint8_t>(data_[pos_++] - '0');
  }

  size_t Position() const { return pos_; }

 private:
  std::span<const uint8_t> data_;
  size_t pos_;
};

bool IsBitmapKind(int kind) { return kind == 1 || kind == 4; }
bool IsPixmapKind(int kind) { return kind == 3 || kind == 6; }
bool IsPlainKind(int kind) { return kind <= 3; }

// value × 255 ÷ max, rounded, for every value up to max.
std::vector<uint8_t> ScaleTable(uint32_t max_value) {
  std::vector<uint8_t> table(max_value + 1);
  for (uint32_t v = 0; v <= max_value; ++v)
    table[v] = static_cast<uint8_t>(RoundToInt(v * 255.0 / max_value));
  return table;
}

void SetBit(std::vector<uint8_t>& row, size_t x) {
  row[x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
}

// R, G, B samples into B, G, R pixels.
void RgbToBgr(const uint8_t* from, size_t pixels, uint8_t* to) {
  for (size_t i = 0; i < pixels; ++i, from += 3, to += 3) {
    const uint8_t r = from[0], g = from[1], b = from[2];
    to[0] = b;
    to[1] = g;
    to[2] = r;
  }
}

// The header of a raw map lies in this many first bytes of any sensible file (a
// comment may make it longer; such a file is read whole).
constexpr size_t kFileHeadBytes = 4096;
// Rows are read from a file in chunks of about this size.
constexpr size_t kFileChunkBytes = size_t{1} << 20;

}  // namespace

bool TPPMGraphic::MatchesContent(std::span<const uint8_t> data) {
  return data.size() > 10 && data[0] == 'P' && data[1] >= '1' && data[1] <= '6';
}

bool TPPMGraphic::ReadHeader(std::span<const uint8_t> data, int) {
  ResetProperties();
  kind_ = 0;
  max_value_ = 0;
  if (!MatchesContent(data)) return false;
  const int kind = data[1] - '0';
  NumberScanner scanner(data, 2);
  const auto width = scanner.Next();
  const auto height = scanner.Next();
  const auto max_value = IsBitmapKind(kind) ? std::optional<uint32_t>(1) : scanner.Next();
  if (!width || !height || !max_value || *width == 0 || *height == 0 || *max_value == 0 ||
      *max_value > kLargestMaxValue)
    return false;
  // One whitespace byte ends the header of a raw file.
  data_start_ = scanner.Position() + 1;
  kind_ = kind;
  max_value_ = *max_value;

  TImageProperties& p = Properties();
  p.version = static_cast<uint32_t>(kind);
  p.width = static_cast<int32_t>(*width);
  p.height = static_cast<int32_t>(*height);
  p.compression = TCompressionKind::kNone;
  if (IsBitmapKind(kind)) {
    p.color_scheme = ColorScheme::kGray;
    p.options = kImageMinIsWhite;  // 1 is black
    p.bits_per_sample = 1;
    p.samples_per_pixel = 1;
  } else {
    p.color_scheme = IsPixmapKind(kind) ? ColorScheme::kRGB : ColorScheme::kGray;
    p.bits_per_sample = max_value_ > 255 ? 16 : 8;
    p.samples_per_pixel = IsPixmapKind(kind) ? 3 : 1;
  }
  p.bits_per_pixel = static_cast<uint8_t>(p.bits_per_sample * p.samples_per_pixel);
  return true;
}

void TPPMGraphic::PrepareBitmap(const GraphicLoadOptions& options) {
  const TImageProperties& p = Properties();
  StartStage(LoadStage::kPreparing);
  const bool bitmap = IsBitmapKind(kind_);
  const int samples = IsPixmapKind(kind_) ? 3 : 1;
  TColorManager& cm = ColorManager();
  cm.SetSourceScheme(samples == 3 ? ColorScheme::kRGB : ColorScheme::kGray);
  cm.SetSourceBitsPerSample(bitmap ? 1 : 8);
  cm.SetSourceSamplesPerPixel(samples);
  cm.SetTargetScheme(samples == 3 ? ColorScheme::kBGR : ColorScheme::kGray);
  cm.SetTargetBitsPerSample(bitmap ? 1 : 8);
  cm.SetTargetSamplesPerPixel(samples);
  Reset(p.width, p.height, *cm.PixelFormatOf(ColorSide::kTarget), RowOrder::kTopDown,
        options.limits);
  if (samples == 1) Palette() = cm.GrayPalette(bitmap);
}

void TPPMGraphic::LoadPixels(std::span<const uint8_t> data, const GraphicLoadOptions& options) {
  PrepareBitmap(options);
  StartStage(LoadStage::kTransferring);
  if (IsPlainKind(kind_)) {
    IsBitmapKind(kind_) ? LoadPlainBits(data) : LoadPlainSamples(data, IsPixmapKind(kind_) ? 3 : 1);
  } else {
    IsBitmapKind(kind_) ? LoadRawBits(data) : LoadRawSamples(data, IsPixmapKind(kind_) ? 3 : 1);
  }
}

void TPPMGraphic::LoadFromFile(const std::filesystem::path& path,
                               const GraphicLoadOptions& options) {
  const TReadOnlyFile file(path);
  std::vector<uint8_t> head(static_cast<size_t>(std::min<uint64_t>(file.Size(), kFileHeadBytes)));
  head.resize(file.ReadAt(0, head));
  const auto whole_in_file = [&] {
    if (head.size() == file.Size() || !ReadHeader(head, 0) || !HoldsBitmapBytes() ||
        data_start_ > head.size())
      return false;
    const uint64_t rows = static_cast<uint64_t>(Properties().height);
    const uint64_t row_bytes = RawRowBytes();
    return (file.Size() - data_start_) / row_bytes >= rows;
  };
  // Anything else (plain or 16-bit samples, a cut-short file, a pipe) takes the
  // whole-file way, which also gives every refusal its usual message.
  if (!whole_in_file()) return LoadFromBytes(ReadWholeFile(path), options);

  LoadGuarded(options, [&] {
    PictureHeaderFacts facts = DescribePixelData(head);
    facts.available_bytes = file.Size();
    CheckPictureHeader(facts, options.limits);
    PrepareBitmap(options);
    StartStage(LoadStage::kTransferring);
    const size_t row_bytes = RawRowBytes();
    const int chunk_rows = static_cast<int>(std::max<size_t>(1, kFileChunkBytes / row_bytes));
    std::vector<uint8_t> chunk(static_cast<size_t>(std::min(chunk_rows, Height())) * row_bytes);
    for (int y = 0; y < Height(); y += chunk_rows) {
      const int rows = std::min(chunk_rows, Height() - y);
      const std::span<uint8_t> into(chunk.data(), static_cast<size_t>(rows) * row_bytes);
      // The file may have shrunk since its size was taken.
      if (file.ReadAt(data_start_ + static_cast<uint64_t>(y) * row_bytes, into) != into.size())
        RaiseStreamReadError(StreamReadName());
      CopyRawRows(y, rows, chunk.data());
    }
  });
}

bool TPPMGraphic::HoldsBitmapBytes() const {
  return !IsPlainKind(kind_) && !IsBitmapKind(kind_) && max_value_ == 255;
}

size_t TPPMGraphic::RawRowBytes() const {
  return static_cast<size_t>(Properties().width) * (IsPixmapKind(kind_) ? 3 : 1);
}

void TPPMGraphic::CopyRawRows(int first_row, int rows, const uint8_t* from) {
  const size_t width = static_cast<size_t>(Width());
  const size_t row_bytes = RawRowBytes();
  for (int y = first_row; y < first_row + rows; ++y, from += row_bytes) {
    if (IsPixmapKind(kind_))
      RgbToBgr(from, width, ScanLine(y));
    else
      std::memcpy(ScanLine(y), from, row_bytes);
  }
  ReportRow(first_row + rows, Height());
}

void TPPMGraphic::ConvertRow(int y, std::span<const uint8_t> row) {
  const std::span<const uint8_t> planes[1] = {row};
  ColorManager().ConvertRow(planes, 0xFF, Width(), std::span<uint8_t>(ScanLine(y), RowBytes()));
  ReportRow(y + 1, Height());
}

void TPPMGraphic::LoadPlainBits(std::span<const uint8_t> data) {
  NumberScanner scanner(data, data_start_ - 1);
  const size_t width = static_cast<size_t>(Width());
  std::vector<uint8_t> row((width + 7) / 8);
  for (int y = 0; y < Height(); ++y) {
    std::fill(row.begin(), row.end(), 0);
    for (size_t x = 0; x < width; ++x) {
      const auto bit = scanner.NextDigit();
      if (!bit) RaiseStreamReadError(StreamReadName());
      if (*bit != 0) SetBit(row, x);
    }
    ConvertRow(y, row);
  }
}

void TPPMGraphic::LoadPlainSamples(std::span<const uint8_t> data, int samples) {
  NumberScanner scanner(data, data_start_ - 1);
  const std::vector<uint8_t> scale = ScaleTable(max_value_);
  std::vector<uint8_t> row(static_cast<size_t>(Width()) * samples);
  for (int y = 0; y < Height(); ++y) {
    for (uint8_t& sample : row) {
      const auto value = scanner.Next();
      if (!value) RaiseStreamReadError(StreamReadName());
      sample = scale[std::min(*value, max_value_)];
    }
    ConvertRow(y, row);
  }
}

void TPPMGraphic::LoadRawBits(std::span<const uint8_t> data) {
  const size_t row_bytes = (static_cast<size_t>(Width()) + 7) / 8;
  std::span<const uint8_t> rest = data.subspan(std::min(data_start_, data.size()));
  for (int y = 0; y < Height(); ++y) {
    if (rest.size() < row_bytes) RaiseStreamReadError(StreamReadName());
    ConvertRow(y, rest.first(row_bytes));
    rest = rest.subspan(row_bytes);
  }
}

void TPPMGraphic::LoadRawSamples(std::span<const uint8_t> data, int samples) {
  std::span<const uint8_t> rest = data.subspan(std::min(data_start_, data.size()));
  if (HoldsBitmapBytes()) {
    // Whole rows as they are; a short file still gets its complete rows first.
    const size_t row_bytes = RawRowBytes();
    const int rows = static_cast<int>(std::min<size_t>(rest.size() / row_bytes, Height()));
    CopyRawRows(0, rows, rest.data());
    if (rows < Height()) RaiseStreamReadError(StreamReadName());
    return;
  }
  const bool wide = max_value_ > 255;
  const size_t count = static_cast<size_t>(Width()) * samples;
  const size_t row_bytes = count * (wide ? 2 : 1);
  const std::vector<uint8_t> scale = ScaleTable(max_value_);
  std::vector<uint8_t> row(count);
  for (int y = 0; y < Height(); ++y) {
    if (rest.size() < row_bytes) RaiseStreamReadError(StreamReadName());
    for (size_t i = 0; i < count; ++i) {
      const uint32_t value = wide ? bytes::U16BE(rest, 2 * i) : rest[i];
      row[i] = scale[std::min(value, max_value_)];
    }
    ConvertRow(y, row);
    rest = rest.subspan(row_bytes);
  }
}

const TGraphicClass& PPMGraphicClass() {
  static constexpr TGraphicClass kClass = ReaderClass<TPPMGraphic>();
  return kClass;
}

}  // namespace qvx
