/*
 * Checks directory reading against little-endian files built byte by byte: where entry values lie,
 * signed and floating values, directories refused for their bounds or size, header byte orders,
 * and the walk's limits on revisits, depth and count.
 */
#include "imaging/tiff_directory.h"

#include <gtest/gtest.h>

#include <bit>
#include <vector>

#include "imaging/limits.h"

namespace qvx {
namespace {

using tiff::Entry;

// A little-endian TIFF built field by field.
class TiffBytes {
 public:
  // The header is "II", then 42, then the first directory at offset 8, so a directory appended at
  // once starts at offset 8.
  TiffBytes() : d_{'I', 'I', 42, 0, 8, 0, 0, 0} {}
  size_t Size() const { return d_.size(); }
  void U16(uint16_t v) {
    d_.push_back(static_cast<uint8_t>(v));
    d_.push_back(static_cast<uint8_t>(v >> 8));
  }
  void U32(uint32_t v) {
    U16(static_cast<uint16_t>(v));
    U16(static_cast<uint16_t>(v >> 16));
  }
  // Appends one 12-byte entry; `value` fills the entry's last four bytes, least significant byte
  // first.
  void Field(uint16_t tag, uint16_t type, uint32_t count, uint32_t value) {
    U16(tag);
    U16(type);
    U32(count);
    U32(value);
  }
  std::vector<uint8_t>& Data() { return d_; }

 private:
  std::vector<uint8_t> d_;
};

constexpr auto kLittle = bytes::Order::kLittleEndian;

TEST(TiffDirectoryTest, EntriesLocateTheirValues) {
  TiffBytes t;
  t.U16(5);
  t.Field(256, tiff::kShort, 2, 0x00070003);             // two SHORTs inside the entry
  // The entries span 10..70 and the link 70..74, so the first rational starts at 74 and the second
  // at 82.
  t.Field(282, tiff::kRational, 1, 8 + 2 + 5 * 12 + 4);  // one RATIONAL after the link
  t.Field(283, tiff::kSRational, 1, 8 + 2 + 5 * 12 + 12);
  t.Field(300, tiff::kLong, 4, 100000);        // outside the data
  t.Field(301, 99, 1, 0);                      // a type TIFF does not define
  t.U32(0x1234);                               // the next directory
  t.U32(300), t.U32(4);                        // 75.0
  t.U32(static_cast<uint32_t>(-9)), t.U32(2);  // -4.5
  const std::optional<tiff::Directory> dir = tiff::ReadDirectory(t.Data(), kLittle, 8);
  ASSERT_TRUE(dir);
  ASSERT_EQ(dir->entries.size(), 5u);
  EXPECT_EQ(dir->next, 0x1234u);
  const Entry& shorts = dir->entries[0];
  // The first entry starts at 10 and its value field lies 8 bytes into it, at 18.
  EXPECT_EQ(shorts.value_at, 8u + 2 + 8);
  EXPECT_EQ(shorts.Unsigned(0), 3u);
  EXPECT_EQ(shorts.Unsigned(1), 7u);
  EXPECT_EQ(shorts.Unsigned(2), 0u) << "no third value";
  EXPECT_DOUBLE_EQ(dir->entries[1].Number(0), 75.0);
  EXPECT_DOUBLE_EQ(dir->entries[2].Number(0), -4.5);
  // Four LONGs need 16 bytes, more than the entry holds, so the value is sought at offset 100000,
  // past the data.
  EXPECT_FALSE(dir->entries[3].value_inside);
  EXPECT_TRUE(dir->entries[3].value.empty());
  EXPECT_EQ(dir->entries[3].Unsigned(0), 0u);
  // A type TIFF does not define has size 0, so the value size is 0 whatever the count.
  EXPECT_EQ(dir->entries[4].value_size, 0u);
  EXPECT_EQ(tiff::NextDirectoryOffset(t.Data(), kLittle, 8), 0x1234u);
}

TEST(TiffDirectoryTest, SignedAndFloatingTypesReadAsNumbers) {
  TiffBytes t;
  t.U16(2);
  t.Field(1, tiff::kSShort, 1, 0xFFFE);
  t.Field(2, tiff::kFloat, 1, std::bit_cast<uint32_t>(2.5f));
  // Only two entries follow the count, so the link would start at 34, where the 34-byte data ends.
  const std::optional<tiff::Directory> dir = tiff::ReadDirectory(t.Data(), kLittle, 8);
  ASSERT_TRUE(dir);
  EXPECT_DOUBLE_EQ(dir->entries[0].Number(0), -2.0);
  EXPECT_EQ(dir->entries[0].Unsigned(0), 0xFFFEu) << "the stored bits";
  EXPECT_DOUBLE_EQ(dir->entries[1].Number(0), 2.5);
  EXPECT_FALSE(dir->next) << "no link inside the data";
}

TEST(TiffDirectoryTest, DirectoriesOutsideTheDataOrTooLargeAreRefused) {
  TiffBytes t;
  t.U16(3);
  t.Field(1, tiff::kByte, 1, 0);
  // The count promises three entries, ending at 46, but the data ends at 22; the link at 46 is
  // outside as well.
  EXPECT_FALSE(tiff::ReadDirectory(t.Data(), kLittle, 8)) << "entries past the end";
  // One byte before the end leaves no room for the two-byte count.
  EXPECT_FALSE(tiff::ReadDirectory(t.Data(), kLittle, t.Size() - 1)) << "count past the end";
  EXPECT_FALSE(tiff::NextDirectoryOffset(t.Data(), kLittle, 8));

  TiffBytes many;
  const uint32_t count = ImageLimits::kMaxTiffDirectoryEntries + 1;
  many.U16(static_cast<uint16_t>(count));
  for (uint32_t i = 0; i < count; ++i) many.Field(static_cast<uint16_t>(i), tiff::kByte, 1, 0);
  // A zero link is written so that only the entry limit can refuse this directory.
  many.U32(0);
  EXPECT_FALSE(tiff::ReadDirectory(many.Data(), kLittle, 8));
}

TEST(TiffDirectoryTest, HeaderOrder) {
  const std::vector<uint8_t> ii{'I', 'I'}, mm{'M', 'M'}, im{'I', 'M'}, one{'I'};
  EXPECT_EQ(tiff::HeaderOrder(ii), bytes::Order::kLittleEndian);
  EXPECT_EQ(tiff::HeaderOrder(mm), bytes::Order::kBigEndian);
  EXPECT_FALSE(tiff::HeaderOrder(im));
  EXPECT_FALSE(tiff::HeaderOrder(one));
}

TEST(TiffDirectoryTest, WalkEntersEachDirectoryOnceWithinTheLimits) {
  tiff::DirectoryWalk walk;
  EXPECT_TRUE(walk.Enter(8, 0));
  EXPECT_FALSE(walk.Enter(8, 1)) << "a loop back";
  // The deepest level allowed is kMaxTiffSubDirectoryDepth itself; one more is refused even for a
  // new offset.
  EXPECT_TRUE(walk.Enter(100, ImageLimits::kMaxTiffSubDirectoryDepth));
  EXPECT_FALSE(walk.Enter(200, ImageLimits::kMaxTiffSubDirectoryDepth + 1));

  tiff::DirectoryWalk chain;
  size_t entered = 0;
  // Each successful Enter adds one, so over a thousand distinct first-level offsets the total
  // stops at the directory limit.
  for (uint32_t offset = 8; offset < 8 + 1000 * 2; offset += 2) entered += chain.Enter(offset, 0);
  EXPECT_EQ(entered, ImageLimits::kMaxTiffDirectories);
}

}  // namespace
}  // namespace qvx
