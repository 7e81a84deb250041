/*
 * Tests the checked readers and writers of byte_order.h: the same bytes read in both orders,
 * values written and read back in each order, and any access past the end refused with
 * EInvalidGraphic before it touches memory.
 */
#include "imaging/byte_order.h"

#include <gtest/gtest.h>

#include <array>

namespace qvx {
namespace {

TEST(ByteOrderTest, ReadsBothOrders) {
  const std::array<uint8_t, 8> d{0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE, 0xF0};
  // At offset 1 the bytes are 0x34 then 0x56; little-endian makes the later byte high, giving
  // 0x5634.
  EXPECT_EQ(bytes::U16LE(d, 1), 0x5634);
  EXPECT_EQ(bytes::U16BE(d, 1), 0x3456);
  EXPECT_EQ(bytes::U32LE(d, 0), 0x78563412u);
  EXPECT_EQ(bytes::U32BE(d, 4), 0x9ABCDEF0u);
  EXPECT_EQ(bytes::U64(d, 0, bytes::Order::kBigEndian), 0x123456789ABCDEF0ull);
  EXPECT_EQ(bytes::U64(d, 0, bytes::Order::kLittleEndian), 0xF0DEBC9A78563412ull);
  // 0x9ABC has its top bit set, so the signed read is negative.
  EXPECT_EQ(bytes::S16BE(d, 4), static_cast<int16_t>(0x9ABC));
  EXPECT_EQ(bytes::S32LE(d, 4), static_cast<int32_t>(0xF0DEBC9A));
}

TEST(ByteOrderTest, WritesReadBack) {
  for (bytes::Order order : {bytes::Order::kLittleEndian, bytes::Order::kBigEndian}) {
    std::array<uint8_t, 6> d{};
    bytes::PutU16(d, 0, 0xBEEF, order);
    bytes::PutU32(d, 2, 0xCAFEF00D, order);
    EXPECT_EQ(bytes::U16(d, 0, order), 0xBEEF);
    EXPECT_EQ(bytes::U32(d, 2, order), 0xCAFEF00Du);
  }
  // Big-endian stores the most significant byte, 0x01, first.
  std::array<uint8_t, 2> big{};
  bytes::PutU16(big, 0, 0x0102, bytes::Order::kBigEndian);
  EXPECT_EQ(big[0], 1);
}

TEST(ByteOrderTest, AccessPastTheEndThrowsInsteadOfReading) {
  const std::array<uint8_t, 4> d{};
  EXPECT_TRUE(bytes::Holds(d, 0, 4));
  EXPECT_TRUE(bytes::Holds(d, 4, 0));
  EXPECT_FALSE(bytes::Holds(d, 3, 2));
  // An offset beyond the size fails the first test, so the subtraction never wraps.
  EXPECT_FALSE(bytes::Holds(d, UINT64_MAX, 2));
  EXPECT_FALSE(bytes::Holds(d, 2, UINT64_MAX));
  try {
    bytes::U32LE(d, 1);
    FAIL() << "read past the end";
  } catch (const EInvalidGraphic& e) {
    EXPECT_EQ(e.fault(), GraphicFault::kTruncated);
  }
  EXPECT_THROW(bytes::U16BE(d, 3), EInvalidGraphic);
  std::array<uint8_t, 3> out{};
  EXPECT_THROW(bytes::PutU32(out, 0, 1, bytes::Order::kBigEndian), EInvalidGraphic);
  // The range check throws before any byte is stored, so the buffer stays all zero.
  EXPECT_EQ(out, (std::array<uint8_t, 3>{}));
}

}  // namespace
}  // namespace qvx
