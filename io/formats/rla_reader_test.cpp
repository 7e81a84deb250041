/*
 * Builds RLA files in memory and checks what TRLAGraphic reads from them. The cases cover row
 * order set by the active window's bottom and top, a matte read as alpha, repeat and literal runs,
 * the content test's fixed offsets, and the message each broken file raises. MakeRla writes only
 * the header fields the tests vary, then a table of one big-endian 32-bit offset per scanline,
 * then each channel as a 16-bit byte count and its coded bytes. Line supplies the usual case of
 * one repeat run per channel.
 */
#include "io/formats/rla_reader.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "imaging/errors.h"

namespace qvx {
namespace {

// Writes the low 16 bits of v big-endian, high byte first.
void Put16(std::vector<uint8_t>& d, size_t at, int v) {
  d[at] = static_cast<uint8_t>(v >> 8);
  d[at + 1] = static_cast<uint8_t>(v);
}

struct RlaLayout {
  int width = 2;
  int height = 2;
  int mattes = 0;
  int bottom = 0;  // the active window's bottom and top rows
  int top = 1;
  const char* space = "rgb";
  const char* gamma = "2.2";
};

// Scanlines in file order; each holds its channels' coded bytes.
std::vector<uint8_t> MakeRla(const RlaLayout& s,
                             const std::vector<std::vector<std::vector<uint8_t>>>& lines) {
  std::vector<uint8_t> d(740, 0);
  // The header stores the last column index, so a width of 2 is written as 1.
  Put16(d, 10, s.width - 1);
  Put16(d, 12, s.bottom);
  Put16(d, 14, s.top);
  Put16(d, 20, 3);
  Put16(d, 22, s.mattes);
  d[26] = 0xFF;
  d[27] = 0xFE;
  std::memcpy(&d[28], s.gamma, std::strlen(s.gamma));
  std::memcpy(&d[580], s.space, std::strlen(s.space));
  Put16(d, 658, 8);
  Put16(d, 662, 8);
  // The first scanline's data starts after the header and 4 table bytes per scanline; with two
  // scanlines that is 740 + 8 = 748.
  size_t offset = 740 + 4 * lines.size();
  for (const auto& line : lines) {
    // Appends the offset as four bytes, most significant first.
    for (int k = 3; k >= 0; --k) d.push_back(static_cast<uint8_t>(offset >> (8 * k)));
    // Each channel takes its 2-byte count plus its coded bytes, so a Line of three channels adds 3
    // × 4 = 12 and the second scanline starts at 760.
    for (const auto& channel : line) offset += 2 + channel.size();
  }
  for (const auto& line : lines)
    for (const auto& channel : line) {
      d.push_back(static_cast<uint8_t>(channel.size() >> 8));
      d.push_back(static_cast<uint8_t>(channel.size()));
      d.insert(d.end(), channel.begin(), channel.end());
    }
  return d;
}

// One scanline of 2 pixels: runs of the given values per channel.
std::vector<std::vector<uint8_t>> Line(std::vector<int> values) {
  std::vector<std::vector<uint8_t>> line;
  // Count byte 1 is not negative, so the value repeats twice and fills the 2-pixel scanline.
  for (int v : values) line.push_back({1, static_cast<uint8_t>(v)});
  return line;
}

TEST(RlaReaderTest, ScanlinesRunBottomUpWithAMatte) {
  RlaLayout s;
  // One matte gives a fourth channel per scanline, read as alpha, so the image becomes 32-bit.
  s.mattes = 1;
  std::vector<std::vector<std::vector<uint8_t>>> lines = {Line({10, 20, 30, 40}),
                                                          Line({50, 60, 70, 80})};
  // Count 0xFE is −2, which copies the next two bytes as literals.
  lines[1][2] = {0xFE, 70, 71};  // two literal blue values
  TRLAGraphic g;
  g.LoadFromBytes(MakeRla(s, lines), {});
  ASSERT_EQ(g.Width(), 2);
  ASSERT_EQ(g.Height(), 2);
  EXPECT_EQ(g.PixelFormat(), TPixelFormat::pf32bit);
  EXPECT_EQ(g.RawPixel(0, 1), 0x280A141Eu);  // the first scanline is the bottom row
  EXPECT_EQ(g.PixelColor(0, 0), RGBColor(50, 60, 70));
  EXPECT_EQ(g.PixelColor(1, 0), RGBColor(50, 60, 71));
  EXPECT_FLOAT_EQ(g.Properties().file_gamma, 2.2f);
}

// With the bottom row above the top, the first scanline is row 0; with no matte the result is
// 24-bit.
TEST(RlaReaderTest, TopDownWhenTheBottomIsAboveTheTop) {
  RlaLayout s;
  s.bottom = 1;
  s.top = 0;
  TRLAGraphic g;
  g.LoadFromBytes(MakeRla(s, {Line({1, 2, 3}), Line({4, 5, 6})}), {});
  EXPECT_EQ(g.PixelFormat(), TPixelFormat::pf24bit);
  EXPECT_EQ(g.PixelColor(0, 0), RGBColor(1, 2, 3));
  EXPECT_EQ(g.PixelColor(1, 1), RGBColor(4, 5, 6));
}

// The channel text is matched without regard to case, and only at 580; the revision bytes must
// come in the order FF FE.
TEST(RlaReaderTest, ContentTestReadsTheChannelTextAt580) {
  RlaLayout s;
  std::vector<uint8_t> d = MakeRla(s, {Line({1, 2, 3}), Line({4, 5, 6})});
  EXPECT_TRUE(TRLAGraphic::MatchesContent(d));
  std::vector<uint8_t> upper = d;
  std::memcpy(&upper[580], "RGB", 3);
  EXPECT_TRUE(TRLAGraphic::MatchesContent(upper));
  std::vector<uint8_t> swapped = d;
  std::swap(swapped[26], swapped[27]);
  EXPECT_FALSE(TRLAGraphic::MatchesContent(swapped));
  std::vector<uint8_t> at552 = d;
  std::memset(&at552[580], 0, 3);
  std::memcpy(&at552[552], "rgb", 3);
  EXPECT_FALSE(TRLAGraphic::MatchesContent(at552));
}

TEST(RlaReaderTest, BrokenFilesFail) {
  RlaLayout xyz;
  xyz.space = "xyz";
  std::vector<uint8_t> short_line = MakeRla(RlaLayout{}, {Line({1, 2, 3}), Line({4, 5, 6})});
  // Dropping two bytes cuts the last channel's coded bytes short.
  short_line.pop_back();
  short_line.pop_back();
  std::vector<uint8_t> bad_offset = MakeRla(RlaLayout{}, {Line({1, 2, 3}), Line({4, 5, 6})});
  // Byte 741 is the second byte of the first scanline's offset; 0x70 there turns 748 (0x000002EC)
  // into 0x007002EC, far past the end.
  bad_offset[741] = 0x70;
  // The count byte of the last channel is the second-to-last byte of the file.
  std::vector<uint8_t> short_run = MakeRla(RlaLayout{}, {Line({1, 2, 3}), Line({4, 5, 6})});
  short_run[short_run.size() - 2] = 0;  // a run of one pixel in a row of two
  struct Case {
    std::vector<uint8_t> file;
    const char* message;
  };
  const std::vector<Case> cases = {
      {MakeRla(xyz, {Line({1, 2, 3}), Line({4, 5, 6})}), "Invalid color format in RLA file."},
      {short_line, "Stream read error in RLA file."},
      {bad_offset, "Stream read error in RLA file."},
      {short_run, "Cannot load image. Compression error found in RLA file."},
  };
  for (const Case& c : cases) {
    TRLAGraphic g;
    try {
      g.LoadFromBytes(c.file, {});
      ADD_FAILURE() << c.message;
    } catch (const EInvalidGraphic& e) {
      EXPECT_EQ(std::string(e.what()), c.message);
    }
    // A load that fails leaves the graphic empty.
    EXPECT_TRUE(g.Empty());
  }
}

}  // namespace
}  // namespace qvx
