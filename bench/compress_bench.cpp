// One full compression of the largest corpus photograph, ours against
// libjpeg-turbo's own jpeg_write_scanlines with the same tables and
// settings, in the same run: baseline with standard Huffman tables,
// optimized Huffman tables, and progressive. Ours also in efficient mode
// (trellis quantization; for progressive files the scan search) against our
// standard pass with optimized tables.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include <jpeglib.h>

#include "engine/codec/jpeg_compressor.h"

namespace qvx {
namespace {

// A 24-bit BMP with the plain 54-byte header, enough for the corpus.
struct TBmp {
  int width = 0, height = 0;
  ptrdiff_t stride = 0;
  std::vector<uint8_t> bytes;
  size_t pixel_offset = 0;
  // Top row and the distance to the next row down (bottom-up files are negative).
  const uint8_t* TopRow() const {
    // A bottom-up file stores the top row last, so it starts (height - 1) row lengths past
    // pixel_offset; e.g. height 3 with 16-byte rows puts the top row at pixel_offset + 32, and the
    // negative stride then walks back toward the file's start.
    return stride > 0 ? bytes.data() + pixel_offset
                      : bytes.data() + pixel_offset + (height - 1) * -stride;
  }
};

// Reads a little-endian 32-bit header field; the last byte is widened to uint32_t before its
// 24-bit shift so the top bit does not land in a signed int.
uint32_t Le32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24; }

const TBmp& Corpus() {
  // Loaded once per process on first use; a throw here escapes to whichever benchmark asked first.
  static const TBmp bmp = [] {
    const char* dir = std::getenv("QVX_CORPUS");
    const std::string path = std::string(dir ? dir : "../shared/corpus") + "/large-dandelions.bmp";
    std::ifstream in(path, std::ios::binary);
    TBmp b;
    b.bytes.assign(std::istreambuf_iterator<char>(in), {});
    // Offset 28 is the low byte of the bits-per-pixel field, so only 24-bit files pass.
    if (b.bytes.size() < 54 || b.bytes[0] != 'B' || b.bytes[1] != 'M' || b.bytes[28] != 24)
      throw std::runtime_error("cannot read " + path);
    b.pixel_offset = Le32(&b.bytes[10]);
    b.width = static_cast<int>(Le32(&b.bytes[18]));
    const auto h = static_cast<int32_t>(Le32(&b.bytes[22]));
    // A negative height in the header marks a top-down file; the magnitude is the row count either
    // way.
    b.height = h < 0 ? -h : h;
    // Rows are padded to a multiple of 4 bytes: width 5 gives 15 bytes, (15 + 3) / 4 * 4 = 16.
    const ptrdiff_t row_bytes = (static_cast<ptrdiff_t>(b.width) * 3 + 3) / 4 * 4;
    b.stride = h < 0 ? row_bytes : -row_bytes;
    // Guards TopRow and every row pointer derived from it against reading past the buffer.
    if (b.bytes.size() < b.pixel_offset + row_bytes * b.height)
      throw std::runtime_error("short file " + path);
    return b;
  }();
  return bmp;
}

enum Mode { kBaseline, kOptimized, kProgressive, kEfficient, kEfficientProgressive };

TCompressParams Params(Mode mode) {
  const TBmp& bmp = Corpus();
  TCompressParams p;
  p.image_width = bmp.width;
  p.image_height = bmp.height;
  p.SetDefaults();
  p.SetQuality(80, 70, true);
  // Every mode except baseline optimizes Huffman tables; the two efficient modes are the only ones
  // that set efficient, and only ours are run with them.
  p.optimize_coding = mode != kBaseline;
  p.progressive = mode == kProgressive || mode == kEfficientProgressive;
  p.efficient = mode == kEfficient || mode == kEfficientProgressive;
  return p;
}

void SetCounters(benchmark::State& state, size_t bytes) {
  const TBmp& bmp = Corpus();
  // Pixels per iteration as an iteration-invariant rate: the framework multiplies by iterations
  // and divides by elapsed time, giving megapixels per second.
  state.counters["MP/s"] = benchmark::Counter(double(bmp.width) * bmp.height / 1e6,
                                              benchmark::Counter::kIsIterationInvariantRate);
  state.counters["bytes"] = static_cast<double>(bytes);
}

void BM_CompressOurs(benchmark::State& state) {
  const TBmp& bmp = Corpus();
  const TCompressParams params = Params(static_cast<Mode>(state.range(0)));
  size_t bytes = 0;
  for (auto _ : state) {
    // A fresh compressor each iteration, so set-up is timed along with the coding.
    TJPEGCompressor compressor(params);
    compressor.Start();
    compressor.WriteScanlines(bmp.TopRow(), bmp.stride, bmp.height);
    bytes = compressor.Finish().size();
  }
  SetCounters(state, bytes);
}

void BM_CompressLibjpeg(benchmark::State& state) {
  const TBmp& bmp = Corpus();
  const TCompressParams params = Params(static_cast<Mode>(state.range(0)));
  std::vector<JSAMPROW> rows(bmp.height);
  for (int y = 0; y < bmp.height; ++y)
    rows[y] = const_cast<JSAMPROW>(bmp.TopRow() + y * bmp.stride);
  size_t bytes = 0;
  for (auto _ : state) {
    jpeg_compress_struct cinfo{};
    jpeg_error_mgr err{};
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_compress(&cinfo);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&cinfo, &out, &size);
    cinfo.image_width = bmp.width;
    cinfo.image_height = bmp.height;
    cinfo.input_components = 3;
    // BMP pixels are stored blue, green, red, so libjpeg reads them in that order without
    // conversion.
    cinfo.in_color_space = JCS_EXT_BGR;
    jpeg_set_defaults(&cinfo);
    for (int slot = 0; slot < 2; ++slot) {
      unsigned values[64];
      for (int k = 0; k < 64; ++k) values[k] = (*params.QuantTable(slot))[k];
      // Scale 100 keeps our table values unchanged; TRUE limits entries to the 1 to 255 range
      // baseline files allow.
      jpeg_add_quant_table(&cinfo, slot, values, 100, TRUE);
    }
    cinfo.dct_method = JDCT_ISLOW;
    cinfo.optimize_coding = params.optimize_coding;
    if (params.progressive) jpeg_simple_progression(&cinfo);
    jpeg_start_compress(&cinfo, TRUE);
    // jpeg_write_scanlines may take fewer rows than offered, so the loop resumes from
    // next_scanline until every row is written.
    while (cinfo.next_scanline < cinfo.image_height)
      jpeg_write_scanlines(&cinfo, rows.data() + cinfo.next_scanline,
                           cinfo.image_height - cinfo.next_scanline);
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    bytes = size;
    // The output buffer from jpeg_mem_dest belongs to the caller and is released each iteration.
    std::free(out);
  }
  SetCounters(state, bytes);
}

void Modes(benchmark::internal::Benchmark* b) {
  b->ArgName("mode")->Arg(kBaseline)->Arg(kOptimized)->Arg(kProgressive);
  b->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
}

// Our compressor gets the three shared modes plus the two efficient ones, which have no libjpeg
// counterpart.
void OurModes(benchmark::internal::Benchmark* b) {
  Modes(b);
  b->Arg(kEfficient)->Arg(kEfficientProgressive);
}

BENCHMARK(BM_CompressOurs)->Apply(OurModes);
BENCHMARK(BM_CompressLibjpeg)->Apply(Modes);

}  // namespace
}  // namespace qvx
