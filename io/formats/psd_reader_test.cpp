/*
 * Builds small files in memory with MakePsd from a PsdLayout: header, optional colour data, a
 * six-byte image-resources section, an empty layer section, then raw or PackBits planes. Each test
 * loads them through TPSDGraphic and checks converted pixels, pixel formats, channel counts, error
 * messages, and detection by the standard format list.
 */
#include "io/formats/psd_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "imaging/errors.h"
#include "io/formats/standard_formats.h"

namespace qvx {
namespace {

using Bytes = std::vector<uint8_t>;

// Big-endian writers matching the reader's byte order.
void PutU16(Bytes& out, uint32_t v) {
  out.push_back(static_cast<uint8_t>(v >> 8));
  out.push_back(static_cast<uint8_t>(v));
}
void PutU32(Bytes& out, uint32_t v) {
  PutU16(out, v >> 16);
  PutU16(out, v & 0xFFFF);
}

// PackBits of one row: literal runs of at most 128 bytes.
Bytes PackBits(const Bytes& row) {
  Bytes out;
  for (size_t i = 0; i < row.size();) {
    // Counts how many bytes equal row[i], capped at 128.
    size_t n = 1;
    while (i + n < row.size() && row[i + n] == row[i] && n < 128) ++n;
    if (n >= 2) {
      // A run of n bytes is written as the count byte 1 − n and the value; e.g. {5, 5, 5} gives
      // 0xFE, 5.
      out.push_back(static_cast<uint8_t>(1 - static_cast<int>(n)));
      out.push_back(row[i]);
    } else {
      // A lone byte is a literal run of one: header 0, then the byte.
      out.push_back(0);
      out.push_back(row[i]);
    }
    i += n;
  }
  return out;
}

struct PsdLayout {
  // Trailing-underscore parameters let tests brace-initialise a layout while compression and
  // colour data take defaults.
  PsdLayout(int channels_, int width_, int height_, int depth_, int mode_,
            std::vector<Bytes> planes_, bool packbits_ = false, Bytes color_data_ = {})
      : channels(channels_),
        width(width_),
        height(height_),
        depth(depth_),
        mode(mode_),
        planes(std::move(planes_)),
        packbits(packbits_),
        color_data(std::move(color_data_)) {}
  int channels, width, height, depth, mode;
  std::vector<Bytes> planes;  // each: height rows of row bytes
  bool packbits = false;
  Bytes color_data;
};

Bytes MakePsd(const PsdLayout& s) {
  // Signature, version 1 and the six reserved bytes.
  Bytes psd = {'8', 'B', 'P', 'S', 0, 1, 0, 0, 0, 0, 0, 0};
  PutU16(psd, static_cast<uint32_t>(s.channels));
  PutU32(psd, static_cast<uint32_t>(s.height));
  PutU32(psd, static_cast<uint32_t>(s.width));
  PutU16(psd, static_cast<uint32_t>(s.depth));
  PutU16(psd, static_cast<uint32_t>(s.mode));
  PutU32(psd, static_cast<uint32_t>(s.color_data.size()));
  psd.insert(psd.end(), s.color_data.begin(), s.color_data.end());
  // A non-empty resources section, so the reader must skip it by its length.
  PutU32(psd, 6);  // image resources: skipped
  psd.insert(psd.end(), {'8', 'B', 'I', 'M', 0, 0});
  PutU32(psd, 0);  // no layers
  // Written after the empty layer section, where ReadHeader looks for it.
  PutU16(psd, s.packbits ? 1 : 0);
  // Same formula as the reader, so the planes are split into rows the way it expects.
  const size_t row_bytes = (static_cast<size_t>(s.width) * s.depth + 7) / 8;
  if (!s.packbits) {
    for (const Bytes& plane : s.planes) psd.insert(psd.end(), plane.begin(), plane.end());
    return psd;
  }
  std::vector<Bytes> rows;
  // Rows are collected plane by plane so the length table has the same order the reader indexes:
  // plane × height + y.
  for (const Bytes& plane : s.planes)
    for (int y = 0; y < s.height; ++y)
      rows.push_back(PackBits(Bytes(plane.begin() + static_cast<ptrdiff_t>(y * row_bytes),
                                    plane.begin() + static_cast<ptrdiff_t>((y + 1) * row_bytes))));
  // All lengths first, then all packed rows, as the reader expects.
  for (const Bytes& row : rows) PutU16(psd, static_cast<uint32_t>(row.size()));
  for (const Bytes& row : rows) psd.insert(psd.end(), row.begin(), row.end());
  return psd;
}

// v × 257 puts v in both bytes, and v × 257 × 255 ÷ 65535 = v, so 16-bit planes decode to the same
// 8-bit values; e.g. 200 → 51400 → 200.
Bytes Wide(const Bytes& plane) {
  Bytes out;
  for (uint8_t v : plane) PutU16(out, v * 257u);
  return out;
}

// Stored values are 255 − ink, e.g. ink 100 is stored as 155; every pixel is checked raw and
// packed, at 8 and 16 bits.
TEST(PsdReaderTest, CmykChannelsAreStoredInverted) {
  // Inks (C, M, Y, K): none; full cyan; full black; (100, 50, 0, 20).
  const PsdLayout layout{
      4, 4, 1,
      8, 4, {{255, 0, 255, 155}, {255, 255, 255, 205}, {255, 255, 255, 255}, {255, 255, 0, 235}}};
  for (bool packbits : {false, true})
    for (int depth : {8, 16}) {
      PsdLayout s = layout;
      s.packbits = packbits;
      s.depth = depth;
      if (depth == 16)
        for (Bytes& plane : s.planes) plane = Wide(plane);
      TPSDGraphic g;
      // Loads the file in `s`, which has the current compression and depth, not the 8-bit
      // `layout`.
      g.LoadFromBytes(MakePsd(s), {});
      ASSERT_EQ(g.PixelFormat(), TPixelFormat::pf24bit);
      EXPECT_EQ(g.PixelColor(0, 0), RGBColor(255, 255, 255));
      EXPECT_EQ(g.PixelColor(1, 0), RGBColor(0, 255, 255));
      EXPECT_EQ(g.PixelColor(2, 0), RGBColor(0, 0, 0));
      // 255 − ink − k + ink × k ÷ 255, in integers.
      EXPECT_EQ(g.PixelColor(3, 0), RGBColor(142, 188, 235)) << packbits << depth;
    }
}

// Pixel 0 is L 100, a 0, b 0 (white), and pixel 1 is L 0 (black).
TEST(PsdReaderTest, LabPixelsConvertFromByteRangeLightness) {
  // (L, a, b) stored as L × 2.55 and a, b + 128.
  PsdLayout s{3, 3, 1, 8, 9, {{255, 0, 128}, {128, 128, 168}, {128, 128, 88}}};
  for (int depth : {8, 16}) {
    PsdLayout t = s;
    t.depth = depth;
    if (depth == 16)
      for (Bytes& plane : t.planes) plane = Wide(plane);
    TPSDGraphic g;
    g.LoadFromBytes(MakePsd(t), {});
    EXPECT_EQ(g.PixelColor(0, 0), RGBColor(255, 255, 255));
    EXPECT_EQ(g.PixelColor(1, 0), RGBColor(0, 0, 0));
    // L 50.196, a 40, b −40: X 0.27546, Y 0.18583, Z 0.45771 (CIE D65
    // white), then the matrix: red 78.35, green 29.72, blue 125.84.
    EXPECT_EQ(g.PixelColor(2, 0), RGBColor(78, 30, 126)) << depth;
  }
}

// Packed, 2 × 2, five channels; only the first four planes are read.
TEST(PsdReaderTest, RgbWithAlphaAndExtraChannels) {
  // Five channels: RGB, alpha and a spot channel that is not read.
  const PsdLayout s{
      5,
      2,
      2,
      8,
      3,
      {{10, 20, 30, 40}, {50, 60, 70, 80}, {90, 100, 110, 120}, {255, 128, 0, 1}, {9, 9, 9, 9}},
      true};
  TPSDGraphic g;
  g.LoadFromBytes(MakePsd(s), {});
  ASSERT_EQ(g.PixelFormat(), TPixelFormat::pf32bit);
  // Pixel (1, 1) is the fourth value of each plane: R 40, G 80, B 120, A 1, stored with blue in
  // the low byte.
  EXPECT_EQ(g.RawPixel(1, 1), 120u | 80u << 8 | 40u << 16 | 1u << 24);
  // The channel count keeps the stored 5 even though samples per pixel stops at 4.
  EXPECT_EQ(g.Properties().channels, 5);

  // Three 16-bit planes; RGB keeps its stored depth on the source side and is converted to 8 bits.
  const PsdLayout rgb16{3, 2, 1, 16, 3, {Wide({1, 2}), Wide({3, 4}), Wide({5, 250})}};
  g.LoadFromBytes(MakePsd(rgb16), {});
  ASSERT_EQ(g.PixelFormat(), TPixelFormat::pf24bit);
  EXPECT_EQ(g.PixelColor(1, 0), RGBColor(2, 4, 250));
}

TEST(PsdReaderTest, IndexedGrayAndBitmapModes) {
  // Red ramps up, green ramps down, blue is constant, so index 200 maps to (200, 55, 7).
  Bytes map(768);
  for (int i = 0; i < 256; ++i)
    map[i] = uint8_t(i), map[256 + i] = uint8_t(255 - i), map[512 + i] = 7;
  TPSDGraphic g;
  g.LoadFromBytes(MakePsd(PsdLayout{1, 2, 1, 8, 2, {{3, 200}}, false, map}), {});
  ASSERT_EQ(g.PixelFormat(), TPixelFormat::pf8bit);
  EXPECT_EQ(g.PixelColor(1, 0), RGBColor(200, 55, 7));

  // A 16-bit gray file with 2 channels; only the first plane is read, so 200 stays 200.
  g.LoadFromBytes(MakePsd(PsdLayout{2, 2, 1, 16, 1, {Wide({3, 200}), Wide({1, 1})}}), {});
  EXPECT_EQ(g.PixelColor(1, 0), RGBColor(200, 200, 200));

  // Bitmap mode: a set bit is black.
  g.LoadFromBytes(MakePsd(PsdLayout{1, 10, 1, 1, 0, {{0x80, 0x40}}, true}), {});
  ASSERT_EQ(g.PixelFormat(), TPixelFormat::pf1bit);
  EXPECT_EQ(g.PixelColor(0, 0), RGBColor(0, 0, 0));
  EXPECT_EQ(g.PixelColor(1, 0), RGBColor(255, 255, 255));
  EXPECT_EQ(g.PixelColor(9, 0), RGBColor(0, 0, 0));
}

TEST(PsdReaderTest, BrokenFilesFailWithTheirMessages) {
  // Returns the error message, or "loaded", and checks that a failed load leaves the graphic
  // empty.
  auto failure = [](const Bytes& psd) -> std::string {
    TPSDGraphic g;
    try {
      g.LoadFromBytes(psd, {});
    } catch (const EQvxError& e) {
      EXPECT_TRUE(g.Empty());
      return e.what();
    }
    return "loaded";
  };
  const PsdLayout gray{1, 4, 2, 8, 1, {{1, 2, 3, 4, 5, 6, 7, 8}}, true};
  Bytes zip = MakePsd(gray);
  // 26 header bytes, colour length 4, resources 4 + 6, layer length 4, then the low byte of the
  // compression field.
  zip[26 + 4 + 4 + 6 + 4 + 1] = 2;  // compression: ZIP
  EXPECT_EQ(failure(zip),
            "Cannot load image. The compression scheme is not supported for PSD or PDD files.");
  Bytes cut = MakePsd(gray);
  // Removing packed bytes makes PlaneRows find a row past the end.
  cut.resize(cut.size() - 3);
  EXPECT_EQ(failure(cut), "Stream read error in PSD or PDD file.");
  // A depth of 32 passes ReadHeader but fails the depth check.
  EXPECT_EQ(failure(MakePsd(PsdLayout{1, 1, 1, 32, 1, {{0, 0, 0, 0}}})),
            "Invalid color format in PSD or PDD file.");
  // Indexed mode with no colour data fails the 768-byte palette check.
  EXPECT_EQ(failure(MakePsd(PsdLayout{1, 1, 1, 8, 2, {{0}}})),
            "Cannot load image. Palette in PSD or PDD file is invalid.");
  const Bytes whole = MakePsd(gray);
  // 30 bytes stop after the colour-data length, so ReadHeader returns false when the resources
  // length is missing.
  EXPECT_EQ(failure(Bytes(whole.begin(), whole.begin() + 30)),
            "Cannot load image. Invalid or unexpected PSD or PDD image format.");
}

TEST(PsdReaderTest, RegistryFindsPsdByContent) {
  const TFileFormatList list = MakeStandardFormatList();
  // Detection uses content alone, through MatchesContent.
  const TGraphicClass* found = list.ClassForStream(MakePsd(PsdLayout{1, 1, 1, 8, 1, {{0}}}));
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found->name, "TPSDGraphic");
}

}  // namespace
}  // namespace qvx
