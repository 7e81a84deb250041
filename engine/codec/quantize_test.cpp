#include "engine/codec/quantize_internal.h"

#include <gtest/gtest.h>

#include <random>

namespace qvx {
namespace {

std::array<unsigned, 64> Filled(unsigned value) {
  std::array<unsigned, 64> t;
  t.fill(value);
  return t;
}

TEST(QuantizeTest, RoundsToNearestWithTiesToEven) {
  EXPECT_EQ(QuantizeCoefficient(20, 0.125f), 2);  // 2.5
  EXPECT_EQ(QuantizeCoefficient(28, 0.125f), 4);  // 3.5
  EXPECT_EQ(QuantizeCoefficient(-20, 0.125f), -2);
  EXPECT_EQ(QuantizeCoefficient(-28, 0.125f), -4);
  EXPECT_EQ(QuantizeCoefficient(21, 0.125f), 3);
  // The library rounds halves away from zero.
  EXPECT_EQ(QuantizeCoefficientLikeLibrary(20, 8), 3);
  EXPECT_EQ(QuantizeCoefficientLikeLibrary(-20, 8), -3);
  EXPECT_EQ(QuantizeCoefficientLikeLibrary(19, 8), 2);
}

TEST(QuantizeTest, ChromaTableWithDcStep255RemovesEverything) {
  TCompressParams p;
  auto chroma = Filled(2);
  chroma[0] = 255;
  p.AddQuantTable(0, chroma, 100, true);
  p.AddQuantTable(1, chroma, 100, true);
  p.AddQuantTable(3, Filled(1), 100, true);
  const TQuantizer q(p);
  for (int k = 0; k < 64; ++k) EXPECT_EQ(q.Slot(1).divisor[k], 0.0f);
  EXPECT_EQ(q.Slot(3).divisor[0], 0.125f);          // DC step 1: not removed
  EXPECT_EQ(q.Slot(0).divisor[0], 1.0f / 2040.0f);  // luma quantizes normally
  std::array<int16_t, 64> in, out;
  in.fill(5000);
  q.QuantizeBlock(in.data(), out.data(), 1, std::nullopt);
  for (int16_t v : out) EXPECT_EQ(v, 0);
  q.QuantizeBlock(in.data(), out.data(), 0, std::nullopt);
  EXPECT_EQ(out[0], 2);    // 5000 / 2040
  EXPECT_EQ(out[1], 312);  // 5000 / 16 = 312.5, to even
}

TEST(QuantizeTest, SelectiveRuleLetsTheAreaTableDecideWhatIsDropped) {
  TCompressParams p;
  p.selective = true;
  p.AddQuantTable(0, Filled(2), 100, true);   // file table: step 2 (divide by 16)
  p.AddQuantTable(2, Filled(16), 100, true);  // base area: step 16 (divide by 128)
  p.AddQuantTable(4, Filled(4), 100, true);   // selected area: step 4 (divide by 32)
  const TQuantizer q(p);
  std::array<int16_t, 64> in{}, out{};
  in[0] = 100;  // base: 0.78 → 1, kept: 100 / 16 = 6.25 → 6
  in[1] = 60;   // base: 0.47 → 0, dropped; selected: 1.875 → 2, kept: 3.75 → 4
  in[2] = 15;   // selected: 0.47 → 0, dropped
  in[3] = -64;  // base: -0.5 → -0 (tie to even), dropped; selected: -2, kept: -4
  q.QuantizeBlock(in.data(), out.data(), 0, false);
  EXPECT_EQ(out[0], 6);
  EXPECT_EQ(out[1], 0);
  EXPECT_EQ(out[2], 0);
  EXPECT_EQ(out[3], 0);
  q.QuantizeBlock(in.data(), out.data(), 0, true);
  EXPECT_EQ(out[0], 6);
  EXPECT_EQ(out[1], 4);
  EXPECT_EQ(out[2], 0);
  EXPECT_EQ(out[3], -4);
  // Without a map entry the block is quantized plainly.
  q.QuantizeBlock(in.data(), out.data(), 0, std::nullopt);
  EXPECT_EQ(out[2], 1);  // 0.9375
}

TEST(QuantizeTest, FastRowEqualsTheReference) {
  TCompressParams p;
  p.SetQuality(83, 41, true);
  auto fine = Filled(1);
  fine[5] = 3;
  p.AddQuantTable(0, fine, 100, false);
  const TQuantizer q(p);
  std::mt19937 random(3);
  std::uniform_int_distribution<int> value(-16384, 16384);
  constexpr int kBlocks = 37;
  std::vector<int16_t> in(kBlocks * 64), fast(in.size()), reference(in.size());
  for (int16_t& v : in) v = static_cast<int16_t>(value(random));
  // Every exact half for step 1 and 3 as well.
  for (int i = 0; i < 64 * 8; ++i) in[i] = static_cast<int16_t>(i * 4 - 1024);
  for (int slot : {0, 1}) {
    q.QuantizeRow(in.data(), fast.data(), kBlocks, slot, nullptr);
    q.QuantizeRowReference(in.data(), reference.data(), kBlocks, slot, nullptr);
    EXPECT_EQ(fast, reference) << slot;
  }
}

}  // namespace
}  // namespace qvx
