// TIFF strip decoding: the largest corpus photo saved (at start, into /tmp)
// as LZW with horizontal differencing and as Deflate, read from memory by
// our reader and by libtiff in the same run. The peer decodes every strip
// with TIFFReadEncodedStrip into a picture buffer; ours decodes and converts
// the rows into the bitmap.
#include <benchmark/benchmark.h>
#include <tiffio.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "imaging/errors.h"
#include "imaging/files.h"
#include "io/bmp_file.h"
#include "io/formats/tiff_reader.h"

namespace qvx {
namespace {

// The largest .bmp of the corpus folder.
std::filesystem::path LargestCorpusPhoto() {
  // Picks the .bmp with the most bytes, not the most pixels; with an unreadable or missing folder
  // the iterator reports into ec and yields no entries, so the result is an empty path.
  const char* dir = std::getenv("QVX_CORPUS");
  std::filesystem::path best;
  std::error_code ec;
  uintmax_t best_size = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir ? dir : "../shared/corpus", ec)) {
    if (e.path().extension() == ".bmp" && e.file_size() > best_size) {
      best = e.path();
      best_size = e.file_size();
    }
  }
  return best;
}

// Writes `bitmap` (24 bits) as an RGB TIFF with libtiff; empty on failure.
std::vector<uint8_t> WriteTiff(const TBitmap& bitmap, uint16_t compression, uint16_t predictor,
                               const std::string& path) {
  // The file is written to disk and then read back whole, so the returned bytes are exactly what
  // libtiff produced; a failed open or a failed scanline write returns empty.
  TIFF* tif = TIFFOpen(path.c_str(), "w");
  if (!tif) return {};
  const int w = bitmap.Width(), h = bitmap.Height();
  TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, w);
  TIFFSetField(tif, TIFFTAG_IMAGELENGTH, h);
  TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
  TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 3);
  TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
  TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(tif, TIFFTAG_COMPRESSION, compression);
  // The predictor tag is only set when it asks for something; the caller passes 2 for horizontal
  // differencing and 1 for none.
  if (predictor != 1) TIFFSetField(tif, TIFFTAG_PREDICTOR, predictor);
  // Passing 0 lets libtiff choose the rows per strip, so the strip count depends on the picture's
  // width.
  TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(tif, 0));
  std::vector<uint8_t> row(static_cast<size_t>(w) * 3);
  for (int y = 0; y < h; ++y) {
    const uint8_t* bgr = bitmap.ScanLine(y);
    for (int x = 0; x < w; ++x) {
      // The bitmap rows are BGR and the TIFF is tagged RGB, so the first and third bytes swap: a
      // pixel stored 10,20,30 is written 30,20,10.
      row[3 * x] = bgr[3 * x + 2];
      row[3 * x + 1] = bgr[3 * x + 1];
      row[3 * x + 2] = bgr[3 * x];
    }
    if (TIFFWriteScanline(tif, row.data(), static_cast<uint32_t>(y), 0) < 0) {
      TIFFClose(tif);
      return {};
    }
  }
  TIFFClose(tif);
  return ReadWholeFile(path);
}

struct Files {
  std::vector<uint8_t> lzw_predictor;
  std::vector<uint8_t> deflate;
};

const Files& BenchFiles() {
  // Both encodings are built once, on the first call from any benchmark; a failure leaves the
  // vectors empty, which FileFor turns into a skip.
  static const Files files = [] {
    Files f;
    const std::filesystem::path photo = LargestCorpusPhoto();
    if (photo.empty()) return f;
    TBitmap bitmap = ReadBmp(ReadWholeFile(photo));
    // Only 24-bit bitmaps are encoded, since WriteTiff reads three bytes per pixel.
    if (bitmap.BitsPerPixel() != 24) return f;
    f.lzw_predictor = WriteTiff(bitmap, COMPRESSION_LZW, 2, "/tmp/qvx_bench_lzw.tif");
    f.deflate = WriteTiff(bitmap, COMPRESSION_ADOBE_DEFLATE, 1, "/tmp/qvx_bench_deflate.tif");
    return f;
  }();
  return files;
}

// libtiff reading from memory.
struct MemoryFile {
  // Not owned: the vector must outlive the TIFF handle that reads through it.
  const std::vector<uint8_t>* bytes;
  toff_t position = 0;
};

