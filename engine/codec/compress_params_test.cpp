/*
 * Tests TCompressParams and ComponentGeometry. They cover slot bounds and their library error
 * text, how AddQuantTable scales, rounds and clamps entries, how SetQuality maps qualities onto
 * the Annex K tables, which fields SetDefaults keeps, and block counts for several samplings and
 * for grayscale.
 */
#include <gtest/gtest.h>

#include "engine/codec/jpeg_compressor.h"
#include "imaging/errors.h"

namespace qvx {
namespace {

std::array<unsigned, 64> Filled(unsigned value) {
  std::array<unsigned, 64> t;
  t.fill(value);
  return t;
}

// Returns the message of a thrown EJPEG, or "no error" when nothing is thrown. A missing throw
// thus shows up as a text mismatch, while any other exception type still escapes and fails the
// test.
std::string ErrorText(const std::function<void()>& f) {
  try {
    f();
  } catch (const EJPEG& e) {
    return e.what();
  }
  return "no error";
}

TEST(CompressParamsTest, SlotsOutsideZeroToFiveAreBogus) {
  TCompressParams p;
  EXPECT_EQ(ErrorText([&] { p.AddQuantTable(6, Filled(10), 100, true); }), "Bogus DQT index 6");
  EXPECT_EQ(ErrorText([&] { p.AddQuantTable(-1, Filled(10), 100, true); }), "Bogus DQT index -1");
  EXPECT_EQ(ErrorText([&] { p.QuantTable(7); }), "Bogus DQT index 7");
  p.AddQuantTable(5, Filled(10), 100, true);
  EXPECT_EQ((*p.QuantTable(5))[63], 10);
  // Slot 4 was never written, so it is an empty optional.
  EXPECT_FALSE(p.QuantTable(4).has_value());
}

TEST(CompressParamsTest, AddQuantTableScalesRoundsAndLimits) {
  struct Case {
    unsigned value;
    int scale;
    bool baseline;
    uint16_t expected;
  };
  // The cases include 121 × 5000 + 50 = 605050, and 605050 div 100 = 6050, which is under 32767
  // without the baseline limit. An input of 40000 at scale 100 is kept and then clamped to 32767,
  // and 0 is raised to 1.
  for (const Case& c : {Case{16, 62, true, 10},      // (992 + 50) div 100
                        Case{99, 150, true, 149},    // 14850 + 50 = 14900
                        Case{10, 0, true, 1},        // never below 1
                        Case{121, 5000, true, 255},  // baseline limit
                        Case{121, 5000, false, 6050}, Case{40000, 100, false, 32767},
                        Case{300, 100, true, 255}, Case{0, 100, false, 1}}) {
    TCompressParams p;
    p.AddQuantTable(2, Filled(c.value), c.scale, c.baseline);
    EXPECT_EQ((*p.QuantTable(2))[0], c.expected) << c.value << " × " << c.scale;
  }
}

TEST(CompressParamsTest, QualityUsesAnnexKTablesAndBothCurves) {
  TCompressParams p;
  p.SetQuality(50, 10, true);              // luma scale 125, chroma scale 4800 / 15 = 320
  EXPECT_EQ((*p.QuantTable(0))[0], 20);    // 16 × 1.25
  EXPECT_EQ((*p.QuantTable(0))[1], 14);    // 11 × 1.25 = 13.75, (1375 + 50) div 100
  EXPECT_EQ((*p.QuantTable(0))[63], 124);  // 99 × 1.25 = 123.75
  EXPECT_EQ((*p.QuantTable(1))[0], 54);    // 17 × 3.2 = 54.4
  EXPECT_EQ((*p.QuantTable(1))[63], 255);  // 99 × 3.2, limited for baseline
  p.SetDefaults();                         // quality 75: scale 62
  EXPECT_EQ((*p.QuantTable(0))[0], 10);
  EXPECT_EQ((*p.QuantTable(1))[0], 11);  // (17 × 62 + 50) div 100
}

// The size and selective fields are set before SetDefaults to check that it keeps them, while
// grayscale and progressive return to false.
TEST(CompressParamsTest, DefaultsKeepSizeAndSelectiveState) {
  TCompressParams p;
  p.image_width = 30;
  p.selective = true;
  p.grayscale = true;
  p.progressive = true;
  p.SetDefaults();
  EXPECT_EQ(p.image_width, 30);
  EXPECT_TRUE(p.selective);
  EXPECT_FALSE(p.grayscale);
  EXPECT_FALSE(p.progressive);
  EXPECT_EQ(p.density_unit, 0);
  EXPECT_EQ(p.sampling[0].h, 2);
}

TEST(CompressParamsTest, GeometryFollowsTheFrame) {
  TCompressParams p;
  p.image_width = 40;
  p.image_height = 17;
  // The default 4:2:0 sampling has maximum factors 2×2, so luma gets CeilDiv(80, 16) = 5 by
  // CeilDiv(34, 16) = 3 blocks.
  auto g = ComponentGeometry(p);  // 4:2:0
  ASSERT_EQ(g.size(), 3u);
  EXPECT_EQ(g[0].width_in_blocks, 5);
  EXPECT_EQ(g[0].height_in_blocks, 3);
  EXPECT_EQ(g[1].width_in_blocks, 3);  // ceil(20 / 8)
  EXPECT_EQ(g[1].height_in_blocks, 2);
  EXPECT_EQ(g[2].quant_slot, 1);
  // With chroma at 2×2 and luma at 1×1 the maxima are still 2, so luma gets ceil(40 / 16) = 3
  // blocks across and chroma gets 5.
  p.sampling = {{{1, 1}, {2, 2}, {2, 2}}};
  g = ComponentGeometry(p);
  EXPECT_EQ(g[0].width_in_blocks, 3);
  EXPECT_EQ(g[1].width_in_blocks, 5);
  // Grayscale ignores sampling: one 1×1 component on slot 0, 40 / 8 = 5 blocks across.
  p.grayscale = true;
  g = ComponentGeometry(p);
  ASSERT_EQ(g.size(), 1u);
  EXPECT_EQ(g[0].h, 1);
  EXPECT_EQ(g[0].width_in_blocks, 5);
  EXPECT_EQ(g[0].quant_slot, 0);
}

}  // namespace
}  // namespace qvx
