#include "io/formats/pcx_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "imaging/errors.h"
#include "io/formats/standard_formats.h"
#include "io/picture_loader.h"
#include "io/test_pictures.h"

namespace qvx {
namespace {

using Bytes = std::vector<uint8_t>;

void PutU16(Bytes& out, size_t pos, int v) {
  out[pos] = static_cast<uint8_t>(v);
  out[pos + 1] = static_cast<uint8_t>(v >> 8);
}

// PCX run-length coding of one block: every byte as a run of 1 or more, so
// runs of equal bytes cross row ends as encoders are allowed to.
Bytes RleEncode(const Bytes& raw) {
  Bytes out;
  for (size_t i = 0; i < raw.size();) {
    size_t n = 1;
    while (i + n < raw.size() && raw[i + n] == raw[i] && n < 63) ++n;
    if (n > 1 || raw[i] >= 0xC0) out.push_back(static_cast<uint8_t>(0xC0 | n));
    out.push_back(raw[i]);
    i += n;
  }
  return out;
}

// A PCX file: `planes` of `bits` each, rows of bytes_per_line per plane
// already laid out in `raw` (row by row, plane by plane).
Bytes MakePcx(int width, int height, int bits, int planes, int bytes_per_line, const Bytes& raw,
              bool rle = true, int version = 5) {
  Bytes pcx(128, 0);
  pcx[0] = 10;
  pcx[1] = static_cast<uint8_t>(version);
  pcx[2] = rle ? 1 : 0;
  pcx[3] = static_cast<uint8_t>(bits);
  PutU16(pcx, 8, width - 1);
  PutU16(pcx, 10, height - 1);
  PutU16(pcx, 12, 300);
  PutU16(pcx, 14, 150);
  for (int i = 0; i < 48; ++i) pcx[16 + i] = static_cast<uint8_t>(i * 5);
  pcx[65] = static_cast<uint8_t>(planes);
  PutU16(pcx, 66, bytes_per_line);
  PutU16(pcx, 68, 1);
  const Bytes body = rle ? RleEncode(raw) : raw;
  pcx.insert(pcx.end(), body.begin(), body.end());
  return pcx;
}

Bytes WithTrailingPalette(Bytes pcx) {
  pcx.push_back(12);
  for (int i = 0; i < 256; ++i)
    pcx.insert(pcx.end(), {uint8_t(i), uint8_t(255 - i), uint8_t(i / 2)});
  return pcx;
}

Bytes EightBitImage(int height, int bytes_per_line) {
  Bytes raw;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < bytes_per_line; ++x)
      raw.push_back(static_cast<uint8_t>(x < 3 ? 200 : x * 10 + y));
  return raw;
}

TEST(PcxReaderTest, EightBitImageTakesThePaletteAfterTheMarker) {
  const Bytes raw = EightBitImage(3, 6);
  TPCXGraphic g;
  g.LoadFromBytes(WithTrailingPalette(MakePcx(5, 3, 8, 1, 6, raw)), {});
  ASSERT_EQ(g.PixelFormat(), TPixelFormat::pf8bit);
  ASSERT_EQ(g.Width(), 5);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 5; ++x) EXPECT_EQ(g.RawPixel(x, y), raw[static_cast<size_t>(y * 6 + x)]);
  EXPECT_EQ(g.Palette()[200], RGBColor(200, 55, 100));
  EXPECT_FLOAT_EQ(g.Properties().x_resolution, 300);

  // Without the marker and with palette type 2 the picture is gray.
  Bytes gray = MakePcx(5, 3, 8, 1, 6, raw);
  PutU16(gray, 68, 2);
  g.LoadFromBytes(gray, {});
  EXPECT_EQ(g.Palette()[200], RGBColor(200, 200, 200));
}

TEST(PcxReaderTest, ThreePlanesOfEightBitsBecome24BitPixels) {
  Bytes raw;  // per row: red plane, green plane, blue plane (4 bytes each)
  for (int y = 0; y < 2; ++y)
    for (int plane = 0; plane < 3; ++plane)
      for (int x = 0; x < 4; ++x) raw.push_back(static_cast<uint8_t>(plane * 80 + x * 10 + y));
  TPCXGraphic g;
  g.LoadFromBytes(MakePcx(3, 2, 8, 3, 4, raw), {});
  ASSERT_EQ(g.PixelFormat(), TPixelFormat::pf24bit);
  EXPECT_EQ(g.PixelColor(2, 1), RGBColor(21, 101, 181));
}

