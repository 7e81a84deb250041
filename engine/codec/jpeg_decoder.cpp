/*
 * Decodes JPEG streams through libjpeg-turbo. State holds the borrowed bytes, the error manager,
 * the library's decompress object and a progress record that points back to State. The constructor
 * creates the library object with a memory cap and a progress hook; ReadHeader attaches the bytes,
 * asks for COM and APPn segments to be saved, and copies the header facts once. Decode picks the
 * scale and output colour space, reuses or allocates the bitmap, reads rows one at a time
 * (four-ink rows go through a side buffer and are converted), fills the palette for quantized
 * colour, and finishes. Library calls run inside Guarded; the progress hook stores any exception
 * in the error manager and jumps out, so the exception reaches the caller.
 */
#include "engine/codec/jpeg_decoder.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include <jpeglib.h>

#include "engine/codec/codec_errors.h"
#include "imaging/errors.h"
#include "imaging/ink.h"
#include "imaging/limits.h"

namespace qvx {
// created lets the destructor destroy only a library object that exists; header_read makes
// ReadHeader do its work once; options is set only while Decode runs.
struct TJPEGDecoder::State {
  std::span<const uint8_t> data;
  TCodecErrorManager errors;
  jpeg_decompress_struct cinfo{};
  // base comes first so the jpeg_progress_mgr pointer the library hands back can be cast to
  // Progress to reach owner.
  struct Progress {
    jpeg_progress_mgr base{};
    State* owner = nullptr;
  } progress;
  const TDecodeOptions* options = nullptr;
  TJPEGHeaderInfo header;
  bool created = false;
  bool header_read = false;
};

namespace {

// The most scans a progressive file may have before we call it hostile.
void CheckScanCount(j_decompress_ptr cinfo) {
  // input_scan_number grows with each scan read and is checked on every progress call, so a stream
  // of endless scans fails early.
  if (cinfo->input_scan_number > ImageLimits::kMaxJpegScans)
    throw EJPEG("Too many scans in progressive JPEG file");
}

// Called by the C library, so no exception may leave it; each one is caught and stored.
extern "C" void OnDecodeProgress(j_common_ptr common) {
  auto* progress = reinterpret_cast<TJPEGDecoder::State::Progress*>(common->progress);
  TJPEGDecoder::State& s = *progress->owner;
  auto* cinfo = reinterpret_cast<j_decompress_ptr>(common);
  bool failed = false;
  try {
    CheckScanCount(cinfo);
    if (s.options && s.options->progress) {
      TDecodeProgress p;
      p.pass = {progress->base.pass_counter, progress->base.pass_limit,
                progress->base.completed_passes, progress->base.total_passes};
      p.output_scanline = static_cast<int>(cinfo->output_scanline);
      p.output_height = static_cast<int>(cinfo->output_height);
      s.options->progress(p);
    }
  } catch (...) {
    s.errors.pending = std::current_exception();
    failed = true;
  }
  // Out of the handler first: jumping from inside it would skip the end of
  // the catch, and the exception (a stop, say) would never be freed.
  if (failed) s.errors.JumpOut();
}

TJpegColourSpace ColourSpaceOf(J_COLOR_SPACE space) {
  switch (space) {
    case JCS_GRAYSCALE: return TJpegColourSpace::kGray;
    case JCS_YCbCr: return TJpegColourSpace::kYCbCr;
    case JCS_RGB: return TJpegColourSpace::kRgb;
    case JCS_CMYK: return TJpegColourSpace::kCmyk;
    case JCS_YCCK: return TJpegColourSpace::kYcck;
    default: return TJpegColourSpace::kUnknown;
  }
}

// marker_list is the library's list of saved segments in file order; each is at most 0xFFFF bytes,
// the length ReadHeader asks for.
void CollectHeader(jpeg_decompress_struct& cinfo, TJPEGHeaderInfo& h) {
  h.width = static_cast<int>(cinfo.image_width);
  h.height = static_cast<int>(cinfo.image_height);
  h.components = cinfo.num_components;
  h.sampling.clear();
  for (int c = 0; c < cinfo.num_components; ++c)
    h.sampling.push_back({cinfo.comp_info[c].h_samp_factor, cinfo.comp_info[c].v_samp_factor});
  h.progressive = cinfo.progressive_mode != 0;
  h.arithmetic = cinfo.arith_code != 0;
  h.saw_adobe = cinfo.saw_Adobe_marker != 0;
  h.colour_space = ColourSpaceOf(cinfo.jpeg_color_space);
  h.multiple_scans = jpeg_has_multiple_scans(&cinfo) != 0;
  h.restart_interval = cinfo.restart_interval;
  h.saw_jfif = cinfo.saw_JFIF_marker != 0;
  h.density_unit = cinfo.density_unit;
  h.x_density = cinfo.X_density;
  h.y_density = cinfo.Y_density;
  h.markers.clear();
  for (jpeg_saved_marker_ptr m = cinfo.marker_list; m; m = m->next)
    h.markers.push_back(
        {m->marker, std::string(reinterpret_cast<const char*>(m->data), m->data_length)});
}

// One decoded row of C, M, Y, K samples as B, G, R bytes.
void InksToBgr(const std::vector<uint8_t>& inks, bool inverted, uint8_t* bgr) {
  // Steps over whole 4-byte C, M, Y, K groups, writing 3 bytes each: blue from yellow, green from
  // magenta, red from cyan, each combined with black. With inverted inks a stored 255 counts as 0
  // ink.
  for (size_t i = 0, o = 0; i + 3 < inks.size(); i += 4, o += 3) {
    auto ink = [&](size_t n) -> uint32_t { return inverted ? 255u - inks[i + n] : inks[i + n]; };
    const uint32_t black = ink(3);
    bgr[o] = InkToByte(ink(2), black);
    bgr[o + 1] = InkToByte(ink(1), black);
    bgr[o + 2] = InkToByte(ink(0), black);
  }
}

}  // namespace

TJPEGDecoder::TJPEGDecoder(std::span<const uint8_t> data) : state_(std::make_unique<State>()) {
  State& s = *state_;
  s.data = data;
  // Set before jpeg_create_decompress, which already reports through the error manager.
  s.cinfo.err = &s.errors.base;
  s.progress.owner = &s;
  s.progress.base.progress_monitor = OnDecodeProgress;
  Guarded(s.errors, [&s] {
    jpeg_create_decompress(&s.cinfo);
    s.created = true;
  });
  // A hostile file claiming a huge progressive frame fails instead of
  // buffering it.
  s.cinfo.mem->max_memory_to_use = ImageLimits::kMaxJpegDecoderMemory;
  s.cinfo.progress = &s.progress.base;
}

TJPEGDecoder::~TJPEGDecoder() {
  if (state_->created) jpeg_destroy_decompress(&state_->cinfo);
}

const std::vector<std::string>& TJPEGDecoder::Messages() const { return state_->errors.messages; }

const TJPEGHeaderInfo& TJPEGDecoder::ReadHeader() {
  State& s = *state_;
  if (s.header_read) return s.header;
  // An empty span is refused with its own message before the library sees it.
  if (s.data.empty()) throw EJPEG("Empty input file");
  Guarded(s.errors, [&s] {
    jpeg_mem_src(&s.cinfo, s.data.data(), static_cast<unsigned long>(s.data.size()));
    // Must come before jpeg_read_header, or these segments are skipped instead of saved.
    jpeg_save_markers(&s.cinfo, JPEG_COM, 0xFFFF);
    for (int n = 0; n < 16; ++n) jpeg_save_markers(&s.cinfo, JPEG_APP0 + n, 0xFFFF);
    jpeg_read_header(&s.cinfo, TRUE);
  });
  CollectHeader(s.cinfo, s.header);
  s.header_read = true;
  return s.header;
}

TBitmap TJPEGDecoder::Decode(const TDecodeOptions& options) {
  TBitmap bitmap;
  Decode(options, bitmap);
  return bitmap;
}

void TJPEGDecoder::Decode(const TDecodeOptions& options, TBitmap& bitmap) {
  // Any exit before done is set, thrown or not, empties the bitmap, so a caller never sees
  // half-written pixels.
  struct EmptyOnFailure {
    TBitmap& bitmap;
    bool done = false;
    ~EmptyOnFailure() {
      if (!done) bitmap = TBitmap();
    }
  } empty_on_failure{bitmap};
  State& s = *state_;
  ReadHeader();
  jpeg_decompress_struct& c = s.cinfo;
  bool gray = c.num_components == 1;
  // Four-ink frames come out as CMYK and are turned into colour here; the
  // library converts them to nothing else.
  const bool inks = c.jpeg_color_space == JCS_CMYK || c.jpeg_color_space == JCS_YCCK;
  c.scale_num = 1;
  // scale_shift is clamped to 0..3, giving denominators 1, 2, 4 or 8; a shift of 5 gives 8, and -1
  // gives 1.
  c.scale_denom = 1u << std::min(std::max(options.scale_shift, 0), 3);
  c.dct_method = JDCT_ISLOW;
  c.do_block_smoothing = TRUE;
  if (gray) {
    c.out_color_space = JCS_GRAYSCALE;
  } else if (inks) {
    c.out_color_space = JCS_CMYK;
  } else if (options.eight_bit) {
    c.out_color_space = JCS_RGB;
    c.quantize_colors = TRUE;
    c.desired_number_of_colors = 236;
    c.dither_mode = JDITHER_FS;
    c.two_pass_quantize = TRUE;
  } else {
    c.out_color_space = JCS_EXT_BGR;
  }
  // Computes the scaled output size, which the bitmap needs before any row is read.
  Guarded(s.errors, [&c] { jpeg_calc_output_dimensions(&c); });
  int width = static_cast<int>(c.output_width), height = static_cast<int>(c.output_height);
  // Four-ink frames stay 24-bit even when eight_bit is asked, since their rows are converted here.
  bool eight = gray || (options.eight_bit && !inks);
  const TPixelFormat format = eight ? TPixelFormat::pf8bit : TPixelFormat::pf24bit;
  const bool reusable = format == TPixelFormat::pf24bit && bitmap.Width() == width &&
                        bitmap.Height() == height && bitmap.PixelFormat() == format &&
                        bitmap.Order() == RowOrder::kTopDown;
  // Reset applies options.limits, so a reused bitmap is checked against them too: a smaller limit
  // still refuses a target of matching size.
  if (reusable) {
    CheckPictureSize(width, height, BitsPerPixelOf(format), options.limits);
  } else {
    // Freeing first means the old and new pixels are never held at the same time.
    bitmap = TBitmap();  // the old pixels go before the new ones come
    bitmap.Reset(width, height, format, RowOrder::kTopDown, options.limits);
  }
  s.options = &options;
  // Clears the pointer on every exit, so no later progress call reads options that have gone.
  struct ClearOptions {
    State& s;
    ~ClearOptions() { s.options = nullptr; }
  } clear_options{s};
  // Adobe's files store the inks inverted (0 is full ink).
  const bool inverted_inks = inks && c.saw_Adobe_marker;
  // Four bytes per pixel for the library's CMYK rows; empty when the rows go straight into the
  // bitmap.
  std::vector<uint8_t> ink_row(inks ? static_cast<size_t>(width) * 4 : 0);
  struct Rows {
    State* s;
    TBitmap* bitmap;
    std::vector<uint8_t>* ink_row;
    bool inverted;
  } rows{&s, &bitmap, &ink_row, inverted_inks};
  Guarded(s.errors, [&rows] {
    jpeg_decompress_struct& ci = rows.s->cinfo;
    jpeg_start_decompress(&ci);
    while (ci.output_scanline < ci.output_height) {
      // One row per call, written at output_scanline's row of the bitmap or into the ink buffer
      // first.
      uint8_t* out = rows.bitmap->ScanLine(static_cast<int>(ci.output_scanline));
      JSAMPROW row = rows.ink_row->empty() ? out : rows.ink_row->data();
      jpeg_read_scanlines(&ci, &row, 1);
      if (!rows.ink_row->empty()) InksToBgr(*rows.ink_row, rows.inverted, out);
    }
  });
  if (eight && !gray) {
    auto& palette = bitmap.Palette();
    // The library's colormap is filled only once the rows have been read; entries beyond
    // actual_number_of_colors stay black.
    palette.assign(256, RGBColor(0, 0, 0));
    for (int i = 0; i < c.actual_number_of_colors && i < 256; ++i)
      palette[i] = RGBColor(c.colormap[0][i], c.colormap[1][i], c.colormap[2][i]);
  }
  Guarded(s.errors, [&c] { jpeg_finish_decompress(&c); });
  // Reached only after jpeg_finish_decompress succeeded.
  empty_on_failure.done = true;
}

TJPEGHeaderInfo ReadJPEGHeader(std::span<const uint8_t> data) {
  TJPEGDecoder decoder(data);
  // The header is returned by copy because the decoder holding it is destroyed on return.
  return decoder.ReadHeader();
}

}  // namespace qvx