tmsize_t MemRead(thandle_t h, void* buf, tmsize_t size) {
  auto* m = static_cast<MemoryFile*>(h);
  // The position is clamped to the size so a seek past the end reads nothing instead of wrapping:
  // size 100, position 120 gives left 0.
  const toff_t left = m->bytes->size() - std::min<toff_t>(m->position, m->bytes->size());
  const auto n = static_cast<toff_t>(size) < left ? static_cast<toff_t>(size) : left;
  std::memcpy(buf, m->bytes->data() + m->position, n);
  m->position += n;
  return static_cast<tmsize_t>(n);
}
// Writing always fails; the handle is opened only for reading.
tmsize_t MemWrite(thandle_t, void*, tmsize_t) { return -1; }
toff_t MemSeek(thandle_t h, toff_t offset, int whence) {
  auto* m = static_cast<MemoryFile*>(h);
  if (whence == SEEK_SET) m->position = offset;
  if (whence == SEEK_CUR) m->position += offset;
  if (whence == SEEK_END) m->position = m->bytes->size() + offset;
  return m->position;
}
int MemClose(thandle_t) { return 0; }
toff_t MemSize(thandle_t h) { return static_cast<MemoryFile*>(h)->bytes->size(); }
// Returning 0 tells libtiff there is no mapping, so every read goes through MemRead.
int MemMap(thandle_t, void**, toff_t*) { return 0; }
void MemUnmap(thandle_t, void*, toff_t) {}

// Decodes every strip into its place in a picture buffer allocated for the
// load, as a reader that fills a bitmap must.
std::unique_ptr<uint8_t[]> DecodeWithLibtiff(const std::vector<uint8_t>& bytes) {
  MemoryFile m{&bytes};
  // Mode "rm" opens for reading with memory mapping turned off.
  TIFF* tif = TIFFClientOpen("bench", "rm", &m, MemRead, MemWrite, MemSeek, MemClose, MemSize,
                             MemMap, MemUnmap);
  if (!tif) throw std::runtime_error("libtiff cannot open the file");
  const auto strip_size = static_cast<size_t>(TIFFStripSize(tif));
  const tstrip_t strips = TIFFNumberOfStrips(tif);
  // Each strip gets a full strip_size slot, so the last strip has room even when it holds fewer
  // rows.
  std::unique_ptr<uint8_t[]> picture(new uint8_t[strip_size * strips]);
  for (tstrip_t s = 0; s < strips; ++s)
    TIFFReadEncodedStrip(tif, s, picture.get() + s * strip_size, static_cast<tmsize_t>(strip_size));
  TIFFClose(tif);
  return picture;
}

// On a missing file this marks the run skipped and returns null, so the caller returns before its
// timing loop.
const std::vector<uint8_t>* FileFor(benchmark::State& state, bool lzw) {
  const Files& f = BenchFiles();
  const std::vector<uint8_t>& bytes = lzw ? f.lzw_predictor : f.deflate;
  if (bytes.empty()) {
    state.SkipWithError("no corpus photo (set QVX_CORPUS) or libtiff cannot write /tmp");
    return nullptr;
  }
  return &bytes;
}

// Only the header is read, for width and height; the counter divides that many megapixels by each
// iteration's time.
void SetPixels(benchmark::State& state, const std::vector<uint8_t>& bytes) {
  TTIFFGraphic g;
  g.ReadHeader(bytes, 0);
  state.counters["MP/s"] =
      benchmark::Counter(static_cast<double>(g.Properties().width) * g.Properties().height / 1e6,
                         benchmark::Counter::kIsIterationInvariantRate);
}

void BM_TiffQvx(benchmark::State& state, bool lzw) {
  const std::vector<uint8_t>* bytes = FileFor(state, lzw);
  if (!bytes) return;
  for (auto _ : state) {
    TTIFFGraphic g;
    g.LoadFromBytes(*bytes, {});
    benchmark::DoNotOptimize(g.ScanLine(0));
  }
  SetPixels(state, *bytes);
}

void BM_TiffLibtiff(benchmark::State& state, bool lzw) {
  const std::vector<uint8_t>* bytes = FileFor(state, lzw);
  if (!bytes) return;
  // A null handler stops libtiff from printing warnings while it is being timed.
  TIFFSetWarningHandler(nullptr);
  for (auto _ : state) {
    std::unique_ptr<uint8_t[]> picture = DecodeWithLibtiff(*bytes);
    benchmark::DoNotOptimize(picture.get());
  }
  SetPixels(state, *bytes);
}

// The captured flag chooses the file, true for LZW with predictor and false for Deflate, so each
// pair of readers decodes the same bytes.
BENCHMARK_CAPTURE(BM_TiffQvx, LzwPredictor, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_TiffLibtiff, LzwPredictor, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_TiffQvx, Deflate, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_TiffLibtiff, Deflate, false)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace qvx
