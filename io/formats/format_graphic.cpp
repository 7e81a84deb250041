#include "io/formats/format_graphic.h"

#include <algorithm>

#include "imaging/errors.h"
#include "io/formats/reader_errors.h"

namespace qvx {

double PlausibleRatioOf(TCompressionKind kind) {
  switch (kind) {
    case TCompressionKind::kUndefined:
    case TCompressionKind::kNone: return kRatioUncompressed;
    case TCompressionKind::kRunLength: return kRatioRunLength;
    case TCompressionKind::kPackBits: return kRatioPackBits;
    case TCompressionKind::kLzw: return kRatioLzw;
    case TCompressionKind::kDeflate:
    case TCompressionKind::kPixarLog: return kRatioDeflate;
    case TCompressionKind::kThunderScan: return kRatioThunderScan;
    default: return kRatioUnbounded;  // CCITT, JPEG, JBIG, Photo CD Huffman, ...
  }
}

void TFormatGraphic::LoadFromBytes(std::span<const uint8_t> data,
                                   const GraphicLoadOptions& options) {
  LoadGuarded(options, [&] {
    if (!ReadHeader(data, 0)) RaiseInvalidFormat(FormatName());
    CheckHeaderAgainstData(data, options.limits);
    LoadPixels(data, options);
  });
}

void TFormatGraphic::LoadGuarded(const GraphicLoadOptions& options,
                                 const std::function<void()>& load) {
  ReleasePixels();
  progress_ = options.progress;
  try {
    load();
    EndStage();
  } catch (...) {
    EndStageQuietly();
    ReleasePixels();
    progress_ = nullptr;
    throw;
  }
  progress_ = nullptr;
}

TPictureFacts TFormatGraphic::ReadFacts(std::span<const uint8_t> data,
                                        const GraphicLoadOptions& options) {
  ReleasePixels();
  if (!ReadHeader(data, 0)) RaiseInvalidFormat(FormatName());
  PictureHeaderFacts check = DescribePixelData(data);
  // Whether the pixel data can fill the picture is a question for the pixel
  // data, which a facts-only read leaves alone (`data` may be only the start).
  check.max_compression_ratio = kRatioUnbounded;
  CheckPictureHeader(check, options.limits);
  return FactsFromHeader();
}

TPictureFacts TFormatGraphic::FactsFromHeader() const {
  return {properties_.width, properties_.height, properties_.bits_per_pixel};
}

void TFormatGraphic::CheckHeaderAgainstData(std::span<const uint8_t> data,
                                            const ImageLimits& limits) const {
  try {
    CheckPictureHeader(DescribePixelData(data), limits);
  } catch (const EInvalidGraphic& e) {
    // Too few bytes for the picture: the data ends before the picture is
    // complete, which every reader reports with its stream-read message.
    if (e.fault() != GraphicFault::kTruncated) throw;
    RaiseStreamReadError(StreamReadName());
  }
}

PictureHeaderFacts TFormatGraphic::DescribePixelData(std::span<const uint8_t> data) const {
  PictureHeaderFacts facts;
  facts.width = properties_.width;
  facts.height = properties_.height;
  facts.stored_bits_per_pixel = std::max<int>(properties_.bits_per_pixel, 1);
  facts.bitmap_bits_per_pixel = std::min(facts.stored_bits_per_pixel, 32);
  facts.available_bytes = data.size();
  facts.max_compression_ratio = PlausibleRatioOf(properties_.compression);
  return facts;
}

void TFormatGraphic::Assign(const TFormatGraphic& source) {
  static_cast<TBitmap&>(*this) = static_cast<const TBitmap&>(source);
  properties_ = source.properties_;
}

void TFormatGraphic::ReleasePixels() { static_cast<TBitmap&>(*this) = TBitmap(); }

void TFormatGraphic::StartStage(LoadStage stage) {
  EndStage();
  stage_ = stage;
  Notify(TProgressStage::kStarting, 0);
}

void TFormatGraphic::ReportRow(int64_t row, int64_t rows) {
  if (stage_) Notify(TProgressStage::kRunning, RowPercent(row, rows));
}

void TFormatGraphic::EndStage() {
  if (!stage_) return;
  Notify(TProgressStage::kEnding, 100);
  stage_.reset();
}

void TFormatGraphic::Notify(TProgressStage state, int percent) {
  if (!progress_ || !stage_) return;
  progress_(LoadProgressReport{*stage_, state, percent, LoadStageText(*stage_)});
}

// Ends a stage while a failure is on its way out; the listener may not
// replace that failure with its own.
void TFormatGraphic::EndStageQuietly() noexcept {
  try {
    EndStage();
  } catch (...) {
  }
  stage_.reset();
}

}  // namespace qvx
