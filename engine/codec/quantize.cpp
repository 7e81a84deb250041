// Quantization of the DCT outputs. Each slot's divisors are 1 / (8 × step)
// as single-precision floats (the DCT outputs carry a factor of 8); the
// product is rounded to nearest, ties to even. A chroma table (file slot 1)
// whose DC step is 255 removes its blocks' information entirely: all its
// divisors are 0. With the selective rule a block is first quantized with
// its area's table (slot + 2 for the base area, slot + 4 for the selected
// one); only coefficients that survive that are quantized with the file's
// table, so the area decides what is dropped and the file table how
// precisely the rest is kept.
#include "engine/codec/quantize_internal.h"

#include "imaging/rounding.h"

namespace qvx {

int16_t QuantizeCoefficient(int x, float divisor) {
  const float product = static_cast<float>(x) * divisor;
  return static_cast<int16_t>(RoundToInt(product));
}

int16_t QuantizeCoefficientLikeLibrary(int x, int32_t step8) {
  const int32_t half = step8 >> 1;
  return static_cast<int16_t>(x < 0 ? -((-x + half) / step8) : (x + half) / step8);
}

TQuantizer::TQuantizer(const TCompressParams& params)
    : library_rounding_(params.library_rounding), selective_(params.selective) {
  for (int slot = 0; slot < kQuantSlots; ++slot) {
    const auto& table = params.QuantTable(slot);
    if (!table) continue;
    TSlotDivisors& d = slots_[slot];
    d.defined = true;
    // Slots 1, 3 and 5 are the chroma slots: file slot 1 and its areas.
    const bool removed = !library_rounding_ && slot % 2 == 1 && (*table)[0] == 255;
    for (int k = 0; k < 64; ++k) {
      d.step8[k] = 8 * (*table)[k];
      d.divisor[k] = removed ? 0.0f : 1.0f / static_cast<float>(8 * (*table)[k]);
    }
  }
}

int16_t TQuantizer::QuantizeOne(int x, int slot, int k) const {
  return library_rounding_ ? QuantizeCoefficientLikeLibrary(x, slots_[slot].step8[k])
                           : QuantizeCoefficient(x, slots_[slot].divisor[k]);
}

void TQuantizer::QuantizeBlock(const int16_t* in, int16_t* out, int slot,
                               std::optional<bool> selected) const {
  const int area = selected ? slot + (*selected ? 4 : 2) : -1;
  if (!selective_ || area < 0 || area >= kQuantSlots || !slots_[area].defined) {
    for (int k = 0; k < 64; ++k) out[k] = QuantizeOne(in[k], slot, k);
    return;
  }
  for (int k = 0; k < 64; ++k) {
    const int16_t v = QuantizeOne(in[k], area, k);
    out[k] = v == 0 ? int16_t{0} : QuantizeOne(in[k], slot, k);
  }
}

void TQuantizer::QuantizeRowReference(const int16_t* in, int16_t* out, int count, int slot,
                                      const uint8_t* map) const {
  for (int b = 0; b < count; ++b) {
    std::optional<bool> selected;
    if (map) selected = map[b] == 1;
    QuantizeBlock(in + b * 64, out + b * 64, slot, selected);
  }
}

void TQuantizer::QuantizeRow(const int16_t* in, int16_t* out, int count, int slot,
                             const uint8_t* map) const {
  if (library_rounding_ || (selective_ && map)) {
    QuantizeRowReference(in, out, count, slot, map);
    return;
  }
  QuantizeBlocksFast(in, out, count, slots_[slot].divisor.data());
}

}  // namespace qvx
