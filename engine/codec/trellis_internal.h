// Trellis quantization: the AC values of each block chosen for rate and
// distortion together. The rate comes from the Huffman code lengths the
// picture's own symbol statistics give; the distortion is the squared
// error weighted per frequency by the table's steps, so the table's
// weighting of frequencies carries over and one λ serves every level.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "engine/codec/quantize_internal.h"

namespace qvx {

// Zigzag position -> natural (row-major) index.
extern const std::array<uint8_t, 64> kZigzagToNatural;

// How often each AC symbol (run << 4 | size, 0x00 end of block, 0xF0 a
// run of sixteen zeros) occurs in the blocks of one table.
using TAcSymbolCounts = std::array<uint64_t, 256>;
void CountAcSymbols(const int16_t* block, TAcSymbolCounts& counts);

// The bits each AC symbol's code takes: Huffman code lengths of the counts,
// every symbol a baseline file can hold counted once more so that values the
// trellis makes smaller than any seen still have a finite price.
struct TAcRateModel {
  std::array<float, 256> code_bits{};
};
TAcRateModel BuildAcRateModel(const TAcSymbolCounts& counts);

// What one table's blocks are quantized with in efficient mode.
struct TTrellisTable {
  std::array<float, 64> weight{};  // of a squared error, natural order
  std::array<float, 64> step8{};                 // 8 × step
  float lambda = 0;                // weighted squared error one bit is worth
};
TTrellisTable MakeTrellisTable(const TSlotDivisors& slot, float lambda);

// The λ efficient mode uses: the weighted squared error (in squared
// quantizer steps) one bit saved is worth. Larger values save more bits and
// lose more SSIM than the standard pass would at the same size.
inline constexpr float kTrellisLambda = 0.02f;

// λ × the bits of a run of zeros and the value after it, by run (0..62) and
// the value's size (1..10), the value's own bits included; and of the end
// of block. Made once per table and rate model for the fast search.
struct TTrellisPrices {
  std::array<std::array<float, 16>, 64> run_and_value{};
  float end_of_block = 0;
};
TTrellisPrices MakeTrellisPrices(const TTrellisTable& table, const TAcRateModel& rate);

// Chooses the AC values of one block. `dct` holds the DCT outputs and
// `plain` their plain quantization (natural order); each AC value becomes
// its plain value, that value moved one step towards zero, or zero. The DC
// value stays plain. `out` may alias `plain` but not `dct`.
void TrellisQuantizeBlock(const int16_t* dct, const int16_t* plain, int16_t* out,
                          const TTrellisTable& table, const TTrellisPrices& prices);
// The same search written plainly over every position and predecessor:
// the oracle of TrellisQuantizeBlock.
void TrellisQuantizeBlockReference(const int16_t* dct, const int16_t* plain, int16_t* out,
                                   const TTrellisTable& table, const TAcRateModel& rate);
// The cost the search minimizes for the AC values of `quantized`.
double TrellisCost(const int16_t* dct, const int16_t* quantized, const TTrellisTable& table,
                   const TAcRateModel& rate);

// One component's block rows for QuantizeEfficiently: where row `row`'s
// unquantized blocks are and where its quantized ones go (may be the same).
struct TEfficientRows {
  int width_in_blocks = 0, height_in_blocks = 0;
  int quant_slot = 0;                   // 0 luma, 1 chroma
  const uint8_t* block_map = nullptr;   // the selective rule's map, or null
  std::function<const int16_t*(int row)> in;
  std::function<int16_t*(int row)> out;
};

// Quantizes every block: the plain quantization first gives the symbol
// statistics the rate model is built from, then each block's AC values are
// chosen by the trellis. Rows are shared between up to `threads` threads.
void QuantizeEfficiently(const TQuantizer& quantizer, const std::vector<TEfficientRows>& components,
                         int threads);

}  // namespace qvx
