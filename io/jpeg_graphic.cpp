#include "io/jpeg_graphic.h"

// jpeglib.h needs size_t and FILE declared before it.
#include <csetjmp>
#include <cstddef>
#include <cstdio>
#include <string>

#include <jpeglib.h>

#include "imaging/errors.h"
#include "io/header_check.h"

namespace qvx {
namespace {

// ---- The marker walker (T.81 B.1.1.2 and B.2.2) ------------------------------

[[noreturn]] void Fail(GraphicFault fault, const std::string& what) {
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
bool IsStandaloneMarker(uint8_t marker) { return marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7); }

unsigned ReadU16(std::span<const uint8_t> d, size_t pos) { return (d[pos] << 8) | d[pos + 1]; }

// The frame header's parameters: P, Y, X, Nf and Nf component specifications.
JpegHeaderFacts ParseFrameHeader(std::span<const uint8_t> segment, uint8_t marker) {
  if (segment.size() < 6) Fail(GraphicFault::kCorrupt, "the frame header is too short");
  JpegHeaderFacts facts;
  facts.precision = segment[0];
  facts.height = static_cast<int>(ReadU16(segment, 1));
  facts.width = static_cast<int>(ReadU16(segment, 3));
  facts.components = segment[5];
  facts.progressive = IsProgressiveFrame(marker);
  if (facts.components == 0 || segment.size() < 6 + 3 * static_cast<size_t>(facts.components))
    Fail(GraphicFault::kCorrupt, "the frame header lists no or too few components");
  if (facts.width == 0) Fail(GraphicFault::kCorrupt, "the frame has no width");
  if (facts.height == 0)
    Fail(GraphicFault::kUnsupported, "the frame defines its height after the first scan (DNL)");
  return facts;
}

// ---- libjpeg-turbo decoding ---------------------------------------------------

struct JpegErrorManager {
  jpeg_error_mgr pub;
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
};

void OnJpegError(j_common_ptr cinfo) {
  auto* err = reinterpret_cast<JpegErrorManager*>(cinfo->err);
  (*cinfo->err->format_message)(cinfo, err->message);
  std::longjmp(err->jump, 1);
}

// Warnings (corrupt data the library works around) are not printed.
void IgnoreJpegMessage(j_common_ptr, int) {}

// Stops progressive files with more scans than any sensible encoder writes;
// each scan costs a pass over the whole coefficient buffer.
void LimitScans(j_common_ptr cinfo) {
  if (!cinfo->is_decompressor) return;
  auto* dinfo = reinterpret_cast<j_decompress_ptr>(cinfo);
  if (dinfo->input_scan_number <= ImageLimits::kMaxJpegScans) return;
  auto* err = reinterpret_cast<JpegErrorManager*>(cinfo->err);
  std::snprintf(err->message, sizeof err->message, "Too many scans in a progressive JPEG file");
  std::longjmp(err->jump, 1);
}

struct JpegDecodeJob {
  jpeg_decompress_struct cinfo{};
  JpegErrorManager err{};
  jpeg_progress_mgr progress{};
  std::span<const uint8_t> data;
  TBitmap* target = nullptr;
  bool created = false;
};

// The only function that calls setjmp: it has no locals with destructors, so
// a longjmp from the library skips nothing. Returns false with
// job.err.message set when the library raised an error.
bool RunJpegDecompress(JpegDecodeJob& job) {
  j_decompress_ptr cinfo = &job.cinfo;
  if (setjmp(job.err.jump)) return false;
  jpeg_create_decompress(cinfo);
  job.created = true;
  cinfo->progress = &job.progress;
  cinfo->mem->max_memory_to_use = static_cast<long>(ImageLimits::kMaxAllocation);
  jpeg_mem_src(cinfo, job.data.data(), static_cast<unsigned long>(job.data.size()));
  jpeg_read_header(cinfo, TRUE);
  cinfo->out_color_space = JCS_EXT_BGR;
  cinfo->dct_method = JDCT_ISLOW;
  cinfo->do_block_smoothing = TRUE;
  jpeg_calc_output_dimensions(cinfo);
  if (static_cast<int>(cinfo->output_width) != job.target->Width() ||
      static_cast<int>(cinfo->output_height) != job.target->Height()) {
    std::snprintf(job.err.message, sizeof job.err.message, "Inconsistent JPEG frame size");
    return false;
  }
  jpeg_start_decompress(cinfo);
  while (cinfo->output_scanline < cinfo->output_height) {
    JSAMPROW row = job.target->ScanLine(static_cast<int>(cinfo->output_scanline));
    jpeg_read_scanlines(cinfo, &row, 1);
  }
  jpeg_finish_decompress(cinfo);
  return true;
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
    if (pos >= data.size()) Fail(GraphicFault::kTruncated, "the file ends before the frame header");
    if (data[pos] != 0xFF)
      Fail(GraphicFault::kCorrupt, "no marker at offset " + std::to_string(pos));
    while (pos < data.size() && data[pos] == 0xFF) ++pos;  // fill bytes
    if (pos >= data.size()) Fail(GraphicFault::kTruncated, "the file ends inside a marker");
    const uint8_t marker = data[pos++];
    if (IsStandaloneMarker(marker)) continue;
    if (marker == 0xDA || marker == 0xD9 || marker == 0xD8 || marker == 0x00)
      Fail(GraphicFault::kCorrupt, "no frame header before the image data");
    if (pos + 2 > data.size()) Fail(GraphicFault::kTruncated, "the file ends inside a marker");
    const size_t length = ReadU16(data, pos);
    if (length < 2) Fail(GraphicFault::kCorrupt, "a marker segment has a length below 2");
    if (length > data.size() - pos)
      Fail(GraphicFault::kTruncated, "a marker segment runs past the end of the file");
    if (IsFrameMarker(marker)) return ParseFrameHeader(data.subspan(pos + 2, length - 2), marker);
    pos += length;
  }
}

TBitmap DecodeJpegBytes(std::span<const uint8_t> data, const ImageLimits& limits) {
  const JpegHeaderFacts facts = ReadJpegHeaderFacts(data);
  TBitmap bitmap(facts.width, facts.height, TPixelFormat::pf24bit, RowOrder::kTopDown, limits);
  JpegDecodeJob job;
  job.cinfo.err = jpeg_std_error(&job.err.pub);
  job.err.pub.error_exit = &OnJpegError;
  job.err.pub.emit_message = &IgnoreJpegMessage;
  job.progress.progress_monitor = &LimitScans;
  job.data = data;
  job.target = &bitmap;
  const bool decoded = RunJpegDecompress(job);
  if (job.created) jpeg_destroy_decompress(&job.cinfo);
  if (!decoded) throw EJPEG(job.err.message);
  return bitmap;
}

void TJpegGraphic::LoadFromBytes(std::span<const uint8_t> data, const GraphicLoadOptions& options) {
  bytes_.clear();
  facts_ = {};
  bitmap_.reset();
  JpegHeaderFacts facts = ReadJpegHeaderFacts(data);
  PictureHeaderFacts check;
  check.width = facts.width;
  check.height = facts.height;
  check.bitmap_bits_per_pixel = 24;
  check.stored_bits_per_pixel = 8 * facts.components;
  check.available_bytes = data.size();
  check.max_compression_ratio = kRatioUnbounded;
  CheckPictureHeader(check, options.limits);
  bytes_.assign(data.begin(), data.end());
  facts_ = facts;
  limits_ = options.limits;
}

const TBitmap& TJpegGraphic::Bitmap() {
  if (!bitmap_) bitmap_ = DecodeJpegBytes(bytes_, limits_);
  return *bitmap_;
}

bool TJpegGraphic::PrepareReducedDecode(int /*box_width*/, int /*box_height*/) { return false; }

const TGraphicClass& JpegGraphicClass() { return kJpegGraphicClass; }

}  // namespace qvx
