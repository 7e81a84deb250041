// The JPEG encoder: our own front end (colour conversion, downsampling,
// forward DCT) and quantizer, with libjpeg-turbo writing the file from the
// quantized coefficients (Huffman coding, progression, restarts, markers).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "engine/codec/dct_coefficients.h"

namespace qvx {

enum class TDctMethod { kIntegerSlow = 0, kIntegerFast = 1, kFloat = 2 };
struct TComponentSampling {
  int h = 1;
  int v = 1;
};

// Number of quantization table slots: 0 and 1 are written into the file,
// 2..5 only steer the selective rule.
inline constexpr int kQuantSlots = 6;

// The compression parameters, set up with IJG-style operations.
class TCompressParams {
 public:
  int image_width = 0, image_height = 0;
  bool grayscale = false;  // one-component output using slot 0
  std::array<TComponentSampling, 3> sampling{{{2, 2}, {1, 1}, {1, 1}}};
  bool optimize_coding = false;
  int smoothing_factor = 0;  // only 0 is supported
  TDctMethod dct_method = TDctMethod::kIntegerSlow;
  unsigned restart_interval = 0;  // in MCUs, 0 none
  bool progressive = false;       // jpeg_simple_progression's script
  // Smaller files from the same tables: each block's quantized values are
  // chosen for rate and distortion together (trellis quantization) with
  // optimized Huffman tables, and a progressive file takes the scan script
  // that codes a sample of its block rows smallest (coding it a second time,
  // with a second set of coefficient arrays for a while). Off: the plain
  // quantization, byte for byte.
  bool efficient = false;
  bool write_jfif_header = true;
  uint8_t density_unit = 1;
  uint16_t x_density = 96, y_density = 96;
  bool selective = false;  // the selective quantization rule
  // Borrowed, one byte per block of the component's block grid, top row
  // first; 1 marks a block of the selected area.
  std::array<const uint8_t*, 3> block_maps{};
  // Test only: quantize exactly as libjpeg-turbo does (integer division,
  // halves away from zero, no chroma rule), so files can be compared with
  // the library's own.
  bool library_rounding = false;
  // Threads of the front end and the quantization: 0 the codec's choice (up
  // to two), else at most this many. A caller that compresses several
  // pictures at once asks for 1. The output does not depend on it.
  int max_threads = 0;

  // As jpeg_set_defaults: YCbCr 2x2/1x1/1x1, standard Huffman tables, no
  // restarts, JFIF header with unit 0 and density 1:1, sequential, and
  // SetQuality(75, 75, true). Size, selective flag and maps are kept.
  void SetDefaults();
  // Quality 1..100 per channel, through QualityScale's curves.
  void SetQuality(int luma_quality, int chroma_quality, bool force_baseline);
  // The T.81 Annex K tables scaled by percentages into slots 0 and 1.
  void SetLinearQuality(int luma_scale, int chroma_scale, bool force_baseline);
  // Slot 0..5, else throws EJPEG "Bogus DQT index %d"; values in natural order.
  void AddQuantTable(int slot, const std::array<unsigned, 64>& values, int scale,
                     bool force_baseline);
  // Slot 0..5, else throws like AddQuantTable.
  const std::optional<std::array<uint16_t, 64>>& QuantTable(int slot) const;

 private:
  std::array<std::optional<std::array<uint16_t, 64>>, kQuantSlots> quant_tables_{};
};

// The components (1 for gray, else 3) and their block grids exactly as
// libjpeg computes them.
std::vector<TComponentGeometry> ComponentGeometry(const TCompressParams& params);

struct TCodecProgress {
  long pass_counter;
  long pass_limit;
  int completed_passes;
  int total_passes;
};

class TJPEGCompressor {
 public:
  // progress may throw (EAbort for a user stop); the exception reaches the
  // caller of the method that was running, never unwinding through libjpeg.
  using ProgressFn = std::function<void(const TCodecProgress&)>;
  explicit TJPEGCompressor(const TCompressParams& params, ProgressFn progress = {});
  ~TJPEGCompressor();
  TJPEGCompressor(const TJPEGCompressor&) = delete;
  TJPEGCompressor& operator=(const TJPEGCompressor&) = delete;

  // Checks the parameters (unsupported DCT method, undefined tables), writes
  // SOI, the JFIF header when asked, and sets up all tables.
  void Start();
  // APPn (0xE0..0xEF) or COM (0xFE), after Start and before any row.
  void WriteMarker(int marker, std::span<const uint8_t> data);
  // Takes up to `count` rows of 24-bit pixels (bytes blue, green, red),
  // successive rows `row_distance` bytes apart (may be negative). Returns
  // the rows taken.
  int WriteScanlines(const uint8_t* first_row, ptrdiff_t row_distance, int count);
  int NextScanline() const;
  // Instead of rows: the unquantized coefficients of an earlier compression
  // of the same picture with the same geometry (size, gray, sampling).
  // Throws EInvalidGraphicOperation when the geometry differs.
  void WriteCoefficients(std::shared_ptr<const TDctCoefficients> coefficients);
  // After Start, before any row, when the coefficients will not be asked
  // for: the blocks are then computed straight into the library's own block
  // arrays and quantized there, which saves a picture-sized buffer.
  void CodeWithoutKeepingCoefficients();
  // The unquantized coefficients once all rows are in (or were given); none
  // after CodeWithoutKeepingCoefficients.
  std::shared_ptr<const TDctCoefficients> Coefficients() const;
  // Quantizes, entropy codes and returns the complete JPEG file.
  std::vector<uint8_t> Finish();
  // Codec warnings of this compression, each cut to 79 characters.
  const std::vector<std::string>& Messages() const;

 private:
  struct TState;
  std::unique_ptr<TState> state_;
};

}  // namespace qvx
