/*
 * Reads RLA images: a 740-byte big-endian header, a table of 4-byte row offsets right after it,
 * and for each row one run-length record per channel, each led by a 2-byte length. MatchesContent
 * and ReadHeader take the size, orientation and channel counts from the header. LoadPixels accepts
 * only 8-bit RGB with an optional 8-bit matte. It decodes each row's channels into separate planes
 * with TRLADecoder and has the colour manager interleave them into BGR or BGRA rows.
 */
#include "io/formats/rla_reader.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "imaging/byte_order.h"
#include "io/formats/reader_errors.h"

namespace qvx {
namespace {

constexpr size_t kHeaderBytes = 740;
// Header fields, as the Wavefront layout places them.
constexpr size_t kActiveLeft = 8;
constexpr size_t kActiveRight = 10;
constexpr size_t kActiveBottom = 12;
constexpr size_t kActiveTop = 14;
constexpr size_t kColorChannels = 20;
constexpr size_t kMatteChannels = 22;
constexpr size_t kRevision = 26;
constexpr size_t kGamma = 28;
constexpr size_t kGammaLength = 16;
constexpr size_t kChannelText = 580;  // after the aspect text (24) and ratio (8)
constexpr size_t kChannelTextLength = 32;
constexpr size_t kChannelBits = 658;
constexpr size_t kMatteBits = 662;

// A fixed-size text field up to its first zero byte, in lower case.
std::string TextField(std::span<const uint8_t> d, size_t at, size_t length) {
  // The caller must hold at least at + length bytes; MatchesContent checks for the full header
  // before its first call.
  std::string text;
  for (size_t i = 0; i < length && d[at + i] != 0; ++i)
    text += static_cast<char>(std::tolower(d[at + i]));
  return text;
}

}  // namespace

void TRLADecoder::DecodeBlock(std::span<const uint8_t>& source, std::span<uint8_t>& target) {
  while (!target.empty() && !source.empty()) {
    // The count byte is signed. 0 to 127 repeats the next byte count + 1 times, and -1 to -128
    // copies -count literal bytes: 0x02 0x07 gives 7 7 7, and 0xFE 0x0A 0x0B gives 0x0A 0x0B.
    const int count = static_cast<int8_t>(source[0]);
    source = source.subspan(1);
    if (count >= 0) {
      // A run count with no byte after it ends decoding and leaves the target short, for the
      // caller to detect.
      if (source.empty()) return;
      // Runs and literals are clipped to the room left, so anything past the end of the row is
      // dropped.
      const size_t n = std::min<size_t>(static_cast<size_t>(count) + 1, target.size());
      std::memset(target.data(), source[0], n);
      source = source.subspan(1);
      target = target.subspan(n);
    } else {
      const size_t n = std::min({static_cast<size_t>(-count), target.size(), source.size()});
      std::memcpy(target.data(), source.data(), n);
      source = source.subspan(n);
      target = target.subspan(n);
    }
  }
}

bool TRLAGraphic::MatchesContent(std::span<const uint8_t> data) {
  if (data.size() <= kHeaderBytes) return false;
  // The revision field must hold 0xFF 0xFE.
  if (data[kRevision] != 0xFF || data[kRevision + 1] != 0xFE) return false;
  const std::string space = TextField(data, kChannelText, kChannelTextLength);
  // The match ignores case because TextField lowers the text.
  return space == "rgb" || space == "xyz";
}

bool TRLAGraphic::ReadHeader(std::span<const uint8_t> data, int) {
  ResetProperties();
  if (!MatchesContent(data)) return false;
  xyz_ = TextField(data, kChannelText, kChannelTextLength) == "xyz";
  color_channels_ = bytes::S16BE(data, kColorChannels);
  matte_channels_ = bytes::S16BE(data, kMatteChannels);
  matte_bits_ = bytes::S16BE(data, kMatteBits);
  const int left = bytes::S16BE(data, kActiveLeft), right = bytes::S16BE(data, kActiveRight);
  const int bottom = bytes::S16BE(data, kActiveBottom), top = bytes::S16BE(data, kActiveTop);
  const int channel_bits = bytes::S16BE(data, kChannelBits);

  TImageProperties& p = Properties();
  p.options = kImageBigEndian;
  // Bounds are inclusive, so left 0 and right 23 give width 24. A bottom value below top marks
  // rows stored bottom up.
  p.width = right - left + 1;
  p.height = std::abs(bottom - top) + 1;
  p.bottom_up = bottom < top;
  p.bits_per_sample = static_cast<uint8_t>(std::clamp(channel_bits, 0, 255));
  // The matte adds a sample only when exactly one matte channel is present; counts are clamped
  // into a byte.
  const int samples = color_channels_ + (matte_channels_ == 1 ? 1 : 0);
  p.samples_per_pixel = static_cast<uint8_t>(std::clamp(samples, 0, 255));
  p.has_alpha = matte_channels_ == 1;
  p.color_scheme = p.has_alpha ? ColorScheme::kRGBA : ColorScheme::kRGB;
  p.bits_per_pixel = static_cast<uint8_t>(std::min(p.bits_per_sample * p.samples_per_pixel, 255));
  p.channels = p.samples_per_pixel;
  p.compression = TCompressionKind::kRunLength;
  const std::string gamma = TextField(data, kGamma, kGammaLength);
  const double value = std::strtod(gamma.c_str(), nullptr);
  // Gamma is stored as decimal text. Text that does not parse yields 0, and it and anything at or
  // beyond 100 are ignored.
  if (value > 0 && value < 100) p.file_gamma = static_cast<float>(value);
  // A right bound before left gives a width of 0 or less, and that returns false.
  return p.width > 0;
}

void TRLAGraphic::LoadPixels(std::span<const uint8_t> data, const GraphicLoadOptions& options) {
  const TImageProperties& p = Properties();
  StartStage(LoadStage::kPreparing);
  // Only 8-bit RGB samples, with an 8-bit matte, have a reading here.
  if (xyz_ || color_channels_ != 3 || p.bits_per_sample != 8 || (p.has_alpha && matte_bits_ != 8))
    RaiseInvalidColorFormat(FormatName());
  const int samples = p.samples_per_pixel;
  TColorManager& cm = ColorManager();
  cm.SetSourceScheme(p.color_scheme);
  cm.SetSourceBitsPerSample(8);
  cm.SetSourceSamplesPerPixel(samples);
  cm.SetTargetScheme(p.has_alpha ? ColorScheme::kBGRA : ColorScheme::kBGR);
  cm.SetTargetBitsPerSample(8);
  cm.SetTargetSamplesPerPixel(samples);
  const uint64_t rows = static_cast<uint64_t>(p.height);
  // The row offset table, 4 bytes per row, must fit after the header before the bitmap is
  // allocated.
  if (!bytes::Holds(data, kHeaderBytes, 4 * rows)) RaiseStreamReadError(FormatName());
  Reset(p.width, p.height, *cm.PixelFormatOf(ColorSide::kTarget), RowOrder::kTopDown,
        options.limits);

  StartStage(LoadStage::kTransferring);
  const size_t width = static_cast<size_t>(p.width);
  // One buffer per sample, each one row wide and reused for every row. The spans in planes stay
  // valid because the buffers are never resized.
  std::vector<std::vector<uint8_t>> buffers(samples, std::vector<uint8_t>(width));
  std::vector<std::span<const uint8_t>> planes(buffers.begin(), buffers.end());
  TRLADecoder decoder;
  DecodingScope scope(decoder);
  for (int i = 0; i < p.height; ++i) {
    // Offsets count from the start of the file, and each row's channel records follow one another
    // from there.
    size_t at = bytes::U32BE(data, kHeaderBytes + 4 * static_cast<size_t>(i));
    for (int c = 0; c < samples; ++c) {
      if (!bytes::Holds(data, at, 2)) RaiseStreamReadError(FormatName());
      const size_t length = bytes::U16BE(data, at);
      at += 2;
      if (!bytes::Holds(data, at, length)) RaiseStreamReadError(FormatName());
      std::span<const uint8_t> source = data.subspan(at, length);
      std::span<uint8_t> target(buffers[c]);
      decoder.DecodeBlock(source, target);
      // Each record must fill the whole row: a short record fails, while surplus source bytes are
      // ignored.
      if (!target.empty()) RaiseCompressionError(FormatName());
      at += length;
    }
    // The bitmap is top-down, so file row i goes to row height − 1 − i when the file is stored
    // bottom up.
    const int y = p.bottom_up ? p.height - 1 - i : i;
    cm.ConvertRow(planes, 0xFF, p.width, std::span<uint8_t>(ScanLine(y), RowBytes()));
    ReportRow(i + 1, p.height);
  }
}

const TGraphicClass& RLAGraphicClass() {
  // A single class record, built at compile time and returned to every caller.
  static constexpr TGraphicClass kClass = ReaderClass<TRLAGraphic>();
  return kClass;
}

}  // namespace qvx
