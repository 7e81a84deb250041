/*
 * Tests pin colour conversion, downsampling and the integer DCT to fixed expected values, then
 * check that each vectorised kernel, and the whole threaded front end, give exactly what the
 * scalar reference gives. The kernel tests call the free functions directly. The last test feeds
 * one synthetic photo through two TFrontEnd instances and compares their coefficient planes.
 * Comparisons are exact, with no tolerance, since the fast paths are meant to match value for
 * value.
 */
#include "engine/codec/front_end_internal.h"

#include <gtest/gtest.h>

#include <random>

#include "engine/codec/codec_test_support.h"
#include "engine/codec/jpeg_compressor.h"

namespace qvx {
namespace {

TEST(ColorConvertTest, PinnedSamples) {
  struct Case {
    uint8_t b, g, r, y, cb, cr;
  };
  // Each case gives a blue, green, red pixel and its expected Y, Cb and Cr; the grey conversion
  // must reproduce the same Y.
  for (const Case& c : {Case{0, 0, 0, 0, 128, 128}, Case{255, 255, 255, 255, 128, 128},
                        Case{0, 0, 255, 76, 85, 255}, Case{255, 0, 0, 29, 255, 107},
                        Case{0, 255, 0, 150, 44, 21}}) {
    const uint8_t bgr[3] = {c.b, c.g, c.r};
    uint8_t y, cb, cr, gray;
    ConvertRowToYCbCr(bgr, 1, &y, &cb, &cr);
    ConvertRowToGray(bgr, 1, &gray);
    EXPECT_EQ(y, c.y);
    EXPECT_EQ(cb, c.cb);
    EXPECT_EQ(cr, c.cr);
    EXPECT_EQ(gray, c.y);
  }
}

TEST(ColorConvertTest, FastEqualsReference) {
  // Every value of each channel against random partners, at odd lengths.
  std::mt19937 random(5);
  for (int width : {1, 7, 16, 33, 257}) {
    std::vector<uint8_t> bgr(width * 3);
    for (int pass = 0; pass < 64; ++pass) {
      for (size_t i = 0; i < bgr.size(); ++i)
        bgr[i] = static_cast<uint8_t>(i % 3 == size_t(pass % 3) ? (i * 7 + pass) & 255 : random());
      std::vector<uint8_t> y1(width), cb1(width), cr1(width), y2(width), cb2(width), cr2(width);
      ConvertRowToYCbCr(bgr.data(), width, y1.data(), cb1.data(), cr1.data());
      ConvertRowToYCbCrFast(bgr.data(), width, y2.data(), cb2.data(), cr2.data());
      ASSERT_EQ(y1, y2);
      ASSERT_EQ(cb1, cb2);
      ASSERT_EQ(cr1, cr2);
      ConvertRowToGrayFast(bgr.data(), width, y2.data());
      ASSERT_EQ(y1, y2);
    }
  }
}

TEST(DownsampleTest, AlternatingBiasAndBoxMeans) {
  const uint8_t row0[8] = {1, 2, 1, 2, 10, 11, 10, 11};
  const uint8_t row1[8] = {2, 2, 2, 2, 10, 10, 10, 10};
  const uint8_t* rows[2] = {row0, row1};
  uint8_t out[4];
  DownsampleRow(rows, 2, 1, 4, out);  // biases 0, 1, 0, 1
  EXPECT_EQ(std::vector<uint8_t>(out, out + 4), (std::vector<uint8_t>{1, 2, 10, 11}));
  DownsampleRow(rows, 2, 2, 4, out);  // sums 7, 7, 41, 41 with biases 1, 2, 1, 2
  EXPECT_EQ(std::vector<uint8_t>(out, out + 4), (std::vector<uint8_t>{2, 2, 10, 10}));
  DownsampleRow(rows, 1, 2, 4, out);  // half up: (1 + 2 + 1) / 2
  EXPECT_EQ(std::vector<uint8_t>(out, out + 4), (std::vector<uint8_t>{2, 2, 2, 2}));
}

TEST(ForwardDctTest, FlatBlockHasOnlyDc) {
  // Every sample is 131, so after the level shift every input is 3.
  std::vector<uint8_t> row(8, 131);
  const uint8_t* rows[8];
  for (auto& r : rows) r = row.data();
  int16_t out[64];
  ForwardDctIslow(rows, 0, out);
  EXPECT_EQ(out[0], 64 * 3);  // 8 × the true DC of 8 × 3
  for (int k = 1; k < 64; ++k) EXPECT_EQ(out[k], 0);
}

TEST(ForwardDctTest, FastEqualsReference) {
  std::mt19937 random(9);
  constexpr int kBlocks = 13;
  // Each row holds 13 blocks plus one block of lead-in, so starting at column 8 covers exactly
  // kBlocks blocks and exercises a nonzero `col`.
  std::vector<std::vector<uint8_t>> data(8, std::vector<uint8_t>(kBlocks * 8 + 8));
  const uint8_t* rows[8];
  for (int pass = 0; pass < 50; ++pass) {
    for (int r = 0; r < 8; ++r) {
      for (uint8_t& v : data[r])
        v = static_cast<uint8_t>(pass < 10 ? (random() & 1) * 255 : random());
      rows[r] = data[r].data();
    }
    std::vector<int16_t> fast(kBlocks * 64), reference(kBlocks * 64);
    // 13 blocks means one group of eight in lanes plus five through the scalar tail, so both
    // branches of DctBlocks are compared.
    ForwardDctIslowFast(rows, 8, kBlocks, fast.data());
    for (int b = 0; b < kBlocks; ++b) ForwardDctIslow(rows, 8 + 8 * b, reference.data() + 64 * b);
    ASSERT_EQ(fast, reference) << pass;
  }
}

TEST(FrontEndTest, FastPathAndThreadsEqualTheScalarOracle) {
  // 203 × 141 is not a multiple of 8 or 16, so partial blocks and a partial last iMCU row occur at
  // the right and bottom edges.
  const testing::TTestImage image = testing::MakePhotoImage(203, 141, 4);
  // Three cases: luma sampled 2×2, no subsampling, and chroma carrying the larger factors so that
  // max_h and max_v come from chroma.
  for (auto sampling : {std::array<TComponentSampling, 3>{{{2, 2}, {1, 1}, {1, 1}}},
                        std::array<TComponentSampling, 3>{{{1, 1}, {1, 1}, {1, 1}}},
                        std::array<TComponentSampling, 3>{{{1, 1}, {2, 2}, {2, 2}}}}) {
    TCompressParams p;
    p.image_width = image.width;
    p.image_height = image.height;
    p.sampling = sampling;
    const auto geometry = ComponentGeometry(p);
    // The oracle uses the scalar kernels on one thread; the other uses the vectorised kernels on
    // two threads.
    TFrontEnd oracle(image.width, image.height, geometry, false, 1);
    TFrontEnd fast(image.width, image.height, geometry, true, 2);
    const auto stride = static_cast<ptrdiff_t>(image.stride);
    ASSERT_EQ(oracle.WriteRows(image.Row(0), stride, image.height), image.height);
    ASSERT_EQ(fast.WriteRows(image.Row(0), stride, image.height), image.height);
    // Coefficient planes must match exactly, block for block.
    EXPECT_EQ(oracle.Take()->planes, fast.Take()->planes);
  }
}

}  // namespace
}  // namespace qvx