TEST(PcxReaderTest, FourBitPlanesMergeIntoFourBitPixels) {
  // 9 pixels of value x % 16 over 4 planes of 2 bytes.
  Bytes raw(8, 0);
  for (int x = 0; x < 9; ++x)
    for (int p = 0; p < 4; ++p)
      if ((x >> p) & 1)
        raw[static_cast<size_t>(p * 2 + x / 8)] |= static_cast<uint8_t>(0x80 >> (x % 8));
  TPCXGraphic g;
  g.LoadFromBytes(MakePcx(9, 1, 1, 4, 2, raw, false), {});
  ASSERT_EQ(g.PixelFormat(), TPixelFormat::pf4bit);
  for (int x = 0; x < 9; ++x) EXPECT_EQ(g.RawPixel(x, 0), static_cast<uint32_t>(x % 16));
  EXPECT_EQ(g.Palette()[3], RGBColor(45, 50, 55));  // the header's 16 entries

  // Version 3 files have no palette: the 16 system colours.
  g.LoadFromBytes(MakePcx(9, 1, 1, 4, 2, raw, false, 3), {});
  EXPECT_EQ(g.Palette()[9], RGBColor(255, 0, 0));
}

TEST(PcxReaderTest, OneBitImageIsBlackAndWhite) {
  TPCXGraphic g;
  g.LoadFromBytes(MakePcx(10, 2, 1, 1, 2, {0xA5, 0xC0, 0x0F, 0x00}), {});
  ASSERT_EQ(g.PixelFormat(), TPixelFormat::pf1bit);
  EXPECT_EQ(g.RawPixel(0, 0), 1u);
  EXPECT_EQ(g.RawPixel(1, 0), 0u);
  EXPECT_EQ(g.RawPixel(9, 0), 1u);
  EXPECT_EQ(g.RawPixel(4, 1), 1u);
  EXPECT_EQ(g.Palette()[1], RGBColor(255, 255, 255));
}

TEST(PcxReaderTest, BrokenFilesFailWithTheirMessages) {
  auto failure = [](const Bytes& pcx) -> std::string {
    TPCXGraphic g;
    try {
      g.LoadFromBytes(pcx, {});
    } catch (const EQvxError& e) {
      EXPECT_TRUE(g.Empty());
      return e.what();
    }
    return "loaded";
  };
  const Bytes raw = EightBitImage(3, 6);
  Bytes screen = MakePcx(5, 3, 8, 1, 6, raw);
  screen[0] = 12;  // passes the content test, not the header
  EXPECT_TRUE(TPCXGraphic::MatchesContent(screen));
  EXPECT_EQ(failure(screen), "Cannot load image. Invalid or unexpected PCX or SCR image format.");
  EXPECT_EQ(failure(MakePcx(5, 3, 8, 2, 6, Bytes(36, 1))), "Invalid color format in PCX file.");
  Bytes truncated = MakePcx(5, 3, 8, 1, 6, raw, false);
  truncated.resize(truncated.size() - 2);
  EXPECT_EQ(failure(truncated), "Stream read error in PCX file.");
  // A header promising far more rows than the run-length data can hold.
  Bytes tall = MakePcx(5, 3, 8, 1, 6, raw);
  PutU16(tall, 10, 60000);
  EXPECT_EQ(failure(tall), "Stream read error in PCX file.");
}

TEST(PcxReaderTest, WrongExtensionIsFoundByContent) {
  const TFileFormatList formats = MakeStandardFormatList();
  test::ScratchFolder folder;
  TPicture picture;
  TImageFileInfo info;
  const Bytes pcx = WithTrailingPalette(MakePcx(5, 3, 8, 1, 6, EightBitImage(3, 6)));
  LoadPictureFile(formats, picture, folder.Write("picture.gif", pcx), info);
  EXPECT_TRUE(info.loaded_by_content);
  EXPECT_EQ(info.format_number, 5);
  EXPECT_EQ(info.width, 5);
}

}  // namespace
}  // namespace qvx
