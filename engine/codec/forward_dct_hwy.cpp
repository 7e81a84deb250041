#include "engine/codec/front_end_internal.h"
namespace qvx {
void ForwardDctIslowFast(const uint8_t* const rows[8], int col, int count, int16_t* out) {
  for (int b = 0; b < count; ++b) ForwardDctIslow(rows, col + 8 * b, out + 64 * b);
}
}
