// The compressor: checks the parameters, runs the front end over the rows
// (or takes cached coefficients), quantizes into the library's coefficient
// arrays and lets the library write the file.
#include "engine/codec/jpeg_compressor.h"

#include <algorithm>
#include <thread>

#include "engine/codec/coefficient_writer_internal.h"
#include "engine/codec/front_end_internal.h"
#include "engine/codec/quantize_internal.h"
#include "engine/codec/trellis_internal.h"
#include "imaging/errors.h"

namespace qvx {

namespace {

// libjpeg's limits on an interleaved frame (T.81 B.2.2, B.2.3).
constexpr int kMaxSamplingFactor = 4;
constexpr int kMaxBlocksInMcu = 10;

// The library's own checks, made before anything is sized from the values.
void CheckFrame(const TCompressParams& params, const std::vector<TComponentGeometry>& components) {
  // Size checks come before any geometry is used, so an empty or oversized image fails with the
  // library's own error codes.
  if (params.image_width <= 0 || params.image_height <= 0) ThrowLibraryError(JERR_EMPTY_IMAGE);
  if (params.image_width > JPEG_MAX_DIMENSION || params.image_height > JPEG_MAX_DIMENSION)
    ThrowLibraryError(JERR_IMAGE_TOO_BIG, JPEG_MAX_DIMENSION);
  int max_h = 1, max_v = 1, blocks_in_mcu = 0;
  for (const TComponentGeometry& g : components) {
    if (g.h < 1 || g.h > kMaxSamplingFactor || g.v < 1 || g.v > kMaxSamplingFactor)
      ThrowLibraryError(JERR_BAD_SAMPLING);
    max_h = std::max(max_h, g.h);
    max_v = std::max(max_v, g.v);
    blocks_in_mcu += g.h * g.v;
  }
  // The limit applies only to multi-component frames: 2×2 luma with 1×1 chroma gives 4 + 1 + 1 = 6
  // blocks, which passes, while 2×2 on all three components gives 12 and fails.
  if (components.size() > 1 && blocks_in_mcu > kMaxBlocksInMcu)
    ThrowLibraryError(JERR_BAD_MCU_SIZE);
  // Our downsampling, like the library's, averages whole boxes of samples.
  for (const TComponentGeometry& g : components)
    if (max_h % g.h != 0 || max_v % g.v != 0) ThrowLibraryError(JERR_FRACT_SAMPLE_NOTIMPL);
}

int FrontEndThreads(const TCompressParams& params) {
  // hardware_concurrency may return 0, and the clamp turns that into 1; at most two threads are
  // used. A positive max_threads can only lower this, while 0 or less leaves it as it is.
  int threads = static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1u, 2u));
  return params.max_threads > 0 ? std::min(threads, params.max_threads) : threads;
}

}  // namespace

// Lifecycle state: Start sets `started`, rows or cached coefficients arrive next, and Finish sets
// `finished`. Each entry point checks these flags.
struct TJPEGCompressor::TState {
  TCompressParams params;
  ProgressFn progress;
  std::vector<TComponentGeometry> components;
  int total_passes = 0;  // ours (the front end) plus the library's
  std::unique_ptr<TCoefficientWriter> writer;
  std::unique_ptr<TFrontEnd> front_end;
  std::shared_ptr<const TDctCoefficients> coefficients;
  std::vector<JBLOCKARRAY> direct_blocks;  // the library's arrays the front end writes into
  bool started = false, finished = false;
  std::vector<std::string> no_messages;

  // Front-end progress is always reported as pass 0 of total_passes.
  void Report(long counter, long limit) const {
    if (progress) progress(TCodecProgress{counter, limit, 0, total_passes});
  }
  // Row-phase calls are allowed only after Start, before Finish, and while no cached coefficients
  // have been given.
  void RequireRowsPhase() const {
    if (!started || finished || coefficients) ThrowLibraryError(JERR_BAD_STATE, 0);
  }
};

TJPEGCompressor::TJPEGCompressor(const TCompressParams& params, ProgressFn progress)
    : state_(std::make_unique<TState>()) {
  state_->params = params;
  state_->progress = std::move(progress);
  state_->components = ComponentGeometry(params);
  state_->total_passes = 1 + LibraryPassCount(params);
}

