/*
 * Turns a quality level and five equalizer bands into one 64-entry quantizer table, and gathers
 * the two or six tables that one compression pass needs. BuildLevelTable picks the luma or chroma
 * base table and walks it in zig-zag order, blending band values linearly between anchor
 * positions. A chroma table, or a luma table outside full control, has each step shifted by a
 * band-driven percentage and then scaled by the quality. A luma table in full control is
 * multiplied by per-band quality factors instead. Each result is clamped to 1..255 and stored at
 * its natural position. BuildQuantTables picks the Annex K or efficient-encoding base pair and, in
 * selective mode, adds each area's own pair next to a combined one.
 */
#include "engine/quant_tables.h"

#include <algorithm>

#include "engine/codec/quality_scale.h"
#include "engine/efficient_tables.h"
#include "imaging/rounding.h"

namespace qvx {
namespace {

// ITU-T T.81 Annex K, Table K.1 (luminance) and Table K.2 (chrominance),
// natural order.
constexpr QuantTable kAnnexKLuminance = {
    16, 11, 10, 16, 24,  40,  51,  61,   //
    12, 12, 14, 19, 26,  58,  60,  55,   //
    14, 13, 16, 24, 40,  57,  69,  56,   //
    14, 17, 22, 29, 51,  87,  80,  62,   //
    18, 22, 37, 56, 68,  109, 103, 77,   //
    24, 35, 55, 64, 81,  104, 113, 92,   //
    49, 64, 78, 87, 103, 121, 120, 101,  //
    72, 92, 95, 98, 112, 100, 103, 99,
};
constexpr QuantTable kAnnexKChrominance = {
    17, 18, 24, 47, 99, 99, 99, 99,  //
    18, 21, 26, 66, 99, 99, 99, 99,  //
    24, 26, 56, 99, 99, 99, 99, 99,  //
    47, 66, 99, 99, 99, 99, 99, 99,  //
    99, 99, 99, 99, 99, 99, 99, 99,  //
    99, 99, 99, 99, 99, 99, 99, 99,  //
    99, 99, 99, 99, 99, 99, 99, 99,  //
    99, 99, 99, 99, 99, 99, 99, 99,
};

// Natural position of each zig-zag position (T.81 Figure A.6).
constexpr std::array<uint8_t, 64> kZigZagToNatural = {
    0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,   //
    12, 19, 26, 33, 40, 48, 41, 34, 27, 20, 13, 6,  7,  14, 21, 28,  //
    35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23, 30, 37, 44, 51,  //
    58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63,
};

// Zig-zag position on which each band sits.
constexpr std::array<int, kEqualizerBands> kBandAnchors = {0, 5, 17, 31, 63};

// How strongly one band unit moves a step, in percent, for raising (0 or
// positive band) and for lowering (negative band) the quality.
constexpr std::array<float, kEqualizerBands> kRaiseFactors = {1.5f, 1.0f, 1.0f, 1.3f, 1.8f};
constexpr std::array<float, kEqualizerBands> kLowerFactors = {3.0f, 2.0f, 2.2f, 3.0f, 4.0f};

// The band factors are single-precision values; the table arithmetic widens
// them and runs in extended precision, left to right, which decides a few
// entries that sit on a rounding tie (double precision rounds them the other
// way).
using Real = long double;
constexpr Real kPercent = 0.01L;

// In full control each band b becomes the luma quality scale of level b + 50 as a fraction;
// otherwise the band's sign picks the lowering or raising factor.
std::array<float, kEqualizerBands> BandFactors(const std::array<int8_t, kEqualizerBands>& bands,
                                               bool full_control_luma) {
  std::array<float, kEqualizerBands> f{};
  for (int i = 0; i < kEqualizerBands; ++i) {
    if (full_control_luma)
      f[i] = static_cast<float>(QualityScale(bands[i] + 50, true) * kPercent);
    else
      f[i] = bands[i] < 0 ? kLowerFactors[i] : kRaiseFactors[i];
  }
  return f;
}

// Keeps every step in the 8-bit baseline range; the tests expect all 1 for luma at quality 100 and
// all 255 for chroma at quality 1.
int LimitToBaseline(int64_t v) { return static_cast<int>(std::clamp<int64_t>(v, 1, 255)); }

}  // namespace

TBaseTablePair AnnexKBaseTables() { return {kAnnexKLuminance, kAnnexKChrominance}; }

QuantTable BuildLevelTable(bool chroma, const std::array<int8_t, kEqualizerBands>& bands,
                           int quality, bool equalizer_full_control) {
  return BuildLevelTable(AnnexKBaseTables(), chroma, bands, quality, equalizer_full_control);
}

QuantTable BuildLevelTable(const TBaseTablePair& base_pair, bool chroma,
                           const std::array<int8_t, kEqualizerBands>& bands, int quality,
                           bool equalizer_full_control) {
  const QuantTable& base = chroma ? base_pair.chroma : base_pair.luma;
  // Full control applies to luma only; a chroma table always takes the quality path, whatever the
  // flag.
  const bool full_control = equalizer_full_control && !chroma;
  const std::array<float, kEqualizerBands> f = BandFactors(bands, full_control);
  const Real scale = QualityScale(quality, !chroma);

  QuantTable table{};
  // k is the band whose anchor was passed last and n the next one, capped at the last band, so
  // positions between two anchors blend those two bands.
  int k = 0;
  for (int j = 0; j < 64; ++j) {
    const int n = std::min(k + 1, kEqualizerBands - 1);
    const int span = kBandAnchors[n] - kBandAnchors[k];
    // t runs from 0 at anchor k to 1 at anchor n; zig-zag 2, between anchors 0 and 5, gives t =
    // 0.4.
    const Real t = span == 0 ? Real(0) : Real(j - kBandAnchors[k]) / Real(span);
    const int natural = kZigZagToNatural[j];
    const Real fk = f[k];
    const Real fn = f[n];
    int64_t v = base[natural];
    if (full_control) {
      v = Round(Real(v) * (fk + (fn - fk) * t));
    } else {
      // A positive band lowers the step by band × factor percent before the quality scale: band 1
      // at +50 with factor 1.5 gives d = 75 at DC, so 16 − round(12) = 4, and 4 × 1.25 = 5 at luma
      // quality 50.
      const Real bk_fk = Real(bands[k]) * fk;
      const Real d = bk_fk + (Real(bands[n]) * fn - bk_fk) * t;
      // The shift is rounded on its own before scaling, and the scaled value is rounded again;
      // merging the two roundings would move entries by one.
      v = v - Round((Real(v) * kPercent) * d);
      v = Round((scale * Real(v)) * kPercent);
    }
    table[natural] = static_cast<uint8_t>(LimitToBaseline(v));
    // Advancing only after the anchor's entry is built gives the anchor t = 1 of the earlier pair,
    // which is the band's own value.
    if (j == kBandAnchors[n]) k = n;
  }
  return table;
}

TQuantTables BuildQuantTables(const TJPEGProfile& working, const TSelectedAreaLevels& selected) {
  // All-zero bands make d zero, so chroma steps depend on the quality alone.
  constexpr std::array<int8_t, kEqualizerBands> kNeutral{};
  const bool full = working.EqualizerFullControl;
  const TBaseTablePair base = working.EfficientEncoding ? EfficientBaseTables() : AnnexKBaseTables();
  TQuantTables out;
  if (!working.SelectiveCompression) {
    out.NumSlots = 2;
    out.Slots[0] = BuildLevelTable(base, false, working.QualityEqualizerBand, working.LumQuality, full);
    out.Slots[1] = BuildLevelTable(base, true, kNeutral, working.ChromQuality, full);
    return out;
  }
  std::array<int8_t, kEqualizerBands> best_bands{};
  // Per band the larger value wins; the tests' {10, −20, 0, 0, 5} and {−10, 0, 30, 0, 0} give {10,
  // 0, 30, 0, 5}.
  for (int i = 0; i < kEqualizerBands; ++i)
    best_bands[i] = std::max(working.QualityEqualizerBand[i], selected.Bands[i]);
  out.NumSlots = 6;
  out.Slots[0] =
      BuildLevelTable(base, false, best_bands, std::max(working.LumQuality, selected.LumQuality), full);
  out.Slots[1] =
      BuildLevelTable(base, true, kNeutral, std::max(working.ChromQuality, selected.ChromQuality), full);
  out.Slots[2] = BuildLevelTable(base, false, working.QualityEqualizerBand, working.LumQuality, full);
  out.Slots[3] = BuildLevelTable(base, true, kNeutral, working.ChromQuality, full);
  out.Slots[4] = BuildLevelTable(base, false, selected.Bands, selected.LumQuality, full);
  out.Slots[5] = BuildLevelTable(base, true, kNeutral, selected.ChromQuality, full);
  return out;
}

}  // namespace qvx
