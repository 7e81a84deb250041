/*
 * Feeds hand-written and generated netpbm files to TPPMGraphic and checks scaling from the maximum
 * value, comment skipping, plain against raw data, bitmap polarity and failure messages. Two tests
 * compare paths that must agree. 8-bit raw maps are checked against the same picture at 16 bits.
 * Reading a file in place is checked against loading its whole bytes, including the cases that
 * fall back or are refused.
 */
#include "io/formats/pnm_reader.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <utility>
#include <string>
#include <vector>

#include "imaging/errors.h"

namespace qvx {
namespace {

std::vector<uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

// Default options; a failed load throws out of here.
TPPMGraphic Load(const std::vector<uint8_t>& file) {
  TPPMGraphic graphic;
  graphic.LoadFromBytes(file, {});
  return graphic;
}

// Reads the red channel as the gray level.
uint8_t Gray(const TPPMGraphic& g, int x, int y) { return RedOf(g.PixelColor(x, y)); }

TEST(PnmReaderTest, GrayMapsScaleFromTheirMaximumAndSkipComments) {
  struct Case {
    const char* name;
    std::string file;
  };
  // The raw file has a comment line and one after the width; the single newline after 15 ends its
  // header, and the bytes 0, 7 and 15 follow. The plain file puts a comment between samples.
  const std::vector<Case> cases = {
      {"raw", std::string("P5\n# made by hand\n3 # width\n1\n15\n") + '\0' + '\x07' + '\x0F'},
      {"plain", "P2 #c\n3 1\n#max\n15\n0 7\n# mid-data comment\n15\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TPPMGraphic g = Load(Bytes(c.file));
    ASSERT_EQ(g.Width(), 3);
    ASSERT_EQ(g.Height(), 1);
    EXPECT_EQ(g.PixelFormat(), TPixelFormat::pf8bit);
    EXPECT_EQ(g.MaxValue(), 15u);
    EXPECT_EQ(Gray(g, 0, 0), 0);
    EXPECT_EQ(Gray(g, 1, 0), 119);  // 7 × 255 ÷ 15
    EXPECT_EQ(Gray(g, 2, 0), 255);
  }
}

TEST(PnmReaderTest, SixteenBitPixmapsReadTwoBytesPerSampleMostSignificantFirst) {
  std::vector<uint8_t> file = Bytes("P6 2 1 65535\n");
  // 0x8000 is 32768, and 32768 × 255 ÷ 65535 ≈ 127.5 rounds to 128; 0x0101 is 257, which scales to
  // exactly 1.
  const uint8_t pixels[] = {0xFF, 0xFF, 0x80, 0x00, 0x00, 0x00,   // white-ish red, half green
                            0x00, 0x00, 0x00, 0x00, 0x01, 0x01};  // blue 257 → 1
  file.insert(file.end(), std::begin(pixels), std::end(pixels));
  TPPMGraphic g = Load(file);
  EXPECT_EQ(g.PixelFormat(), TPixelFormat::pf24bit);
  // The file's 3 × 16 bits, while the bitmap is 24-bit.
  EXPECT_EQ(g.ImageBitsPerPixel(), 48);
  EXPECT_EQ(g.PixelColor(0, 0), RGBColor(255, 128, 0));
  EXPECT_EQ(g.PixelColor(1, 0), RGBColor(0, 0, 1));
}

TEST(PnmReaderTest, PlainAndRawPixmapsGiveTheSamePixels) {
  TPPMGraphic plain = Load(Bytes("P3\n2 2\n255\n255 0 0  0 255 0\n0 0 255  10 20 30\n"));
  std::vector<uint8_t> raw = Bytes("P6\n2 2\n255\n");
  for (int v : {255, 0, 0, 0, 255, 0, 0, 0, 255, 10, 20, 30})
    raw.push_back(static_cast<uint8_t>(v));
  TPPMGraphic binary = Load(raw);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 2; ++x) EXPECT_EQ(plain.PixelColor(x, y), binary.PixelColor(x, y));
  EXPECT_EQ(plain.PixelColor(1, 1), RGBColor(10, 20, 30));
}

TEST(PnmReaderTest, BitmapsShowOneAsBlack) {
  // Plain bitmaps may run their digits together.
  TPPMGraphic plain = Load(Bytes("P1\n# bits\n10 2\n1000000001\n0 1 1 1 1 1 1 1 1 0\n"));
  std::vector<uint8_t> raw = Bytes("P4\n10 2\n");
  // Ten pixels need two bytes per row: 0x80 0x40 sets bits 0 and 9, and 0x7F 0x80 sets bits 1 to
  // 8, the same rows as the plain file.
  for (int v : {0x80, 0x40, 0x7F, 0x80}) raw.push_back(static_cast<uint8_t>(v));
  TPPMGraphic binary = Load(raw);
  for (const TPPMGraphic* g : {&plain, &binary}) {
    EXPECT_EQ(g->PixelFormat(), TPixelFormat::pf1bit);
    for (int x = 0; x < 10; ++x) {
      // 1 is black, so row 0 is black only at its ends and row 1 is the reverse.
      const bool black0 = x == 0 || x == 9;
      EXPECT_EQ(g->PixelColor(x, 0), black0 ? RGBColor(0, 0, 0) : RGBColor(255, 255, 255)) << x;
      EXPECT_EQ(g->PixelColor(x, 1), black0 ? RGBColor(255, 255, 255) : RGBColor(0, 0, 0)) << x;
    }
  }
}

// A raw map of random samples: kind 5 or 6, maximum 255 or 65535 (each sample × 257,
// the same picture), after a header that may carry a comment of `comment_bytes`.
std::vector<uint8_t> RawMap(int kind, int width, int height, bool wide, uint32_t seed,
                            size_t comment_bytes = 0) {
  std::string header = "P" + std::to_string(kind) + "\n";
  if (comment_bytes > 0) header += "#" + std::string(comment_bytes, 'c') + "\n";
  header += std::to_string(width) + " " + std::to_string(height) + (wide ? " 65535\n" : " 255\n");
  std::vector<uint8_t> file = Bytes(header);
  std::mt19937 random(seed);
  const size_t samples = static_cast<size_t>(width) * height * (kind == 6 ? 3 : 1);
  for (size_t i = 0; i < samples; ++i) {
    // The low byte of each random number.
    const auto v = static_cast<uint8_t>(random());
    if (wide) file.push_back(v);  // v × 257: the same byte twice
    file.push_back(v);
  }
  return file;
}

// Every row's pixel bytes (not the padding).
std::vector<uint8_t> PixelBytes(const TPPMGraphic& g) {
  std::vector<uint8_t> all;
  // Bytes the pixels fill in a row; anything after them is left out of the comparison.
  const size_t used = static_cast<size_t>(g.Width()) * g.BitsPerPixel() / 8;
  for (int y = 0; y < g.Height(); ++y) all.insert(all.end(), g.ScanLine(y), g.ScanLine(y) + used);
  return all;
}

// 8-bit raw rows are copied as they are (red and blue swapped); the scaled, per-sample
// conversion that 16-bit maps still take is the oracle they must equal byte for byte.
TEST(PnmReaderTest, EightBitRawMapsEqualTheSamePictureWithSixteenBitSamples) {
  for (int kind : {5, 6}) {
    for (auto [width, height] : {std::pair{1, 1}, std::pair{5, 3}, std::pair{64, 7}}) {
      SCOPED_TRACE(testing::Message() << "P" << kind << " " << width << "x" << height);
      // The same seed gives the same bytes, so both files hold one picture, and 257v scales back
      // to v: 25700 × 255 ÷ 65535 = 100.
      const TPPMGraphic fast = Load(RawMap(kind, width, height, false, 7));
      const TPPMGraphic oracle = Load(RawMap(kind, width, height, true, 7));
      ASSERT_EQ(fast.PixelFormat(), oracle.PixelFormat());
      EXPECT_EQ(PixelBytes(fast), PixelBytes(oracle));
    }
  }
}

// Large raw files are read from the file in chunks of rows instead of whole; the
// pixels, and every refusal, must be those of the whole bytes.
TEST(PnmReaderTest, FilesReadInPlaceEqualTheirWholeBytes) {
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("qvx-pnm-test-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  struct Case {
    const char* name;
    std::vector<uint8_t> file;
    int64_t max_pixels = 0;  // 0: the default limits
  };
  std::vector<Case> cases = {
      {"pixmap, rows padded", RawMap(6, 301, 1200, false, 1)},  // chunks of several rows
      {"gray map", RawMap(5, 4000, 300, false, 2)},
      {"wide rows, a few to a chunk", RawMap(6, 60000, 13, false, 3)},
      {"header past the first bytes read", RawMap(6, 50, 40, false, 4, 5000)},
      {"16-bit", RawMap(6, 100, 20, true, 5)},
  };
  std::vector<uint8_t> cut = RawMap(6, 301, 100, false, 6);
  // One byte short, so the last row is incomplete.
  cut.resize(cut.size() - 1);
  cases.push_back({"cut short", cut});
  // 301 × 100 = 30100 pixels against a limit of 10000.
  cases.push_back({"over the pixel limit", RawMap(6, 301, 100, false, 7), 10'000});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::filesystem::path path = folder / "picture.ppm";
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(c.file.data()),
               static_cast<std::streamsize>(c.file.size()));
    GraphicLoadOptions options;
    if (c.max_pixels > 0) options.limits.max_pixels = c.max_pixels;
    std::string bytes_failure, file_failure;
    TPPMGraphic from_bytes, from_file;
    try {
      from_bytes.LoadFromBytes(c.file, options);
    } catch (const EInvalidGraphic& e) {
      bytes_failure = e.what();
    }
    try {
      from_file.LoadFromFile(path, options);
    } catch (const EInvalidGraphic& e) {
      file_failure = e.what();
    }
    // Both ways must fail with the same message or both succeed.
    EXPECT_EQ(file_failure, bytes_failure);
    // Only the cut and the limited cases fail.
    EXPECT_EQ(file_failure.empty(), c.file != cut && c.max_pixels == 0) << file_failure;
    EXPECT_EQ(from_file.Width(), from_bytes.Width());
    EXPECT_EQ(PixelBytes(from_file), PixelBytes(from_bytes));
  }
  std::filesystem::remove_all(folder);
}

TEST(PnmReaderTest, BrokenFilesFailWithTheirMessages) {
  struct Case {
    std::string file;
    const char* message;
  };
  // A 4×4 P6 needs 48 sample bytes; 40 and 20 fall short. A zero width, a maximum over 65535 and a
  // missing maximum fail in the header, which gives the format message instead.
  const std::vector<Case> cases = {
      {"P6 4 4 255\n" + std::string(40, 'x'), "Stream read error in PPM file."},
      {"P6 4 4 255\n" + std::string(20, 'x'), "Stream read error in PPM file."},
      {"P2 3 1 255\n1 2", "Stream read error in PPM file."},
      {"P1 3 2\n1 0 1 1", "Stream read error in PPM file."},
      {"P5 0 4 255\n" + std::string(20, 'x'),
       "Cannot load image. Invalid or unexpected PBM, PGM or PPM image format."},
      {"P5 4 4 70000\n" + std::string(40, 'x'),
       "Cannot load image. Invalid or unexpected PBM, PGM or PPM image format."},
      {"P5 4 4        ", "Cannot load image. Invalid or unexpected PBM, PGM or PPM image format."},
  };
  for (const Case& c : cases) {
    TPPMGraphic g;
    try {
      g.LoadFromBytes(Bytes(c.file), {});
      ADD_FAILURE() << c.file;
    } catch (const EInvalidGraphic& e) {
      EXPECT_EQ(std::string(e.what()), c.message) << c.file;
    }
    // No picture survives a failed load.
    EXPECT_TRUE(g.Empty());
  }
}

TEST(PnmReaderTest, ContentTest) {
  // More than 10 bytes, then "P" and a digit 1 to 6; nothing after that is checked.
  EXPECT_TRUE(TPPMGraphic::MatchesContent(Bytes("P6 1 1 255\nabc")));
  EXPECT_FALSE(TPPMGraphic::MatchesContent(Bytes("P6 1 1 2\n")));  // 10 bytes
  // 7 lies outside the accepted digits.
  EXPECT_FALSE(TPPMGraphic::MatchesContent(Bytes("P7 1 1 255\nabc")));
}

}  // namespace
}  // namespace qvx
