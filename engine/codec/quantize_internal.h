// The quantizer: six table slots, single-precision divisors, rounding to
// nearest with ties to even, the chroma rule and the selective rule.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "engine/codec/jpeg_compressor.h"

namespace qvx {

// What one slot quantizes with, prepared once per compression.
struct TSlotDivisors {
  bool defined = false;
  std::array<float, 64> divisor{};  // 1 / (8 × step), or 0 for a removed chroma table
  std::array<int32_t, 64> step8{};  // 8 × step, for the library's integer rounding
};

class TQuantizer {
 public:
  explicit TQuantizer(const TCompressParams& params);

  // Quantizes one block of DCT outputs (natural order) for a component with
  // file slot `slot`; `selected` is the block's map entry, or nullopt when
  // the selective rule does not apply to it.
  void QuantizeBlock(const int16_t* in, int16_t* out, int slot, std::optional<bool> selected) const;
  // The same, a whole row of blocks with their map entries (map may be null).
  void QuantizeRow(const int16_t* in, int16_t* out, int count, int slot, const uint8_t* map) const;
  // The scalar reference of QuantizeRow, kept as the oracle of the fast path.
  void QuantizeRowReference(const int16_t* in, int16_t* out, int count, int slot,
                            const uint8_t* map) const;

  const TSlotDivisors& Slot(int slot) const { return slots_[slot]; }

 private:
  int16_t QuantizeOne(int x, int slot, int k) const;
  std::array<TSlotDivisors, kQuantSlots> slots_;
  bool library_rounding_;
  bool selective_;
};

// x × divisor in single precision, rounded to nearest, ties to even.
int16_t QuantizeCoefficient(int x, float divisor);
// libjpeg's integer rounding: halves away from zero.
int16_t QuantizeCoefficientLikeLibrary(int x, int32_t step8);

// Fast whole-row quantization of `count` blocks with one slot
// (quantize_hwy.cpp); equals QuantizeCoefficient per value.
void QuantizeBlocksFast(const int16_t* in, int16_t* out, int count, const float* divisors);

}  // namespace qvx
