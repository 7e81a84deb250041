// Trellis quantization of the AC values, after Ramchandran and Vetterli's
// rate-distortion optimal thresholding and Crouse and Ramchandran's joint
// thresholding for baseline JPEG: a block's run-length symbols form a path
// through its zigzag positions, and dynamic programming finds the path of
// least distortion + λ × bits. A position's value is its plain value, one
// step smaller, or zero; the path's state is the last nonzero position, so
// only positions whose plain value is nonzero can end a run, and the search
// runs over those alone.
#include "engine/codec/trellis_internal.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <queue>
#include <thread>

namespace qvx {

const std::array<uint8_t, 64> kZigzagToNatural = {
    0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,  12, 19, 26, 33, 40, 48,
    41, 34, 27, 20, 13, 6,  7,  14, 21, 28, 35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23,
    30, 37, 44, 51, 58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};

namespace {

constexpr int kEndOfBlock = 0x00;
constexpr int kZeroRun16 = 0xF0;
constexpr int kMaxAcSize = 10;  // 8-bit samples: AC magnitudes below 2^10
constexpr float kUnusableSymbolBits = 64;

int SizeOf(int value) {
  unsigned magnitude = static_cast<unsigned>(std::abs(value));
  int size = 0;
  while (magnitude) {
    ++size;
    magnitude >>= 1;
  }
  return std::min(size, kMaxAcSize);
}

bool IsBaselineAcSymbol(int symbol) {
  const int size = symbol & 15;
  return symbol == kEndOfBlock || symbol == kZeroRun16 || (size >= 1 && size <= kMaxAcSize);
}

// Bits of the symbols that code a run of `run` zeros and then a value of
// `size` bits, the value's own bits included.
float RunAndValueBits(const TAcRateModel& rate, int run, int size) {
  return static_cast<float>(run >> 4) * rate.code_bits[kZeroRun16] +
         rate.code_bits[((run & 15) << 4) | size] + static_cast<float>(size);
}

float ValueDistortion(const TTrellisTable& t, int natural, int dct, int value) {
  const float error = static_cast<float>(dct) - static_cast<float>(value) * t.step8[natural];
  return error * error * t.weight[natural];
}

// The plain value and the one a step nearer zero, when that is not zero.
int Candidates(int plain, int values[2]) {
  if (plain == 0) return 0;
  values[0] = plain;
  if (std::abs(plain) == 1) return 1;
  values[1] = plain > 0 ? plain - 1 : plain + 1;
  return 2;
}

}  // namespace

void CountAcSymbols(const int16_t* block, TAcSymbolCounts& counts) {
  int run = 0;
  for (int z = 1; z < 64; ++z) {
    const int v = block[kZigzagToNatural[z]];
    if (v == 0) {
      ++run;
      continue;
    }
    counts[kZeroRun16] += static_cast<uint64_t>(run >> 4);
    ++counts[((run & 15) << 4) | SizeOf(v)];
    run = 0;
  }
  if (run > 0) ++counts[kEndOfBlock];
}

TAcRateModel BuildAcRateModel(const TAcSymbolCounts& counts) {
  // Huffman's construction over the symbols; a node's depth is its code's
  // length. Lengths are not limited to 16 bits: this is a price list, the
  // library builds the file's real tables.
  struct TNode {
    uint64_t weight;
    int parent;
  };
  std::vector<TNode> nodes;
  using TEntry = std::pair<uint64_t, int>;
  std::priority_queue<TEntry, std::vector<TEntry>, std::greater<>> queue;
  std::array<int, 256> leaf{};
  for (int symbol = 0; symbol < 256; ++symbol) {
    leaf[symbol] = -1;
    if (!IsBaselineAcSymbol(symbol)) continue;
    leaf[symbol] = static_cast<int>(nodes.size());
    nodes.push_back({counts[symbol] + 1, -1});
    queue.push({nodes.back().weight, leaf[symbol]});
  }
  while (queue.size() > 1) {
    const TEntry a = queue.top();
    queue.pop();
    const TEntry b = queue.top();
    queue.pop();
    const int parent = static_cast<int>(nodes.size());
    nodes.push_back({a.first + b.first, -1});
    nodes[a.second].parent = parent;
    nodes[b.second].parent = parent;
    queue.push({a.first + b.first, parent});
  }
  TAcRateModel model;
  for (int symbol = 0; symbol < 256; ++symbol) {
    if (leaf[symbol] < 0) {
      model.code_bits[symbol] = kUnusableSymbolBits;
      continue;
    }
    int depth = 0;
    for (int n = leaf[symbol]; nodes[n].parent >= 0; n = nodes[n].parent) ++depth;
    model.code_bits[symbol] = static_cast<float>(std::max(depth, 1));
  }
  return model;
}

TTrellisTable MakeTrellisTable(const TSlotDivisors& slot, float lambda) {
  TTrellisTable t;
  // The error is weighted per frequency by 1 / (step × mean AC step): half
  // way between the plain squared error (best for PSNR) and the error in
  // each frequency's own steps (the table's perceptual weighting), which in
  // our measurements kept SSIM best for the bits saved.
  double mean_step8 = 0;
  for (int k = 1; k < 64; ++k) mean_step8 += slot.step8[k];
  mean_step8 /= 63;
  for (int k = 0; k < 64; ++k) {
    t.step8[k] = static_cast<float>(slot.step8[k]);
    t.weight[k] = slot.step8[k] > 0 ? static_cast<float>(1.0 / (mean_step8 * slot.step8[k])) : 0.0f;
  }
  t.lambda = lambda;
  return t;
}

TTrellisPrices MakeTrellisPrices(const TTrellisTable& table, const TAcRateModel& rate) {
  TTrellisPrices prices;
  for (int run = 0; run < 64; ++run)
    for (int size = 1; size <= kMaxAcSize; ++size)
      prices.run_and_value[run][size] = table.lambda * RunAndValueBits(rate, run, size);
  prices.end_of_block = table.lambda * rate.code_bits[kEndOfBlock];
  return prices;
}

double TrellisCost(const int16_t* dct, const int16_t* quantized, const TTrellisTable& t,
                   const TAcRateModel& rate) {
  double cost = 0;
  int run = 0;
  for (int z = 1; z < 64; ++z) {
    const int k = kZigzagToNatural[z];
    cost += ValueDistortion(t, k, dct[k], quantized[k]);
    if (quantized[k] == 0) {
      ++run;
      continue;
    }
    cost += t.lambda * RunAndValueBits(rate, run, SizeOf(quantized[k]));
    run = 0;
  }
  if (run > 0) cost += t.lambda * rate.code_bits[kEndOfBlock];
  return cost;
}

void TrellisQuantizeBlockReference(const int16_t* dct, const int16_t* plain, int16_t* out,
                                   const TTrellisTable& t, const TAcRateModel& rate) {
  constexpr float kNone = std::numeric_limits<float>::infinity();
  // best[z]: least cost of positions 1..z with position z the last nonzero
  // one (z = 0: none yet); from[z] and value[z] retrace the path.
  std::array<float, 64> best;
  std::array<int, 64> from{}, value{};
  best.fill(kNone);
  best[0] = 0;
  for (int z = 1; z < 64; ++z) {
    const int k = kZigzagToNatural[z];
    int values[2];
    const int count = Candidates(plain[k], values);
    for (int c = 0; c < count; ++c) {
      for (int j = 0; j < z; ++j) {
        if (best[j] == kNone) continue;
        float cost = best[j];
        for (int m = j + 1; m < z; ++m)
          cost += ValueDistortion(t, kZigzagToNatural[m], dct[kZigzagToNatural[m]], 0);
        cost += t.lambda * RunAndValueBits(rate, z - j - 1, SizeOf(values[c]));
        cost += ValueDistortion(t, k, dct[k], values[c]);
        if (cost < best[z]) {
          best[z] = cost;
          from[z] = j;
          value[z] = values[c];
        }
      }
    }
  }
  int last = 0;
  float least = kNone;
  for (int j = 0; j < 64; ++j) {
    if (best[j] == kNone) continue;
    float cost = best[j];
    for (int m = j + 1; m < 64; ++m)
      cost += ValueDistortion(t, kZigzagToNatural[m], dct[kZigzagToNatural[m]], 0);
    if (j < 63) cost += t.lambda * rate.code_bits[kEndOfBlock];
    if (cost < least) {
      least = cost;
      last = j;
    }
  }
  const int16_t dc = plain[0];
  std::fill_n(out, 64, int16_t{0});
  out[0] = dc;
  for (int z = last; z > 0; z = from[z]) out[kZigzagToNatural[z]] = static_cast<int16_t>(value[z]);
}

void TrellisQuantizeBlock(const int16_t* dct, const int16_t* plain, int16_t* out,
                          const TTrellisTable& t, const TTrellisPrices& prices) {
  // zeroed[z]: the distortion of positions 1..z all set to zero.
  std::array<float, 64> zeroed;
  // The positions whose plain value is nonzero, in zigzag order, after the
  // start (index 0, position 0). A path through node p costs best[p] and
  // leaves zeros up to the next node, so what a later node adds to it is
  // start_from[p] = best[p] − zeroed[position] plus terms of its own.
  std::array<int, 64> position;
  std::array<float, 64> best, start_from;
  std::array<int, 64> from, value;
  int nodes = 1;
  position[0] = 0;
  best[0] = 0;
  start_from[0] = 0;
  zeroed[0] = 0;
  for (int z = 1; z < 64; ++z) {
    const int k = kZigzagToNatural[z];
    const float x = static_cast<float>(dct[k]);
    zeroed[z] = zeroed[z - 1] + x * x * t.weight[k];
    if (plain[k] != 0) position[nodes++] = z;
  }
  for (int n = 1; n < nodes; ++n) {
    const int z = position[n];
    const int k = kZigzagToNatural[z];
    int values[2];
    const int count = Candidates(plain[k], values);
    best[n] = std::numeric_limits<float>::infinity();
    for (int c = 0; c < count; ++c) {
      const int size = SizeOf(values[c]);
      float least = std::numeric_limits<float>::infinity();
      int least_from = 0;
      for (int p = 0; p < n; ++p) {
        const float cost = start_from[p] + prices.run_and_value[z - position[p] - 1][size];
        if (cost < least) {
          least = cost;
          least_from = p;
        }
      }
      const float cost = least + zeroed[z - 1] + ValueDistortion(t, k, dct[k], values[c]);
      if (cost < best[n]) {
        best[n] = cost;
        from[n] = least_from;
        value[n] = values[c];
      }
    }
    start_from[n] = best[n] - zeroed[z];
  }
  int last = 0;
  float least = std::numeric_limits<float>::infinity();
  for (int p = 0; p < nodes; ++p) {
    const float cost = start_from[p] + zeroed[63] + (position[p] < 63 ? prices.end_of_block : 0.0f);
    if (cost < least) {
      least = cost;
      last = p;
    }
  }
  const int16_t dc = plain[0];
  std::fill_n(out, 64, int16_t{0});
  out[0] = dc;
  for (int n = last; n > 0; n = from[n])
    out[kZigzagToNatural[position[n]]] = static_cast<int16_t>(value[n]);
}

namespace {

// Runs `work(component, row, scratch)` over every block row, the rows of
// each component split between two threads when there are enough of them.
template <typename Work>
void ForEachBlockRow(const std::vector<TEfficientRows>& components, int threads, Work work) {
  auto rows_of_half = [&](bool lower_half, std::vector<int16_t>& scratch) {
    for (size_t c = 0; c < components.size(); ++c) {
      const TEfficientRows& g = components[c];
      scratch.resize(static_cast<size_t>(g.width_in_blocks) * 64);
      const int middle = g.height_in_blocks / 2;
      const int first = lower_half ? middle : 0, end = lower_half ? g.height_in_blocks : middle;
      for (int row = first; row < end; ++row) work(c, row, scratch.data(), lower_half);
    }
  };
  const size_t luma_blocks = components.empty() ? 0
                                                : static_cast<size_t>(components[0].width_in_blocks) *
                                                      components[0].height_in_blocks;
  std::vector<int16_t> upper_scratch, lower_scratch;
  if (threads > 1 && luma_blocks > 4096) {
    std::thread lower([&] { rows_of_half(true, lower_scratch); });
    rows_of_half(false, upper_scratch);
    lower.join();
  } else {
    rows_of_half(false, upper_scratch);
    rows_of_half(true, lower_scratch);
  }
}

}  // namespace

void QuantizeEfficiently(const TQuantizer& quantizer, const std::vector<TEfficientRows>& components,
                         int threads) {
  auto plain_row = [&](size_t c, int row, int16_t* scratch) {
    const TEfficientRows& g = components[c];
    const uint8_t* map =
        g.block_map ? g.block_map + static_cast<size_t>(row) * g.width_in_blocks : nullptr;
    quantizer.QuantizeRow(g.in(row), scratch, g.width_in_blocks, g.quant_slot, map);
  };
  // Symbol statistics of the plain quantization, per table and per half.
  std::array<std::array<TAcSymbolCounts, 2>, 2> counts{};
  ForEachBlockRow(components, threads, [&](size_t c, int row, int16_t* scratch, bool lower) {
    plain_row(c, row, scratch);
    TAcSymbolCounts& table_counts = counts[lower][components[c].quant_slot == 0 ? 0 : 1];
    for (int b = 0; b < components[c].width_in_blocks; ++b)
      CountAcSymbols(scratch + b * 64, table_counts);
  });
  std::array<TTrellisTable, 2> tables;
  std::array<TTrellisPrices, 2> prices;
  for (int table = 0; table < 2; ++table) {
    TAcSymbolCounts merged{};
    for (int s = 0; s < 256; ++s) merged[s] = counts[0][table][s] + counts[1][table][s];
    if (!quantizer.Slot(table).defined) continue;
    tables[table] = MakeTrellisTable(quantizer.Slot(table), kTrellisLambda);
    prices[table] = MakeTrellisPrices(tables[table], BuildAcRateModel(merged));
  }
  ForEachBlockRow(components, threads, [&](size_t c, int row, int16_t* scratch, bool) {
    const TEfficientRows& g = components[c];
    plain_row(c, row, scratch);
    const int table = g.quant_slot == 0 ? 0 : 1;
    const int16_t* in = g.in(row);
    for (int b = 0; b < g.width_in_blocks; ++b)
      TrellisQuantizeBlock(in + b * 64, scratch + b * 64, scratch + b * 64, tables[table],
                           prices[table]);
    std::copy_n(scratch, static_cast<size_t>(g.width_in_blocks) * 64, g.out(row));
  });
}

}  // namespace qvx
