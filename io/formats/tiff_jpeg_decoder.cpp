/*
 * Decodes JPEG-compressed TIFF strips with libjpeg into 8-bit gray or BGR rows. The constructor
 * creates one decompressor, caps its memory and, when tables are given, loads them from a
 * tables-only stream. Each DecodeBlock call then reads one strip as its own stream on that same
 * decompressor. Library calls run through RunLibrary, so library errors surface as decoder errors.
 * The State destructor frees the decompressor even when construction throws.
 */
#include "io/formats/tiff_jpeg_decoder.h"

#include <string>

#include <jpeglib.h>

#include "engine/codec/codec_errors.h"
#include "imaging/errors.h"
#include "imaging/limits.h"
#include "io/formats/reader_errors.h"

namespace qvx {

struct TTIFFJPEGDecoder::State {
  TCodecErrorManager errors;
  jpeg_decompress_struct cinfo{};
  bool created = false;
  int width = 0;
  TIFFJpegColor color = TIFFJpegColor::kYCbCr;
  // For the guarded strip step.
  std::span<const uint8_t> strip;
  uint8_t* rows = nullptr;
  size_t row_bytes = 0;
  size_t row_count = 0;
  size_t rows_read = 0;
  int header_status = 0;

  // Here rather than in the decoder's destructor, which does not run when
  // its constructor throws.
  ~State() {
    if (created) jpeg_destroy_decompress(&cinfo);
  }
};

namespace {

constexpr const char* kUnexpectedEnd = "JPEG decompression error. Unexpected end of input.";
constexpr const char* kBogusTables = "Bogus JPEG tables field.";

// Library failures inside a strip keep the library's text.
template <typename Step>
void RunLibrary(TTIFFJPEGDecoder::State& s, Step&& step, const char* failure_text = nullptr) {
  // Library errors come out of Guarded as EJPEG and are rethrown as decoder errors, with
  // failure_text replacing the library's text when it is given.
  try {
    Guarded(s.errors, step);
  } catch (const EJPEG& e) {
    RaiseDecoderError(failure_text ? failure_text : e.what());
  }
}

J_COLOR_SPACE StoredSpace(TIFFJpegColor c) {
  switch (c) {
    case TIFFJpegColor::kGray: return JCS_GRAYSCALE;
    case TIFFJpegColor::kRGB: return JCS_RGB;
    default: return JCS_YCbCr;
  }
}

// Refuses strips that do not match the TIFF tags: the width must equal the image width, there must
// be 1 component for gray and 3 otherwise, and samples must be 8-bit.
void CheckStripHeader(const TTIFFJPEGDecoder::State& s) {
  const jpeg_decompress_struct& c = s.cinfo;
  if (static_cast<int>(c.image_width) != s.width)
    RaiseDecoderError("Improper JPEG strip/tile size.");
  int expected = s.color == TIFFJpegColor::kGray ? 1 : 3;
  if (c.num_components != expected) RaiseDecoderError("Improper JPEG component count.");
  if (c.data_precision != 8) RaiseDecoderError("Improper JPEG data precision.");
  // Only the first (luma) component may be subsampled.
  for (int i = 1; i < c.num_components; ++i) {
    if (c.comp_info[i].h_samp_factor != 1 || c.comp_info[i].v_samp_factor != 1)
      RaiseDecoderError("Improper JPEG sampling factors.");
  }
}

}  // namespace

TTIFFJPEGDecoder::TTIFFJPEGDecoder(std::span<const uint8_t> tables, int width, TIFFJpegColor color)
    : state_(std::make_unique<State>()) {
  State& s = *state_;
  s.width = width;
  s.color = color;
  // libjpeg needs the error manager before jpeg_create_decompress. created is set only after that
  // call returns, so the destructor never destroys a decompressor that was not made.
  s.cinfo.err = &s.errors.base;
  RunLibrary(s, [&s] {
    jpeg_create_decompress(&s.cinfo);
    s.created = true;
  });
  // A hostile strip claiming a huge progressive frame fails instead of
  // buffering it.
  s.cinfo.mem->max_memory_to_use = ImageLimits::kMaxJpegDecoderMemory;
  if (tables.empty()) return;
  s.strip = tables;
  RunLibrary(
      s,
      [&s] {
        jpeg_mem_src(&s.cinfo, s.strip.data(), static_cast<unsigned long>(s.strip.size()));
        s.header_status = jpeg_read_header(&s.cinfo, FALSE);
      },
      kBogusTables);
  // With require_image FALSE, a tables-only stream reports JPEG_HEADER_TABLES_ONLY; any other
  // status, such as a full image, counts as bogus tables.
  if (s.header_status != JPEG_HEADER_TABLES_ONLY) RaiseDecoderError(kBogusTables);
}

TTIFFJPEGDecoder::~TTIFFJPEGDecoder() = default;

int TTIFFJPEGDecoder::OutputComponents() const {
  return state_->color == TIFFJpegColor::kGray ? 1 : 3;
}

void TTIFFJPEGDecoder::DecodeBlock(std::span<const uint8_t>& source, std::span<uint8_t>& target) {
  State& s = *state_;
  if (source.empty()) return;
  s.strip = source;
  s.row_bytes = static_cast<size_t>(s.width) * static_cast<size_t>(OutputComponents());
  s.rows = target.data();
  // Only whole rows fit: width 100 in RGB gives 300-byte rows, so a 1000-byte target takes 3 rows.
  s.row_count = s.row_bytes ? target.size() / s.row_bytes : 0;
  s.rows_read = 0;
  s.errors.messages.clear();
  // Runs jpeg_abort_decompress on every exit, including throws and strips cut short by a full
  // target, so the next strip starts from an idle decompressor.
  struct Abort {
    State& s;
    ~Abort() { jpeg_abort_decompress(&s.cinfo); }
  } abort{s};
  RunLibrary(s, [&s] {
    jpeg_mem_src(&s.cinfo, s.strip.data(), static_cast<unsigned long>(s.strip.size()));
    s.header_status = jpeg_read_header(&s.cinfo, TRUE);
  });
  CheckStripHeader(s);
  // Set after the header is read, so the stored colour follows the photometric tag rather than the
  // library's guess from the markers.
  s.cinfo.jpeg_color_space = StoredSpace(s.color);
  s.cinfo.out_color_space = s.color == TIFFJpegColor::kGray ? JCS_GRAYSCALE : JCS_EXT_BGR;
  s.cinfo.dct_method = JDCT_ISLOW;
  RunLibrary(s, [&s] {
    jpeg_start_decompress(&s.cinfo);
    while (s.cinfo.output_scanline < s.cinfo.output_height && s.rows_read < s.row_count) {
      JSAMPROW row = s.rows + s.rows_read * s.row_bytes;
      s.rows_read += jpeg_read_scanlines(&s.cinfo, &row, 1);
    }
  });
  // libjpeg only warns when a strip ends early; that warning's text among the collected messages
  // is turned into an error.
  const std::string eof = LibraryMessage(JWRN_JPEG_EOF);
  for (const std::string& warning : s.errors.messages)
    if (warning == eof) RaiseDecoderError(kUnexpectedEnd);
  // The whole source counts as consumed, and the target advances past the rows written.
  source = source.subspan(source.size());
  target = target.subspan(s.rows_read * s.row_bytes);
}

}  // namespace qvx
