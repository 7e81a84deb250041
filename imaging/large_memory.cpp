/*
 * Allocates picture buffers: small requests come from malloc, and larger ones from aligned_alloc,
 * rounded to whole 2 MiB pages and advised for huge pages.
 */
#include "imaging/large_memory.h"

#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>
#include <new>

namespace qvx {
namespace {

constexpr size_t kHugePage = size_t{2} << 20;

}  // namespace

void AdviseHugePages(void* begin, size_t bytes) {
  // Rounds the start up and the end down to 2 MiB, so only pages wholly inside the range are
  // advised; a range holding none is skipped.
  const auto first = (reinterpret_cast<uintptr_t>(begin) + kHugePage - 1) / kHugePage * kHugePage;
  const auto last = (reinterpret_cast<uintptr_t>(begin) + bytes) / kHugePage * kHugePage;
  if (last > first) madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
}

void* AllocateLarge(size_t bytes) {
  if (bytes < kHugePage) {
    if (void* p = std::malloc(bytes ? bytes : 1)) return p;
    throw std::bad_alloc();
  }
  const size_t rounded = (bytes + kHugePage - 1) / kHugePage * kHugePage;
  void* p = std::aligned_alloc(kHugePage, rounded);
  if (!p) throw std::bad_alloc();
  AdviseHugePages(p, rounded);
  return p;
}

}  // namespace qvx
