/*
 * Implements a minimal gray format for the framework's tests. Its files have a 9-byte header: a
 * 4-byte signature, a 16-bit little-endian width and height, and a compression byte. ReadHeader
 * accepts only compression byte 1. LoadPixels sets up the colour manager for 8-bit gray in and
 * out, sizes the bitmap, installs a gray palette and converts the rows one by one. It counts its
 * own calls in pixel_loads. MakeTestGraphicFile builds such files, with a header that may claim a
 * size other than the stored pixels.
 */
#include "io/formats/test_reader.h"

#include <vector>

#include "imaging/byte_order.h"
#include "io/formats/reader_errors.h"

namespace qvx::test {
namespace {

constexpr size_t kHeaderBytes = 9;

}  // namespace

// More than the header is needed, so a file with no pixel bytes is refused.
bool TTestGraphic::MatchesContent(std::span<const uint8_t> data) {
  return data.size() > kHeaderBytes && data[0] == 'Q' && data[1] == 'V' && data[2] == 'X' &&
         data[3] == 'T';
}

bool TTestGraphic::ReadHeader(std::span<const uint8_t> data, int) {
  ResetProperties();
  if (!MatchesContent(data)) return false;
  TImageProperties& p = Properties();
  p.width = bytes::U16LE(data, 4);
  p.height = bytes::U16LE(data, 6);
  // Any other compression byte makes ReadHeader return false after the properties are filled.
  p.compression = data[8] == 1 ? TCompressionKind::kNone : TCompressionKind::kUndefined;
  p.color_scheme = ColorScheme::kGray;
  p.bits_per_sample = 8;
  p.samples_per_pixel = 1;
  p.bits_per_pixel = 8;
  // A zero width or height is not refused here.
  return p.compression == TCompressionKind::kNone;
}

void TTestGraphic::LoadPixels(std::span<const uint8_t> data, const GraphicLoadOptions& options) {
  // Lets tests see whether a load reached the pixel stage.
  ++pixel_loads;
  const TImageProperties& p = Properties();
  StartStage(LoadStage::kPreparing);
  TColorManager& cm = ColorManager();
  cm.SetSourceScheme(ColorScheme::kGray);
  cm.SetSourceBitsPerSample(8);
  cm.SetSourceSamplesPerPixel(1);
  cm.SetTargetScheme(ColorScheme::kGray);
  cm.SetTargetBitsPerSample(8);
  cm.SetTargetSamplesPerPixel(1);
  Reset(p.width, p.height, *cm.PixelFormatOf(ColorSide::kTarget), RowOrder::kTopDown,
        options.limits);
  Palette() = cm.GrayPalette(false);

  StartStage(LoadStage::kTransferring);
  std::span<const uint8_t> pixels = data.subspan(kHeaderBytes);
  const size_t row_bytes = static_cast<size_t>(p.width);
  for (int y = 0; y < p.height; ++y) {
    // A header claiming more rows or wider rows than are stored fails here.
    if (pixels.size() < row_bytes) RaiseStreamReadError(FormatName());
    const std::span<const uint8_t> planes[1] = {pixels.first(row_bytes)};
    cm.ConvertRow(planes, 0xFF, p.width, std::span<uint8_t>(ScanLine(y), RowBytes()));
    pixels = pixels.subspan(row_bytes);
    ReportRow(y + 1, p.height);
  }
}

std::vector<uint8_t> MakeTestGraphicFile(int width, int height, int claimed_width,
                                         int claimed_height) {
  // A negative claim means that the header states the real size.
  if (claimed_width < 0) claimed_width = width;
  if (claimed_height < 0) claimed_height = height;
  std::vector<uint8_t> d = {'Q',
                            'V',
                            'X',
                            'T',
                            static_cast<uint8_t>(claimed_width),
                            static_cast<uint8_t>(claimed_width >> 8),
                            static_cast<uint8_t>(claimed_height),
                            static_cast<uint8_t>(claimed_height >> 8),
                            1};
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) d.push_back(static_cast<uint8_t>(x + y));
  return d;
}

}  // namespace qvx::test
