// The resize parameters that compression profiles, the resize dialog and the
// batch share. A record of zeros means "no resizing".
#pragma once

#include <cstdint>

namespace qvx {

struct ResampleSettings {
  int32_t Purpose = 0;  // 0 resized image, 1 thumbnail (fit inside, never enlarge)
  int32_t Width = 0;    // in WUnits; 0 derives it from Height and the aspect
  int32_t Height = 0;   // in HUnits; 0 derives it from Width
  int32_t WUnits = 0;   // 0 pixels, 1 percent, 2 thousandths of an inch
  int32_t HUnits = 0;
  bool KeepAspect = false;
  int32_t HorzDPI = 0;
  int32_t VertDPI = 0;
  int32_t Method = 0;    // resampling method 0..3
  int32_t Fidelity = 0;  // 0..256

  friend bool operator==(const ResampleSettings&, const ResampleSettings&) = default;
};

}  // namespace qvx
