// The base quantization tables of efficient encoding, which the levels and
// the equalizer scale exactly as they scale the standard ones. Kept apart as
// data so that tables tuned for the trellis can replace them alone.
#pragma once

#include "engine/quant_tables.h"

namespace qvx {

// Luma and chroma base tables of efficient encoding, natural order.
TBaseTablePair EfficientBaseTables();

}  // namespace qvx
