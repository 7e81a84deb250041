/*
 * Checks the table builder against hand-traced values and the table-set builder against direct
 * BuildLevelTable calls. The expected entries follow the builder's own arithmetic. At luma quality
 * 50 each step is scaled by 1.25, with ties going to the even neighbour. Bands first shift a step
 * by band × factor percent, blended along the zig-zag order.
 */
#include "engine/quant_tables.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "engine/efficient_tables.h"

namespace qvx {
namespace {

using Bands = std::array<int8_t, kEqualizerBands>;

constexpr Bands kNeutral{};

// Copies entries row × 8 .. row × 8 + 7 into ints, so they compare with the int arrays below.
std::array<int, 8> Row(const QuantTable& t, int row) {
  std::array<int, 8> r{};
  for (int x = 0; x < 8; ++x) r[x] = t[row * 8 + x];
  return r;
}

// T.81 Table K.1, natural order.
constexpr std::array<int, 64> kK1 = {
    16, 11, 10, 16, 24,  40,  51,  61,  12, 12, 14, 19, 26,  58,  60,  55,
    14, 13, 16, 24, 40,  57,  69,  56,  14, 17, 22, 29, 51,  87,  80,  62,
    18, 22, 37, 56, 68,  109, 103, 77,  24, 35, 55, 64, 81,  104, 113, 92,
    49, 64, 78, 87, 103, 121, 120, 101, 72, 92, 95, 98, 112, 100, 103, 99,
};

TEST(BuildLevelTableTest, NeutralBandsScaleTheAnnexKTable) {
  QuantTable t = BuildLevelTable(false, kNeutral, 50, false);
  EXPECT_EQ(Row(t, 0), (std::array<int, 8>{20, 14, 12, 20, 30, 50, 64, 76}));
  // Scale 125 %: 1.25 × the Annex K value, ties to even (10 → 12, 14 → 18).
  for (int i = 0; i < 64; ++i) {
    int q = kK1[i] * 5 / 4, r = kK1[i] * 5 % 4;  // 1.25 v = q + r / 4, exact
    // r counts quarters, so r = 2 is an exact .5 tie that goes to the even neighbour: 22 gives 27
    // r 2, so 28.
    int expected = r < 2 ? q : r > 2 ? q + 1 : q + q % 2;
    EXPECT_EQ(t[i], expected) << i;
  }
}

TEST(BuildLevelTableTest, LimitsKeepEveryStepInOneToTwoFiftyFive) {
  QuantTable best = BuildLevelTable(false, kNeutral, 100, false);
  EXPECT_TRUE(std::all_of(best.begin(), best.end(), [](uint8_t v) { return v == 1; }));
  QuantTable worst = BuildLevelTable(true, kNeutral, 1, false);
  EXPECT_TRUE(std::all_of(worst.begin(), worst.end(), [](uint8_t v) { return v == 255; }));
}

TEST(BuildLevelTableTest, BandsReshapeTheirFrequencies) {
  QuantTable large = BuildLevelTable(false, Bands{50, 0, 0, 0, 0}, 50, false);
  // Band 1 at +50 fades to 0 by zig-zag 5. Natural 1 is zig-zag 1 (t 0.2, d = 60), so 11 − 7 = 4
  // and then 5. Natural 2 is zig-zag 5, left at 12.
  EXPECT_EQ(Row(large, 0), (std::array<int, 8>{5, 5, 12, 20, 30, 50, 64, 76}));
  // Natural 8 is zig-zag 2, with d = 45: 12 − 5 = 7, and 7 × 1.25 = 8.75, so 9.
  EXPECT_EQ(Row(large, 1)[0], 9);
  EXPECT_EQ(Row(large, 1)[1], 12);
  EXPECT_EQ(Row(large, 1)[2], 18);
  EXPECT_EQ(Row(large, 1)[3], 24);

  QuantTable small = BuildLevelTable(false, Bands{0, 0, 0, 0, -50}, 50, false);
  // Band 5 at −50 with lowering factor 4 gives d = −25 at zig-zag 35 (natural 56): 72 + 18 = 90,
  // and 90 × 1.25 = 112.5 goes to 112. The later entries pass 255 and are clamped.
  EXPECT_EQ(Row(small, 7), (std::array<int, 8>{112, 151, 245, 255, 255, 255, 255, 255}));
}

// Extended precision decides this entry: 10 × 0.01 × 15 lands just below
// 1.5 in long double and just above it in double.
TEST(BuildLevelTableTest, ExtendedPrecisionTie) {
  QuantTable t = BuildLevelTable(false, Bands{0, 15, 0, 0, 0}, 50, false);
  // Natural 2 is zig-zag 5, where d = 15. 10 − 1 = 9, and 9 × 1.25 = 11.25 gives 11; the double
  // path would take 10 − 2 = 8 and then 10.
  EXPECT_EQ(t[2], 11);
}

TEST(BuildLevelTableTest, FullControlTakesBandsAsQualities) {
  QuantTable adjusted = BuildLevelTable(false, kNeutral, 50, false);
  // With neutral bands, full control multiplies by the quality-50 scale whatever quality is given,
  // matching the plain quality-50 table.
  for (int q : {1, 50, 100}) EXPECT_EQ(BuildLevelTable(false, kNeutral, q, true), adjusted) << q;
  // Every band at +50 is quality 100 everywhere; chroma ignores the mode.
  QuantTable top = BuildLevelTable(false, Bands{50, 50, 50, 50, 50}, 10, true);
  EXPECT_TRUE(std::all_of(top.begin(), top.end(), [](uint8_t v) { return v == 1; }));
  EXPECT_EQ(BuildLevelTable(true, kNeutral, 30, true), BuildLevelTable(true, kNeutral, 30, false));
}

TEST(BuildQuantTablesTest, PlainModeHasTwoSlots) {
  TJPEGProfile p;
  p.LumQuality = 60;
  p.ChromQuality = 40;
  p.QualityEqualizerBand = {10, -10, 0, 5, -5};
  // The selected area's settings are ignored while SelectiveCompression is off.
  TQuantTables t = BuildQuantTables(p, TSelectedAreaLevels{90, 90, {50, 50, 50, 50, 50}});
  EXPECT_EQ(t.NumSlots, 2);
  EXPECT_EQ(t.Slots[0], BuildLevelTable(false, p.QualityEqualizerBand, 60, false));
  EXPECT_EQ(t.Slots[1], BuildLevelTable(true, kNeutral, 40, false));
}

TEST(BuildQuantTablesTest, EfficientEncodingScalesItsOwnBaseTables) {
  TJPEGProfile p;
  p.LumQuality = 60;
  p.ChromQuality = 40;
  p.QualityEqualizerBand = {10, -10, 0, 5, -5};
  p.EfficientEncoding = true;
  // Base tables that differ from the standard ones show which pair is used.
  TBaseTablePair doubled = AnnexKBaseTables();
  for (QuantTable* t : {&doubled.luma, &doubled.chroma})
    for (uint8_t& v : *t) v = static_cast<uint8_t>(std::min(255, v * 2));
  // The doubled DC step 32 × 1.25 gives 40.
  EXPECT_EQ(BuildLevelTable(doubled, false, kNeutral, 50, false)[0], 40) << "20 for Annex K";
  // The overload without base tables uses the Annex K pair.
  EXPECT_EQ(BuildLevelTable(AnnexKBaseTables(), true, kNeutral, 40, false),
            BuildLevelTable(true, kNeutral, 40, false));
  const TQuantTables plain = BuildQuantTables(p, {});
  EXPECT_EQ(plain.Slots[0], BuildLevelTable(EfficientBaseTables(), false, p.QualityEqualizerBand,
                                            60, false));
  EXPECT_EQ(plain.Slots[1], BuildLevelTable(EfficientBaseTables(), true, kNeutral, 40, false));
  p.SelectiveCompression = true;
  const TQuantTables selective = BuildQuantTables(p, TSelectedAreaLevels{90, 20, kNeutral});
  EXPECT_EQ(selective.Slots[4], BuildLevelTable(EfficientBaseTables(), false, kNeutral, 90, false));
  EXPECT_EQ(selective.Slots[5], BuildLevelTable(EfficientBaseTables(), true, kNeutral, 20, false));
}

TEST(BuildQuantTablesTest, SelectiveModeFileTablesServeBothAreas) {
  TJPEGProfile p;
  p.SelectiveCompression = true;
  p.LumQuality = 30;
  p.ChromQuality = 80;
  p.QualityEqualizerBand = {10, -20, 0, 0, 5};
  TSelectedAreaLevels sel{70, 20, {-10, 0, 30, 0, 0}};
  TQuantTables t = BuildQuantTables(p, sel);
  ASSERT_EQ(t.NumSlots, 6);
  // Slot 0 takes the per-band maximum and the larger luma quality, 70; slot 1 takes the larger
  // chroma quality, 80.
  EXPECT_EQ(t.Slots[0], BuildLevelTable(false, Bands{10, 0, 30, 0, 5}, 70, false));
  EXPECT_EQ(t.Slots[1], BuildLevelTable(true, kNeutral, 80, false));
  EXPECT_EQ(t.Slots[2], BuildLevelTable(false, p.QualityEqualizerBand, 30, false));
  EXPECT_EQ(t.Slots[3], BuildLevelTable(true, kNeutral, 80, false));
  EXPECT_EQ(t.Slots[4], BuildLevelTable(false, sel.Bands, 70, false));
  EXPECT_EQ(t.Slots[5], BuildLevelTable(true, kNeutral, 20, false));

  p.EqualizerFullControl = true;
  TQuantTables full = BuildQuantTables(p, sel);
  // Full control ignores the quality, so quality 1 here matches the 70 that BuildQuantTables
  // passed.
  EXPECT_EQ(full.Slots[4], BuildLevelTable(false, sel.Bands, 1, true));
  EXPECT_NE(full.Slots[4], t.Slots[4]);
}

}  // namespace
}  // namespace qvx
