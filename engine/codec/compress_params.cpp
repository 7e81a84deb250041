// The parameter stage: IJG-style set-up operations with six table slots and
// separate luma and chroma qualities.
#include <algorithm>

#include "engine/codec/codec_errors.h"
#include "engine/codec/jpeg_compressor.h"
#include "engine/codec/quality_scale.h"

namespace qvx {
namespace {

// T.81 Annex K, tables K.1 (luminance) and K.2 (chrominance), natural order.
constexpr std::array<unsigned, 64> kLuminanceTable = {
    16, 11, 10, 16, 24,  40,  51,  61,  12, 12, 14, 19, 26,  58,  60,  55,
    14, 13, 16, 24, 40,  57,  69,  56,  14, 17, 22, 29, 51,  87,  80,  62,
    18, 22, 37, 56, 68,  109, 103, 77,  24, 35, 55, 64, 81,  104, 113, 92,
    49, 64, 78, 87, 103, 121, 120, 101, 72, 92, 95, 98, 112, 100, 103, 99};
constexpr std::array<unsigned, 64> kChrominanceTable = {
    17, 18, 24, 47, 99, 99, 99, 99, 18, 21, 26, 66, 99, 99, 99, 99, 24, 26, 56, 99, 99, 99,
    99, 99, 47, 66, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99,
    99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99};

// Throws the library's JERR_DQT_INDEX error (text "Bogus DQT index N" per the tests) for slots
// outside [0, kQuantSlots). AddQuantTable and QuantTable both call this before indexing
// quant_tables_.
void CheckSlot(int slot) {
  if (slot < 0 || slot >= kQuantSlots) ThrowLibraryError(JERR_DQT_INDEX, slot);
}

// Ceiling division for a non-negative a and a positive b. For example, CeilDiv(40, 16) = (40 + 15)
// / 16 = 3.
int CeilDiv(long a, long b) { return static_cast<int>((a + b - 1) / b); }

}  // namespace

// Resets the coding options but leaves image_width, image_height and selective alone. It
// reinstalls only slots 0 and 1, at quality 75 with the baseline limit; slots 2 to 5 keep whatever
// they held.
void TCompressParams::SetDefaults() {
  grayscale = false;
  sampling = {{{2, 2}, {1, 1}, {1, 1}}};
  optimize_coding = false;
  smoothing_factor = 0;
  dct_method = TDctMethod::kIntegerSlow;
  restart_interval = 0;
  progressive = false;
  write_jfif_header = true;
  density_unit = 0;
  x_density = 1;
  y_density = 1;
  SetQuality(75, 75, true);
}

// Each quality is turned into a percentage scale by QualityScale, with separate curves for luma
// and chroma. The tests show luma quality 50 giving 125 and quality 75 giving 62.
void TCompressParams::SetQuality(int luma_quality, int chroma_quality, bool force_baseline) {
  SetLinearQuality(QualityScale(luma_quality, true), QualityScale(chroma_quality, false),
                   force_baseline);
}

// Writes only slot 0 (from the luminance table) and slot 1 (from the chrominance table).
void TCompressParams::SetLinearQuality(int luma_scale, int chroma_scale, bool force_baseline) {
  AddQuantTable(0, kLuminanceTable, luma_scale, force_baseline);
  AddQuantTable(1, kChrominanceTable, chroma_scale, force_baseline);
}

void TCompressParams::AddQuantTable(int slot, const std::array<unsigned, 64>& values, int scale,
                                    bool force_baseline) {
  CheckSlot(slot);
  std::array<uint16_t, 64> table{};
  // A baseline file needs 8-bit table entries, hence 255; otherwise the ceiling is 32767.
  const long max_value = force_baseline ? 255 : 32767;
  for (int k = 0; k < 64; ++k) {
    // At scale 100 the values are kept exactly. Otherwise the percentage is rounded half up: 16 ×
    // 62 = 992, plus 50 gives 1042, divided by 100 gives 10. The clamp raises 0 to 1, since an
    // entry is used as a divisor.
    long v = scale == 100 ? static_cast<long>(values[k])
                          : (static_cast<long>(values[k]) * scale + 50) / 100;
    table[k] = static_cast<uint16_t>(std::clamp(v, 1L, max_value));
  }
  quant_tables_[slot] = table;
}

const std::optional<std::array<uint16_t, 64>>& TCompressParams::QuantTable(int slot) const {
  CheckSlot(slot);
  return quant_tables_[slot];
}

// Grayscale yields one 1×1 component on slot 0, whatever sampling holds. Colour yields three
// components: component 0 uses slot 0 and the others use slot 1.
std::vector<TComponentGeometry> ComponentGeometry(const TCompressParams& params) {
  std::vector<TComponentGeometry> components;
  if (params.grayscale) {
    components.push_back({1, 1, 0, 0, 0});
  } else {
    for (int c = 0; c < 3; ++c)
      components.push_back({params.sampling[c].h, params.sampling[c].v, 0, 0, c == 0 ? 0 : 1});
  }
  int max_h = 1, max_v = 1;
  for (const TComponentGeometry& g : components) {
    max_h = std::max(max_h, g.h);
    max_v = std::max(max_v, g.v);
  }
  // T.81 A.1.1: component size ceil(X × h / hmax), in blocks of 8.
  for (TComponentGeometry& g : components) {
    // The widening to long keeps width × h from overflowing int. For 40×17 at 4:2:0, luma is
    // CeilDiv(80, 16) = 5 by CeilDiv(34, 16) = 3 blocks, and chroma is CeilDiv(40, 16) = 3 by
    // CeilDiv(17, 16) = 2 blocks.
    g.width_in_blocks = CeilDiv(static_cast<long>(params.image_width) * g.h, 8L * max_h);
    g.height_in_blocks = CeilDiv(static_cast<long>(params.image_height) * g.v, 8L * max_v);
  }
  return components;
}

}  // namespace qvx
