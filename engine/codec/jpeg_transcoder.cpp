// The coefficient copy behind lossless optimization, as jpegtran does it:
// jpeg_read_coefficients, jpeg_copy_critical_parameters, then
// jpeg_write_coefficients with the chosen Huffman and scan settings, and
// the saved markers written back with jpeg_write_marker.
#include "engine/codec/jpeg_transcoder.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include <jpeglib.h>

#include "engine/codec/codec_errors.h"
#include "imaging/errors.h"

namespace qvx {
namespace {

struct TTranscodeState {
  TCodecErrorManager errors;
  jpeg_decompress_struct source{};
  jpeg_compress_struct result{};
  struct Progress {
    jpeg_progress_mgr base{};
    TCodecErrorManager* errors = nullptr;
  } progress;
  bool source_created = false, result_created = false;
  unsigned char* out = nullptr;  // the library's output buffer (malloc'd)
  unsigned long out_size = 0;

  TTranscodeState() {
    source.err = &errors.base;
    result.err = &errors.base;
    progress.errors = &errors;
  }
  ~TTranscodeState() {
    if (result_created) jpeg_destroy_compress(&result);
    if (source_created) jpeg_destroy_decompress(&source);
    std::free(out);
  }
  TTranscodeState(const TTranscodeState&) = delete;
  TTranscodeState& operator=(const TTranscodeState&) = delete;
};

// A progressive source with more scans than any real file has is hostile:
// each scan costs a pass over every coefficient.
extern "C" void OnTranscodeProgress(j_common_ptr common) {
  auto* cinfo = reinterpret_cast<j_decompress_ptr>(common);
  if (cinfo->input_scan_number <= ImageLimits::kMaxJpegScans) return;
  TCodecErrorManager& errors =
      *reinterpret_cast<TTranscodeState::Progress*>(common->progress)->errors;
  try {
    errors.pending = std::make_exception_ptr(EJPEG("Too many scans in progressive JPEG file"));
  } catch (...) {
    errors.pending = std::current_exception();
  }
  errors.JumpOut();
}

bool StartsWith(const jpeg_saved_marker_ptr m, const char* text, unsigned length) {
  return m->data_length >= length && std::memcmp(m->data, text, length) == 0;
}

// True for a header the library writes itself for the result's colour
// space; copying the source's as well would give the file two.
bool WrittenByLibrary(const jpeg_compress_struct& result, const jpeg_saved_marker_ptr m) {
  if (m->marker == JPEG_APP0 && result.write_JFIF_header && StartsWith(m, "JFIF\0", 5))
    return true;
  return m->marker == JPEG_APP0 + 14 && result.write_Adobe_marker && StartsWith(m, "Adobe", 5);
}

// Bytes left after the end of image that are more than padding.
uint64_t TrailingBytes(const jpeg_decompress_struct& source) {
  const JOCTET* next = source.src->next_input_byte;
  const size_t left = source.src->bytes_in_buffer;
  const bool padding =
      std::all_of(next, next + left, [](JOCTET b) { return b == 0x00 || b == 0xFF; });
  return padding ? 0 : left;
}

}  // namespace

TTranscodeResult TranscodeJpeg(std::span<const uint8_t> data, const TTranscodeOptions& options) {
  if (data.empty()) throw EJPEG("Empty input file");
  TTranscodeState s;
  jpeg_decompress_struct& src = s.source;
  jpeg_compress_struct& dst = s.result;
  Guarded(s.errors, [&s] {
    jpeg_create_decompress(&s.source);
    s.source_created = true;
    jpeg_create_compress(&s.result);
    s.result_created = true;
  });
  // The coefficients of the whole frame are held at once; a frame claiming
  // more than the decoder would take fails instead of being buffered.
  src.mem->max_memory_to_use = ImageLimits::kMaxJpegDecoderMemory;
  dst.mem->max_memory_to_use = ImageLimits::kMaxJpegDecoderMemory;
  s.progress.base.progress_monitor = OnTranscodeProgress;
  src.progress = &s.progress.base;
  Guarded(s.errors, [&s, data] {
    jpeg_mem_src(&s.source, data.data(), static_cast<unsigned long>(data.size()));
    jpeg_save_markers(&s.source, JPEG_COM, 0xFFFF);
    for (int n = 0; n < 16; ++n) jpeg_save_markers(&s.source, JPEG_APP0 + n, 0xFFFF);
    jpeg_read_header(&s.source, TRUE);
  });
  CheckPictureSize(src.image_width, src.image_height, src.num_components == 1 ? 8 : 24,
                   options.limits);

  jvirt_barray_ptr* coefficients = nullptr;
  Guarded(s.errors, [&s, &coefficients] {
    coefficients = jpeg_read_coefficients(&s.source);
    jpeg_copy_critical_parameters(&s.source, &s.result);
  });
  dst.optimize_coding = TRUE;
  const bool progressive = options.scans == TTranscodeScans::kProgressive ||
                           (options.scans == TTranscodeScans::kAsSource && src.progressive_mode);
  dst.restart_interval = options.restart_interval.value_or(src.restart_interval);
  // Four inks without Adobe's marker are stored as they are; the marker
  // would make every reader take them as inverted.
  if (dst.jpeg_color_space == JCS_CMYK && !src.saw_Adobe_marker) dst.write_Adobe_marker = FALSE;
  const auto* keep = &options.keep_marker;
  Guarded(s.errors, [&s, &coefficients, progressive, keep] {
    if (progressive) jpeg_simple_progression(&s.result);
    jpeg_mem_dest(&s.result, &s.out, &s.out_size);
    jpeg_write_coefficients(&s.result, coefficients);
    for (jpeg_saved_marker_ptr m = s.source.marker_list; m; m = m->next) {
      if (WrittenByLibrary(s.result, m)) continue;
      if (*keep && !(*keep)(m->marker, std::string_view(reinterpret_cast<const char*>(m->data),
                                                         m->data_length)))
        continue;
      jpeg_write_marker(&s.result, m->marker, m->data, m->data_length);
    }
    jpeg_finish_compress(&s.result);
    jpeg_finish_decompress(&s.source);
  });
  TTranscodeResult result;
  result.bytes.assign(s.out, s.out + s.out_size);
  result.warnings = s.errors.messages;
  result.trailing_bytes = TrailingBytes(src);
  return result;
}

}  // namespace qvx
