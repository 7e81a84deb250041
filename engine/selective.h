// Selective compression: the selected areas become a 1-bit mask, and the
// mask becomes one map per component telling which 8×8 blocks belong to the
// selected area.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "engine/codec/jpeg_compressor.h"
#include "engine/selection.h"
#include "imaging/bitmap.h"

namespace qvx {

// A mask as large as the picture rounded up to multiples of 8: 1 for the
// base area, 0 for every pixel of a finished selection (outline included).
TBitmap BuildSelectionMask(const std::vector<TSelectionRecord>& selections, int width, int height);

// One byte per block of each component's block grid, top row first; 1 marks
// a block of the selected area. Components without a map of their own share
// another's (map_of[c] indexes maps).
struct TBlockMaps {
  std::vector<std::vector<uint8_t>> maps;
  std::array<int, 3> map_of{{-1, -1, -1}};
  // The codec's borrowed per-component pointers.
  std::array<const uint8_t*, 3> Pointers() const;
};

// Builds the maps for the codec set up by `params` (sampling, gray scale and
// size already final). Returns false, leaving `maps` empty, when the mask is
// missing, not 1-bit, or does not fit the main component's block rows.
bool BuildBlockMaps(const TBitmap& mask, int threshold_percent, const TCompressParams& params,
                    TBlockMaps& maps);

// Pixel coordinates to the resolution-free units of selections (millionths
// of the picture's width and height), and back.
TUnitPoint PixelToUnits(int x, int y, int width, int height);
int UnitsToPixels(int32_t units, int size);

}  // namespace qvx
