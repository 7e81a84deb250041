/*
 * Parses TIFF headers and image file directories from a byte span, never reading outside it.
 * HeaderOrder picks the byte order, ReadDirectory decodes a directory's entries and its link to
 * the next one, and Entry gives typed access to each entry's value. NextDirectoryOffset follows a
 * chain without decoding entries, and DirectoryWalk::Enter bounds a walk by depth, count and
 * repeated offsets.
 */
#include "imaging/tiff_directory.h"

#include <algorithm>
#include <array>
#include <bit>

#include "imaging/limits.h"

namespace qvx::tiff {

uint32_t TypeSize(uint16_t type) {
  static constexpr std::array<uint8_t, 14> kSizes = {0, 1, 1, 2, 4, 8, 1, 1, 2, 4, 8, 4, 8, 4};
  // Any type code past the end of the table has size 0.
  return type < kSizes.size() ? kSizes[type] : 0;
}

uint32_t Entry::Unsigned(size_t i) const {
  // Reads element `i` at `i` times the element width: for a short, `i` = 3 reads bytes 6 and 7. An
  // index past `count`, a value too short to hold the element, or a non-integer type gives 0.
  if (i >= count) return 0;
  switch (type) {
    case kByte:
    case kSByte:
    case kUndefined: return bytes::Holds(value, i, 1) ? value[i] : 0;
    case kShort:
    case kSShort: return bytes::Holds(value, i * 2, 2) ? bytes::U16(value, i * 2, order) : 0;
    case kLong:
    case kSLong:
    case kIfd: return bytes::Holds(value, i * 4, 4) ? bytes::U32(value, i * 4, order) : 0;
    default: return 0;
  }
}

double Entry::Number(size_t i) const {
  const uint64_t size = TypeSize(type);
  // The bounds check uses the type's size, so a truncated value gives 0 rather than a partial
  // read.
  if (i >= count || !bytes::Holds(value, i * size, size)) return 0;
  const size_t at = i * size;
  switch (type) {
    case kByte: return value[at];
    case kSByte: return static_cast<int8_t>(value[at]);
    case kShort: return bytes::U16(value, at, order);
    case kSShort: return static_cast<int16_t>(bytes::U16(value, at, order));
    case kLong:
    case kIfd: return bytes::U32(value, at, order);
    case kSLong: return static_cast<int32_t>(bytes::U32(value, at, order));
    case kFloat: return std::bit_cast<float>(bytes::U32(value, at, order));
    case kDouble: return std::bit_cast<double>(bytes::U64(value, at, order));
    case kRational: {
      // A zero denominator gives 0 instead of an infinity or NaN. For example, 1 over 3 gives
      // 0.333….
      const uint32_t denominator = bytes::U32(value, at + 4, order);
      return denominator == 0 ? 0.0
                              : static_cast<double>(bytes::U32(value, at, order)) / denominator;
    }
    case kSRational: {
      const auto denominator = static_cast<int32_t>(bytes::U32(value, at + 4, order));
      const auto numerator = static_cast<int32_t>(bytes::U32(value, at, order));
      return denominator == 0 ? 0.0 : static_cast<double>(numerator) / denominator;
    }
    default: return 0;
  }
}

std::optional<bytes::Order> HeaderOrder(std::span<const uint8_t> data) {
  // Both bytes must match: "II" is little-endian and "MM" is big-endian; anything else, including
  // fewer than two bytes, is rejected.
  if (data.size() < 2 || data[0] != data[1]) return std::nullopt;
  if (data[0] == 'I') return bytes::Order::kLittleEndian;
  if (data[0] == 'M') return bytes::Order::kBigEndian;
  return std::nullopt;
}

namespace {

Entry ReadEntry(std::span<const uint8_t> data, bytes::Order order, uint64_t at) {
  Entry e;
  e.order = order;
  e.tag = bytes::U16(data, at, order);
  e.type = bytes::U16(data, at + 2, order);
  e.count = bytes::U32(data, at + 4, order);
  // At most 2^32 × 8: no overflow in 64 bits.
  e.value_size = uint64_t{e.count} * TypeSize(e.type);
  // A value of up to 4 bytes sits inside the entry itself, otherwise the entry holds its offset.
  // For example, 3 shorts make 6 bytes, so they are read from the offset.
  e.value_at = e.value_size <= 4 ? at + 8 : uint64_t{bytes::U32(data, at + 8, order)};
  // An out-of-range value keeps `value_inside` false and leaves `value` empty.
  e.value_inside = bytes::Holds(data, e.value_at, e.value_size);
  if (e.value_inside) {
    e.value = data.subspan(static_cast<size_t>(e.value_at), static_cast<size_t>(e.value_size));
  }
  return e;
}

}  // namespace

std::optional<Directory> ReadDirectory(std::span<const uint8_t> data, bytes::Order order,
                                       uint64_t offset) {
  if (!bytes::Holds(data, offset, 2)) return std::nullopt;
  const uint64_t count = bytes::U16(data, offset, order);
  const uint64_t first = offset + 2;
  // The entry count is capped, and the whole entry table must fit in the data, before anything is
  // reserved.
  if (count > ImageLimits::kMaxTiffDirectoryEntries ||
      !bytes::Holds(data, first, count * kEntryBytes))
    return std::nullopt;
  Directory directory;
  directory.entries.reserve(count);
  for (uint64_t i = 0; i < count; ++i)
    directory.entries.push_back(ReadEntry(data, order, first + i * kEntryBytes));
  const uint64_t link = first + count * kEntryBytes;
  // A missing link leaves `next` at its default.
  if (bytes::Holds(data, link, 4)) directory.next = bytes::U32(data, link, order);
  return directory;
}

std::optional<uint32_t> NextDirectoryOffset(std::span<const uint8_t> data, bytes::Order order,
                                            uint64_t offset) {
  if (!bytes::Holds(data, offset, 2)) return std::nullopt;
  const uint64_t link = offset + 2 + uint64_t{bytes::U16(data, offset, order)} * kEntryBytes;
  if (!bytes::Holds(data, link, 4)) return std::nullopt;
  return bytes::U32(data, link, order);
}

bool DirectoryWalk::Enter(uint32_t offset, int depth) {
  if (depth > ImageLimits::kMaxTiffSubDirectoryDepth ||
      entered_.size() >= ImageLimits::kMaxTiffDirectories)
    return false;
  // Entering an offset a second time is refused, which stops cyclic directory chains.
  if (std::find(entered_.begin(), entered_.end(), offset) != entered_.end()) return false;
  entered_.push_back(offset);
  return true;
}

}  // namespace qvx::tiff
