// Fixed-size integers read from and written to a file's bytes, in either byte
// order. Every access through a span checks its range first: an access past
// the end throws EInvalidGraphic (GraphicFault::kTruncated) rather than
// touching memory outside the data. Readers that owe a short file a message
// of their own still test Holds before they read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "imaging/errors.h"

namespace qvx::bytes {

enum class Order : uint8_t { kLittleEndian, kBigEndian };

// True when `count` bytes from `at` lie inside `d` (no overflow).
inline bool Holds(std::span<const uint8_t> d, uint64_t at, uint64_t count) {
  return at <= d.size() && count <= d.size() - at;
}

namespace detail {

[[noreturn]] inline void RaiseOutOfRange() {
  throw EInvalidGraphic("Read past the end of the data", GraphicFault::kTruncated);
}

inline const uint8_t* At(std::span<const uint8_t> d, size_t at, size_t count) {
  if (!Holds(d, at, count)) RaiseOutOfRange();
  return d.data() + at;
}

inline uint8_t* At(std::span<uint8_t> d, size_t at, size_t count) {
  if (!Holds(d, at, count)) RaiseOutOfRange();
  return d.data() + at;
}

// `count` bytes from `p` as one unsigned number, first byte most significant
// when big-endian.
inline uint64_t Assemble(const uint8_t* p, size_t count, Order order) {
  uint64_t v = 0;
  for (size_t i = 0; i < count; ++i) {
    const size_t k = order == Order::kBigEndian ? i : count - 1 - i;
    v = (v << 8) | p[k];
  }
  return v;
}

inline void Spread(uint8_t* p, size_t count, uint64_t v, Order order) {
  for (size_t i = 0; i < count; ++i) {
    const size_t k = order == Order::kBigEndian ? count - 1 - i : i;
    p[k] = static_cast<uint8_t>(v >> (8 * i));
  }
}

}  // namespace detail

// Unchecked forms for pixel kernels that checked a whole row beforehand.
inline uint16_t LoadU16(const uint8_t* p, Order order) {
  return static_cast<uint16_t>(detail::Assemble(p, 2, order));
}
inline uint32_t LoadU32(const uint8_t* p, Order order) {
  return static_cast<uint32_t>(detail::Assemble(p, 4, order));
}
inline void StoreU16(uint8_t* p, uint16_t v, Order order) { detail::Spread(p, 2, v, order); }
inline void StoreU32(uint8_t* p, uint32_t v, Order order) { detail::Spread(p, 4, v, order); }

inline uint16_t U16(std::span<const uint8_t> d, size_t at, Order order) {
  return LoadU16(detail::At(d, at, 2), order);
}
inline uint32_t U32(std::span<const uint8_t> d, size_t at, Order order) {
  return LoadU32(detail::At(d, at, 4), order);
}
inline uint64_t U64(std::span<const uint8_t> d, size_t at, Order order) {
  return detail::Assemble(detail::At(d, at, 8), 8, order);
}

inline uint16_t U16LE(std::span<const uint8_t> d, size_t at) {
  return U16(d, at, Order::kLittleEndian);
}
inline uint16_t U16BE(std::span<const uint8_t> d, size_t at) {
  return U16(d, at, Order::kBigEndian);
}
inline uint32_t U32LE(std::span<const uint8_t> d, size_t at) {
  return U32(d, at, Order::kLittleEndian);
}
inline uint32_t U32BE(std::span<const uint8_t> d, size_t at) {
  return U32(d, at, Order::kBigEndian);
}
inline int16_t S16LE(std::span<const uint8_t> d, size_t at) {
  return static_cast<int16_t>(U16LE(d, at));
}
inline int16_t S16BE(std::span<const uint8_t> d, size_t at) {
  return static_cast<int16_t>(U16BE(d, at));
}
inline int32_t S32LE(std::span<const uint8_t> d, size_t at) {
  return static_cast<int32_t>(U32LE(d, at));
}
inline int32_t S32BE(std::span<const uint8_t> d, size_t at) {
  return static_cast<int32_t>(U32BE(d, at));
}

inline void PutU16(std::span<uint8_t> d, size_t at, uint16_t v, Order order) {
  StoreU16(detail::At(d, at, 2), v, order);
}
inline void PutU32(std::span<uint8_t> d, size_t at, uint32_t v, Order order) {
  StoreU32(detail::At(d, at, 4), v, order);
}

}  // namespace qvx::bytes