TJPEGCompressor::~TJPEGCompressor() = default;

void TJPEGCompressor::Start() {
  TState& s = *state_;
  if (s.started) ThrowLibraryError(JERR_BAD_STATE, 0);
  // Only the accurate integer DCT without smoothing is implemented, so any other setting fails the
  // way an option left out of the library does.
  if (s.params.dct_method != TDctMethod::kIntegerSlow || s.params.smoothing_factor != 0)
    ThrowLibraryError(JERR_NOT_COMPILED);
  for (const TComponentGeometry& g : s.components)
    if (!s.params.QuantTable(g.quant_slot)) ThrowLibraryError(JERR_NO_QUANT_TABLE, g.quant_slot);
  CheckFrame(s.params, s.components);
  // A longer interval does not fit the DRI segment's 16 bits.
  s.params.restart_interval = std::min(s.params.restart_interval, 65535u);

  // Library passes are shifted up by one to make room for the front end's pass: library pass 0 of
  // 2 is reported as pass 1 of 3.
  auto library_progress = [this](const TCodecProgress& p) {
    if (state_->progress)
      state_->progress({p.pass_counter, p.pass_limit, p.completed_passes + 1, p.total_passes + 1});
  };
  s.writer = std::make_unique<TCoefficientWriter>(s.params, s.components, library_progress);
  s.writer->Start();
  s.front_end = std::make_unique<TFrontEnd>(s.params.image_width, s.params.image_height,
                                            s.components, true, FrontEndThreads(s.params));
  s.front_end->SetProgress([this](int rows) { state_->Report(rows, state_->params.image_height); });
  s.started = true;
}

void TJPEGCompressor::WriteMarker(int marker, std::span<const uint8_t> data) {
  TState& s = *state_;
  // Markers are accepted only before the first row and before cached coefficients, so they precede
  // the image data.
  if (!s.started || s.finished || s.front_end->NextRow() > 0 || s.coefficients)
    ThrowLibraryError(JERR_BAD_STATE, 0);
  s.writer->WriteMarker(marker, data);
}

int TJPEGCompressor::WriteScanlines(const uint8_t* first_row, ptrdiff_t row_distance, int count) {
  TState& s = *state_;
  s.RequireRowsPhase();
  if (s.front_end->Complete()) {
    // Rows written after the image is complete are counted as a warning and not taken.
    s.writer->AddWarning(JWRN_TOO_MUCH_DATA);  // as the library does for extra rows
    return 0;
  }
  // A negative count is treated as zero rows.
  return s.front_end->WriteRows(first_row, row_distance, std::max(count, 0));
}

int TJPEGCompressor::NextScanline() const {
  const TState& s = *state_;
  // Cached coefficients stand for every row, so the whole height is reported.
  if (s.coefficients) return s.params.image_height;
  return s.front_end ? s.front_end->NextRow() : 0;
}

void TJPEGCompressor::WriteCoefficients(std::shared_ptr<const TDctCoefficients> coefficients) {
  TState& s = *state_;
  s.RequireRowsPhase();
  // Cached coefficients are accepted only before any row, and only if their size and component
  // geometry equal this compressor's exactly.
  if (s.front_end->NextRow() > 0 || !coefficients ||
      coefficients->image_width != s.params.image_width ||
      coefficients->image_height != s.params.image_height ||
      coefficients->components != s.components)
    throw EInvalidGraphicOperation("DCT coefficients of a different picture geometry");
  s.coefficients = std::move(coefficients);
  // Taking cached coefficients completes the front end's pass at once, so progress reports it as
  // full.
  s.Report(s.params.image_height, s.params.image_height);
}

void TJPEGCompressor::CodeWithoutKeepingCoefficients() {
  TState& s = *state_;
  s.RequireRowsPhase();
  // Direct mode must be chosen before any row and only once; SetTarget also drops the front end's
  // own planes.
  if (s.front_end->NextRow() > 0 || !s.direct_blocks.empty()) ThrowLibraryError(JERR_BAD_STATE, 0);
  s.direct_blocks = s.writer->AccessBlocks();
  s.front_end->SetTarget([blocks = s.direct_blocks](int component, int block_row) {
    // Each call returns the first block of the requested block row inside the library's array, so
    // the front end writes its coefficients straight there.
    return blocks[static_cast<size_t>(component)][block_row][0];
  });
}

