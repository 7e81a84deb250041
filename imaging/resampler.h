// Resizing 24-bit pictures: a separable two-pass resampler with the
// B-Spline, Bell and Mitchell kernels, and an area-averaging reducer
// ("Bicubic HQ VF") for pictures that shrink in both directions. Both can mix
// a plain source sample into the result by a fidelity level 0..256.
#pragma once

#include <functional>

#include "imaging/bitmap.h"

namespace qvx {

// Resampling methods as profiles and resize parameters store them.
inline constexpr int kResampleBSpline = 0;
inline constexpr int kResampleBell = 1;
inline constexpr int kResampleMitchell = 2;
inline constexpr int kResampleBicubicHQ = 3;  // area averaging when shrinking, else Mitchell

// The fidelity level that leaves the computed samples unchanged.
inline constexpr int kFullFidelity = 256;

// "B-Spline", "Bell", "Mitchell", and "Bicubic HQ VF" for every other value.
const char* ResampleMethodName(int method);

// Called on the resampling thread with the fraction done, 0..1, at most about
// every 120 ms (100 ms for the area reducer) and once with 1 at the end.
// Throwing (EAbort for a user stop) ends the run and leaves the destination
// partly written.
using ResampleProgress = std::function<void(float fraction)>;

// Resizes `source` into `destination`, which must already have its new size
// and must not be `source` itself; on return it holds the picture in 24 bits
// per pixel. Throws EInvalidGraphicOperation when either bitmap is empty
// ("Source bitmap is not created", "Result bitmap is not created") or the
// method is not 0..3, and EInvalidGraphic when the intermediate picture of
// the two-pass resampler would break the picture limits.
void Resample(const TBitmap& source, TBitmap& destination, int method,
              const ResampleProgress& progress = {}, int fidelity = kFullFidelity);

}  // namespace qvx
