/*
 * Builds CEL files in memory and checks the palette scaling, the top-down row order, the content
 * test and the failure on data cut short.
 */
#include "io/formats/autodesk_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "imaging/errors.h"

namespace qvx {
namespace {

// A 2 × 2 CEL whose palette entry i is (i & 63, 63 − (i & 63), 1).
std::vector<uint8_t> MakeCel(int width, int height, std::vector<uint8_t> pixels) {
  // Width and height are written to the low bytes only, so this builder cannot make sizes above
  // 255.
  std::vector<uint8_t> d(32, 0);
  d[0] = 0x19;
  d[1] = 0x91;
  d[2] = static_cast<uint8_t>(width);
  d[4] = static_cast<uint8_t>(height);
  d[10] = 8;
  for (int i = 0; i < 256; ++i) {
    d.push_back(static_cast<uint8_t>(i & 63));
    d.push_back(static_cast<uint8_t>(63 - (i & 63)));
    d.push_back(1);
  }
  d.insert(d.end(), pixels.begin(), pixels.end());
  return d;
}

TEST(AutodeskReaderTest, PaletteValuesAreSixBitsAndRowsRunTopDown) {
  TAutodeskGraphic g;
  g.LoadFromBytes(MakeCel(2, 2, {0, 1, 2, 63}), {});
  EXPECT_EQ(g.PixelFormat(), TPixelFormat::pf8bit);
  EXPECT_EQ(g.RawPixel(1, 0), 1u);
  EXPECT_EQ(g.RawPixel(1, 1), 63u);
  // Pixel (0,0) holds index 0, whose entry (0, 63, 1) scales by 4 to (0, 252, 4).
  EXPECT_EQ(g.PixelColor(0, 0), RGBColor(0, 252, 4));
  // Pixel (1,1) holds index 63, so (63, 0, 1) becomes (252, 0, 4).
  EXPECT_EQ(g.PixelColor(1, 1), RGBColor(252, 0, 4));
}

TEST(AutodeskReaderTest, ContentTestAndTruncation) {
  // Three pixel bytes for a 2 × 2 picture: the content test still passes, and the load fails on
  // the second row.
  std::vector<uint8_t> cel = MakeCel(2, 2, {0, 1, 2});
  EXPECT_TRUE(TAutodeskGraphic::MatchesContent(cel));
  TAutodeskGraphic g;
  try {
    g.LoadFromBytes(cel, {});
    ADD_FAILURE();
  } catch (const EInvalidGraphic& e) {
    EXPECT_STREQ(e.what(), "Stream read error in Autodesk file.");
  }
  // Depth 16 fails the content test, and ReadHeader uses that same test, so the load throws as
  // well.
  cel[10] = 16;
  EXPECT_FALSE(TAutodeskGraphic::MatchesContent(cel));
  EXPECT_THROW(g.LoadFromBytes(cel, {}), EInvalidGraphic);
}

}  // namespace
}  // namespace qvx
