#include "engine/codec/simd_dispatch_internal.h"

#if HWY_ARCH_X86
#include <cpuid.h>
#endif

namespace qvx {
namespace {

#if HWY_ARCH_X86
struct TCpuid {
  uint32_t a = 0, b = 0, c = 0, d = 0;
};

TCpuid Cpuid(uint32_t leaf, uint32_t subleaf = 0) {
  TCpuid r;
  if (__get_cpuid_count(leaf, subleaf, &r.a, &r.b, &r.c, &r.d) == 0) return TCpuid{};
  return r;
}

bool Bit(uint32_t word, int bit) { return ((word >> bit) & 1u) != 0; }

// Which register states the operating system saves on a context switch (XCR0).
uint64_t SavedRegisterStates() {
  uint32_t lo = 0, hi = 0;
  __asm__ volatile("xgetbv" : "=a"(lo), "=d"(hi) : "c"(0));
  return (static_cast<uint64_t>(hi) << 32) | lo;
}

int64_t X86Targets() {
  int64_t targets = HWY_EMU128 | HWY_SCALAR;
  const TCpuid basic = Cpuid(0);
  const TCpuid f1 = basic.a >= 1 ? Cpuid(1) : TCpuid{};
  const TCpuid f7 = basic.a >= 7 ? Cpuid(7, 0) : TCpuid{};
  const TCpuid ext = Cpuid(0x80000000u).a >= 0x80000001u ? Cpuid(0x80000001u) : TCpuid{};

  const bool ssse3 = Bit(f1.d, 25) && Bit(f1.d, 26) && Bit(f1.c, 0) && Bit(f1.c, 9);
  const bool sse4 = ssse3 && Bit(f1.c, 19) && Bit(f1.c, 20) && Bit(f1.c, 1) && Bit(f1.c, 25);
  const bool avx2 = sse4 && Bit(f1.c, 28) && Bit(f1.c, 29) && Bit(f1.c, 12) && Bit(ext.c, 5) &&
                    Bit(f7.b, 3) && Bit(f7.b, 5) && Bit(f7.b, 8);
  const bool avx3 = avx2 && Bit(f7.b, 16) && Bit(f7.b, 17) && Bit(f7.b, 30) && Bit(f7.b, 31);
  const bool avx3_dl = avx3 && Bit(f7.c, 1) && Bit(f7.c, 6) && Bit(f7.c, 9) && Bit(f7.c, 10) &&
                       Bit(f7.c, 11) && Bit(f7.c, 12) && Bit(f7.c, 14);
  if (ssse3) targets |= HWY_SSSE3;
  if (sse4) targets |= HWY_SSE4;
  if (avx2) targets |= HWY_AVX2;
  if (avx3) targets |= HWY_AVX3;
  if (avx3_dl) targets |= HWY_AVX3_DL;

  // The wide registers are usable only if the system saves them (XMM and YMM state for
  // AVX2; also the mask and upper ZMM states for AVX-512).
  if (avx2) {
    const uint64_t saved = Bit(f1.c, 27) ? SavedRegisterStates() : 0;
    if ((saved & 0x6) != 0x6) targets &= ~(HWY_AVX2 | HWY_AVX3 | HWY_AVX3_DL);
    if ((saved & 0xE0) != 0xE0) targets &= ~(HWY_AVX3 | HWY_AVX3_DL);
  }
  return targets;
}
#endif

hwy::ChosenTarget& MakeChosenTarget() {
  static hwy::ChosenTarget chosen;
  chosen.Update(ProcessorSimdTargets());
  return chosen;
}

}  // namespace

int64_t ProcessorSimdTargets() {
#if HWY_ARCH_X86
  return X86Targets();
#else
  // Elsewhere only the baseline the compiler targets is known to run.
  return HWY_STATIC_TARGET | HWY_EMU128 | HWY_SCALAR;
#endif
}

const hwy::ChosenTarget& ChosenSimdTarget() {
  static const hwy::ChosenTarget& chosen = MakeChosenTarget();
  return chosen;
}

}  // namespace qvx
