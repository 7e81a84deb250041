// The quantization tables of one compression pass: compression levels and the
// five-band Detail Quality Equalizer turned into 8-bit, baseline-compatible
// tables derived from the ITU-T T.81 Annex K examples.
#pragma once

#include <array>
#include <cstdint>

#include "engine/profile.h"

namespace qvx {

// 64 quantizer steps in natural (row-major) order, each 1..255.
using QuantTable = std::array<uint8_t, 64>;

// A luma and a chroma base table, which the levels and the equalizer scale.
struct TBaseTablePair {
  QuantTable luma{}, chroma{};
  friend bool operator==(const TBaseTablePair&, const TBaseTablePair&) = default;
};
// The T.81 Annex K examples: the standard pass's base tables.
TBaseTablePair AnnexKBaseTables();

// One table from the T.81 Annex K luminance (chroma false) or chrominance
// table. `quality` is 1..100 (100 best); bands are −50..50, band 1 acting on
// the DC coefficient and band 5 on the highest frequency, interpolated along
// the zig-zag order. With `equalizer_full_control` a luma table ignores
// `quality` and takes each band as the quality (band + 50) of its range.
QuantTable BuildLevelTable(bool chroma, const std::array<int8_t, kEqualizerBands>& bands,
                           int quality, bool equalizer_full_control);
// The same from other base tables.
QuantTable BuildLevelTable(const TBaseTablePair& base, bool chroma,
                           const std::array<int8_t, kEqualizerBands>& bands, int quality,
                           bool equalizer_full_control);

// The selected area's working settings (the engine's own, not the profile's).
struct TSelectedAreaLevels {
  uint8_t LumQuality = 50;
  uint8_t ChromQuality = 50;
  std::array<int8_t, kEqualizerBands> Bands{};
};

// Tables of one pass. Slots 0 (luma) and 1 (chroma) are written into the
// file; slots 2..5 exist in selective mode only: 2 and 3 the base area's
// tables, 4 and 5 the selected area's. The codec installs every slot with
// scale 100 and the baseline limit, so the values go in exactly as built.
struct TQuantTables {
  int NumSlots = 2;  // 2 plain, 6 selective
  std::array<QuantTable, 6> Slots{};
};

// Builds the tables from the pass's WorkingProfile: its LumQuality,
// ChromQuality, QualityEqualizerBand, EqualizerFullControl (the mode of every
// luma table) and SelectiveCompression (which selects plain or selective
// mode) and EfficientEncoding (which selects efficient encoding's base
// tables); `selected` is used in selective mode only. Chroma tables always use
// neutral bands. In selective mode slots 0 and 1 take, per value, the better
// of the two areas so that the file's tables serve both.
TQuantTables BuildQuantTables(const TJPEGProfile& working, const TSelectedAreaLevels& selected);

}  // namespace qvx
