#include "io/formats/pnm_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "imaging/errors.h"

namespace qvx {
namespace {

std::vector<uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

TPPMGraphic Load(const std::vector<uint8_t>& file) {
  TPPMGraphic graphic;
  graphic.LoadFromBytes(file, {});
  return graphic;
}

uint8_t Gray(const TPPMGraphic& g, int x, int y) { return RedOf(g.PixelColor(x, y)); }

TEST(PnmReaderTest, GrayMapsScaleFromTheirMaximumAndSkipComments) {
  struct Case {
    const char* name;
    std::string file;
  };
  const std::vector<Case> cases = {
      {"raw", std::string("P5\n# made by hand\n3 # width\n1\n15\n") + '\0' + '\x07' + '\x0F'},
      {"plain", "P2 #c\n3 1\n#max\n15\n0 7\n# mid-data comment\n15\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TPPMGraphic g = Load(Bytes(c.file));
    ASSERT_EQ(g.Width(), 3);
    ASSERT_EQ(g.Height(), 1);
    EXPECT_EQ(g.PixelFormat(), TPixelFormat::pf8bit);
    EXPECT_EQ(g.MaxValue(), 15u);
    EXPECT_EQ(Gray(g, 0, 0), 0);
    EXPECT_EQ(Gray(g, 1, 0), 119);  // 7 × 255 ÷ 15
    EXPECT_EQ(Gray(g, 2, 0), 255);
  }
}

TEST(PnmReaderTest, SixteenBitPixmapsReadTwoBytesPerSampleMostSignificantFirst) {
  std::vector<uint8_t> file = Bytes("P6 2 1 65535\n");
  const uint8_t pixels[] = {0xFF, 0xFF, 0x80, 0x00, 0x00, 0x00,   // white-ish red, half green
                            0x00, 0x00, 0x00, 0x00, 0x01, 0x01};  // blue 257 → 1
  file.insert(file.end(), std::begin(pixels), std::end(pixels));
  TPPMGraphic g = Load(file);
  EXPECT_EQ(g.PixelFormat(), TPixelFormat::pf24bit);
  EXPECT_EQ(g.ImageBitsPerPixel(), 48);
  EXPECT_EQ(g.PixelColor(0, 0), RGBColor(255, 128, 0));
  EXPECT_EQ(g.PixelColor(1, 0), RGBColor(0, 0, 1));
}

TEST(PnmReaderTest, PlainAndRawPixmapsGiveTheSamePixels) {
  TPPMGraphic plain = Load(Bytes("P3\n2 2\n255\n255 0 0  0 255 0\n0 0 255  10 20 30\n"));
  std::vector<uint8_t> raw = Bytes("P6\n2 2\n255\n");
  for (int v : {255, 0, 0, 0, 255, 0, 0, 0, 255, 10, 20, 30})
    raw.push_back(static_cast<uint8_t>(v));
  TPPMGraphic binary = Load(raw);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 2; ++x) EXPECT_EQ(plain.PixelColor(x, y), binary.PixelColor(x, y));
  EXPECT_EQ(plain.PixelColor(1, 1), RGBColor(10, 20, 30));
}

TEST(PnmReaderTest, BitmapsShowOneAsBlack) {
  // Plain bitmaps may run their digits together.
  TPPMGraphic plain = Load(Bytes("P1\n# bits\n10 2\n1000000001\n0 1 1 1 1 1 1 1 1 0\n"));
  std::vector<uint8_t> raw = Bytes("P4\n10 2\n");
  for (int v : {0x80, 0x40, 0x7F, 0x80}) raw.push_back(static_cast<uint8_t>(v));
  TPPMGraphic binary = Load(raw);
  for (const TPPMGraphic* g : {&plain, &binary}) {
    EXPECT_EQ(g->PixelFormat(), TPixelFormat::pf1bit);
    for (int x = 0; x < 10; ++x) {
      const bool black0 = x == 0 || x == 9;
      EXPECT_EQ(g->PixelColor(x, 0), black0 ? RGBColor(0, 0, 0) : RGBColor(255, 255, 255)) << x;
      EXPECT_EQ(g->PixelColor(x, 1), black0 ? RGBColor(255, 255, 255) : RGBColor(0, 0, 0)) << x;
    }
  }
}

TEST(PnmReaderTest, BrokenFilesFailWithTheirMessages) {
  struct Case {
    std::string file;
    const char* message;
  };
  const std::vector<Case> cases = {
      {"P6 4 4 255\n" + std::string(40, 'x'), "Stream read error in PPM file."},
      {"P6 4 4 255\n" + std::string(20, 'x'), "Stream read error in PPM file."},
      {"P2 3 1 255\n1 2", "Stream read error in PPM file."},
      {"P1 3 2\n1 0 1 1", "Stream read error in PPM file."},
      {"P5 0 4 255\n" + std::string(20, 'x'),
       "Cannot load image. Invalid or unexpected PBM, PGM or PPM image format."},
      {"P5 4 4 70000\n" + std::string(40, 'x'),
       "Cannot load image. Invalid or unexpected PBM, PGM or PPM image format."},
      {"P5 4 4        ", "Cannot load image. Invalid or unexpected PBM, PGM or PPM image format."},
  };
  for (const Case& c : cases) {
    TPPMGraphic g;
    try {
      g.LoadFromBytes(Bytes(c.file), {});
      ADD_FAILURE() << c.file;
    } catch (const EInvalidGraphic& e) {
      EXPECT_EQ(std::string(e.what()), c.message) << c.file;
    }
    EXPECT_TRUE(g.Empty());
  }
}

TEST(PnmReaderTest, ContentTest) {
  EXPECT_TRUE(TPPMGraphic::MatchesContent(Bytes("P6 1 1 255\nabc")));
  EXPECT_FALSE(TPPMGraphic::MatchesContent(Bytes("P6 1 1 2\n")));  // 10 bytes
  EXPECT_FALSE(TPPMGraphic::MatchesContent(Bytes("P7 1 1 255\nabc")));
}

}  // namespace
}  // namespace qvx
