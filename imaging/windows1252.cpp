/*
 * Converts between Windows-1252 bytes and UTF-8. Each byte maps to one code point: itself, except
 * 80..9F, which go through the table. Going back, each decoded sequence or rejected byte yields
 * exactly one output byte, and the table is searched for characters outside the directly mapped
 * ranges.
 */
#include "imaging/windows1252.h"

#include <array>
#include <cstdint>

namespace qvx {
namespace {

// Characters of the bytes 80..9F; the unassigned ones keep their C1 code.
constexpr std::array<char32_t, 32> kHighControls = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  //
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  //
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  //
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

char32_t CharOfByte(uint8_t b) {
  // Every other byte is the code point of the same number.
  if (b >= 0x80 && b < 0xA0) return kHighControls[b - 0x80];
  return b;
}

// Writes at most three bytes, enough for every code point CharOfByte returns, all below U+10000;
// 0x20AC becomes E2 82 AC.
void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// The five unassigned codes sit in the table as themselves, so they map back to their own byte;
// other C1 codes such as U+0085 find no entry and become '?'.
char ByteOfChar(char32_t c) {
  if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return static_cast<char>(c);
  for (size_t i = 0; i < kHighControls.size(); ++i)
    if (kHighControls[i] == c) return static_cast<char>(0x80 + i);
  return '?';
}

// Returned for an invalid sequence (overlong, surrogate, beyond U+10FFFF,
// truncated); such a sequence consumes only its first byte.
constexpr char32_t kInvalid = 0xFFFFFFFF;

// Decodes one UTF-8 sequence at `pos` and advances past it.

char32_t DecodeUtf8(std::string_view s, size_t& pos) {
  // Requires pos < s.size(), which the caller's loop guarantees.
  const uint8_t lead = static_cast<uint8_t>(s[pos]);
  int extra = 0;
  char32_t c = 0;
  char32_t min = 0;
  if (lead < 0x80) {
    ++pos;
    return lead;
  } else if ((lead & 0xE0) == 0xC0) {
    extra = 1, c = lead & 0x1F, min = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    extra = 2, c = lead & 0x0F, min = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    extra = 3, c = lead & 0x07, min = 0x10000;
  } else {
    ++pos;
    return kInvalid;
  }
  // The last continuation byte would sit at pos + extra, so that index must be below the size: for
  // "a\xC3", pos 1 plus 1 reaches size 2.
  if (pos + static_cast<size_t>(extra) >= s.size()) {  // truncated at the end
    ++pos;
    return kInvalid;
  }
  for (int i = 1; i <= extra; ++i) {
    const uint8_t b = static_cast<uint8_t>(s[pos + i]);
    if ((b & 0xC0) != 0x80) {
      ++pos;
      return kInvalid;
    }
    c = (c << 6) | (b & 0x3F);
  }
  // Overlong forms fall below the least code point of their length: C0 AF gives 0x2F, below 0x80.
  if (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
    ++pos;
    return kInvalid;
  }
  pos += 1 + extra;
  return c;
}

}  // namespace

std::string Windows1252ToUtf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (char b : bytes) AppendUtf8(out, CharOfByte(static_cast<uint8_t>(b)));
  return out;
}

std::string Utf8ToWindows1252(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  size_t pos = 0;
  // Each step consumes at least one byte and appends exactly one, so the output is never longer
  // than the input.
  while (pos < utf8.size()) {
    const char32_t c = DecodeUtf8(utf8, pos);
    out += c == kInvalid ? '?' : ByteOfChar(c);
  }
  return out;
}

}  // namespace qvx
