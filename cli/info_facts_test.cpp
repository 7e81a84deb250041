/*
 * Checks ReadJpegFacts, InfoJson and the JSON string helpers. EncodeJpeg codes a 16 × 16 picture
 * in memory straight through libjpeg, so each expected sub type, colour space and EXIF resolution
 * follows from a known coding choice. The fixture class writes the picture to a scratch folder and
 * reads its facts back.
 */
#include "cli/info_facts.h"

#include <gtest/gtest.h>
#include <jpeglib.h>

// Designated initializers leave the fields they do not name at their defaults.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "cli/report.h"
#include "engine/test_pictures.h"
#include "imaging/files.h"
#include "io/picture_loader.h"
#include "io/test_pictures.h"

namespace qvx::cli {
namespace {
namespace fs = std::filesystem;

// How a fixture is coded, straight through libjpeg.
struct Coding {
  J_COLOR_SPACE input = JCS_RGB;  // JCS_RGB, JCS_GRAYSCALE or JCS_CMYK samples
  J_COLOR_SPACE stored = JCS_UNKNOWN;  // the file's colour space; unknown: the library's choice
  bool adobe = true;                   // an Adobe marker where the library writes one
  bool arithmetic = false;
  bool progressive = false;
  std::string exif;  // an APP1 block, when not empty
};

// Only gray and CMYK differ from three components; RGB and anything else get three.
int ComponentsOf(J_COLOR_SPACE space) {
  return space == JCS_GRAYSCALE ? 1 : space == JCS_CMYK ? 4 : 3;
}

// A 16 × 16 picture coded as `coding` says.
std::vector<uint8_t> EncodeJpeg(const Coding& coding) {
  jpeg_compress_struct c{};
  jpeg_error_mgr errors{};
  c.err = jpeg_std_error(&errors);
  jpeg_create_compress(&c);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&c, &buffer, &size);
  constexpr int kSide = 16;
  const int components = ComponentsOf(coding.input);
  c.image_width = c.image_height = kSide;
  c.input_components = components;
  c.in_color_space = coding.input;
  // jpeg_set_defaults reads in_color_space to choose the stored space, so the input fields come
  // first. jpeg_set_colorspace then overrides that choice and sets write_Adobe_marker itself, so
  // the marker can only be cleared after it.
  jpeg_set_defaults(&c);
  if (coding.stored != JCS_UNKNOWN) jpeg_set_colorspace(&c, coding.stored);
  if (!coding.adobe) c.write_Adobe_marker = FALSE;
  c.arith_code = coding.arithmetic ? TRUE : FALSE;
  if (coding.progressive) jpeg_simple_progression(&c);
  jpeg_start_compress(&c, TRUE);
  // libjpeg takes extra markers only after jpeg_start_compress and before the first scanline.
  if (!coding.exif.empty())
    jpeg_write_marker(&c, JPEG_APP0 + 1, reinterpret_cast<const JOCTET*>(coding.exif.data()),
                      static_cast<unsigned>(coding.exif.size()));
  std::vector<JSAMPLE> row(static_cast<size_t>(kSide) * components);
  for (int y = 0; y < kSide; ++y) {
    // Mixing the index with the row number gives non-flat pixels, e.g. row 1, index 2 gives 26 +
    // 29 = 55.
    for (size_t i = 0; i < row.size(); ++i) row[i] = static_cast<JSAMPLE>((i * 13 + y * 29) & 0xFF);
    JSAMPROW rows[] = {row.data()};
    jpeg_write_scanlines(&c, rows, 1);
  }
  jpeg_finish_compress(&c);
  // jpeg_mem_dest leaves the buffer to the caller, so the bytes are copied out before it is freed.
  std::vector<uint8_t> bytes(buffer, buffer + size);
  jpeg_destroy_compress(&c);
  std::free(buffer);
  return bytes;
}

class InfoFactsTest : public ::testing::Test {
 protected:
  // On failure the expectation is recorded and a default JpegFacts is returned, so the later
  // checks fail instead of the test stopping.
  JpegFacts FactsOf(const Coding& coding) {
    const fs::path file = folder_.Write("fixture.jpg", EncodeJpeg(coding));
    std::optional<JpegFacts> facts = ReadJpegFacts(file.string());
    EXPECT_TRUE(facts.has_value());
    return facts.value_or(JpegFacts{});
  }
  test::ScratchFolder folder_;
};

// For CMYK input libjpeg writes its Adobe marker unless .adobe is false, which is what separates
// "CMYK (Adobe, inverted)" from "CMYK".
TEST_F(InfoFactsTest, TheTypeSaysHowTheFileIsCoded) {
  struct Case {
    Coding coding;
    const char* type;
    const char* colour_space;
  } cases[] = {
      {{}, "baseline", "YCbCr"},
      {{.progressive = true}, "progressive", "YCbCr"},
      {{.arithmetic = true}, "arithmetic-coded sequential", "YCbCr"},
      {{.arithmetic = true, .progressive = true}, "arithmetic-coded progressive", "YCbCr"},
      {{.input = JCS_GRAYSCALE}, "gray scale", "gray"},
      {{.input = JCS_GRAYSCALE, .arithmetic = true, .progressive = true},
       "arithmetic-coded progressive gray scale", "gray"},
      {{.stored = JCS_RGB}, "baseline", "RGB"},
      {{.input = JCS_CMYK}, "baseline", "CMYK (Adobe, inverted)"},
      {{.input = JCS_CMYK, .adobe = false}, "baseline", "CMYK"},
      {{.input = JCS_CMYK, .stored = JCS_YCCK}, "baseline", "YCCK"},
  };
  for (const Case& c : cases) {
    const JpegFacts facts = FactsOf(c.coding);
    EXPECT_EQ(facts.SubType(), c.type) << c.type << " " << c.colour_space;
    EXPECT_EQ(facts.colour_space, c.colour_space) << c.type;
    EXPECT_EQ(facts.arithmetic, c.coding.arithmetic) << c.type;
  }
}

// A zero density counts as no resolution, so its JSON holds null just as for a file without EXIF.
TEST_F(InfoFactsTest, TheExifResolutionIsShown) {
  struct Case {
    std::string exif;
    std::optional<std::string> resolution;
  } cases[] = {
      {"", std::nullopt},
      {testing::MakeExifWithResolution(300, 300, 2), "300 x 300 dpi"},
      {testing::MakeExifWithResolution(118, 59, 3), "118 x 59 dots per cm"},
      {testing::MakeExifWithResolution(0, 0, 2), std::nullopt},  // stated as nothing
  };
  for (const Case& c : cases) {
    const JpegFacts facts = FactsOf({.exif = c.exif});
    EXPECT_EQ(facts.exif_resolution, c.resolution) << c.exif.size();
    EXPECT_EQ(facts.exif, !c.exif.empty());
    const std::string json = InfoJson(TImageFileInfo{}, facts).Text();
    EXPECT_NE(json.find(c.resolution ? "\"exif_resolution\":\"" + *c.resolution + "\""
                                     : std::string("\"exif_resolution\":null")),
              std::string::npos)
        << json;
  }
}

TEST(InfoJsonTest, TheDatesAreGiven) {
  TImageFileInfo info;
  info.created = {2024, 2, 29, 23, 59, 58};
  info.modified = {2025, 1, 2, 3, 4, 5};
  const std::string json = InfoJson(info, std::nullopt).Text();
  EXPECT_NE(json.find("\"created\":\"2024-02-29 23:59:58\""), std::string::npos) << json;
  EXPECT_NE(json.find("\"modified\":\"2025-01-02 03:04:05\""), std::string::npos) << json;
}

TEST(JsonTextTest, FileNamesKeepTheirBytes) {
  struct Case {
    std::string name;
    const char* json;
  } cases[] = {
      {"plain.jpg", R"("plain.jpg")"},
      {"caf\xc3\xa9.jpg", "\"caf\xc3\xa9.jpg\""},  // UTF-8 stays
      {"caf\xe9.jpg", R"("caf\udce9.jpg")"},       // Latin-1 byte
      {"\xff\xfe", R"("\udcff\udcfe")"},
      {"\xc0\xaf", R"("\udcc0\udcaf")"},          // overlong "/"
      {"\xed\xa0\x80", R"("\udced\udca0\udc80")"},  // a UTF-16 surrogate in UTF-8 dress
      {"\xf4\x90\x80\x80", R"("\udcf4\udc90\udc80\udc80")"},  // above U+10FFFF
      {"\xe2\x82", R"("\udce2\udc82")"},                      // cut short
      {"a\"b\\c\n\x01", R"("a\"b\\c\n\u0001")"},
  };
  for (const Case& c : cases) EXPECT_EQ(JsonFileNameString(c.name), c.json) << c.json;
  // Marker texts keep reading a stray byte as Latin-1.
  EXPECT_EQ(JsonString("caf\xe9"), R"("caf\u00e9")");
}

// Without a count a double gets three decimals (12.34567 gives 12.346). A count of 6 rounds
// 0.9999876 to 0.999988, and a non-finite value becomes null.
TEST(JsonTextTest, NumbersTakeTheirDecimals) {
  JsonObject object;
  object.Add("ratio", 12.34567)
      .Add("ssim", 0.9999876, 6)
      .Add("bad", std::numeric_limits<double>::infinity(), 6);
  EXPECT_EQ(object.Text(), R"({"ratio":12.346,"ssim":0.999988,"bad":null})");
}

}  // namespace
}  // namespace qvx::cli
