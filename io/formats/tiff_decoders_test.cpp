#include "io/formats/tiff_decoders.h"

#include <string>

#include <gtest/gtest.h>
#include <zlib.h>

#include "imaging/errors.h"

namespace qvx {
namespace {

std::vector<uint8_t> Decode(TDecoder& decoder, std::vector<uint8_t> packed, size_t unpacked,
                            size_t* left_over = nullptr) {
  std::vector<uint8_t> out(unpacked, 0xEE);
  std::span<const uint8_t> source = packed;
  std::span<uint8_t> target = out;
  DecodingScope scope(decoder);  // as the reader does around every strip
  decoder.DecodeBlock(source, target);
  out.resize(out.size() - target.size());
  if (left_over) *left_over = source.size();
  return out;
}

TEST(PackbitsDecoder, LiteralsRunsAndNoOps) {
  struct Case {
    std::vector<uint8_t> packed;
    size_t size;
    std::vector<uint8_t> expected;
  };
  const Case cases[] = {
      {{0x02, 1, 2, 3, 0xFE, 7}, 6, {1, 2, 3, 7, 7, 7}},
      {{0x80, 0x00, 9}, 1, {9}},        // −128 is skipped
      {{0xFD, 5, 0x00, 6}, 2, {5, 5}},  // a run cut at the target size
      {{0x05, 1, 2}, 6, {1, 2}},        // a literal cut by the data's end
  };
  for (const Case& c : cases) {
    TPackbitsRLEDecoder d;
    EXPECT_EQ(Decode(d, c.packed, c.size), c.expected);
  }
}

// A tiny TIFF LZW encoder: 9-bit codes only (no more than 253 new entries).
std::vector<uint8_t> PackCodes(const std::vector<int>& codes) {
  std::vector<uint8_t> out;
  uint32_t buffer = 0;
  int bits = 0;
  for (int code : codes) {
    buffer = (buffer << 9) | static_cast<uint32_t>(code);
    bits += 9;
    while (bits >= 8) {
      bits -= 8;
      out.push_back(static_cast<uint8_t>(buffer >> bits));
    }
  }
  if (bits > 0) out.push_back(static_cast<uint8_t>(buffer << (8 - bits)));
  return out;
}

TEST(TiffLzwDecoder, DecodesStringsIncludingTheCodeBeingMade) {
  // "ababab a": a b 258(ab) 260(aba, made by this very code) then EOI.
  TTIFFLZWDecoder d;
  EXPECT_EQ(Decode(d, PackCodes({256, 'a', 'b', 258, 260, 257}), 100),
            (std::vector<uint8_t>{'a', 'b', 'a', 'b', 'a', 'b', 'a'}));
  // The output stops at the expected size, even inside a string.
  EXPECT_EQ(Decode(d, PackCodes({256, 'a', 'b', 258, 260, 257}), 5),
            (std::vector<uint8_t>{'a', 'b', 'a', 'b', 'a'}));
  EXPECT_THROW(Decode(d, PackCodes({256, 'a', 300}), 10), EGraphicCompression);
}

TEST(Lz77Decoder, InflatesEachBlockAndNamesItsFailure) {
  std::vector<uint8_t> raw(1000);
  for (size_t i = 0; i < raw.size(); ++i) raw[i] = static_cast<uint8_t>(i % 7);
  uLongf size = compressBound(raw.size());
  std::vector<uint8_t> packed(size);
  ASSERT_EQ(compress(packed.data(), &size, raw.data(), raw.size()), Z_OK);
  packed.resize(size);
  TLZ77Decoder d;
  EXPECT_EQ(Decode(d, packed, 1000), raw);
  EXPECT_EQ(Decode(d, packed, 10), std::vector<uint8_t>(raw.begin(), raw.begin() + 10));
  try {
    Decode(d, {0x78, 0x9C, 0xFF, 0xFF, 0xFF}, 10);
    FAIL() << "no failure";
  } catch (const EGraphicCompression& e) {
    EXPECT_STREQ(e.what(), "LZ77 decompression error.");
  }
}

// A whole stream goes through libdeflate at once; whatever else comes (a
// short target, a cut or broken stream, bytes after its end) must give
// exactly what zlib alone gives: the same bytes, the same left-over input,
// the same error.
TEST(Lz77Decoder, WholeStreamsGiveWhatZlibGives) {
  std::vector<uint8_t> raw(5000);
  for (size_t i = 0; i < raw.size(); ++i) raw[i] = static_cast<uint8_t>((i * i) % 251);
  uLongf size = compressBound(raw.size());
  std::vector<uint8_t> packed(size);
  ASSERT_EQ(compress(packed.data(), &size, raw.data(), raw.size()), Z_OK);
  packed.resize(size);
  std::vector<uint8_t> trailing = packed;
  trailing.insert(trailing.end(), {1, 2, 3});
  std::vector<uint8_t> broken_sum = packed;
  broken_sum.back() ^= 0x55;
  struct Case {
    const char* name;
    std::vector<uint8_t> packed;
    size_t target;
  };
  const Case cases[] = {
      {"whole", packed, raw.size()},
      {"room to spare", packed, raw.size() + 100},
      {"short target", packed, 100},
      {"bytes after the end", trailing, raw.size()},
      {"cut short", {packed.begin(), packed.begin() + packed.size() / 2}, raw.size()},
      {"wrong checksum", broken_sum, raw.size()},
      {"not deflate", {0x78, 0x9C, 0xFF, 0xFF, 0xFF}, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto run = [&c](bool whole, size_t& left_over, std::string& error) {
      TLZ77Decoder d(whole);
      try {
        return Decode(d, c.packed, c.target, &left_over);
      } catch (const EGraphicCompression& e) {
        error = e.what();
        return std::vector<uint8_t>{};
      }
    };
    size_t zlib_left = 0, whole_left = 0;
    std::string zlib_error, whole_error;
    const std::vector<uint8_t> by_zlib = run(false, zlib_left, zlib_error);
    EXPECT_EQ(run(true, whole_left, whole_error), by_zlib);
    EXPECT_EQ(whole_left, zlib_left);
    EXPECT_EQ(whole_error, zlib_error);
  }
}

}  // namespace
}  // namespace qvx
