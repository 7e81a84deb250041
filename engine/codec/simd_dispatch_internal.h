#pragma once
// Runtime choice among the Highway targets our kernels are compiled for, made without
// Highway's shared library: loading libhwy runs its static initialisers (a timer
// calibration loop) in every process, which cost `qvx --version` about a quarter of its
// time. The kernels still use Highway's headers and per-target namespaces; only the
// choice of target is ours, from CPUID, with the same rules as Highway's.
#include <cstdint>

#include <hwy/highway.h>

namespace qvx {

// Highway target bits (HWY_SSSE3, HWY_SSE4, HWY_AVX2, HWY_AVX3, HWY_AVX3_DL, plus
// HWY_EMU128 and HWY_SCALAR) this processor and its operating system can run.
int64_t ProcessorSimdTargets();

// The chosen target for every dispatch table, found on the first call.
const hwy::ChosenTarget& ChosenSimdTarget();

}  // namespace qvx

#if (HWY_TARGETS & (HWY_TARGETS - 1)) == 0
#define QVX_SIMD_EXPORT(FUNC_NAME) HWY_EXPORT(FUNC_NAME)
#define QVX_SIMD_DISPATCH(FUNC_NAME) HWY_STATIC_DISPATCH(FUNC_NAME)
#else
// Highway's table layout (slot 0 is only used before the choice is made, which
// ChosenSimdTarget() never lets happen; it holds the baseline kernel to be safe).
#define QVX_SIMD_EXPORT(FUNC_NAME)                                           \
  static decltype(&HWY_STATIC_DISPATCH(FUNC_NAME)) const HWY_DISPATCH_TABLE( \
      FUNC_NAME)[HWY_MAX_DYNAMIC_TARGETS + 2] = {                            \
      &HWY_STATIC_DISPATCH(FUNC_NAME),                                       \
      HWY_CHOOSE_TARGET_LIST(FUNC_NAME),                                     \
      HWY_CHOOSE_FALLBACK(FUNC_NAME),                                        \
  }
#define QVX_SIMD_DISPATCH(FUNC_NAME) \
  (*(HWY_DISPATCH_TABLE(FUNC_NAME)[::qvx::ChosenSimdTarget().GetIndex()]))
#endif
