/*
 * Tests TColorManager the way a format reader uses it: each test sets source and target layouts,
 * pushes one row through ConvertRow and compares the target bytes with values worked out by hand.
 * The settings tests pin the exact error texts. They also check that a refused setting keeps its
 * previous value and that an unsupported method only fails at the next row. The conversion tests
 * cover the indexed and gray group, the row mask, the RGB family, CMYK, CIELab, YCbCr with Photo
 * YCC, and 16-bit edge values, and end with rows written into real bitmap scanlines. A
 * default-constructed manager is 8-bit, 3-sample RGB to BGR, and several tests rely on that
 * without configuring it.
 */
#include "io/color_manager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "imaging/errors.h"

namespace qvx {
namespace {

using Bytes = std::vector<uint8_t>;

// One side's layout, in the order Configure applies it.
struct Side {
  ColorScheme scheme;
  int bits;
  int samples;
};

// Applies every setting, so a reused manager loses whatever an earlier case set; options default
// to all off. A setter that throws stops the sequence, leaving the later settings unchanged.
void Configure(TColorManager& cm, Side source, Side target, ColorSourceOptions options = {}) {
  cm.SetSourceScheme(source.scheme);
  cm.SetSourceBitsPerSample(source.bits);
  cm.SetSourceSamplesPerPixel(source.samples);
  cm.SetTargetScheme(target.scheme);
  cm.SetTargetBitsPerSample(target.bits);
  cm.SetTargetSamplesPerPixel(target.samples);
  cm.SetSourceOptions(options);
}

// One row through ConvertRow into a target prefilled with `fill`.
Bytes Convert(TColorManager& cm, const std::vector<Bytes>& planes, int count, uint8_t mask = 0xFF,
              uint8_t fill = 0, int unit_line = 0) {
  // Each Bytes vector becomes a span over its own storage; `planes` outlives the call, so the
  // spans stay valid.
  std::vector<std::span<const uint8_t>> spans(planes.begin(), planes.end());
  // Sizing the target with TargetRowBytes passes ConvertRow's length check; the fill shows which
  // pixels a row mask left alone.
  Bytes target(cm.TargetRowBytes(count), fill);
  cm.ConvertRow(spans, mask, count, target, unit_line);
  return target;
}

// Returns the text of the EColorConversionError thrown, or a sentinel when nothing is thrown, so
// one EXPECT_EQ reports both a wrong text and a missing throw; other exception types propagate and
// fail the test.
template <typename Fn>
std::string MessageOf(Fn&& fn) {
  try {
    fn();
  } catch (const EColorConversionError& e) {
    return e.what();
  }
  return "no EColorConversionError";
}

// Exact texts, so each assertion names which check fired, such as kIndexedMismatch versus
// kNoMethod for the same call.
constexpr char kSubsamplingInvalid[] = "Subsampling value is invalid. Allowed are 1, 2 and 4.";
constexpr char kVerticalAbove[] =
    "Vertical subsampling value must be <= horizontal subsampling value.";
constexpr char kDepthInvalid[] =
    "Color depth is invalid. Bits per sample must be 1, 2, 4, 8 or 16.";
constexpr char kSampleCount[] =
    "Sample count per pixel does not correspond to the given color scheme.";
constexpr char kIndexedMismatch[] =
    "Conversion between indexed and non-indexed pixel formats is not supported.";
constexpr char kNoMethod[] = "Color conversion failed. Could not find a proper method.";

TEST(ColorManagerSettingsTest, RejectsOutOfRangeSettingsWithFixedTexts) {
  TColorManager cm;
  // The ranges are 1..16 bits and 1..4 samples; 0, 17 and 5 each lie just outside them.
  EXPECT_EQ(MessageOf([&] { cm.SetSourceBitsPerSample(0); }), kDepthInvalid);
  EXPECT_EQ(MessageOf([&] { cm.SetTargetBitsPerSample(17); }), kDepthInvalid);
  EXPECT_EQ(MessageOf([&] { cm.SetSourceSamplesPerPixel(0); }), kSampleCount);
  EXPECT_EQ(MessageOf([&] { cm.SetTargetSamplesPerPixel(5); }), kSampleCount);
  // Horizontal 3 and vertical 0 are outside {1, 2, 4}; (2, 4) has vertical above horizontal.
  EXPECT_EQ(MessageOf([&] { cm.SetYCbCrParameters({}, 3, 1); }), kSubsamplingInvalid);
  EXPECT_EQ(MessageOf([&] { cm.SetYCbCrParameters({}, 2, 0); }), kSubsamplingInvalid);
  EXPECT_EQ(MessageOf([&] { cm.SetYCbCrParameters({}, 2, 4); }), kVerticalAbove);
  // Equal values are allowed; this call sets the 4 checked at the end.
  EXPECT_NO_THROW(cm.SetYCbCrParameters({}, 4, 4));
  EXPECT_NO_THROW(cm.SetSourceBitsPerSample(5));  // accepted, though no row method reads 5 bits
  // A refused setting leaves the previous one.
  EXPECT_EQ(cm.TargetBitsPerSample(), 8);
  EXPECT_EQ(cm.HorizontalSubsampling(), 4);
}

// None of these settings throws on its own; the error appears only at the first ConvertRow, when
// the method is chosen.
TEST(ColorManagerSettingsTest, MissingMethodsFailAtTheNextRow) {
  struct Case {
    Side source, target;
    const char* message;
  };
  // A GrayAlpha target falls outside the group a Gray source converts within, so it reports the
  // indexed mismatch. The last three cases give too few samples for RGB or CMYK, or for a BGRA
  // target.
  const Case cases[] = {
      {{ColorScheme::kIndexed, 8, 1}, {ColorScheme::kBGR, 8, 3}, kIndexedMismatch},
      {{ColorScheme::kRGB, 8, 3}, {ColorScheme::kIndexed, 8, 1}, kIndexedMismatch},
      {{ColorScheme::kGray, 8, 1}, {ColorScheme::kGrayAlpha, 8, 2}, kIndexedMismatch},
      {{ColorScheme::kCMY, 8, 3}, {ColorScheme::kBGR, 8, 3}, kNoMethod},
      {{ColorScheme::kUndefined, 8, 3}, {ColorScheme::kBGR, 8, 3}, kNoMethod},
      {{ColorScheme::kRGB, 12, 3}, {ColorScheme::kBGR, 8, 3}, kNoMethod},
      {{ColorScheme::kRGB, 5, 3}, {ColorScheme::kBGR, 5, 3}, kNoMethod},
      {{ColorScheme::kYCbCr, 16, 3}, {ColorScheme::kBGR, 8, 3}, kNoMethod},
      {{ColorScheme::kRGB, 8, 3}, {ColorScheme::kCMYK, 8, 4}, kNoMethod},
      {{ColorScheme::kGrayAlpha, 4, 2}, {ColorScheme::kGray, 4, 1}, kNoMethod},
      {{ColorScheme::kRGB, 8, 2}, {ColorScheme::kBGR, 8, 3}, kSampleCount},
      {{ColorScheme::kCMYK, 8, 3}, {ColorScheme::kBGR, 8, 3}, kSampleCount},
      {{ColorScheme::kRGB, 8, 3}, {ColorScheme::kBGRA, 8, 3}, kSampleCount},
  };
  // A fresh manager per case keeps one case's chosen method out of the next; 16 bytes exceed what
  // one pixel needs in any case, so only the method check can fail.
  for (const Case& c : cases) {
    TColorManager cm;
    Configure(cm, c.source, c.target);
    Bytes src(16), dst(16);
    const std::span<const uint8_t> planes[] = {src};
    // On failure, the scheme numbers identify the case.
    EXPECT_EQ(MessageOf([&] { cm.ConvertRow(planes, 0xFF, 1, dst); }), c.message)
        << static_cast<int>(c.source.scheme) << " -> " << static_cast<int>(c.target.scheme);
  }
}

TEST(ColorManagerSettingsTest, ChangedSettingsChooseTheMethodAgain) {
  TColorManager cm;  // RGB → BGR
  // The default manager swaps R and B.
  EXPECT_EQ(Convert(cm, {{1, 2, 3}}, 1), (Bytes{3, 2, 1}));
  // Changing only the source scheme forces a new selection, and BGR to BGR copies.
  cm.SetSourceScheme(ColorScheme::kBGR);
  EXPECT_EQ(Convert(cm, {{1, 2, 3}}, 1), (Bytes{1, 2, 3}));
  cm.SetSourceScheme(ColorScheme::kIndexed);
  // With one sample per pixel the indexed layout is valid itself, leaving the indexed/BGR mismatch
  // as the error.
  cm.SetSourceSamplesPerPixel(1);
  EXPECT_EQ(MessageOf([&] { Convert(cm, {{1}}, 1); }), kIndexedMismatch);
}

TEST(ColorManagerSettingsTest, RefusesShortBuffersAndBadPlaneCounts) {
  TColorManager cm;  // 3 bytes per pixel on both sides
  Bytes src(5), dst(6), planar(2);
  const std::span<const uint8_t> one[] = {src};
  // Two 3-byte pixels need 6 source bytes; 5 is one short.
  EXPECT_THROW(cm.ConvertRow(one, 0xFF, 2, dst), EColorConversionError);
  Bytes src_ok(6), dst_short(5);
  const std::span<const uint8_t> ok[] = {src_ok};
  // The target is likewise one byte short of 6.
  EXPECT_THROW(cm.ConvertRow(ok, 0xFF, 2, dst_short), EColorConversionError);
  const std::span<const uint8_t> two[] = {planar, planar};
  // Each plane holds the 2 bytes one planar sample would need for 2 pixels, so only the plane
  // count, neither 1 nor 3, can be refused.
  EXPECT_THROW(cm.ConvertRow(two, 0xFF, 2, dst), EColorConversionError);
  // A masked row needs only the source pixels it consumes.
  Bytes masked_src(3);
  const std::span<const uint8_t> masked[] = {masked_src};
  // Mask 0x80 selects only pixel 0 of the 2, which consumes one 3-byte source pixel.
  EXPECT_NO_THROW(cm.ConvertRow(masked, 0x80, 2, dst));
}

TEST(ColorManagerPixelFormatTest, FollowsSamplesAndBits) {
  struct Case {
    int bits, samples;
    std::optional<TPixelFormat> format;
  };
  // Each row is bits × samples. One 5-bit sample, two samples and four samples below 8 bits have
  // no layout.
  const Case cases[] = {
      {1, 1, TPixelFormat::pf1bit},  {2, 1, TPixelFormat::pf4bit},  {4, 1, TPixelFormat::pf4bit},
      {5, 1, std::nullopt},          {8, 1, TPixelFormat::pf8bit},  {16, 1, TPixelFormat::pf8bit},
      {8, 2, std::nullopt},          {5, 3, TPixelFormat::pf15bit}, {1, 3, TPixelFormat::pf15bit},
      {6, 3, TPixelFormat::pf24bit}, {8, 3, TPixelFormat::pf24bit}, {16, 3, TPixelFormat::pf24bit},
      {4, 4, std::nullopt},          {8, 4, TPixelFormat::pf32bit}, {16, 4, TPixelFormat::pf32bit},
  };
  // Both sides get the same settings, so the rule is checked for each side.
  for (const Case& c : cases) {
    TColorManager cm;
    cm.SetTargetBitsPerSample(c.bits);
    cm.SetTargetSamplesPerPixel(c.samples);
    cm.SetSourceBitsPerSample(c.bits);
    cm.SetSourceSamplesPerPixel(c.samples);
    EXPECT_EQ(cm.PixelFormatOf(ColorSide::kTarget), c.format) << c.bits << " x " << c.samples;
    EXPECT_EQ(cm.PixelFormatOf(ColorSide::kSource), c.format) << c.bits << " x " << c.samples;
  }
  // Only the source changes to 16 bits; the target keeps 8, and both map to 24-bit with 3 samples.
  TColorManager cm;
  cm.SetSourceBitsPerSample(16);
  EXPECT_EQ(cm.PixelFormatOf(ColorSide::kSource), TPixelFormat::pf24bit);
  EXPECT_EQ(cm.PixelFormatOf(ColorSide::kTarget), TPixelFormat::pf24bit);
}

TEST(ColorManagerGammaTest, TableFollowsTheFormula) {
  TColorManager cm;  // combined gamma 2.2: (i / 255)^(1 / 2.2) × 255
  // 256 entries because c = 255 for an 8-bit source.
  ASSERT_EQ(cm.GammaTable().size(), 256u);
  EXPECT_EQ(cm.GammaTable()[0], 0);
  EXPECT_EQ(cm.GammaTable()[128], 186);  // 186.415
  EXPECT_EQ(cm.GammaTable()[255], 255);

  // A 4-bit source makes c = 2^target bits − 1, still 255 until the next line lowers the target.
  cm.SetSourceBitsPerSample(4);  // below 8 bits: c = 2^target bits − 1
  cm.SetTargetBitsPerSample(4);  // below 8 bits: m = 2^target bits − 1
  ASSERT_EQ(cm.GammaTable().size(), 16u);
  EXPECT_EQ(cm.GammaTable()[8], 11);  // (8 / 15)^(1 / 2.2) × 15 = 11.27
  EXPECT_EQ(cm.GammaTable()[15], 15);

  cm.SetSourceBitsPerSample(8);
  // 0.5 × 2.0 gives a combined gamma of 1, so the exponent is 1. With an 8-bit source c is 255
  // again, while the 4-bit target keeps m = 15.
  cm.SetGamma(0.5, 2.0);  // combined 1: only the range changes
  ASSERT_EQ(cm.GammaTable().size(), 256u);
  EXPECT_EQ(cm.GammaTable()[128], 8);  // 128 / 255 × 15 = 7.53

  // A nonsensical file gamma leaves values alone instead of producing garbage.
  cm.SetTargetBitsPerSample(8);
  // Display gamma stays 2.2, so the product is −2.2; with the target back at 8 bits, each entry is
  // compared with its own index.
  cm.SetGamma(-1.0);
  EXPECT_EQ(cm.GammaTable()[77], 77);
}

TEST(ColorManagerPaletteTest, GrayRamps) {
  struct Case {
    int bits, samples;
    bool minimum_is_white;
    std::vector<uint8_t> levels;  // empty: only the size and ends are checked
    size_t size;
  };
  // The size is 2^min(bits × samples, 8), so 16 × 1 and 8 × 2 both give 256. For 2 bits the levels
  // are i × 255 ÷ 3.
  const Case cases[] = {
      {1, 1, false, {0, 255}, 2},
      {1, 1, true, {255, 0}, 2},
      {2, 1, false, {0, 85, 170, 255}, 4},
      {2, 1, true, {255, 170, 85, 0}, 4},
      {3, 1, false, {0, 36, 72, 109, 145, 182, 218, 255}, 8},  // i × 255 ÷ 7 truncates
      {4, 1, false, {}, 16},
      {8, 1, false, {}, 256},
      {16, 1, true, {}, 256},
      {8, 2, false, {}, 256},
  };
  for (const Case& c : cases) {
    TColorManager cm;
    cm.SetSourceBitsPerSample(c.bits);
    cm.SetSourceSamplesPerPixel(c.samples);
    std::vector<TColor> palette = cm.GrayPalette(c.minimum_is_white);
    ASSERT_EQ(palette.size(), c.size) << c.bits;
    for (size_t i = 0; i < c.levels.size(); ++i) {
      uint8_t v = c.levels[i];
      EXPECT_EQ(palette[i], RGBColor(v, v, v)) << c.bits << " bits, entry " << i;
    }
    // Whatever the depth, the ends are black and white, swapped when the minimum is white.
    uint8_t first = c.minimum_is_white ? 255 : 0;
    EXPECT_EQ(palette.front(), RGBColor(first, first, first));
    EXPECT_EQ(palette.back(), RGBColor(255 - first, 255 - first, 255 - first));
  }
  // The default 8 × 3 layout caps at 8 bits, giving 256 entries. Without apply_gamma, entry 17 is
  // level 17.
  EXPECT_EQ(TColorManager().GrayPalette(false)[17], RGBColor(17, 17, 17));
}

TEST(ColorManagerPaletteTest, GrayRampThroughGammaWhenItApplies) {
  TColorManager cm;
  cm.SetSourceBitsPerSample(8);
  cm.SetSourceSamplesPerPixel(1);
  cm.SetSourceOptions({.apply_gamma = true});
  std::vector<TColor> palette = cm.GrayPalette(false);
  // With apply_gamma the ramp goes through the default combined-2.2 table, so level 128 becomes
  // 186, as in the gamma table test.
  EXPECT_EQ(palette[128], RGBColor(186, 186, 186));
  // Reversed, index 127 holds level 128.
  EXPECT_EQ(cm.GrayPalette(true)[255 - 128], RGBColor(186, 186, 186));
  cm.SetSourceBitsPerSample(1);
  // At 1 bit the two ends are 0 and 1 on the curve, which gamma leaves unchanged.
  EXPECT_EQ(cm.GrayPalette(false), (std::vector<TColor>{0, RGBColor(255, 255, 255)}));
}

TEST(ColorManagerPaletteTest, ColorMapsInterleavedAndPlanar) {
  TColorManager cm;
  const Bytes interleaved = {10, 20, 30, 40, 50, 60};
  const std::span<const uint8_t> one[] = {interleaved};
  // Two entries read 6 interleaved bytes.
  EXPECT_EQ(cm.PaletteFromColorMap(one, 1, 2),
            (std::vector<TColor>{RGBColor(10, 20, 30), RGBColor(40, 50, 60)}));

  // TIFF-style 16-bit planes: red, green, blue, each entry scaled to 8 bits.
  const Bytes red = {0xFF, 0xFF, 0x00, 0x80}, green = {0x00, 0x00, 0xFF, 0xFF},
              blue = {0x01, 0x01, 0x00, 0x00};
  const std::span<const uint8_t> planes[] = {red, green, blue};
  // These bytes are little-endian by default and scaled as v × 255 ÷ 65535, truncated. So 0x8000
  // (bytes 00 80) becomes 127 rather than its high byte 128, and 0x0101 becomes 1.
  EXPECT_EQ(cm.PaletteFromColorMap(planes, 2, 2),
            (std::vector<TColor>{RGBColor(255, 0, 1), RGBColor(127, 255, 0)}));
  cm.SetSourceOptions({.big_endian = true});
  // Big-endian reading makes red bytes 00 80 the value 0x0080, which scales to 0; FF FF and 01 01
  // read the same either way.
  EXPECT_EQ(cm.PaletteFromColorMap(planes, 2, 2),
            (std::vector<TColor>{RGBColor(255, 0, 1), RGBColor(0, 255, 0)}));

  // Three entries need 9 interleaved bytes; the plane holds 6.
  EXPECT_THROW(cm.PaletteFromColorMap(one, 1, 3), EColorConversionError);
  // A value width of 3 also throws, though each 4-byte plane would hold the 3 bytes one entry
  // needs.
  EXPECT_THROW(cm.PaletteFromColorMap(planes, 3, 1), EColorConversionError);
}

// Indexed, gray and gray with alpha rows.
TEST(ColorManagerRowTest, IndexedGroup) {
  struct Case {
    const char* name;
    Side source, target;
    bool big_endian;
    Bytes source_row;
    int count;
    Bytes expected;
  };
  // Traced cases: a 2-bit target uses a 4-bit layout, so samples 0, 1, 2, 3, 3 become nibbles 0x01
  // 0x23 0x30. The 3-bit run 101 010 111 gives 5, 2, 7. Going from 16 to 8 bits scales by 255 ÷
  // 65535, so big-endian 0xFF00 gives 254. Going from 8 to 16 bits multiplies by 257, so 1 becomes
  // 0x0101. The 16-bit output is little-endian. Extra samples are dropped, so 0x5F 0xAF gives
  // 0x5A.
  const Case cases[] = {
      {"8-bit copy",
       {ColorScheme::kIndexed, 8, 1},
       {ColorScheme::kIndexed, 8, 1},
       false,
       {7, 0, 255},
       3,
       {7, 0, 255}},
      {"1-bit copy",
       {ColorScheme::kGray, 1, 1},
       {ColorScheme::kGray, 1, 1},
       false,
       {0b10110011, 0b01000000},
       10,
       {0b10110011, 0b01000000}},
      {"4-bit copy",
       {ColorScheme::kIndexed, 4, 1},
       {ColorScheme::kIndexed, 4, 1},
       false,
       {0x12, 0x30},
       3,
       {0x12, 0x30}},
      {"2-bit into 4-bit pixels",
       {ColorScheme::kGray, 2, 1},
       {ColorScheme::kGray, 2, 1},
       false,
       {0b00011011, 0b11000000},
       5,
       {0x01, 0x23, 0x30}},
      {"2-bit into a 4-bit target",
       {ColorScheme::kGray, 2, 1},
       {ColorScheme::kGray, 4, 1},
       false,
       {0b11100100},
       4,
       {0x32, 0x10}},
      {"3-bit samples straddle bytes",
       {ColorScheme::kGray, 3, 1},
       {ColorScheme::kGray, 3, 1},
       false,
       {0b10101011, 0b10000000},
       3,
       {0x52, 0x70}},
      {"16 to 8 bits",
       {ColorScheme::kGray, 16, 1},
       {ColorScheme::kGray, 8, 1},
       false,
       {0xFF, 0xFF, 0x00, 0x80, 0xFF, 0x00, 0x00, 0x00},
       4,
       {255, 127, 0, 0}},
      {"16 to 8 bits, big-endian",
       {ColorScheme::kGray, 16, 1},
       {ColorScheme::kGray, 8, 1},
       true,
       {0xFF, 0xFF, 0x00, 0x80, 0xFF, 0x00},
       3,
       {255, 0, 254}},
      {"8 to 16 bits",
       {ColorScheme::kGray, 8, 1},
       {ColorScheme::kGray, 16, 1},
       false,
       {255, 1},
       2,
       {0xFF, 0xFF, 0x01, 0x01}},
      {"16-bit indexed to 16 bits",
       {ColorScheme::kIndexed, 16, 1},
       {ColorScheme::kIndexed, 16, 1},
       true,
       {0x12, 0x34},
       1,
       {0x34, 0x12}},
      {"gray with alpha keeps the gray",
       {ColorScheme::kGrayAlpha, 8, 2},
       {ColorScheme::kIndexed, 8, 2},
       false,
       {9, 200, 10, 0},
       2,
       {9, 10}},
      {"16-bit gray with alpha",
       {ColorScheme::kGrayAlpha, 16, 2},
       {ColorScheme::kGray, 8, 1},
       true,
       {0xFF, 0xFF, 0x00, 0x00, 0x80, 0x00, 0xFF, 0xFF},
       2,
       {255, 127}},
      {"gray with extra samples",
       {ColorScheme::kGray, 4, 2},
       {ColorScheme::kGray, 4, 1},
       false,
       {0x5F, 0xAF},
       2,
       {0x5A}},
  };
  // Only the byte order varies among the options here.
  for (const Case& c : cases) {
    TColorManager cm;
    Configure(cm, c.source, c.target, {.big_endian = c.big_endian});
    EXPECT_EQ(Convert(cm, {c.source_row}, c.count), c.expected) << c.name;
  }
}

TEST(ColorManagerRowTest, RowMaskScattersSourcePixels) {
  TColorManager cm;
  Configure(cm, {ColorScheme::kIndexed, 8, 1}, {ColorScheme::kIndexed, 8, 1});
  // Adam7-style pass: every other pixel, the source row holding only those.
  EXPECT_EQ(Convert(cm, {{1, 2, 3, 4, 5}}, 10, 0xAA, 0xEE),
            (Bytes{1, 0xEE, 2, 0xEE, 3, 0xEE, 4, 0xEE, 5, 0xEE}));
  // Bit 3 of 0x08 selects pixel 4. Pixels 8..11 reuse bits 7..4, none of which is set, so only
  // source value 1 is consumed.
  EXPECT_EQ(Convert(cm, {{1, 2}}, 12, 0x08, 0xEE),
            (Bytes{0xEE, 0xEE, 0xEE, 0xEE, 1, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE}));

  Configure(cm, {ColorScheme::kGray, 1, 1}, {ColorScheme::kGray, 1, 1});
  // 0x55 selects pixels 1, 3, 5 and 7, which take the source bits 1, 0, 0, 0 in turn.
  EXPECT_EQ(Convert(cm, {{0b10000000}}, 8, 0x55, 0x00), (Bytes{0b01000000}));
  // With a fill of 0xFF, the unselected pixels stay 1 while pixels 1, 3, 5 and 7 get 0, 1, 1, 0,
  // giving 10111110.
  EXPECT_EQ(Convert(cm, {{0b01100000}}, 8, 0x55, 0xFF), (Bytes{0b10111110}));

  TColorManager rgb;  // RGB → BGR
  // 0x40 selects pixel 1 only, so pixel 0 keeps the fill 9.
  EXPECT_EQ(Convert(rgb, {{1, 2, 3}}, 2, 0x40, 9), (Bytes{9, 9, 9, 3, 2, 1}));
}

TEST(ColorManagerRowTest, RGBFamily) {
  struct Case {
    const char* name;
    Side source, target;
    ColorSourceOptions options;
    Bytes source_row;
    Bytes expected;
  };
  // The 16-bit cases scale as the gray ones do: 0xFFFF gives 255, 0x8000 gives 127 and 0xFF00
  // gives 254, alpha included. Gamma turns 128 into 186, and 0x8080 scales to 128 before gamma. An
  // alpha added for a BGRA target is 255 and skips gamma.
  const Case cases[] = {
      {"RGB to BGR",
       {ColorScheme::kRGB, 8, 3},
       {ColorScheme::kBGR, 8, 3},
       {},
       {10, 20, 30, 40, 50, 60},
       {30, 20, 10, 60, 50, 40}},
      {"BGR to BGR",
       {ColorScheme::kBGR, 8, 3},
       {ColorScheme::kBGR, 8, 3},
       {},
       {10, 20, 30},
       {10, 20, 30}},
      {"RGBA to BGRA",
       {ColorScheme::kRGBA, 8, 4},
       {ColorScheme::kBGRA, 8, 4},
       {},
       {10, 20, 30, 40},
       {30, 20, 10, 40}},
      {"RGBA to BGR drops alpha",
       {ColorScheme::kRGBA, 8, 4},
       {ColorScheme::kBGR, 8, 3},
       {},
       {10, 20, 30, 40, 1, 2, 3, 4},
       {30, 20, 10, 3, 2, 1}},
      {"RGB to BGRA is opaque",
       {ColorScheme::kRGB, 8, 3},
       {ColorScheme::kBGRA, 8, 4},
       {},
       {10, 20, 30},
       {30, 20, 10, 255}},
      {"RGB with alpha option",
       {ColorScheme::kRGB, 8, 4},
       {ColorScheme::kBGRA, 8, 4},
       {.alpha = true},
       {10, 20, 30, 77},
       {30, 20, 10, 77}},
      {"RGB extra sample skipped",
       {ColorScheme::kRGB, 8, 4},
       {ColorScheme::kBGR, 8, 3},
       {},
       {10, 20, 30, 77, 1, 2, 3, 4},
       {30, 20, 10, 3, 2, 1}},
      {"BGRA to RGB",
       {ColorScheme::kBGRA, 8, 4},
       {ColorScheme::kRGB, 8, 3},
       {},
       {10, 20, 30, 40},
       {30, 20, 10}},
      {"16-bit RGB to BGR",
       {ColorScheme::kRGB, 16, 3},
       {ColorScheme::kBGR, 8, 3},
       {},
       {0xFF, 0xFF, 0x00, 0x80, 0x00, 0x00},
       {0, 127, 255}},
      {"16-bit big-endian RGBA to BGRA",
       {ColorScheme::kRGBA, 16, 4},
       {ColorScheme::kBGRA, 8, 4},
       {.big_endian = true},
       {0xFF, 0xFF, 0x80, 0x00, 0x00, 0xFF, 0xFF, 0x00},
       {0, 127, 255, 254}},
      {"8 to 16 bits",
       {ColorScheme::kRGB, 8, 3},
       {ColorScheme::kBGR, 16, 3},
       {},
       {255, 1, 0},
       {0, 0, 0x01, 0x01, 0xFF, 0xFF}},
      {"16 to 16 bits swapped",
       {ColorScheme::kRGB, 16, 3},
       {ColorScheme::kRGB, 16, 3},
       {.big_endian = true},
       {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC},
       {0x34, 0x12, 0x78, 0x56, 0xBC, 0x9A}},
      {"gamma on 8-bit results",
       {ColorScheme::kRGB, 8, 3},
       {ColorScheme::kBGR, 8, 3},
       {.apply_gamma = true},
       {128, 0, 255},
       {255, 0, 186}},
      {"gamma after 16-bit scaling",
       {ColorScheme::kRGB, 16, 3},
       {ColorScheme::kBGRA, 8, 4},
       {.alpha = false, .apply_gamma = true},
       {0x80, 0x80, 0, 0, 0, 0},
       {0, 0, 186, 255}},
  };
  for (const Case& c : cases) {
    TColorManager cm;
    Configure(cm, c.source, c.target, c.options);
    // The pixel count is derived from the row bytes, for example 6 × 8 ÷ (8 × 3) = 2 and 6 × 8 ÷
    // (16 × 3) = 1.
    int count = static_cast<int>(c.source_row.size() * 8 / (c.source.bits * c.source.samples));
    EXPECT_EQ(Convert(cm, {c.source_row}, count), c.expected) << c.name;
  }
}

TEST(ColorManagerRowTest, PlanarRGBAndCMYK) {
  TColorManager cm;
  Configure(cm, {ColorScheme::kRGB, 8, 3}, {ColorScheme::kBGR, 8, 3});
  // The planes hold R, G and B, one byte per pixel each, so pixel 0 is R1 G3 B5 and is written as
  // 5 3 1.
  EXPECT_EQ(Convert(cm, {{1, 2}, {3, 4}, {5, 6}}, 2), (Bytes{5, 3, 1, 6, 4, 2}));
  Configure(cm, {ColorScheme::kCMYK, 8, 4}, {ColorScheme::kBGR, 8, 3});
  // Four planes give C, M, Y, K; pixel 1 is the 100, 0, 50, 51 case traced below.
  EXPECT_EQ(Convert(cm, {{0, 100}, {0, 0}, {0, 50}, {0, 51}}, 2),
            (Bytes{255, 255, 255, 164, 204, 124}));
}

// clamp(255 − x − k + x × k ÷ 255) for each of C, M, Y.
TEST(ColorManagerRowTest, CMYK) {
  struct Case {
    Bytes cmyk;
    Bytes bgr;
  };
  // For 100, 0, 50, 51: red is 255 − 100 − 51 + 20 = 124, green 204 and blue 255 − 50 − 51 + 10 =
  // 164.
  const Case cases[] = {
      {{0, 0, 0, 0}, {255, 255, 255}},
      {{255, 255, 255, 255}, {0, 0, 0}},
      {{100, 0, 50, 51}, {164, 204, 124}},
      {{0, 0, 0, 255}, {0, 0, 0}},
      {{255, 0, 0, 0}, {255, 255, 0}},
      {{1, 1, 1, 1}, {253, 253, 253}},  // 255 − 1 − 1 + 1 ÷ 255 truncates to 0
  };
  TColorManager cm;
  Configure(cm, {ColorScheme::kCMYK, 8, 4}, {ColorScheme::kBGR, 8, 3});
  for (const Case& c : cases) EXPECT_EQ(Convert(cm, {c.cmyk}, 1), c.bgr);

  Configure(cm, {ColorScheme::kCMYK, 16, 4}, {ColorScheme::kBGRA, 8, 4}, {.big_endian = true});
  // Big-endian C 0xFFFF scales to 255, which removes the red; the alpha added for the BGRA target
  // is 255.
  EXPECT_EQ(Convert(cm, {{0xFF, 0xFF, 0, 0, 0, 0, 0, 0}}, 1), (Bytes{255, 255, 0, 255}));
}

TEST(ColorManagerRowTest, CIELab) {
  struct Case {
    const char* name;
    ColorSourceOptions options;
    Bytes lab;
    Bytes bgr;
  };
  // By default L* is 0..100 and chroma is signed bytes; with both options, 200 stands for about 78
  // on the L* scale, and 98 and 168 for −30 and +40.
  const Case cases[] = {
      {"white", {}, {100, 0, 0}, {255, 255, 255}},
      {"black", {}, {0, 0, 0}, {0, 0, 0}},
      {"mid gray", {}, {50, 0, 0}, {47, 47, 47}},
      {"signed chroma", {}, {50, 20, static_cast<uint8_t>(-20)}, {80, 39, 63}},
      {"dark linear segment", {}, {5, 10, static_cast<uint8_t>(-10)}, {3, 1, 2}},
      {"byte range and offset chroma",
       {.lab_byte_range = true, .lab_chroma_offset = true},
       {200, 98, 168},
       {48, 160, 95}},
      {"byte range white",
       {.lab_byte_range = true, .lab_chroma_offset = true},
       {255, 128, 128},
       {255, 255, 255}},
  };
  // One manager is reused, and Configure resets the options for each case.
  TColorManager cm;
  for (const Case& c : cases) {
    Configure(cm, {ColorScheme::kCIELab, 8, 3}, {ColorScheme::kBGR, 8, 3}, c.options);
    EXPECT_EQ(Convert(cm, {c.lab}, 1), c.bgr) << c.name;
  }
}

TEST(ColorManagerRowTest, YCbCrAndPhotoYCC) {
  struct Case {
    const char* name;
    ColorScheme scheme;
    YCbCrCoefficients coefficients;
    Bytes ycc;
    Bytes bgr;
  };
  // Luma weights for Photo YCC; its neutral chroma sits at 156 and 137 rather than 128.
  const YCbCrCoefficients photo{0.2125, 0.7154, 0.0721};
  // In the clamped case, Cr 255 pushes red to 128 + 178 and clamps it to 255, while green drops by
  // about 0.714 × 127 to 37.
  const Case cases[] = {
      {"neutral", ColorScheme::kYCbCr, {}, {100, 128, 128}, {100, 100, 100}},
      // red −25 (1.402 × −18), blue +39 (1.772 × 22), green +13 − 8.
      {"BT.601", ColorScheme::kYCbCr, {}, {100, 150, 110}, {139, 105, 75}},
      {"clamped", ColorScheme::kYCbCr, {}, {128, 128, 255}, {128, 37, 255}},
      {"Photo YCC neutral", ColorScheme::kPhotoYCC, photo, {100, 156, 137}, {100, 100, 100}},
      // C1 − 156 = 10, C2 − 137 = −10: red −16, blue +19, green +5 − 2.
      {"Photo YCC", ColorScheme::kPhotoYCC, photo, {100, 166, 127}, {119, 103, 84}},
  };
  for (const Case& c : cases) {
    TColorManager cm;
    Configure(cm, {c.scheme, 8, 3}, {ColorScheme::kBGR, 8, 3});
    // Subsampling 1 makes each interleaved pixel its own data unit.
    cm.SetYCbCrParameters(c.coefficients, 1, 1);
    EXPECT_EQ(Convert(cm, {c.ycc}, 1), c.bgr) << c.name;
    // Planar chroma is full resolution whatever the subsampling says.
    cm.SetYCbCrParameters(c.coefficients, 2, 2);
    EXPECT_EQ(Convert(cm, {{c.ycc[0]}, {c.ycc[1]}, {c.ycc[2]}}, 1), c.bgr) << c.name;
  }
}

TEST(ColorManagerRowTest, SubsampledYCbCrDataUnits) {
  TColorManager cm;
  Configure(cm, {ColorScheme::kYCbCr, 8, 3}, {ColorScheme::kBGR, 8, 3});
  // Each 2 × 2 unit holds Y00, Y01, Y10, Y11, Cb and Cr, 6 bytes in all; 3 pixels need two units,
  // 12 bytes.
  cm.SetYCbCrParameters({}, 2, 2);
  // Two 2 × 2 units for a 3-pixel-wide row pair: Y00 Y01 Y10 Y11 Cb Cr.
  const Bytes units = {10, 20, 30, 40, 128, 128, 50, 60, 70, 80, 150, 110};
  EXPECT_EQ(cm.SourcePlaneBytes(3), units.size());
  EXPECT_EQ(Convert(cm, {units}, 3, 0xFF, 0, 0),
            (Bytes{10, 10, 10, 20, 20, 20, 89, 55, 25}));  // 50 + 39, 50 + 5, 50 − 25
  EXPECT_EQ(Convert(cm, {units}, 3, 0xFF, 0, 1), (Bytes{30, 30, 30, 40, 40, 40, 109, 75, 45}));

  // In one 4 × 1 unit, four Y values share neutral chroma.
  cm.SetYCbCrParameters({}, 4, 1);
  const Bytes wide = {1, 2, 3, 4, 128, 128};
  EXPECT_EQ(Convert(cm, {wide}, 4), (Bytes{1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4}));
}

TEST(ColorManagerRowTest, SixteenBitEdgeValues) {
  TColorManager cm;
  Configure(cm, {ColorScheme::kRGB, 16, 3}, {ColorScheme::kRGB, 8, 3});
  // Little-endian 0xFFFE scales to 254.996, which truncates to 254; 0x0101 gives 1.
  EXPECT_EQ(Convert(cm, {{0xFF, 0xFF, 0xFE, 0xFF, 0x01, 0x01}}, 1), (Bytes{255, 254, 1}));
  Configure(cm, {ColorScheme::kRGB, 16, 3}, {ColorScheme::kRGB, 8, 3}, {.big_endian = true});
  // The same values in big-endian order give the same result.
  EXPECT_EQ(Convert(cm, {{0xFF, 0xFF, 0xFF, 0xFE, 0x01, 0x01}}, 1), (Bytes{255, 254, 1}));
  Configure(cm, {ColorScheme::kRGB, 8, 3}, {ColorScheme::kRGB, 16, 3});
  // Widening multiplies by 257, so 128 becomes 0x8080.
  EXPECT_EQ(Convert(cm, {{255, 128, 0}}, 1), (Bytes{0xFF, 0xFF, 0x80, 0x80, 0, 0}));
}

// What a reader does: pixel format and palette from the manager, rows into scanlines.
TEST(ColorManagerBitmapTest, RowsLandInBitmapScanlines) {
  TColorManager cm;  // RGB → BGR
  // The default layout maps to pf24bit.
  TBitmap rgb(2, 1, *cm.PixelFormatOf(ColorSide::kTarget));
  // RGB 255, 0, 0 is stored in BGR order, so PixelColor reads it back as red.
  cm.ConvertRow(std::vector<std::span<const uint8_t>>{Bytes{255, 0, 0, 1, 2, 3}}, 0xFF, 2,
                std::span(rgb.ScanLine(0), rgb.RowBytes()));
  EXPECT_EQ(rgb.PixelColor(0, 0), RGBColor(255, 0, 0));
  EXPECT_EQ(rgb.PixelColor(1, 0), RGBColor(1, 2, 3));

  // A 2-bit gray picture in a 4-bit bitmap: sample 3 is white.
  Configure(cm, {ColorScheme::kGray, 2, 1}, {ColorScheme::kGray, 2, 1});
  // Two bits per sample map to a 4-bit layout.
  TBitmap gray(3, 1, *cm.PixelFormatOf(ColorSide::kTarget));
  ASSERT_EQ(gray.PixelFormat(), TPixelFormat::pf4bit);
  gray.Palette() = cm.GrayPalette(false);
  // The byte 11 01 10 00 holds samples 3, 1 and 2 for the three pixels; the fourth slot is unused.
  cm.ConvertRow(std::vector<std::span<const uint8_t>>{Bytes{0b11011000}}, 0xFF, 3,
                std::span(gray.ScanLine(0), gray.RowBytes()));
  EXPECT_EQ(gray.PixelColor(0, 0), RGBColor(255, 255, 255));
  EXPECT_EQ(gray.PixelColor(1, 0), RGBColor(85, 85, 85));
  EXPECT_EQ(gray.PixelColor(2, 0), RGBColor(170, 170, 170));

  // 16-bit target samples do not fit the 24-bit layout: refused, not overrun.
  Configure(cm, {ColorScheme::kRGB, 8, 3}, {ColorScheme::kBGR, 16, 3});
  // 16-bit samples still map to pf24bit, but the row needs 6 bytes per pixel, more than a 24-bit
  // scanline holds, so ConvertRow throws.
  TBitmap wide(3, 1, *cm.PixelFormatOf(ColorSide::kTarget));
  EXPECT_THROW(cm.ConvertRow(std::vector<std::span<const uint8_t>>{Bytes(9)}, 0xFF, 3,
                             std::span(wide.ScanLine(0), wide.RowBytes())),
               EColorConversionError);
}

}  // namespace
}  // namespace qvx
