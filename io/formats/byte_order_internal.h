// Fixed-size integers read from a file's bytes. Callers check the offset
// against the data first; these only assemble the bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace qvx::bytes {

inline uint16_t U16LE(std::span<const uint8_t> d, size_t at) {
  return static_cast<uint16_t>(d[at] | (d[at + 1] << 8));
}
inline uint16_t U16BE(std::span<const uint8_t> d, size_t at) {
  return static_cast<uint16_t>((d[at] << 8) | d[at + 1]);
}
inline uint32_t U32BE(std::span<const uint8_t> d, size_t at) {
  return (static_cast<uint32_t>(d[at]) << 24) | (static_cast<uint32_t>(d[at + 1]) << 16) |
         (static_cast<uint32_t>(d[at + 2]) << 8) | d[at + 3];
}
inline int16_t S16BE(std::span<const uint8_t> d, size_t at) {
  return static_cast<int16_t>(U16BE(d, at));
}

// True when `count` bytes from `at` lie inside `d` (no overflow).
inline bool Holds(std::span<const uint8_t> d, uint64_t at, uint64_t count) {
  return at <= d.size() && count <= d.size() - at;
}

}  // namespace qvx::bytes