std::shared_ptr<const TDctCoefficients> TJPEGCompressor::Coefficients() const {
  const TState& s = *state_;
  // In direct mode no separate coefficients are kept, so there is nothing to return.
  if (!s.direct_blocks.empty()) return nullptr;
  if (s.coefficients) return s.coefficients;
  if (s.front_end && s.front_end->Complete()) return s.front_end->Take();
  return nullptr;
}

std::vector<uint8_t> TJPEGCompressor::Finish() {
  TState& s = *state_;
  if (!s.started || s.finished) ThrowLibraryError(JERR_BAD_STATE, 0);
  const bool direct = !s.direct_blocks.empty();
  std::shared_ptr<const TDctCoefficients> coefficients = Coefficients();
  // In direct mode Coefficients() is null, so completeness is checked on the front end instead.
  if (direct ? !s.front_end->Complete() : !coefficients) ThrowLibraryError(JERR_TOO_LITTLE_DATA);
  s.finished = true;

  const TQuantizer quantizer(s.params);
  // Computed straight into the library's blocks, they are quantized in place.
  const std::vector<JBLOCKARRAY> blocks = direct ? s.direct_blocks : s.writer->AccessBlocks();
  auto unquantized = [&](size_t c, int row) -> const int16_t* {
    return direct ? blocks[c][row][0] : coefficients->Block(static_cast<int>(c), row, 0);
  };
  // Block rows are independent: the second thread takes the lower half of
  // every component.
  auto quantize_rows = [&](bool lower_half) {
    for (size_t c = 0; c < s.components.size(); ++c) {
      const TComponentGeometry& g = s.components[c];
      const uint8_t* map = s.params.selective ? s.params.block_maps[c] : nullptr;
      // With height_in_blocks = 45, middle = 22: the upper call takes rows 0 to 21 and the lower
      // call rows 22 to 44.
      const int middle = g.height_in_blocks / 2;
      for (int row = lower_half ? middle : 0; row < (lower_half ? g.height_in_blocks : middle);
           ++row) {
        quantizer.QuantizeRow(unquantized(c, row), blocks[c][row][0], g.width_in_blocks,
                              g.quant_slot,
                              map ? map + static_cast<size_t>(row) * g.width_in_blocks : nullptr);
      }
    }
  };
  // The efficient path gives QuantizeEfficiently per-component row accessors; progressive output
  // then uses the writer's smallest-script finish.
  if (s.params.efficient && !s.params.library_rounding) {
    std::vector<TEfficientRows> rows;
    for (size_t c = 0; c < s.components.size(); ++c) {
      const TComponentGeometry& g = s.components[c];
      TEfficientRows r;
      r.width_in_blocks = g.width_in_blocks;
      r.height_in_blocks = g.height_in_blocks;
      r.quant_slot = g.quant_slot;
      r.block_map = s.params.selective ? s.params.block_maps[c] : nullptr;
      r.in = [&unquantized, c](int row) { return unquantized(c, row); };
      r.out = [&blocks, c](int row) { return blocks[c][row][0]; };
      rows.push_back(std::move(r));
    }
    QuantizeEfficiently(quantizer, rows, FrontEndThreads(s.params));
    return s.params.progressive ? s.writer->FinishWithSmallestScript() : s.writer->Finish();
  }
  const size_t luma_values =
      static_cast<size_t>(s.components[0].width_in_blocks) * s.components[0].height_in_blocks * 64;
  // Two threads are used only when threads are allowed and luma has more than 4096 blocks of 64
  // values.
  if (FrontEndThreads(s.params) > 1 && luma_values > 64 * 4096) {
    std::thread lower(quantize_rows, true);
    quantize_rows(false);
    lower.join();
  } else {
    // On one thread, both halves run in order on the caller's thread.
    quantize_rows(false);
    quantize_rows(true);
  }
  return s.writer->Finish();
}

const std::vector<std::string>& TJPEGCompressor::Messages() const {
  // Before Start there is no writer, so an empty list is returned.
  return state_->writer ? state_->writer->Messages() : state_->no_messages;
}

}  // namespace qvx
