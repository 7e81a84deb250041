// The directory structure of TIFF 6.0 (section 2), shared by the TIFF reader
// and the EXIF block reader: field types, directory entries with their value
// bytes located in the data, and the walk that keeps a hostile file from
// looping or fanning out (the limits are in imaging/limits.h).
//
// The data starts at the TIFF header ("II" or "MM"); every offset counts from
// there. Nothing is read before its range has been checked against the data.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "imaging/byte_order.h"

namespace qvx::tiff {

// TIFF 6.0 field types (section 2), plus IFD from the TIFF technical notes.
enum FieldType : uint16_t {
  kByte = 1,
  kAscii,
  kShort,
  kLong,
  kRational,
  kSByte,
  kUndefined,
  kSShort,
  kSLong,
  kSRational,
  kFloat,
  kDouble,
  kIfd
};

// Bytes of one value of `type`; 0 for a type TIFF does not define.
uint32_t TypeSize(uint16_t type);

constexpr size_t kHeaderBytes = 8;
constexpr size_t kEntryBytes = 12;

// One directory entry and where its values are.
struct Entry {
  uint16_t tag = 0;
  uint16_t type = 0;
  uint32_t count = 0;
  // Where the values lie: inside the entry when count × type size is at
  // most four bytes, else at the offset the entry holds.
  uint64_t value_at = 0;
  uint64_t value_size = 0;  // count × TypeSize(type)
  // Whether all value_size bytes from value_at lie inside the data.
  bool value_inside = false;
  // Those bytes when they lie inside the data, else empty.
  std::span<const uint8_t> value;
  bytes::Order order = bytes::Order::kLittleEndian;

  // Value `i` as an unsigned number for BYTE, SHORT, LONG, IFD and their
  // signed twins (the bits as stored); 0 for other types or a missing value.
  uint32_t Unsigned(size_t i) const;
  // Value `i` of any numeric type, signed types as signed, a rational as
  // numerator ÷ denominator (0 when the denominator is 0); 0 for text,
  // undefined data and a missing value.
  double Number(size_t i) const;
};

struct Directory {
  std::vector<Entry> entries;  // in file order
  // The offset of the next directory, when its link lies inside the data.
  std::optional<uint32_t> next;
};

// The byte order a TIFF header names: "II" little-endian, "MM" big-endian;
// nothing for anything else or fewer than two bytes.
std::optional<bytes::Order> HeaderOrder(std::span<const uint8_t> data);

// The entries of the directory at `offset`; nothing when its entry count or
// its entries lie outside the data, or it has more entries than
// ImageLimits::kMaxTiffDirectoryEntries.
std::optional<Directory> ReadDirectory(std::span<const uint8_t> data, bytes::Order order,
                                       uint64_t offset);

// The link to the directory after the one at `offset`, reading only its
// entry count and link; nothing when they lie outside the data.
std::optional<uint32_t> NextDirectoryOffset(std::span<const uint8_t> data, bytes::Order order,
                                            uint64_t offset);

// The directories a walk has entered: each at most once, at most
// ImageLimits::kMaxTiffDirectories in all, at most
// ImageLimits::kMaxTiffSubDirectoryDepth levels below the first.
class DirectoryWalk {
 public:
  // Whether the directory at `offset`, `depth` levels below the first, may be
  // read; marks it entered when so.
  bool Enter(uint32_t offset, int depth);

 private:
  std::vector<uint32_t> entered_;
};

}  // namespace qvx::tiff
