#pragma once
#include <array>
#include <cstdint>
#include "engine/profile.h"
namespace qvx {
struct TSelectedAreaLevels { int lum_quality = 50; int chrom_quality = 50; std::array<int8_t,5> bands{}; };
struct TQuantTableSet { int count = 2; std::array<std::array<uint8_t,64>,6> slots{}; };
TQuantTableSet BuildQuantTables(const TJPEGProfile& working, const TSelectedAreaLevels& selected);
}
