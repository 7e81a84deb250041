// Memory for picture-sized buffers. On Linux the first write to each 4 KiB
// page of fresh memory traps into the kernel; for tens of megabytes those
// traps outweigh the arithmetic done on the pixels, so big buffers are asked
// to live on transparent huge pages, and buffers that are written whole
// before anything reads them are not cleared first.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <memory>
#include <new>
#include <utility>

namespace qvx {

// Memory for big buffers: aligned to 2 MiB and advised for transparent huge
// pages when large; freed with std::free. Throws std::bad_alloc.
void* AllocateLarge(size_t bytes);
// Advises the whole 2 MiB pages inside [begin, begin + bytes) for huge pages.
void AdviseHugePages(void* begin, size_t bytes);

// Leaves new elements uninitialised: the front end writes every block, and
// zeroing tens of megabytes first would cost as much as the DCT.
template <typename T>
struct TUninitializedAllocator : std::allocator<T> {
  using value_type = T;
  template <typename U>
  struct rebind {
    using other = TUninitializedAllocator<U>;
  };
  TUninitializedAllocator() = default;
  template <typename U>
  TUninitializedAllocator(const TUninitializedAllocator<U>&) {}
  // Large planes are asked to live on huge pages: first touches of fresh
  // memory (page faults) otherwise cost as much as the DCT itself.
  T* allocate(size_t n) { return static_cast<T*>(AllocateLarge(n * sizeof(T))); }
  void deallocate(T* p, size_t) { std::free(p); }
  template <typename U, typename... Args>
  void construct(U* p, Args&&... args) {
    if constexpr (sizeof...(Args) == 0)
      ::new (static_cast<void*>(p)) U;
    else
      ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
  }
};

}  // namespace qvx
