/*
 * Tests the trellis quantizer at three levels. On random photo-like blocks, the fast search must
 * reach the reference search's cost under TrellisCost, never cost more than plain quantization,
 * keep DC, and move each AC value only to plain, one step nearer zero, or zero. A rate-model test
 * checks the Huffman prices and the symbol counting, including runs of sixteen zeros. An
 * end-to-end test compresses a synthetic photo in standard and efficient mode over several file
 * kinds and qualities, requiring efficient files below 99% of the standard size with SSIM within
 * 0.02.
 */
#include "engine/codec/trellis_internal.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>

#include "engine/codec/codec_test_support.h"
#include "imaging/bitmap.h"
#include "imaging/quality_metrics.h"

namespace qvx {
namespace {

using testing::CompressWithUs;
using testing::Decode;
using testing::MakePhotoImage;
using testing::TTestImage;

// A table of `step` at DC growing towards the high frequencies, like the
// scaled standard tables.
TSlotDivisors SlotOf(int step) {
  TSlotDivisors slot;
  slot.defined = true;
  for (int k = 0; k < 64; ++k) {
    // Integer division makes the step grow in quarter steps with the diagonal. For step 4, k = 9
    // (row 1, column 1) gives 4 + 4 × 2 / 4 = 6, so step8 is 48; k = 63 gives 4 + 4 × 14 / 4 = 18.
    const int s = step + step * (k / 8 + k % 8) / 4;
    slot.step8[k] = 8 * s;
    slot.divisor[k] = 1.0f / static_cast<float>(8 * s);
  }
  return slot;
}

// DCT outputs of a block whose energy falls with the frequency, as in a
// photograph, with the occasional strong edge.
std::array<int16_t, 64> RandomBlock(std::mt19937& random, double scale) {
  std::normal_distribution<double> normal(0, 1);
  std::array<int16_t, 64> block;
  for (int k = 0; k < 64; ++k) {
    // The spread falls from `scale` at DC to scale / 15 at k = 63. The clamp keeps the value
    // inside int16_t before the cast.
    const double falloff = scale / (1 + (k / 8 + k % 8));
    block[k] = static_cast<int16_t>(std::clamp(normal(random) * falloff, -8000.0, 8000.0));
  }
  return block;
}

TEST(TrellisTest, FastSearchReachesTheReferenceOptimumAndNeverCostsMoreThanPlain) {
  std::mt19937 random(7);
  for (int step : {1, 4, 16, 60}) {
    const TSlotDivisors slot = SlotOf(step);
    // With λ = 0 the bits cost nothing, so only distortion decides. At 0.5 the bits dominate and
    // the search zeroes far more values.
    for (float lambda : {0.0f, kTrellisLambda, 0.5f}) {
      const TTrellisTable table = MakeTrellisTable(slot, lambda);
      // Statistics of a few plain blocks, so the prices are realistic and
      // uneven; some symbols never seen.
      TAcSymbolCounts counts{};
      std::vector<std::array<int16_t, 64>> dct, plain;
      for (int b = 0; b < 200; ++b) {
        // The scale cycles through 400, 800, …, 2000, so the blocks range from sparse to dense.
        dct.push_back(RandomBlock(random, 400.0 * (1 + b % 5)));
        std::array<int16_t, 64> q;
        for (int k = 0; k < 64; ++k) q[k] = QuantizeCoefficient(dct.back()[k], slot.divisor[k]);
        plain.push_back(q);
        // Only every third block is counted. Symbols that only the other blocks or the trellis
        // produce are then priced solely by the extra count BuildAcRateModel gives every baseline
        // symbol.
        if (b % 3 == 0) CountAcSymbols(q.data(), counts);
      }
      const TAcRateModel rate = BuildAcRateModel(counts);
      const TTrellisPrices prices = MakeTrellisPrices(table, rate);
      for (size_t b = 0; b < dct.size(); ++b) {
        std::array<int16_t, 64> fast, reference;
        TrellisQuantizeBlock(dct[b].data(), plain[b].data(), fast.data(), table, prices);
        TrellisQuantizeBlockReference(dct[b].data(), plain[b].data(), reference.data(), table,
                                      rate);
        const double fast_cost = TrellisCost(dct[b].data(), fast.data(), table, rate);
        const double reference_cost = TrellisCost(dct[b].data(), reference.data(), table, rate);
        const double plain_cost = TrellisCost(dct[b].data(), plain[b].data(), table, rate);
        // Both searches add floats in different orders, so the match is relative. For a reference
        // cost of 1000 the tolerance is 0.1001.
        const double tolerance = 1e-4 * (1 + reference_cost);
        ASSERT_NEAR(fast_cost, reference_cost, tolerance) << step << " " << lambda << " " << b;
        // The plain values are themselves one path the search weighs, so the optimum can never
        // cost more than them.
        ASSERT_LE(fast_cost, plain_cost + tolerance) << step << " " << lambda << " " << b;
        ASSERT_EQ(fast[0], plain[b][0]) << "DC stays plain";
        for (int k = 1; k < 64; ++k) {
          // Each value is plain, a step nearer zero, or zero.
          const int p = plain[b][k], v = fast[k];
          // v * p > 0 requires the one-step-smaller value to keep the plain value's sign.
          ASSERT_TRUE(v == p || v == 0 || (std::abs(v) == std::abs(p) - 1 && v * p > 0))
              << step << " " << b << " " << k << ": " << p << " -> " << v;
        }
      }
    }
  }
}

TEST(TrellisTest, RateModelPricesFrequentSymbolsLowerAndUnseenOnesFinitely) {
  TAcSymbolCounts counts{};
  counts[0x00] = 1000;  // end of block
  counts[0x01] = 500;
  counts[0x21] = 3;
  const TAcRateModel rate = BuildAcRateModel(counts);
  // End of block is counted 1001 times against 4 for 0x21, so its code is no longer.
  EXPECT_LT(rate.code_bits[0x00], rate.code_bits[0x21]);
  EXPECT_LE(rate.code_bits[0x01], rate.code_bits[0x21]);
  // 0x3A (run 3, size 10) is baseline but unseen; its single extra count keeps it far below the 64
  // bits unusable symbols get.
  EXPECT_LT(rate.code_bits[0x3A], 32.0f) << "an unseen baseline symbol stays usable";
  // Size 11 exceeds the 10-bit limit, so the symbol gets the unusable price of 64 bits.
  EXPECT_GT(rate.code_bits[0x0B], 32.0f) << "size 11 is no baseline AC symbol";
  // A block of one value after three zeros, then the end of the block.
  std::array<int16_t, 64> block{};
  // Zigzag positions 1 to 3 are zero and -3 has size 2, giving symbol 0x32. The 59 zeros after it
  // end in one end of block.
  block[kZigzagToNatural[4]] = -3;
  TAcSymbolCounts one{};
  CountAcSymbols(block.data(), one);
  EXPECT_EQ(one[0x32], 1u);
  EXPECT_EQ(one[0x00], 1u);
  // Positions 5 to 62 hold 58 zeros: 58 >> 4 = 3 runs of sixteen, then 58 & 15 = 10 zeros before a
  // size-1 value, giving symbol 0xA1.
  block[kZigzagToNatural[63]] = 1;
  TAcSymbolCounts runs{};
  CountAcSymbols(block.data(), runs);
  EXPECT_EQ(runs[0xF0], 3u) << "58 zeros: three runs of sixteen, then ten";
  EXPECT_EQ(runs[0xA1], 1u);
  EXPECT_EQ(runs[0x00], 0u) << "no end of block after the last position";
}

// The luma SSIM of a decoded file against the picture it was made from.
double SsimOf(const TTestImage& image, const testing::TDecodedImage& decoded) {
  TBitmap source(image.width, image.height, TPixelFormat::pf24bit);
  TBitmap result(image.width, image.height, TPixelFormat::pf24bit);
  for (int y = 0; y < image.height; ++y) {
    std::copy_n(image.Row(y), image.width * 3, source.ScanLine(y));
    for (int x = 0; x < image.width; ++x) {
      const uint8_t* rgb =
          decoded.samples.data() + (static_cast<size_t>(y) * image.width + x) * decoded.components;
      uint8_t* bgr = result.ScanLine(y) + x * 3;
      // Decoded samples are RGB, or a single gray sample that fills all three bytes. The bitmap
      // row is written in BGR order.
      bgr[0] = rgb[decoded.components == 3 ? 2 : 0];
      bgr[1] = rgb[decoded.components == 3 ? 1 : 0];
      bgr[2] = rgb[0];
    }
  }
  return CompareLuma(source, result).ssim;
}

// True when the file has a progressive frame header (SOF2).
bool IsProgressive(const std::vector<uint8_t>& jpeg) {
  // Every adjacent byte pair of the file is searched, not just the marker segments.
  for (size_t i = 0; i + 1 < jpeg.size(); ++i)
    if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xC2) return true;
  return false;
}

TEST(EfficientModeTest, EveryKindOfFileIsStandardSmallerAndAsSharp) {
  const TTestImage image = MakePhotoImage(200, 136, 11);
  // One entry per 8×8 block: 200 / 8 = 25 columns and 136 / 8 = 17 rows.
  std::vector<uint8_t> map(25 * 17);
  // (i / 5) % 2 alternates 0 and 1 every five entries, so each 25-entry row holds stripes 0, 1, 0,
  // 1, 0.
  for (size_t i = 0; i < map.size(); ++i) map[i] = (i / 5) % 2;
  struct Case {
    const char* name;
    std::function<void(TCompressParams&)> set_up;
  };
  const Case cases[] = {
      {"baseline", [](TCompressParams&) {}},
      {"standard Huffman tables asked for", [](TCompressParams& p) { p.optimize_coding = false; }},
      {"progressive", [](TCompressParams& p) { p.progressive = true; }},
      {"gray", [](TCompressParams& p) { p.grayscale = true; }},
      {"gray progressive",
       [](TCompressParams& p) {
         p.grayscale = true;
         p.progressive = true;
       }},
      {"4:4:4", [](TCompressParams& p) { p.sampling = {{{1, 1}, {1, 1}, {1, 1}}}; }},
      {"restart markers",
       [](TCompressParams& p) {
         p.restart_interval = 3;
         p.progressive = true;
       }},
      {"selective areas",
       [&map](TCompressParams& p) {
         p.sampling = {{{1, 1}, {1, 1}, {1, 1}}};
         p.selective = true;
         p.SetQuality(90, 90, true);
         std::array<unsigned, 64> coarse;
         coarse.fill(30);
         // Slots 2 to 5 receive flat tables of 30, scaled at 100 and 20, for the selective rule's
         // areas.
         for (int slot : {2, 3}) p.AddQuantTable(slot, coarse, 100, true);
         for (int slot : {4, 5}) p.AddQuantTable(slot, coarse, 20, true);
         p.block_maps = {map.data(), map.data(), map.data()};
       }},
  };
  for (int quality : {92, 84, 70}) {
    for (const Case& c : cases) {
      TCompressParams p;
      p.image_width = image.width;
      p.image_height = image.height;
      p.SetDefaults();
      p.SetQuality(quality, quality, true);
      p.optimize_coding = true;
      c.set_up(p);
      const std::vector<uint8_t> standard = CompressWithUs(p, image);
      p.efficient = true;
      const std::vector<uint8_t> efficient = CompressWithUs(p, image);
      SCOPED_TRACE(::testing::Message() << c.name << " at quality " << quality);
      EXPECT_EQ(CompressWithUs(p, image, 7, false), efficient)
          << "coding in the library's blocks, row by row, gives the same file";
      const testing::TDecodedImage decoded_standard = Decode(standard);
      const testing::TDecodedImage decoded = Decode(efficient);
      EXPECT_EQ(decoded.warnings, 0);
      // Efficient mode must keep the progressive choice the parameters ask for.
      EXPECT_EQ(IsProgressive(efficient), p.progressive) << "whatever scan script it takes";
      EXPECT_EQ(decoded.width, image.width);
      // Efficient files must be at least 1% smaller than standard ones.
      EXPECT_LT(efficient.size(), standard.size() * 0.99);
      // Efficient mode trades a little fidelity at the same tables for the
      // bits it saves: never more than 0.02 of SSIM on this noisy picture.
      EXPECT_GT(SsimOf(image, decoded), SsimOf(image, decoded_standard) - 0.02);
    }
  }
}

}  // namespace
}  // namespace qvx
