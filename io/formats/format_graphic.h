// The base of the file format readers. A reader is a bitmap that knows how
// to read one file format in three steps:
//   sniff   — a static MatchesContent(bytes) looks at the start of the data;
//   header  — ReadHeader fills the TImageProperties record, decoding nothing;
//   pixels  — LoadPixels decodes and converts the rows into the bitmap
//             through the graphic's TColorManager.
// LoadFromBytes runs them in that order with the shared header check
// (io/header_check.h) between header and pixels, so no reader allocates for
// a picture the limits or the file's size refuse. Readers are given the whole
// bytes of a file, never a path; every offset they read is checked against
// them.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "imaging/bitmap.h"
#include "io/color_manager.h"
#include "io/header_check.h"
#include "io/picture.h"
#include "io/progress.h"

namespace qvx {

// How the pixel data of a file is compressed.
enum class TCompressionKind : uint8_t {
  kUndefined = 0,
  kNone = 1,
  kRunLength = 2,  // the format's own run-length scheme
  kPackBits = 3,
  kLzw = 4,
  kCcittFax3 = 5,
  kCcittHuffman = 6,
  kCcittFax4 = 7,
  kCcittHuffmanWordAligned = 8,
  kDeflate = 9,
  kJpeg = 10,
  kOldStyleJpeg = 11,
  kThunderScan = 12,
  kNeXT = 13,
  kIt8CtPad = 14,
  kIt8Lw = 15,
  kIt8Mp = 16,
  kIt8Bl = 17,
  kPixarFilm = 18,
  kPixarLog = 19,
  kKodakDcs = 20,
  kJbig = 21,
  kPhotoCdHuffman = 22,
};

// Bits of TImageProperties::options.
enum ImageOption : uint8_t {
  kImageTiled = 1,
  kImageBigEndian = 2,
  kImageMinIsWhite = 4,        // the smallest sample value is white
  kImageReversedBitOrder = 8,  // bits of a byte stored last bit first
  kImageApplyGamma = 16,
};

// What a reader learns from a file's header.
struct TImageProperties {
  uint32_t version = 0;  // TIFF 42; GIF 87 or 89; PSP major version
  uint8_t options = 0;   // ImageOption bits
  int32_t width = 0;
  int32_t height = 0;
  ColorScheme color_scheme = ColorScheme::kUndefined;
  uint8_t bits_per_sample = 0;
  uint8_t samples_per_pixel = 0;
  uint8_t bits_per_pixel = 0;  // bits per sample × samples unless a reader says otherwise
  TCompressionKind compression = TCompressionKind::kUndefined;
  float file_gamma = 1.0f;
  float x_resolution = 0;  // dots per inch
  float y_resolution = 0;
  bool interlaced = false;
  bool has_alpha = false;
  uint32_t first_ifd = 0;  // TIFF
  uint32_t planar_config = 0;
  uint32_t tile_width = 0;
  uint32_t tile_length = 0;
  uint32_t bytes_per_line = 0;
  std::vector<uint32_t> rows_per_strip;    // TIFF
  std::vector<uint8_t> ycbcr_subsampling;  // horizontal, vertical
  std::vector<uint8_t> jpeg_tables;        // TIFF tag 347
  uint32_t jpeg_color_mode = 0;
  uint32_t jpeg_tables_mode = 0;
  uint32_t current_strip = 0;
  uint32_t strip_count = 0;
  uint32_t predictor = 0;
  uint16_t image_count = 0;
  bool local_color_table = false;
  bool bottom_up = false;
  uint8_t channels = 0;
};

class TFormatGraphic : public TGraphic, public TBitmap {
 public:
  TFormatGraphic() = default;

  // The reader pattern: release the pixels, ReadHeader for image 0 (false
  // raises the invalid-format message with FormatName()), the shared header
  // check, LoadPixels. Progress stages are ended and the pixels released on
  // every failure.
  void LoadFromBytes(std::span<const uint8_t> data, const GraphicLoadOptions& options) final;

