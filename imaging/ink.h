// The one rule that turns printing inks into screen colour: a colour
// channel is what its ink and the black ink leave of full brightness.
#pragma once

#include <algorithm>
#include <cstdint>

namespace qvx {

// The 0..255 channel value under `ink` (0 none, 255 full) and `black`.
inline uint8_t InkToByte(uint32_t ink, uint32_t black) {
  return static_cast<uint8_t>(std::clamp(
      255 - static_cast<int>(ink) - static_cast<int>(black) + static_cast<int>(ink * black / 255),
      0, 255));
}

}  // namespace qvx
