#include "engine/efficient_tables.h"

namespace qvx {

// For now the standard pass's pair: the trellis alone makes the difference
// until a pair tuned for it replaces this.
TBaseTablePair EfficientBaseTables() { return AnnexKBaseTables(); }

}  // namespace qvx
