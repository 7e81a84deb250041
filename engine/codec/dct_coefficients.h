// The encoder front end's product: every component's blocks as accurate
// integer forward DCT outputs (8 times the true coefficients), before
// quantization. Keeping these lets a new quality be tried by requantizing and
// entropy coding alone.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "imaging/large_memory.h"

namespace qvx {

using TCoefficientPlane = std::vector<int16_t, TUninitializedAllocator<int16_t>>;

// One component of the frame and its block grid, as libjpeg computes them
// (T.81 A.1.1: the component's dimensions rounded up to whole blocks).
struct TComponentGeometry {
  int h, v;                               // sampling factors
  int width_in_blocks, height_in_blocks;  // blocks holding image samples
  int quant_slot;                         // 0 luma, 1 chroma
};

inline bool operator==(const TComponentGeometry& a, const TComponentGeometry& b) {
  return a.h == b.h && a.v == b.v && a.width_in_blocks == b.width_in_blocks &&
         a.height_in_blocks == b.height_in_blocks && a.quant_slot == b.quant_slot;
}

struct TDctCoefficients {
  int image_width = 0, image_height = 0;
  std::vector<TComponentGeometry> components;
  // One plane per component: width_in_blocks × height_in_blocks blocks,
  // top row first, 64 values per block in natural (row-major) order.
  std::vector<TCoefficientPlane> planes;

  const int16_t* Block(int component, int block_row, int block_col) const {
    const TComponentGeometry& g = components[component];
    return planes[component].data() +
           (static_cast<size_t>(block_row) * g.width_in_blocks + block_col) * 64;
  }
};

}  // namespace qvx
