/*
 * Reads a JPEG's frame header by walking marker segments from the start-of-image marker to the
 * first start-of-frame marker. It checks that frame's size and depth against the limits and gives
 * the bytes to TJPEGImage for decoding. TJpegGraphic decodes lazily: Bitmap and TakeBitmap decode
 * on the first request. ReadFacts only reports width, height and depth.
 */
#include "io/jpeg_graphic.h"

#include <string>

#include "imaging/byte_order.h"
#include "engine/codec/jpeg_decoder.h"
#include "imaging/errors.h"
#include "io/header_check.h"

namespace qvx {
namespace {

// ---- The marker walker (T.81 B.1.1.2 and B.2.2) ------------------------------

[[noreturn]] void Fail(GraphicFault fault, const std::string& what) {
  // Every walker error carries this prefix and a fault kind, so callers can tell truncation from
  // corruption.
  throw EInvalidGraphic("Invalid JPEG file: " + what, fault);
}

// Start-of-frame markers: SOF0..SOF15 except DHT (C4), JPG (C8) and DAC (CC).
bool IsFrameMarker(uint8_t marker) {
  return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

bool IsProgressiveFrame(uint8_t marker) {
  return marker == 0xC2 || marker == 0xC6 || marker == 0xCA || marker == 0xCE;
}

// Markers without a length field that may stand between segments: TEM, RST0..7.
bool IsStandaloneMarker(uint8_t marker) {
  return marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7);
}

// The frame header's parameters: P, Y, X, Nf and Nf component descriptions (id, sampling, table).
JpegHeaderFacts ParseFrameHeader(std::span<const uint8_t> segment, uint8_t marker) {
  // Six bytes hold P (1), Y (2), X (2) and Nf (1).
  if (segment.size() < 6) Fail(GraphicFault::kCorrupt, "the frame header is too short");
  JpegHeaderFacts facts;
  facts.precision = segment[0];
  facts.height = static_cast<int>(bytes::U16BE(segment, 1));
  facts.width = static_cast<int>(bytes::U16BE(segment, 3));
  facts.components = segment[5];
  facts.progressive = IsProgressiveFrame(marker);
  // Each component takes 3 bytes, so Nf 3 needs a segment of at least 15 bytes.
  if (facts.components == 0 || segment.size() < 6 + 3 * static_cast<size_t>(facts.components))
    Fail(GraphicFault::kCorrupt, "the frame header lists no or too few components");
  if (facts.width == 0) Fail(GraphicFault::kCorrupt, "the frame has no width");
  // A zero height means the height comes later in a DNL segment, which this reader reports as
  // unsupported rather than corrupt.
  if (facts.height == 0)
    Fail(GraphicFault::kUnsupported, "the frame defines its height after the first scan (DNL)");
  return facts;
}

// The frame header's size against the limits.
void CheckFrameSize(const JpegHeaderFacts& facts, size_t available_bytes,
                    const ImageLimits& limits) {
  PictureHeaderFacts check;
  check.width = facts.width;
  check.height = facts.height;
  check.bitmap_bits_per_pixel = 24;
  // Eight bits per component, with no bound on the expansion, so only the size and depth checks
  // apply.
  check.stored_bits_per_pixel = 8 * facts.components;
  check.available_bytes = available_bytes;
  check.max_compression_ratio = kRatioUnbounded;
  CheckPictureHeader(check, limits);
}

std::unique_ptr<TGraphic> CreateJpegGraphic() { return std::make_unique<TJpegGraphic>(); }

constexpr TGraphicClass kJpegGraphicClass{"TJPEGImage", &CreateJpegGraphic, nullptr};

}  // namespace

bool IsJpegContent(std::span<const uint8_t> data) {
  return data.size() >= 2 && data[0] == 0xFF && data[1] == 0xD8;
}

JpegHeaderFacts ReadJpegHeaderFacts(std::span<const uint8_t> data) {
  if (!IsJpegContent(data)) Fail(GraphicFault::kCorrupt, "no start-of-image marker");
  size_t pos = 2;
  for (;;) {
    // Each step must find 0xFF where the previous segment ended.
    if (pos >= data.size()) Fail(GraphicFault::kTruncated, "the file ends before the frame header");
    if (data[pos] != 0xFF)
      Fail(GraphicFault::kCorrupt, "no marker at offset " + std::to_string(pos));
    while (pos < data.size() && data[pos] == 0xFF) ++pos;  // fill bytes
    if (pos >= data.size()) Fail(GraphicFault::kTruncated, "the file ends inside a marker");
    const uint8_t marker = data[pos++];
    if (IsStandaloneMarker(marker)) continue;
    // Reaching a scan, the image end, a second image start or a stuffed zero before any frame
    // means the file has no frame header.
    if (marker == 0xDA || marker == 0xD9 || marker == 0xD8 || marker == 0x00)
      Fail(GraphicFault::kCorrupt, "no frame header before the image data");
    if (pos + 2 > data.size()) Fail(GraphicFault::kTruncated, "the file ends inside a marker");
    // The length counts its own two bytes. A baseline frame with 3 components has length 17: 2 for
    // the length, 6 for the parameters and 9 for the components.
    const size_t length = bytes::U16BE(data, pos);
    if (length < 2) Fail(GraphicFault::kCorrupt, "a marker segment has a length below 2");
    // Written as a subtraction so it cannot overflow; the check above keeps pos within the data.
    if (length > data.size() - pos)
      Fail(GraphicFault::kTruncated, "a marker segment runs past the end of the file");
    // The first frame header found is the one returned.
    if (IsFrameMarker(marker)) return ParseFrameHeader(data.subspan(pos + 2, length - 2), marker);
    pos += length;
  }
}

TBitmap DecodeJpegBytes(std::span<const uint8_t> data, const ImageLimits& limits) {
  // Run only to throw on a bad header before the decoder is built; its result is not used.
  ReadJpegHeaderFacts(data);
  TJPEGDecoder decoder(data);
  TDecodeOptions options;
  options.limits = limits;
  return decoder.Decode(options).To24Bit();
}

void TJpegGraphic::LoadFromBytes(std::span<const uint8_t> data, const GraphicLoadOptions& options) {
  // Clears the old facts first, so a load that throws leaves no facts from an earlier file.
  facts_ = {};
  image_ = std::make_unique<TJPEGImage>();
  JpegHeaderFacts facts = ReadJpegHeaderFacts(data);
  CheckFrameSize(facts, data.size(), options.limits);
  image_->Limits = options.limits;
  image_->LoadFromBytes(std::vector<uint8_t>(data.begin(), data.end()));
  // Set only once the image has taken the bytes without throwing.
  facts_ = facts;
}

TPictureFacts TJpegGraphic::ReadFacts(std::span<const uint8_t> data,
                                      const GraphicLoadOptions& options) {
  facts_ = {};
  image_ = std::make_unique<TJPEGImage>();
  const JpegHeaderFacts facts = ReadJpegHeaderFacts(data);
  CheckFrameSize(facts, data.size(), options.limits);
  // No pixels are decoded here: one component reports 8 bits, any other count 24.
  return {facts.width, facts.height, facts.components == 1 ? 8 : 24};
}

TBitmap TJpegGraphic::TakeBitmap() {
  // Decodes first if needed, then moves the image's bitmap out to the caller.
  Bitmap();
  return std::move(image_->Bitmap());
}

const TBitmap& TJpegGraphic::Bitmap() {
  // Decoding happens on the first call that finds the bitmap empty.
  if (image_->Bitmap().Empty()) image_->DecodeResult();
  return image_->Bitmap();
}

bool TJpegGraphic::PrepareReducedDecode(int box_width, int box_height) {
  return image_->ChoosePreviewScale(box_width, box_height);
}

const TGraphicClass& JpegGraphicClass() { return kJpegGraphicClass; }

}  // namespace qvx
