/*
 * Builds SGI files in memory and checks TSGIGraphic on them. The cases cover 16-bit run-length RGB
 * scaled to 8 bits, verbatim 8-bit files with two and four channels, and the content test's size
 * and sample-size checks. They also check the exact message raised for an offset past the end, a
 * short row, a short table and a truncated plane. SgiHeader writes the header fields at their
 * fixed offsets. SgiRle16 appends the offset table, the length table and the coded words, in the
 * order the rows are given.
 */
#include "io/formats/sgi_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "imaging/errors.h"

namespace qvx {
namespace {

void Put16(std::vector<uint8_t>& d, size_t at, uint32_t v) {
  d[at] = static_cast<uint8_t>(v >> 8);
  d[at + 1] = static_cast<uint8_t>(v);
}
void Append16(std::vector<uint8_t>& d, uint32_t v) {
  d.push_back(static_cast<uint8_t>(v >> 8));
  d.push_back(static_cast<uint8_t>(v));
}
void Append32(std::vector<uint8_t>& d, uint32_t v) {
  Append16(d, v >> 16);
  Append16(d, v & 0xFFFF);
}

// storage 0 is verbatim and 1 is run-length, bpc is bytes per sample, and x, y, z are width, rows
// and channels.
std::vector<uint8_t> SgiHeader(int storage, int bpc, int dimension, int x, int y, int z) {
  std::vector<uint8_t> d(512, 0);
  Put16(d, 0, 474);
  d[2] = static_cast<uint8_t>(storage);
  d[3] = static_cast<uint8_t>(bpc);
  Put16(d, 4, dimension);
  Put16(d, 6, x);
  Put16(d, 8, y);
  Put16(d, 10, z);
  return d;
}

// A run-length file of 16-bit samples whose rows are given as coded words,
// listed channel by channel, bottom row first.
std::vector<uint8_t> SgiRle16(int x, int y, int z, const std::vector<std::vector<uint16_t>>& rows) {
  std::vector<uint8_t> d = SgiHeader(1, 2, 3, x, y, z);
  // Data starts after the header and two tables of 4 bytes per row; six rows give 512 + 48 = 560.
  uint32_t offset = static_cast<uint32_t>(512 + 8 * rows.size());
  for (const auto& row : rows) {
    Append32(d, offset);
    // Each coded word takes 2 bytes.
    offset += static_cast<uint32_t>(2 * row.size());
  }
  for (const auto& row : rows) Append32(d, static_cast<uint32_t>(2 * row.size()));
  for (const auto& row : rows)
    for (uint16_t w : row) Append16(d, w);
  return d;
}

TSGIGraphic Load(const std::vector<uint8_t>& file) {
  TSGIGraphic graphic;
  graphic.LoadFromBytes(file, {});
  return graphic;
}

TEST(SgiReaderTest, RunLengthRowsOfTwoByteChannels) {
  // 2 × 2 RGB; bottom row red runs, top row literal values.
  const std::vector<std::vector<uint16_t>> rows = {
      {0x0002, 0xFFFF, 0},                               // red, bottom row: a run
      {0x0082, 0x0000, 0x8000, 0},                       // red, top row: literals
      {0x0002, 0x0000, 0},                               // green
      {0x0002, 0x0101, 0},         {0x0002, 0x1234, 0},  // blue
      {0x0082, 0xFFFF, 0x0000, 0},
  };
  const TSGIGraphic g = Load(SgiRle16(2, 2, 3, rows));
  ASSERT_EQ(g.Width(), 2);
  ASSERT_EQ(g.Height(), 2);
  EXPECT_EQ(g.PixelFormat(), TPixelFormat::pf24bit);
  // The bit depth reported for the image is the file's 3 × 16, while the pixels are held as
  // 24-bit.
  EXPECT_EQ(g.ImageBitsPerPixel(), 48);
  EXPECT_EQ(g.PixelColor(0, 1), RGBColor(255, 0, 18));  // 0x1234 × 255 ÷ 65535, truncated
  EXPECT_EQ(g.PixelColor(1, 1), RGBColor(255, 0, 18));
  EXPECT_EQ(g.PixelColor(0, 0), RGBColor(0, 1, 255));
  // Red 0x8000 gives 32768 × 255 ÷ 65535 = 127.5, truncated to 127; green 0x0101 gives 1.
  EXPECT_EQ(g.PixelColor(1, 0), RGBColor(127, 1, 0));
}

TEST(SgiReaderTest, VerbatimGrayWithAlphaReadsTheFirstChannel) {
  // Two channels are read as gray from the first; the 99s of the second channel are never used.
  // The values 1..3 are the bottom row (y 1) and 4..6 the top.
  std::vector<uint8_t> d = SgiHeader(0, 1, 3, 3, 2, 2);
  for (int v : {1, 2, 3, 4, 5, 6, 99, 99, 99, 99, 99, 99}) d.push_back(static_cast<uint8_t>(v));
  const TSGIGraphic g = Load(d);
  EXPECT_EQ(g.PixelFormat(), TPixelFormat::pf8bit);
  EXPECT_EQ(g.RawPixel(0, 1), 1u);
  EXPECT_EQ(g.RawPixel(2, 0), 6u);
  EXPECT_EQ(g.PixelColor(2, 0), RGBColor(6, 6, 6));
}

TEST(SgiReaderTest, FourChannelsKeepAlpha) {
  // Four channels give a 32-bit pixel with alpha 40 (0x28) in the top byte.
  std::vector<uint8_t> d = SgiHeader(0, 1, 3, 1, 1, 4);
  for (int v : {10, 20, 30, 40}) d.push_back(static_cast<uint8_t>(v));
  const TSGIGraphic g = Load(d);
  EXPECT_EQ(g.PixelFormat(), TPixelFormat::pf32bit);
  EXPECT_EQ(g.RawPixel(0, 0), 0x280A141Eu);
}

TEST(SgiReaderTest, BrokenFilesFail) {
  std::vector<uint8_t> past_end = SgiRle16(2, 1, 3, {{2, 1, 0}, {2, 1, 0}, {2, 1, 0}});
  // Bytes 512..515 hold the first offset, 536 (0x218); 0xF0 in the low byte makes it 752, while
  // the file holds only 554 bytes.
  past_end[515] = 0xF0;  // the first row's offset
  // The first row repeats 2 values into a row of 4, so its buffer is left unfilled.
  std::vector<uint8_t> short_row = SgiRle16(4, 1, 3, {{2, 1, 0}, {4, 1, 0}, {4, 1, 0}});
  // 200 rows of 3 channels need 8 × 600 = 4800 table bytes after the header, but the file ends at
  // 600.
  std::vector<uint8_t> short_table = SgiHeader(1, 1, 3, 200, 200, 3);
  short_table.resize(600);
  // An 8 × 8 × 3 plane set needs 512 + 192 = 704 bytes; at 700, the last row runs past the end.
  std::vector<uint8_t> verbatim = SgiHeader(0, 1, 3, 8, 8, 3);
  verbatim.resize(700);
  struct Case {
    std::vector<uint8_t> file;
    const char* message;
  };
  const std::vector<Case> cases = {
      {past_end, "Stream read error in sgi, bw or rgb(a) file."},
      {short_row, "Cannot load image. Compression error found in sgi, bw or rgb(a) file."},
      {short_table, "Stream read error in sgi, bw or rgb(a) file."},
      {verbatim, "Stream read error in sgi, bw or rgb(a) file."},
  };
  for (const Case& c : cases) {
    TSGIGraphic g;
    try {
      g.LoadFromBytes(c.file, {});
      ADD_FAILURE() << c.message;
    } catch (const EInvalidGraphic& e) {
      EXPECT_EQ(std::string(e.what()), c.message);
    }
    EXPECT_TRUE(g.Empty());
  }
}

TEST(SgiReaderTest, ContentTest) {
  std::vector<uint8_t> d = SgiHeader(0, 1, 3, 1, 1, 3);
  EXPECT_FALSE(TSGIGraphic::MatchesContent(d));  // exactly 512 bytes
  d.push_back(0);
  EXPECT_TRUE(TSGIGraphic::MatchesContent(d));
  // Three bytes per sample are not accepted.
  d[3] = 3;
  EXPECT_FALSE(TSGIGraphic::MatchesContent(d));
}

}  // namespace
}  // namespace qvx
