// The proof that our front end is libjpeg's: with the library's integer
// rounding in place of ours, our files equal libjpeg-turbo's own byte for
// byte; with our rounding, coefficients differ only at exact halves.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/codec/codec_test_support.h"

namespace qvx {
namespace {

using testing::CompressWithLibrary;
using testing::CompressWithUs;
using testing::MakePhotoImage;
using testing::ReadCoefficients;

// name also becomes the gtest parameter name; restart goes into restart_interval.
struct TCase {
  std::string name;
  int width, height;
  std::array<TComponentSampling, 3> sampling;
  bool gray, optimize, progressive;
  unsigned restart;
};

constexpr std::array<TComponentSampling, 3> k420{{{2, 2}, {1, 1}, {1, 1}}};
constexpr std::array<TComponentSampling, 3> k444{{{1, 1}, {1, 1}, {1, 1}}};
// Here chroma has larger sampling factors than luma, so luma is the downsampled component.
constexpr std::array<TComponentSampling, 3> kLow{{{1, 1}, {2, 2}, {2, 2}}};
constexpr std::array<TComponentSampling, 3> k422{{{2, 1}, {1, 1}, {1, 1}}};
constexpr std::array<TComponentSampling, 3> k440{{{1, 2}, {1, 1}, {1, 1}}};
constexpr std::array<TComponentSampling, 3> k411{{{4, 1}, {1, 1}, {1, 1}}};

// Gives 4 sizes × (3 samplings × 4 variants + 3 gray cases) + 3 = 63 cases. Sizes 1×1 and 7×5 are
// smaller than one block, and 17×33 and 301×203 are not multiples of 16, so edge padding is
// exercised.
std::vector<TCase> Cases() {
  std::vector<TCase> cases;
  const std::pair<int, int> sizes[] = {{1, 1}, {7, 5}, {17, 33}, {301, 203}};
  const std::pair<const char*, std::array<TComponentSampling, 3>> samplings[] = {
      {"420", k420}, {"444", k444}, {"low", kLow}};
  for (auto [w, h] : sizes) {
    const std::string size = std::to_string(w) + "x" + std::to_string(h);
    for (auto [sname, s] : samplings) {
      cases.push_back({size + "_" + sname, w, h, s, false, false, false, 0});
      cases.push_back({size + "_" + sname + "_opt", w, h, s, false, true, false, 0});
      cases.push_back({size + "_" + sname + "_prog", w, h, s, false, false, true, 0});
      cases.push_back({size + "_" + sname + "_rst3", w, h, s, false, false, false, 3});
    }
    // The gray cases pass k420 only to fill the field; ComponentGeometry ignores sampling when
    // grayscale is set.
    cases.push_back({size + "_gray", w, h, k420, true, false, false, 0});
    cases.push_back({size + "_gray_opt_rst2", w, h, k420, true, true, false, 2});
    cases.push_back({size + "_gray_prog", w, h, k420, true, false, true, 0});
  }
  cases.push_back({"301x203_422_prog_rst5", 301, 203, k422, false, true, true, 5});
  cases.push_back({"45x29_440", 45, 29, k440, false, false, false, 0});
  cases.push_back({"45x29_411_opt", 45, 29, k411, false, true, false, 0});
  return cases;
}

// The size is set before SetDefaults, which keeps it; everything else is set afterwards, since
// SetDefaults would reset it. Chroma quality is 10 below luma so the two tables differ, and
// non-default densities make the JFIF header fields part of the comparison.
TCompressParams ParamsFor(const TCase& c, int quality) {
  TCompressParams p;
  p.image_width = c.width;
  p.image_height = c.height;
  p.SetDefaults();
  p.SetQuality(quality, quality - 10, true);
  p.sampling = c.sampling;
  p.grayscale = c.gray;
  p.optimize_coding = c.optimize;
  p.progressive = c.progressive;
  p.restart_interval = c.restart;
  p.density_unit = 1;
  p.x_density = 72;
  p.y_density = 300;
  return p;
}

class DifferentialTest : public ::testing::TestWithParam<TCase> {};

// Runs at qualities 90 and 40 with library_rounding on, so our files and the library's are
// expected to match byte for byte.
TEST_P(DifferentialTest, LibraryRoundingGivesTheLibrarysFile) {
  const TCase& c = GetParam();
  const testing::TTestImage image = MakePhotoImage(c.width, c.height, 7);
  for (int quality : {90, 40}) {
    TCompressParams params = ParamsFor(c, quality);
    params.library_rounding = true;
    const std::vector<uint8_t> ours = CompressWithUs(params, image);
    const std::vector<uint8_t> theirs = CompressWithLibrary(params, image);
    // Comparing sizes first gives a short failure message before the full byte comparison.
    ASSERT_EQ(ours.size(), theirs.size()) << "quality " << quality;
    EXPECT_TRUE(ours == theirs) << "quality " << quality;
    // Coding straight into the library's blocks changes no byte.
    EXPECT_TRUE(CompressWithUs(params, image, 0, false) == theirs) << "quality " << quality;
  }
}

TEST_P(DifferentialTest, OurRoundingDiffersOnlyAtHalves) {
  const TCase& c = GetParam();
  const testing::TTestImage image = MakePhotoImage(c.width, c.height, 11);
  const TCompressParams params = ParamsFor(c, 85);
  TJPEGCompressor compressor(params);
  compressor.Start();
  // The whole image goes in with one WriteScanlines call of c.height rows at the image's stride.
  compressor.WriteScanlines(image.Row(0), static_cast<ptrdiff_t>(image.stride), c.height);
  // These are the unquantized DCT outputs, scaled by 8, kept by the compressor; hence the division
  // by 8 × table[k] below.
  const std::shared_ptr<const TDctCoefficients> dct = compressor.Coefficients();
  ASSERT_TRUE(dct);
  const testing::TDecodedCoefficients ours = ReadCoefficients(compressor.Finish());
  const testing::TDecodedCoefficients theirs = ReadCoefficients(CompressWithLibrary(params, image));
  ASSERT_EQ(ours.planes.size(), theirs.planes.size());
  int ties = 0;
  for (size_t ci = 0; ci < ours.planes.size(); ++ci) {
    const auto& table = *params.QuantTable(dct->components[ci].quant_slot);
    const auto& a = ours.planes[ci];
    const auto& b = theirs.planes[ci];
    ASSERT_EQ(a.blocks.size(), b.blocks.size());
    for (int row = 0; row < a.height_in_blocks; ++row)
      for (int col = 0; col < a.width_in_blocks; ++col)
        for (int k = 0; k < 64; ++k) {
          if (a.At(row, col, k) == b.At(row, col, k)) continue;
          // q is the exact quotient before rounding. A differing coefficient passes only if q's
          // fractional part is 0.5: for example, a DCT value of 120 with a table entry of 10 gives
          // 120 / 80 = 1.5, where the two rounding rules may choose different integers.
          const double q = dct->Block(static_cast<int>(ci), row, col)[k] / (8.0 * table[k]);
          EXPECT_NEAR(std::abs(q - std::trunc(q)), 0.5, 1e-4)
              << "component " << ci << " block " << row << "," << col << " k " << k;
          ++ties;
        }
  }
  // The number of ties is only recorded as a test property; no bound on it is asserted.
  RecordProperty("ties", ties);
}

// Test names come from TCase::name, so each name must be unique and made of characters gtest
// accepts in a parameter name.
INSTANTIATE_TEST_SUITE_P(Cases, DifferentialTest, ::testing::ValuesIn(Cases()),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace qvx
