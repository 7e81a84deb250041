// Files written by another implementation of the formats (Debian's netpbm,
// see tests/data/netpbm/README) read back as the picture they were made from.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "imaging/files.h"
#include "io/formats/sgi_reader.h"
#include "io/formats/targa_reader.h"

namespace qvx {
namespace {

constexpr int kWidth = 5;
constexpr int kHeight = 3;

// Row 2 is a single colour. Elsewhere red and blue follow x and green follows y, so (4, 1) gives
// RGB(200, 100, 95).
TColor Expected8(int x, int y) {
  if (y == 2) return RGBColor(7, 8, 9);
  return RGBColor(static_cast<uint8_t>(50 * x), static_cast<uint8_t>(100 * y),
                  static_cast<uint8_t>(255 - 40 * x));
}

// Scales a 16-bit sample to 8 bits by truncating division: 40000 × 255 / 65535 = 155.6, which
// gives 155.
uint8_t To8(int v) { return static_cast<uint8_t>(v * 255 / 65535); }
// The 16-bit picture as an 8-bit bitmap would show it: at (4, 1) red is 52005, which becomes 202.
TColor Expected16(int x, int y) {
  if (y == 2) return RGBColor(To8(40000), To8(40000), To8(123));
  return RGBColor(To8(13000 * x + 5 * y), To8(20000 * y + 1), To8(65535 - 9000 * x));
}

template <class Reader>
Reader Load(const char* name) {
  Reader reader;
  // The file comes from the netpbm folder under QVX_TEST_DATA_DIR and is loaded with default
  // options.
  reader.LoadFromBytes(ReadWholeFile(std::filesystem::path(QVX_TEST_DATA_DIR) / "netpbm" / name),
                       {});
  return reader;
}

void ExpectPicture(const TBitmap& b, TColor (*expected)(int, int)) {
  // A failed size check returns from this helper before the per-pixel comparisons run.
  ASSERT_EQ(b.Width(), kWidth);
  ASSERT_EQ(b.Height(), kHeight);
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) EXPECT_EQ(b.PixelColor(x, y), expected(x, y)) << x << "," << y;
}

TEST(NetpbmFixturesTest, SgiFiles) {
  ExpectPicture(Load<TSGIGraphic>("rle16.sgi"), Expected16);
  ExpectPicture(Load<TSGIGraphic>("verbatim8.sgi"), Expected8);
  // The 16-bit file keeps its stored sample depth in the properties, even though its pixels
  // compare as 8-bit colours.
  EXPECT_EQ(Load<TSGIGraphic>("rle16.sgi").Properties().bits_per_sample, 16);
}

TEST(NetpbmFixturesTest, TargaFiles) {
  for (const char* name : {"rle24.tga", "raw24.tga", "cmap_rle.tga"}) {
    SCOPED_TRACE(name);
    ExpectPicture(Load<TTargaGraphic>(name), Expected8);
  }
}

TEST(NetpbmFixturesTest, TargaWithFifteenBitColorMap) {
  const TTargaGraphic g = Load<TTargaGraphic>("cmap16.tga");
  ASSERT_EQ(g.Width(), kWidth);
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      const TColor got = g.PixelColor(x, y), want = Expected8(x, y);
      for (int shift : {0, 8, 16}) {
        // Each of the three 8-bit fields of the colour is checked on its own.
        const int component = (got >> shift) & 0xFF;
        EXPECT_EQ(component % 8, 0);  // a 5-bit value × 8
        // The tolerance allows for the 5-bit quantisation of each component.
        EXPECT_LE(std::abs(component - static_cast<int>((want >> shift) & 0xFF)), 16);
      }
    }
}

TEST(NetpbmFixturesTest, GrayTarga) {
  // ppmtopgm's luminance of the picture.
  const uint8_t gray[kHeight][kWidth] = {{0x1d, 0x27, 0x32, 0x3c, 0x47},
                                         {0x57, 0x62, 0x6c, 0x77, 0x82},
                                         {0x08, 0x08, 0x08, 0x08, 0x08}};
  const TTargaGraphic g = Load<TTargaGraphic>("gray_rle.tga");
  EXPECT_EQ(g.Properties().color_scheme, ColorScheme::kGray);
  // RawPixel gives the stored gray byte, not a converted colour.
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) EXPECT_EQ(g.RawPixel(x, y), gray[y][x]);
}

}  // namespace
}  // namespace qvx
