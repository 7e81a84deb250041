/*
 * Tests TTIFFGraphic and TEPSGraphic by loading either fixture files from the test data directory
 * or files that BuildTiff writes byte by byte, then comparing pixels with a formula picture, with
 * an uncompressed twin, or with values worked out by hand. The lossless fixtures run as one
 * parameterized test. The JPEG fixtures are judged by their average or worst error. Failed loads
 * are checked through the exception message. The header test calls ReadHeader directly to walk the
 * directory chain.
 */
#include "io/formats/tiff_reader.h"

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "imaging/errors.h"
#include "imaging/files.h"
#include "io/formats/tiff_test_files.h"

namespace qvx {
namespace {

using test::BasicFields;
using test::BuildTiff;
using test::TiffLayout;

// QVX_TEST_DATA_DIR comes from the build, so the fixtures are found however the test binary is
// started.
const std::filesystem::path kDir = std::filesystem::path(QVX_TEST_DATA_DIR) / "formats/tiff";

std::vector<uint8_t> Fixture(const std::string& name) { return ReadWholeFile(kDir / name); }

// Default load options; a failing load throws out of here rather than returning an empty graphic.
TTIFFGraphic Load(std::span<const uint8_t> bytes) {
  TTIFFGraphic g;
  g.LoadFromBytes(bytes, {});
  return g;
}

// Returns the thrown message, or the text "loaded" when no EQvxError was raised, so a test can
// compare one string either way.
std::string LoadFailure(std::span<const uint8_t> bytes) {
  try {
    Load(bytes);
  } catch (const EQvxError& e) {
    return e.what();
  }
  return "loaded";
}

// The fixtures' source picture (see make_fixtures.sh).
TColor SourcePixel(int x, int y) { return RGBColor((11 * x) & 255, (13 * y) & 255, (x * y) & 255); }

class LosslessFixture : public testing::TestWithParam<const char*> {};

// Each fixture must reproduce SourcePixel exactly at all 23 × 17 pixels, as 24-bit colour.
TEST_P(LosslessFixture, DecodesToTheSourcePicture) {
  TTIFFGraphic g = Load(Fixture(GetParam()));
  ASSERT_EQ(g.Width(), 23);
  ASSERT_EQ(g.Height(), 17);
  EXPECT_EQ(g.PixelFormat(), TPixelFormat::pf24bit);
  for (int y = 0; y < 17; ++y)
    for (int x = 0; x < 23; ++x) ASSERT_EQ(g.PixelColor(x, y), SourcePixel(x, y)) << x << "," << y;
}

// Both byte orders, strips of 3 to 17 rows (the last one short), LZW with and
// without the horizontal predictor, Deflate, PackBits and planar data.
INSTANTIATE_TEST_SUITE_P(Tiff, LosslessFixture,
                         testing::Values("rgb_none.tif", "rgb_lzw_pred_le.tif",
                                         "rgb_lzw_pred_be.tif", "rgb_lzw.tif", "rgb_deflate.tif",
                                         "rgb_deflate_pred_be.tif", "rgb_packbits.tif",
                                         "rgb_planar_lzw_pred.tif"));

// JPEG is lossy, so the check is the mean absolute difference per channel: the summed error
// divided by 23 × 17 pixels × 3 channels, kept below 6.
TEST(TiffReader, JpegStripsWithSharedTablesDecodeCloseToTheSource) {
  for (const char* name : {"rgb_jpeg_ycbcr.tif", "rgb_jpeg_rgb.tif"}) {
    TTIFFGraphic g = Load(Fixture(name));
    ASSERT_EQ(g.Width(), 23) << name;
    int64_t error = 0;
    for (int y = 0; y < 17; ++y)
      for (int x = 0; x < 23; ++x) {
        TColor a = g.PixelColor(x, y), b = SourcePixel(x, y);
        error += std::abs(RedOf(a) - RedOf(b)) + std::abs(GreenOf(a) - GreenOf(b)) +
                 std::abs(BlueOf(a) - BlueOf(b));
      }
    EXPECT_LT(error / (23 * 17 * 3), 6) << name;
  }
}

// raw2tiff writes these in fill order 2: every byte, LZW codes included, is
// stored last bit first.
TEST(TiffReader, SixteenBitGrayTwinsWithPredictorMatchTheUncompressedFile) {
  // The uncompressed 16-bit file is the reference; 16-bit gray comes out as an 8-bit bitmap.
  TTIFFGraphic plain = Load(Fixture("gray16_none.tif"));
  ASSERT_EQ(plain.PixelFormat(), TPixelFormat::pf8bit);
  EXPECT_EQ(plain.PixelColor(1, 0), RGBColor(11, 11, 11));  // 2851 × 255 ÷ 65535
  for (const char* name : {"gray16_lzw_pred_le.tif", "gray16_lzw_pred_be.tif"}) {
    TTIFFGraphic g = Load(Fixture(name));
    for (int y = 0; y < 17; ++y)
      for (int x = 0; x < 23; ++x)
        ASSERT_EQ(g.PixelColor(x, y), plain.PixelColor(x, y)) << name << " " << x << "," << y;
  }
}

// A single-component JPEG strip must load as 8-bit gray, and its red channel may differ from the
// uncompressed twin by less than 12 at any pixel.
TEST(TiffReader, OneComponentJpegStaysGray) {
  TTIFFGraphic plain = Load(Fixture("gray_none.tif"));
  TTIFFGraphic g = Load(Fixture("gray_jpeg.tif"));
  ASSERT_EQ(g.PixelFormat(), TPixelFormat::pf8bit);
  int worst = 0;
  for (int y = 0; y < 17; ++y)
    for (int x = 0; x < 23; ++x)
      worst = std::max(worst, std::abs(RedOf(g.PixelColor(x, y)) - RedOf(plain.PixelColor(x, y))));
  EXPECT_LT(worst, 12);
}

// The one-dimensional, two-dimensional and bit-reversed Group 3 files must match the uncompressed
// page pixel for pixel.
TEST(TiffReader, FaxCodingsDecodeToTheUncompressedPage) {
  TTIFFGraphic plain = Load(Fixture("fax_none.tif"));
  ASSERT_EQ(plain.PixelFormat(), TPixelFormat::pf1bit);
  for (const char* name : {"fax_g3_1d.tif", "fax_g3_2d_fill.tif", "fax_g3_2d_lsb.tif"}) {
    TTIFFGraphic g = Load(Fixture(name));
    ASSERT_EQ(g.Width(), plain.Width()) << name;
    ASSERT_EQ(g.Height(), plain.Height()) << name;
    for (int y = 0; y < g.Height(); ++y)
      for (int x = 0; x < g.Width(); ++x)
        ASSERT_EQ(g.PixelColor(x, y), plain.PixelColor(x, y)) << name << " " << x << "," << y;
  }
  // Min-is-white: the frame is black, the inside white.
  EXPECT_EQ(plain.PixelColor(0, 0), RGBColor(0, 0, 0));
  EXPECT_EQ(plain.PixelColor(5, 1), RGBColor(255, 255, 255));
}

// Both Group 4 and compression 6 (the old JPEG scheme, here with a 4-byte strip of zeros) must
// fail with the same message naming the format.
TEST(TiffReader, UnreadCompressionsNameTheFormat) {
  const std::string expected =
      "Cannot load image. The compression scheme is not supported for TIF/TIFF files.";
  EXPECT_EQ(LoadFailure(Fixture("fax_g4.tif")), expected);
  TiffLayout old_jpeg{false, BasicFields(2, 2, 8, 1, 6, 1, 2), {{0, 0, 0, 0}}};
  EXPECT_EQ(LoadFailure(BuildTiff(old_jpeg)), expected);
}

// A tiled picture is not decoded; it loads with no pixels but sets kImageTiled in its properties.
TEST(TiffReader, TiledPictureStaysEmpty) {
  TTIFFGraphic g = Load(Fixture("rgb_tiled.tif"));
  EXPECT_TRUE(g.Empty());
  EXPECT_TRUE(g.Properties().options & kImageTiled);
}

// ---- Files built byte by byte --------------------------------------------------

TEST(TiffReader, ResolutionIsStatedInDotsPerInch) {
  // Tag 282 and 283 are XResolution and YResolution as rationals, and 296 is ResolutionUnit. For
  // inches, 300/1 and 300/2 give 300 × 150 dpi. For centimetres, 100/1 and 100/2 per cm times 2.54
  // give 254 × 127 dpi.
  struct Case {
    uint32_t unit;  // 2 inch, 3 centimetre
    double x, y;
  };
  for (const Case& c : {Case{2, 300, 150}, Case{3, 254, 127}}) {
    TiffLayout layout{false, BasicFields(1, 1, 8, 1, 1, 1, 1), {{7}}};
    layout.fields.push_back({282, 5, {c.unit == 2 ? 300u : 100u, 1}});
    layout.fields.push_back({283, 5, {c.unit == 2 ? 300u : 100u, 2}});
    layout.fields.push_back({296, 3, {c.unit}});
    TTIFFGraphic g = Load(BuildTiff(layout));
    ASSERT_TRUE(g.StatedResolution()) << c.unit;
    EXPECT_NEAR(g.StatedResolution()->x, c.x, 0.01) << c.unit;
    EXPECT_NEAR(g.StatedResolution()->y, c.y, 0.01) << c.unit;
  }
  // Without the resolution tags StatedResolution stays empty.
  TiffLayout none{false, BasicFields(1, 1, 8, 1, 1, 1, 1), {{7}}};
  EXPECT_FALSE(Load(BuildTiff(none)).StatedResolution());
}

// Photometric 0 is min-is-white, so sample 0 shows white and 255 shows black.
TEST(TiffReader, MinIsWhiteGrayShowsWhiteForZero) {
  TiffLayout layout{false, BasicFields(3, 1, 8, 1, 1, 0, 1), {{0, 128, 255}}};
  TTIFFGraphic g = Load(BuildTiff(layout));
  EXPECT_EQ(g.PixelColor(0, 0), RGBColor(255, 255, 255));
  EXPECT_EQ(g.PixelColor(2, 0), RGBColor(0, 0, 0));
}

TEST(TiffReader, SixteenBitSamplesScaleInTheirByteOrder) {
  for (bool big : {false, true}) {
    // 0xFF00 → 65280 × 255 ÷ 65535 = 254; 65535 → 255.
    std::vector<uint8_t> strip = big ? std::vector<uint8_t>{0xFF, 0x00, 0xFF, 0xFF, 0, 0}
                                     : std::vector<uint8_t>{0x00, 0xFF, 0xFF, 0xFF, 0, 0};
    // Three 16-bit samples with photometric 2 (RGB). The little-endian bytes 00 FF read as 0xFF00,
    // the same value as the big-endian FF 00, and a zero blue sample gives blue 0.
    TiffLayout layout{big, BasicFields(1, 1, 16, 3, 1, 2, 1), {strip}};
    TTIFFGraphic g = Load(BuildTiff(layout));
    EXPECT_EQ(g.PixelColor(0, 0), RGBColor(254, 255, 0)) << big;
  }
}

// Two bits per pixel with photometric 3 (palette). Tag 320 is the colour map, 4 entries for each
// of the 3 channels.
TEST(TiffReader, PaletteComesFromTheColorMap) {
  auto fields = BasicFields(4, 1, 2, 1, 1, 3, 1);
  // Four entries: red values, then green, then blue (16-bit).
  fields.push_back({320,
                    3,
                    {0xFFFF, 0, 0, 0x8080, /*g*/ 0, 0xFFFF, 0, 0x8080,
                     /*b*/ 0, 0, 0xFFFF, 0x8080}});
  // The byte 0b00011011 holds the indices 0, 1, 2, 3 from the most significant bits down.
  TiffLayout layout{true, fields, {{0b00011011}}};
  TTIFFGraphic g = Load(BuildTiff(layout));
  EXPECT_EQ(g.PixelColor(0, 0), RGBColor(255, 0, 0));
  EXPECT_EQ(g.PixelColor(1, 0), RGBColor(0, 255, 0));
  EXPECT_EQ(g.PixelColor(2, 0), RGBColor(0, 0, 255));
  // 0x8080 is 32896, and 32896 × 255 ÷ 65535 is exactly 128.
  EXPECT_EQ(g.PixelColor(3, 0), RGBColor(128, 128, 128));
}

// Photometric 6 is YCbCr and tag 530 is YCbCrSubSampling. Each data unit stores h × v luma
// samples, then Cb, then Cr. The second unit covers the next h columns.
TEST(TiffReader, YCbCrDataUnitsFollowTheSubsampling) {
  struct Case {
    uint32_t h, v, width, height;
  };
  for (Case c : {Case{2, 2, 4, 2}, Case{4, 2, 8, 2}}) {
    auto fields = BasicFields(c.width, c.height, 8, 3, 1, 6, c.height);
    fields.push_back({530, 3, {c.h, c.v}});
    // Two data units: luma 10 × index, the second unit with Cr 200.
    std::vector<uint8_t> strip;
    for (uint32_t unit = 0; unit < 2; ++unit) {
      // For the 2 × 2 case the unit is 10, 20, 30, 40, 128, 128/200, and pixel (x, y) of a unit
      // takes luma index y × h + x.
      for (uint32_t i = 0; i < c.h * c.v; ++i) strip.push_back(static_cast<uint8_t>(10 * i + 10));
      strip.push_back(128);
      strip.push_back(unit == 0 ? 128 : 200);
    }
    TTIFFGraphic g = Load(BuildTiff(TiffLayout{false, fields, {strip}}));
    ASSERT_EQ(g.Width(), static_cast<int>(c.width));
    for (uint32_t y = 0; y < c.v; ++y)
      for (uint32_t x = 0; x < c.h; ++x) {
        int luma = static_cast<int>(10 * (y * c.h + x) + 10);
        EXPECT_EQ(g.PixelColor(static_cast<int>(x), static_cast<int>(y)),
                  RGBColor(luma, luma, luma));
        // Cr 200: red + round(1.402 × 72) = 101, green − round(0.714136 × 72) = 51.
        EXPECT_EQ(g.PixelColor(static_cast<int>(x + c.h), static_cast<int>(y)),
                  RGBColor(std::min(luma + 101, 255), std::max(luma - 51, 0), luma));
      }
  }
}

TEST(TiffReader, SubsampledYCbCrIsNotTakenForATruncatedFile) {
  // 64 × 64 pixels in 2 × 2 units: 1024 units of 6 bytes, half of what three
  // full samples per pixel would take.
  auto fields = BasicFields(64, 64, 8, 3, 1, 6, 64);
  fields.push_back({530, 3, {2, 2}});
  TTIFFGraphic g = Load(BuildTiff(TiffLayout{false, fields, {std::vector<uint8_t>(6144, 128)}}));
  // Pixel (63, 63) lies in the last unit, so the whole 6144-byte strip was read. With luma and
  // both chroma at 128 it shows gray 128.
  EXPECT_EQ(g.PixelColor(63, 63), RGBColor(128, 128, 128));
}

// Photometric 5 is CMYK: no ink in any of the four samples gives white, full ink gives black.
TEST(TiffReader, CmykWhiteAndBlack) {
  TiffLayout layout{false, BasicFields(2, 1, 8, 4, 1, 5, 1), {{0, 0, 0, 0, 255, 255, 255, 255}}};
  TTIFFGraphic g = Load(BuildTiff(layout));
  EXPECT_EQ(g.PixelColor(0, 0), RGBColor(255, 255, 255));
  EXPECT_EQ(g.PixelColor(1, 0), RGBColor(0, 0, 0));
}

TEST(TiffReader, LabPixelsAgainstHandComputedValues) {
  // L* 255 → 100 (white); L* 128 → 50.2 with a* 40 and b* −30.
  TiffLayout layout{false, BasicFields(2, 1, 8, 3, 1, 8, 1), {{255, 0, 0, 128, 40, 0xE2}}};
  TTIFFGraphic g = Load(BuildTiff(layout));
  EXPECT_EQ(g.PixelColor(0, 0), RGBColor(255, 255, 255));
  EXPECT_EQ(g.PixelColor(1, 0), RGBColor(90, 28, 102));
}

// PackBits with 2 rows per strip over 4 rows: the first strip holds two literal runs (rows 0 and
// 1). In the second, 0xFF repeats 50 twice, which fills only row 2. extra_byte_count adds 50 to
// every byte count.
TEST(TiffReader, StripShorterThanItsByteCountLoadsTheRowsItHolds) {
  // Two PackBits strips; the second claims 50 bytes more than the file has and
  // holds only its first row.
  TiffLayout layout{
      false, BasicFields(2, 4, 8, 1, 32773, 1, 2), {{0x01, 10, 20, 0x01, 30, 40}, {0xFF, 50}}, 50};
  TTIFFGraphic g = Load(BuildTiff(layout));
  EXPECT_EQ(g.PixelColor(1, 1), RGBColor(40, 40, 40));
  EXPECT_EQ(g.PixelColor(1, 2), RGBColor(50, 50, 50));
  // Row 3 has no data and stays 0, which shows black under min-is-black.
  EXPECT_EQ(g.PixelColor(1, 3), RGBColor(0, 0, 0));
}

// Compression 2 is CCITT Modified Huffman and 32771 is its word-aligned form; photometric 0 makes
// 0 bits white. In the byte-aligned strip, row 1 starts in the second byte. In the word-aligned
// strip, a zero byte pads row 0 to 16 bits. White 3's code 1000 ends in the last byte.
TEST(TiffReader, ModifiedHuffmanRowsAreByteOrWordAligned) {
  // Width 8: row 0 all white, row 1 white 2, black 3, white 3.
  // Codes: white 8 = 10011; white 2 = 0111, black 3 = 10, white 3 = 1000.
  const std::vector<uint8_t> byte_aligned = {0b10011000, 0b01111010, 0b00000000};
  const std::vector<uint8_t> word_aligned = {0b10011000, 0, 0b01111010, 0b00000000};
  for (auto [compression, strip] : {std::pair{2u, byte_aligned}, std::pair{32771u, word_aligned}}) {
    TiffLayout layout{false, BasicFields(8, 2, 1, 1, compression, 0, 2), {strip}};
    TTIFFGraphic g = Load(BuildTiff(layout));
    for (int x = 0; x < 8; ++x) {
      bool black = x >= 2 && x < 5;
      EXPECT_EQ(g.PixelColor(x, 0), RGBColor(255, 255, 255)) << compression;
      EXPECT_EQ(g.PixelColor(x, 1), black ? RGBColor(0, 0, 0) : RGBColor(255, 255, 255)) << x;
    }
  }
}

// Compression 32809, 4-bit samples. The seven pixels come from raw 15, two repeats, two 2-bit
// deltas and two 3-bit deltas, where the skip yields no pixel.
TEST(TiffReader, ThunderScanFourBitGray) {
  // Raw 15, run of 2, 2-bit deltas (−1, skip, +1), 3-bit deltas (−3, 0).
  TiffLayout layout{false,
                    BasicFields(7, 1, 4, 1, 32809, 1, 1),
                    {{0xCF, 0x02, 0x40 | 0b111001, 0x80 | 0b101000}}};
  TTIFFGraphic g = Load(BuildTiff(layout));
  const int expected[] = {15, 15, 15, 14, 15, 12, 12};
  for (int x = 0; x < 7; ++x) {
    // A 4-bit value times 17 spreads 0..15 over 0..255, so 15 becomes 255.
    int v = expected[x] * 17;
    EXPECT_EQ(g.PixelColor(x, 0), RGBColor(v, v, v)) << x;
  }
}

// ReadHeader(file, n) succeeds only while the chain reaches image n.
TEST(TiffReader, HeaderWalksTheDirectoryChainAndCatchesLoops) {
  std::vector<uint8_t> file = BuildTiff({false, BasicFields(2, 2, 8, 1, 1, 1, 2), {{1, 2, 3, 4}}});
  TTIFFGraphic g;
  EXPECT_TRUE(g.ReadHeader(file, 0));
  EXPECT_EQ(g.Properties().rows_per_strip, std::vector<uint32_t>{2});
  EXPECT_FALSE(g.ReadHeader(file, 1));  // the chain ends after one image
  // Point the directory's next offset at itself.
  const uint32_t ifd = file[4] | file[5] << 8;
  // The next-directory offset follows the 2-byte entry count and 12 bytes per entry.
  const size_t next_at = ifd + 2 + (file[ifd] | file[ifd + 1] << 8) * 12;
  for (int i = 0; i < 4; ++i) file[next_at + i] = static_cast<uint8_t>(ifd >> (8 * i));
  // With the directory pointing to itself, image 0 still reads, but image 1 must be refused rather
  // than looping forever or returning the same directory again.
  EXPECT_TRUE(g.ReadHeader(file, 0));
  EXPECT_FALSE(g.ReadHeader(file, 1));
  // The first directory offset 200 lies beyond the 9 bytes, so the content does not match.
  EXPECT_FALSE(
      TTIFFGraphic::MatchesContent(std::vector<uint8_t>{'I', 'I', 42, 0, 200, 0, 0, 0, 0}));
  // Version 43 is not TIFF's 42, so the load fails as an invalid format.
  EXPECT_EQ(LoadFailure(std::vector<uint8_t>{'M', 'M', 0, 43, 0, 0, 0, 8, 0, 0}),
            "Cannot load image. Invalid or unexpected TIF/TIFF image format.");
}

TEST(EpsReader, ReadsTheTiffPreviewFromItsOffset) {
  std::vector<uint8_t> tiff = Fixture("rgb_lzw_pred_be.tif");
  std::vector<uint8_t> eps = test::WrapInEps(tiff);
  ASSERT_TRUE(TEPSGraphic::MatchesContent(eps));
  // The file starts with the EPS magic, not "II" or "MM", so only the EPS reader claims it.
  EXPECT_FALSE(TTIFFGraphic::MatchesContent(eps));
  std::span<const uint8_t> preview = TEPSGraphic::TiffPreview(eps);
  // The preview span must be exactly the wrapped TIFF bytes.
  EXPECT_TRUE(std::equal(preview.begin(), preview.end(), tiff.begin(), tiff.end()));
  TEPSGraphic g;
  g.LoadFromBytes(eps, {});
  ASSERT_EQ(g.Width(), 23);
  EXPECT_EQ(g.PixelColor(22, 16), SourcePixel(22, 16));
  // A preview that starts inside the 30-byte header is refused.
  eps[20] = 10;
  EXPECT_FALSE(TEPSGraphic::MatchesContent(eps));
}

}  // namespace
}  // namespace qvx
