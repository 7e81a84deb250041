// Small synthetic ICC profiles and APP2 segments for the tests.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace qvx::testing {

inline void PutU32BE(std::string& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<char>(v >> (24 - 8 * i));
}

// A profile of `size` bytes (at least 200) with one tag, its description:
// a version 2 'desc' tag, or with `v4` an 'mluc' tag of one en-US record.
// The bytes after the tag count up, so pieces put together in the wrong
// order differ.
inline std::string MakeTestIccProfile(std::string_view description, size_t size, bool v4 = false) {
  std::string tag;
  if (v4) {
    tag = std::string("mluc\0\0\0\0", 8) + std::string(8, '\0') + "enUS" + std::string(8, '\0');
    PutU32BE(tag, 8, 1);    // one record
    PutU32BE(tag, 12, 12);  // of 12 bytes
    PutU32BE(tag, 20, static_cast<uint32_t>(2 * description.size()));
    PutU32BE(tag, 24, 28);
    for (char c : description) tag += '\0', tag += c;
  } else {
    tag = std::string("desc\0\0\0\0", 8) + std::string(4, '\0') + std::string(description) + '\0';
    PutU32BE(tag, 8, static_cast<uint32_t>(description.size() + 1));
  }
  std::string p(144, '\0');
  p.replace(36, 4, "acsp");
  p[8] = v4 ? 4 : 2;
  PutU32BE(p, 128, 1);  // one tag: 'desc' at 144
  p.replace(132, 4, "desc");
  PutU32BE(p, 136, 144);
  PutU32BE(p, 140, static_cast<uint32_t>(tag.size()));
  p += tag;
  for (size_t i = p.size(); i < size; ++i) p += static_cast<char>(i * 7 + i / 251);
  PutU32BE(p, 0, static_cast<uint32_t>(p.size()));
  return p;
}

// The data of an APP2 segment carrying `piece` as segment `sequence` of `count`.
inline std::string IccSegment(int sequence, int count, std::string_view piece) {
  return std::string("ICC_PROFILE\0", 12) + static_cast<char>(sequence) + static_cast<char>(count) +
         std::string(piece);
}

}  // namespace qvx::testing