  // ReadHeader for image 0 and the limits check of the header's size; no
  // pixels. Raises the invalid-format message when ReadHeader refuses.
  TPictureFacts ReadFacts(std::span<const uint8_t> data, const GraphicLoadOptions& options) final;

  // Resets the properties (file gamma 1.0) and fills them from the header of
  // image `image_index`; false when the header is not one this reader can use.
  virtual bool ReadHeader(std::span<const uint8_t> data, int image_index) = 0;
  // The name the failure messages give the format ("TIF/TIFF", "PNG", ...).
  virtual std::string_view FormatName() const = 0;
  // The name the stream-read message gives it: FormatName() unless the
  // reader says otherwise.
  virtual std::string_view StreamReadName() const { return FormatName(); }

  int Width() const override { return TBitmap::Width(); }
  int Height() const override { return TBitmap::Height(); }
  bool Empty() const { return TBitmap::Empty(); }
  // The bits per pixel of the properties record.
  int ImageBitsPerPixel() const override { return properties_.bits_per_pixel; }
  const TBitmap& Bitmap() override { return *this; }
  TBitmap TakeBitmap() override { return std::move(static_cast<TBitmap&>(*this)); }
  // The properties' resolution when both directions are above zero.
  std::optional<TStatedResolution> StatedResolution() const override {
    if (!(properties_.x_resolution > 0 && properties_.y_resolution > 0)) return std::nullopt;
    return TStatedResolution{properties_.x_resolution, properties_.y_resolution};
  }

  // Copies pixels, palette and properties of `source` (of any reader class).
  void Assign(const TFormatGraphic& source);

  TImageProperties& Properties() { return properties_; }
  const TImageProperties& Properties() const { return properties_; }
  TColorManager& ColorManager() { return color_manager_; }

 protected:
  // Decodes the pixels after a successful header; throws on failure.
  virtual void LoadPixels(std::span<const uint8_t> data, const GraphicLoadOptions& options) = 0;
  // The facts for the shared header check. By default: the properties' size,
  // bits per pixel (allocated as at most 32), all of `data` as available and
  // the plausible ratio of the properties' compression kind.
  virtual PictureHeaderFacts DescribePixelData(std::span<const uint8_t> data) const;

  // The facts a load reports, from the properties ReadHeader filled: their
  // size and bits per pixel. A reader whose load changes them says so here.
  virtual TPictureFacts FactsFromHeader() const;

  // The shared header check (io/header_check.h) before any allocation; a file
  // too short for its picture fails with the stream-read message.
  void CheckHeaderAgainstData(std::span<const uint8_t> data, const ImageLimits& limits) const;

  // What LoadFromBytes does around the reading, for a reader that reads a file itself:
  // release the pixels, run `load` with the load's progress listener, end its stage; on
  // any failure end the stage quietly and release the pixels again.
  void LoadGuarded(const GraphicLoadOptions& options, const std::function<void()>& load);

  void ResetProperties() { properties_ = TImageProperties{}; }
  void ReleasePixels();

  // Progress of the load in hand: a stage starts at 0, runs per row
  // (row × 100 ÷ rows) and ends at 100. Starting a stage ends the one before.
  void StartStage(LoadStage stage);
  void ReportRow(int64_t row, int64_t rows);
  void EndStage();

 private:
  void Notify(TProgressStage state, int percent);
  void EndStageQuietly() noexcept;

  TColorManager color_manager_;
  TImageProperties properties_;
  LoadProgressEvent progress_;
  std::optional<LoadStage> stage_;
};

// The plausible expansion of a compression kind (see io/header_check.h).
double PlausibleRatioOf(TCompressionKind kind);

// A reader's class descriptor, for classes with a static
// `bool MatchesContent(std::span<const uint8_t>)` and a `kClassName`.
template <class Reader>
std::unique_ptr<TGraphic> CreateGraphic() {
  return std::make_unique<Reader>();
}
template <class Reader>
constexpr TGraphicClass ReaderClass() {
  return TGraphicClass{Reader::kClassName, &CreateGraphic<Reader>, &Reader::MatchesContent};
}

}  // namespace qvx
