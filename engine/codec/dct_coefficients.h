// The encoder front end's product: every component's blocks as accurate
// integer forward DCT outputs (8 times the true coefficients), before
// quantization. Keeping these lets a new quality be tried by requantizing and
// entropy coding alone.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>
#include <utility>
#include <vector>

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
using TCoefficientPlane = std::vector<int16_t, TUninitializedAllocator<int16_t>>;

// One component of the frame and its block grid, as libjpeg computes them
// (T.81 A.1.1: the component's dimensions rounded up to whole blocks).
struct TComponentGeometry {
  int h, v;                               // sampling factors
  int width_in_blocks, height_in_blocks;  // blocks holding image samples
  int quant_slot;                         // 0 luma, 1 chroma
};

inline bool operator==(const TComponentGeometry& a, const TComponentGeometry& b) {
  return a.h == b.h && a.v == b.v && a.width_in_blocks == b.width_in_blocks &&
         a.height_in_blocks == b.height_in_blocks && a.quant_slot == b.quant_slot;
}

struct TDctCoefficients {
  int image_width = 0, image_height = 0;
  std::vector<TComponentGeometry> components;
  // One plane per component: width_in_blocks × height_in_blocks blocks,
  // top row first, 64 values per block in natural (row-major) order.
  std::vector<TCoefficientPlane> planes;

  const int16_t* Block(int component, int block_row, int block_col) const {
    const TComponentGeometry& g = components[component];
    return planes[component].data() +
           (static_cast<size_t>(block_row) * g.width_in_blocks + block_col) * 64;
  }
};

}  // namespace qvx
