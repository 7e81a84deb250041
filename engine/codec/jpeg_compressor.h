#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>
namespace qvx {
enum class TDctMethod { kIntegerSlow = 0, kIntegerFast = 1, kFloat = 2 };
struct TComponentSampling { int h = 1; int v = 1; };

// The changed parameter stage (IJG-style operations with this program's changes).
class TCompressParams {
 public:
  int image_width = 0, image_height = 0;
  bool grayscale = false;                 // one-component output using slot 0
  std::array<TComponentSampling, 3> sampling{{{2, 2}, {1, 1}, {1, 1}}};
  bool optimize_coding = false;
  int smoothing_factor = 0;               // only 0 is supported
  TDctMethod dct_method = TDctMethod::kIntegerSlow;
  unsigned restart_interval = 0;          // in MCUs, 0 none
  bool progressive = false;               // jpeg_simple_progression's script
  bool write_jfif_header = true;
  uint8_t density_unit = 1; uint16_t x_density = 96, y_density = 96;
  bool selective = false;                 // the selective quantization rule
  std::array<const uint8_t*, 3> block_maps{};  // borrowed, one byte per block of the component's block grid, top row first
  bool library_rounding = false;          // TEST-ONLY: quantize exactly like libjpeg-turbo does (for the differential test)

  void SetDefaults();                                        // jpeg_set_defaults equivalent, with SetQuality(75, 75, true)
  void SetQuality(int luma_quality, int chroma_quality, bool force_baseline);
  void SetLinearQuality(int luma_scale, int chroma_scale, bool force_baseline);
  // slot 0..5 else throws EJPEG "Bogus DQT index %d"; values in natural order
  void AddQuantTable(int slot, const std::array<unsigned, 64>& values, int scale, bool force_baseline);
  const std::optional<std::array<uint16_t, 64>>& QuantTable(int slot) const;
};

struct TComponentGeometry { int h, v, width_in_blocks, height_in_blocks, quant_slot; };
// The components (1 for gray, else 3) and their block grids exactly as libjpeg computes them.
std::vector<TComponentGeometry> ComponentGeometry(const TCompressParams& params);

struct TCodecProgress { long pass_counter; long pass_limit; int completed_passes; int total_passes; };

class TJPEGCompressor {
 public:
  // progress may throw (EAbort for a user stop); the exception reaches the caller of the
  // TJPEGCompressor method that was running, never unwinding through libjpeg's C frames.
  using ProgressFn = std::function<void(const TCodecProgress&)>;
  explicit TJPEGCompressor(const TCompressParams& params, ProgressFn progress = {});
  ~TJPEGCompressor();
  void Start();   // checks (errors 46 and 50), writes SOI, JFIF header when asked, and all tables' setup
  void WriteMarker(int marker, std::span<const uint8_t> data);  // APPn (0xE0..0xEF) or COM (0xFE), after Start
  // Takes up to `count` rows of 24-bit pixels (bytes blue, green, red), successive rows
  // `row_distance` bytes apart (may be negative). Returns the rows taken.
  int WriteScanlines(const uint8_t* first_row, ptrdiff_t row_distance, int count);
  int NextScanline() const;
  std::vector<uint8_t> Finish();   // quantize + entropy code; returns the complete JPEG file bytes
  const std::vector<std::string>& Messages() const;  // codec warnings of this compression, each cut to 79 chars
};
}  // namespace qvx
