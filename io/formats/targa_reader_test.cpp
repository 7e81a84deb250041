/*
 * Tests the Targa reader on small files built in memory. MakeTga writes an 18-byte header from a
 * TgaHeader and appends the given bytes. Load reads the result, and any failure propagates as an
 * exception. The cases cover row order, 16-bit colour maps, run-length packets that cross rows,
 * gray and 16-bit pixels, broken files, and the content test.
 */
#include "io/formats/targa_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "imaging/errors.h"

namespace qvx {
namespace {

// By default, a 2×2 uncompressed 24-bit true-colour picture with bottom-up rows and no colour map.
struct TgaHeader {
  int type = 2;
  int depth = 24;
  int width = 2;
  int height = 2;
  int descriptor = 0;
  int map_type = 0;
  int map_first = 0;
  int map_length = 0;
  int map_bits = 0;
  int id_length = 0;
};

// The 16-bit fields are written low byte first, and the four origin bytes are zero.
std::vector<uint8_t> MakeTga(const TgaHeader& h, const std::vector<uint8_t>& rest) {
  const uint8_t header[18] = {static_cast<uint8_t>(h.id_length),
                              static_cast<uint8_t>(h.map_type),
                              static_cast<uint8_t>(h.type),
                              static_cast<uint8_t>(h.map_first),
                              static_cast<uint8_t>(h.map_first >> 8),
                              static_cast<uint8_t>(h.map_length),
                              static_cast<uint8_t>(h.map_length >> 8),
                              static_cast<uint8_t>(h.map_bits),
                              0,
                              0,
                              0,
                              0,
                              static_cast<uint8_t>(h.width),
                              static_cast<uint8_t>(h.width >> 8),
                              static_cast<uint8_t>(h.height),
                              static_cast<uint8_t>(h.height >> 8),
                              static_cast<uint8_t>(h.depth),
                              static_cast<uint8_t>(h.descriptor)};
  // The 'i' fill becomes the identifier field, since only the header and the rest overwrite the
  // vector.
  std::vector<uint8_t> d(sizeof header + h.id_length + rest.size(), 'i');
  std::copy(std::begin(header), std::end(header), d.begin());
  std::copy(rest.begin(), rest.end(), d.begin() + sizeof header + h.id_length);
  return d;
}

// A failure raises out of here, so tests that expect one call LoadFromBytes themselves.
TTargaGraphic Load(const std::vector<uint8_t>& file) {
  TTargaGraphic graphic;
  graphic.LoadFromBytes(file, {});
  return graphic;
}

// Rows of B, G, R pixels: the first stored row is (1,2,3) (4,5,6), the second (7,8,9) (10,11,12).
const std::vector<uint8_t> kTwoRows = {3, 2, 1, 6, 5, 4, 9, 8, 7, 12, 11, 10};

// The same pixel bytes are read once bottom-up and once top-down with a 5-byte identifier in
// front.
TEST(TargaReaderTest, RowOrderFollowsTheDescriptor) {
  TgaHeader bottom_up;
  TgaHeader top_down;
  top_down.descriptor = 0x20;
  top_down.id_length = 5;  // the identifier is skipped
  const TTargaGraphic up = Load(MakeTga(bottom_up, kTwoRows));
  const TTargaGraphic down = Load(MakeTga(top_down, kTwoRows));
  EXPECT_EQ(up.PixelFormat(), TPixelFormat::pf24bit);
  EXPECT_EQ(up.PixelColor(0, 1), RGBColor(1, 2, 3));  // first stored row is the bottom
  EXPECT_EQ(up.PixelColor(1, 0), RGBColor(10, 11, 12));
  EXPECT_EQ(down.PixelColor(0, 0), RGBColor(1, 2, 3));
  EXPECT_EQ(down.PixelColor(1, 1), RGBColor(10, 11, 12));
  EXPECT_TRUE(up.Properties().bottom_up);
  EXPECT_FALSE(down.Properties().bottom_up);
}

// Pixel indices 2 and 3 fill row 0 and come from the map. Indices 0 and 255 fill row 1, and the
// map does not cover them.
TEST(TargaReaderTest, SixteenBitColorMapsExpandFrom555) {
  TgaHeader h;
  h.type = 1;
  h.depth = 8;
  h.map_type = 1;
  h.map_first = 2;  // the map covers indices 2 and 3
  h.map_length = 2;
  h.map_bits = 16;
  h.descriptor = 0x20;
  // The 5-bit fields expand to 248 for red alone, and to (8, 16, 24) for the mixed colour.
  const uint16_t red = 31 << 10, mixed = (1 << 10) | (2 << 5) | 3;
  const std::vector<uint8_t> rest = {static_cast<uint8_t>(red),
                                     static_cast<uint8_t>(red >> 8),
                                     static_cast<uint8_t>(mixed),
                                     static_cast<uint8_t>(mixed >> 8),
                                     2,
                                     3,
                                     0,
                                     255};
  const TTargaGraphic g = Load(MakeTga(h, rest));
  EXPECT_EQ(g.PixelFormat(), TPixelFormat::pf8bit);
  EXPECT_EQ(g.PixelColor(0, 0), RGBColor(248, 0, 0));
  EXPECT_EQ(g.PixelColor(1, 0), RGBColor(8, 16, 24));
  EXPECT_EQ(g.PixelColor(0, 1), RGBColor(0, 0, 0));  // not in the map
  EXPECT_EQ(g.PixelColor(1, 1), RGBColor(0, 0, 0));
}

TEST(TargaReaderTest, RunLengthPacketsMayCrossRows) {
  TgaHeader h;
  h.type = 10;
  h.depth = 32;
  // Top-down, and the low descriptor bits give 8 attribute bits, which the reader does not look
  // at.
  h.descriptor = 0x20 | 8;
  // A run of three pixels, then one literal pixel.
  const std::vector<uint8_t> rest = {0x82, 1, 2, 3, 4, 0x00, 5, 6, 7, 8};
  const TTargaGraphic g = Load(MakeTga(h, rest));
  EXPECT_EQ(g.PixelFormat(), TPixelFormat::pf32bit);
  // Reads the B, G, R, A bytes 1, 2, 3, 4 as one little-endian word.
  EXPECT_EQ(g.RawPixel(1, 0), 0x04030201u);
  EXPECT_EQ(g.RawPixel(0, 1), 0x04030201u);
  EXPECT_EQ(g.RawPixel(1, 1), 0x08070605u);
}

TEST(TargaReaderTest, GrayAndSixteenBitPictures) {
  TgaHeader gray;
  gray.type = 11;
  gray.depth = 8;
  gray.width = 3;
  gray.height = 1;
  // A literal packet of 2 pixels (10, 20), then a run of 1 pixel (200).
  const TTargaGraphic g = Load(MakeTga(gray, {0x01, 10, 20, 0x80, 200}));
  EXPECT_EQ(g.PixelColor(0, 0), RGBColor(10, 10, 10));
  EXPECT_EQ(g.PixelColor(2, 0), RGBColor(200, 200, 200));

  TgaHeader wide;
  wide.depth = 16;
  wide.width = 1;
  wide.height = 1;
  // The attribute bit is set; the colour is pure green.
  const TTargaGraphic w = Load(MakeTga(wide, {0xE0, 0x83}));
  EXPECT_EQ(w.PixelFormat(), TPixelFormat::pf15bit);
  EXPECT_EQ(w.RawPixel(0, 0), 0x03E0u);
}

TEST(TargaReaderTest, BrokenFilesFail) {
  TgaHeader rle;
  rle.type = 10;
  TgaHeader mapped;
  mapped.type = 1;
  mapped.depth = 8;
  mapped.map_type = 1;
  mapped.map_length = 256;
  mapped.map_bits = 24;
  TgaHeader no_picture;
  no_picture.type = 0;
  struct Case {
    std::vector<uint8_t> file;
    const char* message;
  };
  // In the first case, the run of 3 covers only three of the 4 pixels. The second case has 9 of 12
  // bytes. The third case has 100 bytes for a 768-byte map. The fourth case is type 0, which
  // ReadHeader refuses.
  const std::vector<Case> cases = {
      {MakeTga(rle, {0x82, 1, 2, 3}), "Stream read error in TGA file."},
      {MakeTga(TgaHeader{}, {1, 2, 3, 4, 5, 6, 7, 8, 9}), "Stream read error in TGA file."},
      {MakeTga(mapped, std::vector<uint8_t>(100, 0)), "Stream read error in TGA file."},
      {MakeTga(no_picture, std::vector<uint8_t>(12, 0)),
       "Cannot load image. Invalid or unexpected TGA image format."},
  };
  for (const Case& c : cases) {
    TTargaGraphic g;
    try {
      g.LoadFromBytes(c.file, {});
      ADD_FAILURE() << c.message;
    } catch (const EInvalidGraphic& e) {
      EXPECT_EQ(std::string(e.what()), c.message);
    }
    // A failed load leaves the graphic empty.
    EXPECT_TRUE(g.Empty());
  }
}

// A picture without a map still needs a valid entry size, and type 5 is not a known type.
TEST(TargaReaderTest, ContentTestWantsAColorMapEntrySize) {
  TgaHeader h;
  h.map_bits = 24;
  EXPECT_TRUE(TTargaGraphic::MatchesContent(MakeTga(h, kTwoRows)));
  h.map_bits = 0;
  EXPECT_FALSE(TTargaGraphic::MatchesContent(MakeTga(h, kTwoRows)));
  h.map_bits = 24;
  h.type = 5;
  EXPECT_FALSE(TTargaGraphic::MatchesContent(MakeTga(h, kTwoRows)));
}

}  // namespace
}  // namespace qvx
