#include "engine/codec/quantize_internal.h"
namespace qvx {
void QuantizeBlocksFast(const int16_t* in, int16_t* out, int count, const float* divisors) {
  for (int i = 0; i < count * 64; ++i) out[i] = QuantizeCoefficient(in[i], divisors[i % 64]);
}
}
