/*
 * Reads and writes ICC profiles as JPEG APP2 segment data and inspects a profile's header and
 * description. AssembleIccProfile checks each segment's sequence number and count and joins the
 * pieces in sequence order; SplitIccProfile cuts a profile into pieces behind those same headers.
 * IccProfileDescription finds the 'desc' tag through the tag table, then decodes an ASCII
 * textDescriptionType or the first UTF-16BE record of a multiLocalizedUnicodeType. IccColourSpace
 * reads the header's colour-space field directly.
 */
#include "engine/icc_profile.h"

#include <algorithm>
#include <cstdint>
#include <span>

#include "imaging/byte_order.h"

namespace qvx {
namespace {

// Unsigned, so bytes of 0x80 and up are not negative.
uint8_t ByteAt(std::string_view text, size_t at) { return static_cast<uint8_t>(text[at]); }

std::span<const uint8_t> BytesOf(std::string_view text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

// The profile header is 128 bytes; the tag count and the tag table follow
// (ICC.1 clauses 7.2 and 7.3).
constexpr size_t kHeaderBytes = 128;
constexpr size_t kTagEntryBytes = 12;

struct TagSpan {
  size_t offset = 0;
  size_t size = 0;
};

// Where the tag `signature` lies, when the table names it and it lies
// wholly inside the profile.
std::optional<TagSpan> FindTag(std::string_view profile, std::string_view signature) {
  const auto d = BytesOf(profile);
  // Needs the 4-byte tag count after the header; a profile too short for it has no table.
  if (!bytes::Holds(d, kHeaderBytes, 4)) return std::nullopt;
  const uint64_t count = bytes::U32BE(d, kHeaderBytes);
  const size_t table = kHeaderBytes + 4;
  // Only the entries the profile holds are read, whatever the count says.
  const uint64_t fitting = (profile.size() - table) / kTagEntryBytes;
  for (uint64_t i = 0; i < std::min(count, fitting); ++i) {
    const size_t entry = table + static_cast<size_t>(i) * kTagEntryBytes;
    // Signatures compare as exact bytes. The first matching entry decides, even when its span lies
    // outside the profile.
    if (profile.substr(entry, 4) != signature) continue;
    const uint32_t offset = bytes::U32BE(d, entry + 4);
    const uint32_t size = bytes::U32BE(d, entry + 8);
    if (!bytes::Holds(d, offset, size)) return std::nullopt;
    return TagSpan{offset, size};
  }
  return std::nullopt;
}

void AppendUtf8(std::string& out, char32_t code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (code >> 18));
    out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

// UTF-16BE (an odd last byte ignored) as UTF-8; an unpaired surrogate
// becomes U+FFFD.
std::string Utf16BeToUtf8(std::string_view text) {
  std::string out;
  const size_t units = text.size() / 2;
  auto unit = [&](size_t i) -> char32_t {
    return static_cast<char32_t>(ByteAt(text, 2 * i) << 8 | ByteAt(text, 2 * i + 1));
  };
  for (size_t i = 0; i < units; ++i) {
    char32_t code = unit(i);
    // A high surrogate followed by a low one joins into one code point and consumes both. Example:
    // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
    if (code >= 0xD800 && code <= 0xDBFF && i + 1 < units && unit(i + 1) >= 0xDC00 &&
        unit(i + 1) <= 0xDFFF) {
      code = 0x10000 + ((code - 0xD800) << 10) + (unit(i + 1) - 0xDC00);
      ++i;
    } else if (code >= 0xD800 && code <= 0xDFFF) {
      code = 0xFFFD;
    }
    AppendUtf8(out, code);
  }
  return out;
}

// textDescriptionType (ICC.1:2001 clause 6.5.17): 'desc', 4 reserved bytes,
// the ASCII length counting its terminating NUL, the ASCII text.
std::string TextDescription(std::string_view tag) {
  if (tag.size() < 12) return {};
  const uint32_t count = bytes::U32BE(BytesOf(tag), 8);
  // The stated length is clipped to the bytes the tag holds, and the text ends at its first NUL,
  // or at the clip when there is none; a length of 0xFFFFFFFF still yields the text.
  std::string_view text = tag.substr(12, std::min<uint64_t>(count, tag.size() - 12));
  return std::string(text.substr(0, text.find('\0')));
}

// multiLocalizedUnicodeType (ICC.1:2010 clause 10.15): 'mluc', 4 reserved
// bytes, the record count and size, then records of language, country,
// length and offset (from the tag's start) of a UTF-16BE string.
std::string MultiLocalizedText(std::string_view tag) {
  const auto d = BytesOf(tag);
  // 28 bytes reach the end of the first record's offset field; only that record is read.
  if (tag.size() < 28) return {};
  const uint32_t records = bytes::U32BE(d, 8);
  const uint32_t record_size = bytes::U32BE(d, 12);
  // No records, or records too small for language, country, length and offset, give no text.
  if (records == 0 || record_size < 12) return {};
  const uint32_t length = bytes::U32BE(d, 20);
  const uint32_t offset = bytes::U32BE(d, 24);
  // The offset counts from the tag's start, so it is checked against the tag, not the profile.
  if (!bytes::Holds(d, offset, length)) return {};
  return Utf16BeToUtf8(tag.substr(offset, length));
}

}  // namespace

bool IsIccSegment(std::string_view app2_data) {
  return app2_data.substr(0, kIccSegmentSignature.size()) == kIccSegmentSignature;
}

std::optional<std::string> AssembleIccProfile(const std::vector<std::string_view>& segments) {
  if (segments.empty() || segments.size() > kMaxIccSegments) return std::nullopt;
  const size_t count = segments.size();
  std::vector<std::string_view> pieces(count);
  std::vector<bool> seen(count, false);
  for (std::string_view segment : segments) {
    if (!IsIccSegment(segment) || segment.size() < kIccSegmentHeaderBytes) return std::nullopt;
    const size_t sequence = ByteAt(segment, kIccSegmentSignature.size());
    const size_t stated_count = ByteAt(segment, kIccSegmentSignature.size() + 1);
    // Every segment must state the number of segments given and a distinct sequence number in
    // 1..count, so once all pass, no piece is missing. Example: two segments both stating 3 fail
    // here.
    if (stated_count != count || sequence < 1 || sequence > count || seen[sequence - 1])
      return std::nullopt;
    seen[sequence - 1] = true;
    pieces[sequence - 1] = segment.substr(kIccSegmentHeaderBytes);
  }
  std::string profile;
  // Pieces join in sequence order, not file order.
  for (std::string_view piece : pieces) profile += piece;
  if (profile.empty()) return std::nullopt;
  return profile;
}

std::vector<std::string> SplitIccProfile(std::string_view profile) {
  // Ceiling division: a profile of kMaxIccPieceBytes + 1 bytes needs 2 segments, the second
  // holding one byte.
  const size_t count = (profile.size() + kMaxIccPieceBytes - 1) / kMaxIccPieceBytes;
  if (count == 0 || count > kMaxIccSegments) return {};
  std::vector<std::string> segments;
  segments.reserve(count);
  for (size_t i = 0; i < count; ++i) {
    std::string segment(kIccSegmentSignature);
    segment += static_cast<char>(i + 1);
    segment += static_cast<char>(count);
    // substr clips the last piece to what remains.
    segment += profile.substr(i * kMaxIccPieceBytes, kMaxIccPieceBytes);
    segments.push_back(std::move(segment));
  }
  return segments;
}

std::string IccProfileDescription(std::string_view profile) {
  const std::optional<TagSpan> span = FindTag(profile, "desc");
  if (!span) return {};
  const std::string_view tag = profile.substr(span->offset, span->size);
  // A tag shorter than 4 bytes yields a shorter type, which matches neither name.
  const std::string_view type = tag.substr(0, 4);
  if (type == "desc") return TextDescription(tag);
  if (type == "mluc") return MultiLocalizedText(tag);
  return {};
}

bool IsSrgbIccProfile(std::string_view profile) {
  // The match is case-sensitive, so "SRGB" does not count.
  return IccProfileDescription(profile).find("sRGB") != std::string::npos;
}

std::string IccColourSpace(std::string_view profile) {
  constexpr size_t kColourSpaceAt = 16, kSignatureBytes = 4;
  if (profile.size() < kColourSpaceAt + kSignatureBytes) return {};
  std::string space(profile.substr(kColourSpaceAt, kSignatureBytes));
  // A signature is printable ASCII, padded with spaces.
  for (char c : space)
    if (c < 0x20 || c > 0x7E) return {};
  while (!space.empty() && space.back() == ' ') space.pop_back();
  return space;
}

std::string_view OutputColourSpace(bool grayscale) { return grayscale ? "GRAY" : "RGB"; }

bool IccProfileFitsOutput(std::string_view profile, bool grayscale) {
  const std::string space = IccColourSpace(profile);
  // A profile that names no colour space is accepted for either output.
  return space.empty() || space == OutputColourSpace(grayscale);
}

}  // namespace qvx
