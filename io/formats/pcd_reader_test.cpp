#include "io/formats/pcd_reader.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "imaging/errors.h"

namespace qvx {
namespace {

constexpr size_t kBase = 96 * 2048;
constexpr size_t kPairBytes = 768 * 2 + 384 * 2;

// An image pack whose luma is 100 except for markers at the top corners, with
// neutral chroma (C1 156, C2 137) except for the first two C1 samples of
// every chroma row.
std::vector<uint8_t> MakePack(int orientation) {
  std::vector<uint8_t> d(kBase + 256 * kPairBytes, 0);
  std::memcpy(&d[2048], "PCD_IPI", 7);
  d[3586] = static_cast<uint8_t>(orientation);
  d[11] = 1;  // one image
  for (size_t pair = 0; pair < 256; ++pair) {
    uint8_t* p = &d[kBase + pair * kPairBytes];
    std::memset(p, 100, 2 * 768);
    std::memset(p + 2 * 768, 156, 384);
    std::memset(p + 2 * 768 + 384, 137, 384);
    p[2 * 768] = 156;
    p[2 * 768 + 1] = 160;
  }
  d[kBase] = 50;         // top left
  d[kBase + 767] = 200;  // top right
  return d;
}

uint8_t Luma(const TPCDGraphic& g, int x, int y) { return GreenOf(g.PixelColor(x, y)); }

TEST(PcdReaderTest, BaseResolutionWithChromaDoubled) {
  TPCDGraphic g;
  g.LoadFromBytes(MakePack(0), {});
  ASSERT_EQ(g.Width(), 768);
  ASSERT_EQ(g.Height(), 512);
  EXPECT_EQ(g.PixelFormat(), TPixelFormat::pf24bit);
  EXPECT_EQ(g.Properties().image_count, 1);
  EXPECT_EQ(g.PixelColor(100, 100), RGBColor(100, 100, 100));
  EXPECT_EQ(Luma(g, 0, 0), 50);
  EXPECT_EQ(Luma(g, 767, 0), 200);
  // Blue = Y + [1.8558 × (C1 − 156)]: C1 156, then the mean 158, then 160.
  EXPECT_EQ(BlueOf(g.PixelColor(0, 1)), 100);
  EXPECT_EQ(BlueOf(g.PixelColor(1, 1)), 104);
  EXPECT_EQ(BlueOf(g.PixelColor(2, 1)), 107);
}

TEST(PcdReaderTest, TurnedPacksAreTurnedUpright) {
  TPCDGraphic header;
  ASSERT_TRUE(header.ReadHeader(MakePack(1), 0));
  EXPECT_EQ(header.Properties().width, 128);
  EXPECT_EQ(header.Properties().height, 192);

  TPCDGraphic ccw;
  ccw.LoadFromBytes(MakePack(1), {});
  ASSERT_EQ(ccw.Width(), 512);
  ASSERT_EQ(ccw.Height(), 768);
  EXPECT_EQ(Luma(ccw, 0, 0), 200);  // the top right came to the top left
  EXPECT_EQ(Luma(ccw, 0, 767), 50);

  TPCDGraphic cw;
  cw.LoadFromBytes(MakePack(3), {});
  ASSERT_EQ(cw.Width(), 512);
  ASSERT_EQ(cw.Height(), 768);
  EXPECT_EQ(Luma(cw, 511, 0), 50);  // the top left came to the top right
  EXPECT_EQ(Luma(cw, 511, 767), 200);
}

TEST(PcdReaderTest, ContentTestAndShortPacks) {
  std::vector<uint8_t> pack = MakePack(0);
  EXPECT_TRUE(TPCDGraphic::MatchesContent(pack));
  pack.resize(kBase + 1000);
  TPCDGraphic g;
  EXPECT_THROW(g.LoadFromBytes(pack, {}), EInvalidGraphic);
  EXPECT_TRUE(g.Empty());
  std::vector<uint8_t> small(6144, 0);
  std::memcpy(small.data(), "PCD_OPA", 7);
  EXPECT_FALSE(TPCDGraphic::MatchesContent(small));
  small.push_back(0);
  EXPECT_TRUE(TPCDGraphic::MatchesContent(small));
}

}  // namespace
}  // namespace qvx
