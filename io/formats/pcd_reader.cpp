/*
 * Reads the uncompressed base resolution of a Photo CD pack, whatever level the header names.
 * ReadHeader checks the signature, reads the orientation and image count, and describes the
 * requested level. LoadPixels then splits the interleaved luma and quarter-size chroma rows into
 * three planes and doubles both chroma planes with DoublePlane. It converts each row from Photo
 * YCC to BGR through the colour manager and, for turned packs, writes each converted row as a
 * column of the upright bitmap.
 */
#include "io/formats/pcd_reader.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "imaging/rounding.h"
#include "imaging/byte_order.h"
#include "io/formats/reader_errors.h"

namespace qvx {
namespace {

// MatchesContent requires more than this many bytes, so the orientation byte at 3586 and the count
// at 10 lie inside checked data.
constexpr size_t kMinimumBytes = 6144;
constexpr size_t kSectorBytes = 2048;
constexpr size_t kSignatureAt = 2048;
constexpr size_t kOrientationAt = 3586;
constexpr size_t kImageCountAt = 10;
// Sector 96 starts at byte 96 × 2048 = 196608.
constexpr size_t kBaseSector = 96;          // level 2 in an image pack
constexpr size_t kOverviewFirstSector = 5;  // the first picture of an overview pack
constexpr int kMaxLevel = 5;
// The base resolution, which is what this reader decodes.
constexpr int kBaseWidth = 768;
constexpr int kBaseHeight = 512;
// The chroma weights Photo YCC derives from (ITU-R BT.709).
constexpr YCbCrCoefficients kPhotoYccCoefficients{0.2125, 0.7154, 0.0721};

// The bounds check comes first, so a short span gives false rather than reading past its end.
bool StartsWith(std::span<const uint8_t> d, size_t at, std::string_view text) {
  return bytes::Holds(d, at, text.size()) &&
         std::memcmp(d.data() + at, text.data(), text.size()) == 0;
}

bool IsTurned(int orientation) { return orientation == 1 || orientation == 3; }

// Rounds the mean to the nearest integer: Mean(156 + 160, 2) is 158.
uint8_t Mean(int sum, int count) { return static_cast<uint8_t>(RoundToInt(double(sum) / count)); }

// A plane of `width` × `height` samples doubled both ways: kept samples at
// even positions, the rounded means of their two or four neighbours between
// them (the last row and column repeat their neighbour).
std::vector<uint8_t> DoublePlane(const std::vector<uint8_t>& plane, int width, int height) {
  const int out_width = 2 * width;
  // The output is 2·width by 2·height, so 384 × 256 chroma becomes 768 × 512.
  std::vector<uint8_t> out(static_cast<size_t>(out_width) * 2 * height);
  // Coordinates past the last row or column clamp to it, so the last output column of a row
  // repeats its kept sample.
  auto at = [&](int x, int y) -> int {
    return plane[static_cast<size_t>(std::min(y, height - 1)) * width + std::min(x, width - 1)];
  };
  for (int y = 0; y < height; ++y) {
    uint8_t* even = &out[static_cast<size_t>(2 * y) * out_width];
    uint8_t* odd = even + out_width;
    for (int x = 0; x < width; ++x) {
      const int a = at(x, y), b = at(x + 1, y), c = at(x, y + 1), d = at(x + 1, y + 1);
      even[2 * x] = static_cast<uint8_t>(a);
      even[2 * x + 1] = Mean(a + b, 2);
      odd[2 * x] = Mean(a + c, 2);
      odd[2 * x + 1] = Mean(a + b + c + d, 4);
    }
  }
  return out;
}

}  // namespace

bool TPCDGraphic::MatchesContent(std::span<const uint8_t> data) {
  return data.size() > kMinimumBytes &&
         (StartsWith(data, 0, "PCD_OPA") || StartsWith(data, kSignatureAt, "PCD"));
}

bool TPCDGraphic::ReadHeader(std::span<const uint8_t> data, int image_index) {
  ResetProperties();
  if (!MatchesContent(data)) return false;
  overview_ = StartsWith(data, 0, "PCD_OPA");
  // Only the two low bits of the orientation byte count.
  orientation_ = data[kOrientationAt] & 3;
  // Overview packs always describe level 0. Other indexes clamp to 0..5, so index 3 gives 1536 ×
  // 1024.
  const int level = overview_ ? 0 : std::clamp(image_index, 0, kMaxLevel);
  TImageProperties& p = Properties();
  p.width = 192 << level;
  p.height = 128 << level;
  if (IsTurned(orientation_)) std::swap(p.width, p.height);
  p.color_scheme = ColorScheme::kPhotoYCC;
  p.bits_per_sample = 8;
  p.samples_per_pixel = 3;
  p.bits_per_pixel = 24;
  p.image_count = bytes::U16BE(data, kImageCountAt);
  // Levels above 2 are marked as Huffman-coded, though LoadPixels reads only the base level.
  p.compression = level <= 2 ? TCompressionKind::kNone : TCompressionKind::kPhotoCdHuffman;
  return true;
}

// What LoadPixels reads: the base resolution at 12 stored bits per pixel
// (full luma, chroma at a quarter).
PictureHeaderFacts TPCDGraphic::DescribePixelData(std::span<const uint8_t> data) const {
  PictureHeaderFacts facts;
  facts.width = kBaseWidth;
  facts.height = kBaseHeight;
  facts.bitmap_bits_per_pixel = 24;
  // One luma byte per pixel plus two chroma planes, each covering a quarter of the pixels, gives
  // 1.5 bytes (12 bits) per pixel.
  facts.stored_bits_per_pixel = 12;
  const size_t start = (overview_ ? kOverviewFirstSector : kBaseSector) * kSectorBytes;
  // Data ending before the pixel start gives 0 available bytes instead of wrapping around.
  facts.available_bytes = data.size() > start ? data.size() - start : 0;
  facts.max_compression_ratio = kRatioUncompressed;
  return facts;
}

TPictureFacts TPCDGraphic::FactsFromHeader() const {
  const bool turned = IsTurned(orientation_);
  return {turned ? kBaseHeight : kBaseWidth, turned ? kBaseWidth : kBaseHeight, 24};
}

void TPCDGraphic::LoadPixels(std::span<const uint8_t> data, const GraphicLoadOptions& options) {
  constexpr int kChromaWidth = kBaseWidth / 2, kChromaHeight = kBaseHeight / 2;
  const size_t start = (overview_ ? kOverviewFirstSector : kBaseSector) * kSectorBytes;
  // Each pair holds 2 × 768 luma bytes and 384 bytes of each chroma plane, 2304 bytes in all, so
  // 256 pairs need 589824 bytes from start.
  const size_t pair_bytes = 2 * kBaseWidth + 2 * kChromaWidth;
  if (!bytes::Holds(data, start, pair_bytes * kChromaHeight)) RaiseStreamReadError(FormatName());

  StartStage(LoadStage::kLoadingData);
  std::vector<uint8_t> luma(static_cast<size_t>(kBaseWidth) * kBaseHeight);
  std::vector<uint8_t> c1(static_cast<size_t>(kChromaWidth) * kChromaHeight);
  std::vector<uint8_t> c2(c1.size());
  for (int pair = 0; pair < kChromaHeight; ++pair) {
    const uint8_t* src = data.data() + start + pair * pair_bytes;
    // The two luma rows of a pair are contiguous, so one copy fills rows 2·pair and 2·pair + 1.
    std::memcpy(&luma[static_cast<size_t>(2 * pair) * kBaseWidth], src, 2 * kBaseWidth);
    std::memcpy(&c1[static_cast<size_t>(pair) * kChromaWidth], src + 2 * kBaseWidth, kChromaWidth);
    std::memcpy(&c2[static_cast<size_t>(pair) * kChromaWidth], src + 2 * kBaseWidth + kChromaWidth,
                kChromaWidth);
    ReportRow(pair + 1, kChromaHeight);
  }

  StartStage(LoadStage::kUpsampling);
  const std::vector<uint8_t> full_c1 = DoublePlane(c1, kChromaWidth, kChromaHeight);
  ReportRow(1, 2);
  const std::vector<uint8_t> full_c2 = DoublePlane(c2, kChromaWidth, kChromaHeight);
  ReportRow(2, 2);

  StartStage(LoadStage::kTransferring);
  TColorManager& cm = ColorManager();
  cm.SetSourceScheme(ColorScheme::kPhotoYCC);
  cm.SetSourceBitsPerSample(8);
  cm.SetSourceSamplesPerPixel(3);
  cm.SetTargetScheme(ColorScheme::kBGR);
  cm.SetTargetBitsPerSample(8);
  cm.SetTargetSamplesPerPixel(3);
  cm.SetYCbCrParameters(kPhotoYccCoefficients, 2, 2);
  const bool turned = IsTurned(orientation_);
  const int width = turned ? kBaseHeight : kBaseWidth;
  const int height = turned ? kBaseWidth : kBaseHeight;
  // The bitmap takes the upright size. The properties are overwritten because the header may have
  // described another level.
  Reset(width, height, TPixelFormat::pf24bit, RowOrder::kTopDown, options.limits);
  Properties().width = width;
  Properties().height = height;
  std::vector<uint8_t> row(static_cast<size_t>(kBaseWidth) * 3);
  for (int y = 0; y < kBaseHeight; ++y) {
    const size_t at = static_cast<size_t>(y) * kBaseWidth;
    const std::span<const uint8_t> planes[3] = {std::span(luma).subspan(at, kBaseWidth),
                                                std::span(full_c1).subspan(at, kBaseWidth),
                                                std::span(full_c2).subspan(at, kBaseWidth)};
    // Upright rows convert straight into the bitmap; turned rows go through row first.
    uint8_t* target = turned ? row.data() : ScanLine(y);
    cm.ConvertRow(planes, 0xFF, kBaseWidth, std::span<uint8_t>(target, row.size()));
    if (turned) {
      // Orientation 1: a quarter turn counter-clockwise; 3: clockwise.
      for (int x = 0; x < kBaseWidth; ++x) {
        // Orientation 1 sends (x, y) to (y, 767 − x), so the stored top right (767, 0) lands at
        // (0, 0). Orientation 3 sends it to (511 − y, x), so the top left lands at (511, 0).
        const int tx = orientation_ == 1 ? y : kBaseHeight - 1 - y;
        const int ty = orientation_ == 1 ? kBaseWidth - 1 - x : x;
        std::memcpy(ScanLine(ty) + 3 * tx, &row[3 * static_cast<size_t>(x)], 3);
      }
    }
    ReportRow(y + 1, kBaseHeight);
  }
}

const TGraphicClass& PCDGraphicClass() {
  // Built once as a constant by ReaderClass.
  static constexpr TGraphicClass kClass = ReaderClass<TPCDGraphic>();
  return kClass;
}

}  // namespace qvx
