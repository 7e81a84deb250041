/*
 * Builds PNG files in memory from a PngLayout, then loads them through TPNGGraphic and checks
 * pixel formats, palettes, gamma, resolution, interlacing and the messages of damaged files. Each
 * file is built the same way: samples are packed per row, filtered with the five filters in turn,
 * deflated by zlib and split over two IDAT chunks with CRCs. MakePng is the one encoder every test
 * goes through. LoadError wraps a load and returns its error text, or an empty string when the
 * load succeeds.
 */
#include "io/formats/png_reader.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "imaging/errors.h"
#include "io/formats/standard_formats.h"

namespace qvx {
namespace {

using Bytes = std::vector<uint8_t>;

// Big-endian, most significant byte first, as PNG stores every length and number; 100000 becomes
// 00 01 86 A0.
void PutU32(Bytes& out, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(v >> shift));
}

// A chunk is length, type, body and CRC; the CRC covers type and body but not the length, so the
// type is joined to the body before crc32 runs over both.
void PutChunk(Bytes& out, std::string_view type, const Bytes& body) {
  PutU32(out, static_cast<uint32_t>(body.size()));
  Bytes typed(type.begin(), type.end());
  typed.insert(typed.end(), body.begin(), body.end());
  out.insert(out.end(), typed.begin(), typed.end());
  PutU32(out, static_cast<uint32_t>(crc32(0L, typed.data(), static_cast<uInt>(typed.size()))));
}

// Applies PNG filter `type` to one row of raw bytes (the encoder's side).
Bytes FilterRow(int type, const Bytes& raw, const Bytes& prior, size_t bpp) {
  // The filter type byte leads each filtered row.
  Bytes out{static_cast<uint8_t>(type)};
  for (size_t i = 0; i < raw.size(); ++i) {
    // a is the byte bpp positions left in this row, b the byte above and c the byte above-left;
    // bytes left of the first pixel count as zero.
    const int a = i >= bpp ? raw[i - bpp] : 0, b = prior[i], c = i >= bpp ? prior[i - bpp] : 0;
    int predictor = 0;
    if (type == 1) predictor = a;
    if (type == 2) predictor = b;
    // Integer division floors, matching the average filter's floor((a + b) / 2).
    if (type == 3) predictor = (a + b) / 2;
    if (type == 4) {
      // Paeth: with p = a + b − c these are |p − a|, |p − b| and |p − c|, and ties go to a, then
      // b; for a = 10, b = 20, c = 15 they are 5, 5 and 0, so c is chosen.
      const int pa = std::abs(b - c), pb = std::abs(a - c), pc = std::abs(a + b - 2 * c);
      predictor = (pa <= pb && pa <= pc) ? a : (pb <= pc ? b : c);
    }
    // The uint8_t cast wraps the difference modulo 256, as the decoder's addition undoes it.
    out.push_back(static_cast<uint8_t>(raw[i] - predictor));
  }
  return out;
}

// A PNG picture described by its samples: sample(x, y, s) for each of the
// colour type's samples; rows use the five filters in turn.
struct PngLayout {
  // The defaults describe a 4×3 8-bit RGB picture.
  int width = 4, height = 3, depth = 8, color_type = 2;
  bool interlaced = false;
  // The default samples can pass the depth's maximum; PackRow masks each one, so at depth 8 the
  // value 300 wraps to 44.
  std::function<uint32_t(int, int, int)> sample = [](int x, int y, int s) {
    return static_cast<uint32_t>(x * 40 + y * 7 + s * 90);
  };
  std::vector<std::pair<std::string, Bytes>> chunks_before_data;  // e.g. PLTE, gAMA
};

PngLayout Layout(int width, int height, int depth, int color_type,
                 std::vector<std::pair<std::string, Bytes>> chunks = {}) {
  PngLayout layout;
  layout.width = width;
  layout.height = height;
  layout.depth = depth;
  layout.color_type = color_type;
  layout.chunks_before_data = std::move(chunks);
  return layout;
}

// Samples per pixel for colour types 2 (RGB), 4 (gray with alpha) and 6 (RGBA); gray and indexed
// pictures take one.
int SamplesOf(int color_type) {
  return color_type == 2 ? 3 : color_type == 4 ? 2 : color_type == 6 ? 4 : 1;
}

Bytes PackRow(const PngLayout& layout, const std::vector<int>& xs, int y) {
  const int samples = SamplesOf(layout.color_type);
  // Each sample is masked to the depth: at depth 4 a value of 300 keeps its low four bits, 12.
  const uint32_t max = (1u << layout.depth) - 1;
  Bytes out;
  int bit = 0;
  for (int x : xs)
    for (int s = 0; s < samples; ++s) {
      const uint32_t v = layout.sample(x, y, s) & max;
      if (layout.depth == 16) {
        out.push_back(static_cast<uint8_t>(v >> 8));
        out.push_back(static_cast<uint8_t>(v));
      } else if (layout.depth == 8) {
        out.push_back(static_cast<uint8_t>(v));
      } else {
        // Depths below 8 pack most significant bits first; a fresh zero byte starts at each byte
        // boundary, so a row's last byte is zero-padded. At depth 2 the fourth sample lands at
        // shift 8 − 2 − 6 = 0.
        if (bit % 8 == 0) out.push_back(0);
        out.back() |= static_cast<uint8_t>(v << (8 - layout.depth - bit % 8));
        bit += layout.depth;
      }
    }
  return out;
}

Bytes MakePng(const PngLayout& layout) {
  Bytes filtered;
  // Bytes per complete pixel, at least 1, as the filters' left-neighbour distance: 16-bit RGBA
  // gives 8, while 2-bit gray gives 2 × 1 ÷ 8 = 0, raised to 1.
  const size_t bpp = std::max(1, layout.depth * SamplesOf(layout.color_type) / 8);
  struct P {
    int x0, y0, dx, dy;
  };
  // Adam7's seven passes as start column, start row, column step and row step; a plain picture is
  // one pass over every pixel.
  const std::vector<P> passes =
      layout.interlaced ? std::vector<P>{{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                         {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}}
                        : std::vector<P>{{0, 0, 1, 1}};
  // The counter runs on across rows and passes, so rows cycle through filter types 0 to 4
  // throughout.
  int filter = 0;
  for (const P& p : passes) {
    std::vector<int> xs;
    for (int x = p.x0; x < layout.width; x += p.dx) xs.push_back(x);
    // A pass with no columns, as in pictures narrower than 5 pixels for the second pass,
    // contributes no rows and no filter bytes.
    if (xs.empty()) continue;
    Bytes prior;
    for (int y = p.y0; y < layout.height; y += p.dy) {
      Bytes raw = PackRow(layout, xs, y);
      // Each pass starts with an all-zero prior row of its own row length.
      if (prior.empty()) prior.assign(raw.size(), 0);
      Bytes row = FilterRow(filter++ % 5, raw, prior, bpp);
      filtered.insert(filtered.end(), row.begin(), row.end());
      prior = raw;
    }
  }
  // compress writes the zlib wrapper that IDAT data carries; packed_size comes back as the true
  // length.
  uLongf packed_size = compressBound(static_cast<uLong>(filtered.size()));
  Bytes packed(packed_size);
  compress(packed.data(), &packed_size, filtered.data(), static_cast<uLong>(filtered.size()));
  packed.resize(packed_size);

  Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  Bytes ihdr;
  PutU32(ihdr, static_cast<uint32_t>(layout.width));
  PutU32(ihdr, static_cast<uint32_t>(layout.height));
  // Compression method and filter method 0, the only ones PNG defines, then the interlace flag.
  ihdr.insert(ihdr.end(),
              {static_cast<uint8_t>(layout.depth), static_cast<uint8_t>(layout.color_type), 0, 0,
               static_cast<uint8_t>(layout.interlaced ? 1 : 0)});
  PutChunk(png, "IHDR", ihdr);
  // Extra chunks such as PLTE or gAMA sit between IHDR and the image data.
  for (const auto& [type, body] : layout.chunks_before_data) PutChunk(png, type, body);
  // Two IDAT chunks, to cross a chunk boundary inside the stream.
  const size_t half = packed.size() / 2;
  PutChunk(png, "IDAT", Bytes(packed.begin(), packed.begin() + static_cast<ptrdiff_t>(half)));
  PutChunk(png, "IDAT", Bytes(packed.begin() + static_cast<ptrdiff_t>(half), packed.end()));
  PutChunk(png, "IEND", {});
  return png;
}

// Entry i is (16i, 8i, 255 − i), so all sixteen 4-bit indices have a distinct colour.
Bytes GrayPalette16() {
  Bytes plte;
  for (int i = 0; i < 16; ++i)
    plte.insert(plte.end(), {uint8_t(i * 16), uint8_t(i * 8), uint8_t(255 - i)});
  return plte;
}

// Tests treat the empty return as a successful load; after a failure the graphic must also be
// empty.
std::string LoadError(const Bytes& png) {
  TPNGGraphic graphic;
  try {
    graphic.LoadFromBytes(png, {});
  } catch (const EQvxError& e) {
    EXPECT_TRUE(graphic.Empty());
    return e.what();
  }
  return "";
}

TEST(PngReaderTest, SixteenBitRgbaBecomes32BitBgraWith8BitSamples) {
  PngLayout layout = Layout(3, 2, 16, 6);
  // The largest sample is 2 × 20000 + 300 + 3 × 5000 = 55300, under 65536, so no masking happens.
  layout.sample = [](int x, int y, int s) {
    return static_cast<uint32_t>(x * 20000 + y * 300 + s * 5000);
  };
  TPNGGraphic g;
  g.LoadFromBytes(MakePng(layout), {});
  ASSERT_EQ(g.PixelFormat(), TPixelFormat::pf32bit);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) {
      // Expected 8-bit values use truncating division: 20000 × 255 ÷ 65535 gives 77.
      auto eight = [&](int s) { return layout.sample(x, y, s) * 255 / 65535; };
      // Blue in the low byte, then green and red, with alpha in the high byte.
      EXPECT_EQ(g.RawPixel(x, y), eight(2) | eight(1) << 8 | eight(0) << 16 | eight(3) << 24)
          << x << "," << y;
    }
  // The file's four 16-bit samples, not the bitmap's 32 bits.
  EXPECT_EQ(g.ImageBitsPerPixel(), 64);
  EXPECT_TRUE(g.Properties().has_alpha);
}

TEST(PngReaderTest, TwoBitGrayBecomesFourBitBitmap) {
  // Five 2-bit pixels take 10 bits, so each packed row is two bytes with four padding bits.
  PngLayout layout = Layout(5, 2, 2, 0);
  layout.sample = [](int x, int y, int) { return static_cast<uint32_t>((x + y) % 4); };
  TPNGGraphic g;
  g.LoadFromBytes(MakePng(layout), {});
  ASSERT_EQ(g.PixelFormat(), TPixelFormat::pf4bit);
  ASSERT_EQ(g.Palette().size(), 4u);
  EXPECT_EQ(g.Palette()[3], RGBColor(255, 255, 255));
  for (int x = 0; x < 5; ++x) EXPECT_EQ(g.RawPixel(x, 1), static_cast<uint32_t>((x + 1) % 4));
}

TEST(PngReaderTest, GammaChunkPassesColorsThroughTheGammaTable) {
  // A file gamma of 1.0 against the display's 2.2: value^(1/2.2).
  Bytes gama;
  // gAMA stores gamma times 100000.
  PutU32(gama, 100000);
  PngLayout layout = Layout(2, 1, 8, 2);
  layout.chunks_before_data = {{"gAMA", gama}};
  layout.sample = [](int x, int, int s) { return static_cast<uint32_t>(x * 64 + s * 30); };
  TPNGGraphic g;
  g.LoadFromBytes(MakePng(layout), {});
  EXPECT_FLOAT_EQ(g.Properties().file_gamma, 1.0f);
  auto expected = [](double v) { return std::lround(std::pow(v / 255, 1 / 2.2) * 255); };
  // Pixel (1, 0) has samples 64, 94 and 124 from x × 64 + s × 30.
  const TColor c = g.PixelColor(1, 0);
  EXPECT_EQ(RedOf(c), expected(64));
  EXPECT_EQ(GreenOf(c), expected(94));
  EXPECT_EQ(BlueOf(c), expected(124));

  // Gray pictures take the curve through their palette.
  layout.color_type = 0;
  g.LoadFromBytes(MakePng(layout), {});
  // At 8-bit gray, pixel (1, 0) holds 64, so palette entry 64 carries the curve.
  EXPECT_EQ(RedOf(g.Palette()[64]), expected(64));
}

TEST(PngReaderTest, PhysicalPixelChunkStatesTheResolutionOnlyInMetres) {
  // pHYs body: pixels per unit in x and y, then the unit byte, where 1 means the metre.
  auto phys = [](uint32_t x, uint32_t y, uint8_t unit) {
    Bytes body;
    PutU32(body, x);
    PutU32(body, y);
    body.push_back(unit);
    return body;
  };
  PngLayout layout = Layout(2, 1, 8, 2);
  TPNGGraphic g;
  // 11811 pixels per metre is 11811 × 0.0254 ≈ 300 per inch; 3937 gives about 100.
  layout.chunks_before_data = {{"pHYs", phys(11811, 3937, 1)}};
  g.LoadFromBytes(MakePng(layout), {});
  ASSERT_TRUE(g.StatedResolution());
  EXPECT_NEAR(g.StatedResolution()->x, 300, 0.01);
  EXPECT_NEAR(g.StatedResolution()->y, 100, 0.01);
  layout.chunks_before_data = {{"pHYs", phys(2, 1, 0)}};  // an aspect ratio only
  g.LoadFromBytes(MakePng(layout), {});
  EXPECT_FALSE(g.StatedResolution());
  // The graphic is reused, so an earlier resolution must not survive a file without pHYs.
  layout.chunks_before_data = {};
  g.LoadFromBytes(MakePng(layout), {});
  EXPECT_FALSE(g.StatedResolution());
}

TEST(PngReaderTest, InterlacedEqualsNonInterlaced) {
  struct Case {
    int color_type, depth, width, height;
  };
  // Sizes under 8 leave some Adam7 passes empty; 1×1 fills only the first pass, and odd widths
  // leave partial last bytes at depths 1, 2 and 4.
  const Case cases[] = {{2, 8, 13, 11}, {0, 1, 9, 10}, {3, 4, 17, 9}, {6, 16, 7, 5},
                        {4, 8, 3, 2},   {0, 16, 1, 1}, {3, 2, 10, 3}, {2, 16, 8, 8}};
  for (const Case& c : cases) {
    PngLayout layout = Layout(c.width, c.height, c.depth, c.color_type);
    // Indexed cases need a palette; samples masked to 4 or 2 bits stay within its 16 entries.
    if (c.color_type == 3) layout.chunks_before_data = {{"PLTE", GrayPalette16()}};
    layout.sample = [](int x, int y, int s) {
      return static_cast<uint32_t>(x * 37 + y * 101 + s * 59);
    };
    TPNGGraphic plain, interlaced;
    plain.LoadFromBytes(MakePng(layout), {});
    layout.interlaced = true;
    interlaced.LoadFromBytes(MakePng(layout), {});
    SCOPED_TRACE(testing::Message() << "type " << c.color_type << " depth " << c.depth);
    ASSERT_EQ(plain.PixelFormat(), interlaced.PixelFormat());
    EXPECT_TRUE(interlaced.Properties().interlaced);
    EXPECT_EQ(plain.Palette(), interlaced.Palette());
    for (int y = 0; y < c.height; ++y)
      for (int x = 0; x < c.width; ++x) ASSERT_EQ(plain.RawPixel(x, y), interlaced.RawPixel(x, y));
  }
}

TEST(PngReaderTest, IndexedPictureUsesThePaletteChunk) {
  PngLayout layout = Layout(4, 4, 4, 3);
  // tRNS holds alphas for the first two palette entries and bKGD names index 3; both must come
  // back as stored.
  layout.chunks_before_data = {{"PLTE", GrayPalette16()}, {"tRNS", {0, 128}}, {"bKGD", {3}}};
  layout.sample = [](int x, int y, int) { return static_cast<uint32_t>(x + 4 * y); };
  TPNGGraphic g;
  g.LoadFromBytes(MakePng(layout), {});
  ASSERT_EQ(g.PixelFormat(), TPixelFormat::pf4bit);
  // Pixel (2, 3) holds index 2 + 4 × 3 = 14, so its colour is palette entry 14.
  EXPECT_EQ(g.PixelColor(2, 3), RGBColor(14 * 16, 14 * 8, 255 - 14));
  EXPECT_EQ(g.Transparency(), (Bytes{0, 128}));
  EXPECT_EQ(g.Background(), (Bytes{3}));
}

TEST(PngReaderTest, DamagedFilesFailWithTheirMessages) {
  const Bytes good = MakePng(Layout(4, 3, 8, 2));
  Bytes bad_crc = good;
  bad_crc[bad_crc.size() - 20] ^= 1;  // inside the second IDAT
  // An uppercase first letter marks a chunk type critical, so an unknown one must stop the load;
  // the lowercase qvXq below is ancillary and is skipped.
  Bytes critical = MakePng(Layout(4, 3, 8, 2, {{"QVXq", {1, 2}}}));
  // Ten bytes are not a whole number of three-byte entries.
  Bytes bad_palette = MakePng(Layout(4, 3, 8, 3, {{"PLTE", Bytes(10, 0)}}));
  Bytes no_palette = MakePng(Layout(4, 3, 8, 3));
  // Dropping 30 bytes removes the 12-byte IEND and the tail of the second IDAT.
  Bytes truncated(good.begin(), good.end() - 30);
  // IHDR layout: signature 0 to 7, length at 8, type at 12, data 16 to 28 with the depth at 24,
  // CRC at 29 over the 17 bytes of type and data.
  Bytes odd_depth = MakePng(Layout(4, 3, 8, 2));
  odd_depth[24] = 4;  // RGB at 4 bits
  {
    // Fix the IHDR CRC after changing the depth.
    const uLong crc = crc32(0L, odd_depth.data() + 12, 17);
    for (int i = 0; i < 4; ++i) odd_depth[29 + i] = static_cast<uint8_t>(crc >> (24 - 8 * i));
  }
  EXPECT_EQ(LoadError(bad_crc), "Cannot load image. CRC error found in PNG file.");
  EXPECT_EQ(LoadError(critical), "Cannot load PNG image. Unexpected but critical chunk detected.");
  EXPECT_EQ(LoadError(bad_palette), "Cannot load image. Palette in PNG file is invalid.");
  EXPECT_EQ(LoadError(no_palette), "Cannot load image. Palette in PNG file is invalid.");
  EXPECT_EQ(LoadError(truncated), "Stream read error in PNG file.");
  EXPECT_EQ(LoadError(odd_depth), "Invalid color format in PNG file.");
  // Twenty bytes end inside the IHDR data.
  EXPECT_EQ(LoadError(Bytes(good.begin(), good.begin() + 20)),
            "Cannot load image. Invalid or unexpected PNG image format.");
  // An unknown ancillary chunk is skipped.
  EXPECT_EQ(LoadError(MakePng(Layout(4, 3, 8, 2, {{"qvXq", {1}}}))), "");
}

TEST(PngReaderTest, HugeWidthFailsBeforeAllocating) {
  Bytes png = MakePng(Layout(1, 1, 16, 6));
  // Bytes 16 to 19 are the IHDR width, here 2^31 − 1; the recomputed CRC leaves the size as the
  // only thing to refuse.
  png[16] = 0x7F, png[17] = 0xFF, png[18] = 0xFF, png[19] = 0xFF;
  const uLong crc = crc32(0L, png.data() + 12, 17);
  for (int i = 0; i < 4; ++i) png[29 + i] = static_cast<uint8_t>(crc >> (24 - 8 * i));
  TPNGGraphic g;
  try {
    g.LoadFromBytes(png, {});
    FAIL() << "loaded";
  } catch (const EInvalidGraphic& e) {
    EXPECT_EQ(e.fault(), GraphicFault::kTooLarge);
  }
  // The width is still recorded, so the header was read before the size was refused.
  EXPECT_EQ(g.Properties().width, 0x7FFFFFFF);
}

TEST(PngReaderTest, CorruptDeflateDataRaisesTheDecoderError) {
  Bytes png = MakePng(Layout(40, 40, 8, 2));
  // Overwrite the zlib header of the first IDAT (at 8 + 25 + 8).
  png[41] = 0xFF;
  // The first IDAT's length, read big-endian from offset 33, sizes the CRC, which spans the 4 type
  // bytes and the data and follows the data.
  const uint32_t length = (uint32_t{png[33]} << 24) | (png[34] << 16) | (png[35] << 8) | png[36];
  const uLong crc = crc32(0L, png.data() + 37, length + 4);
  for (int i = 0; i < 4; ++i) png[41 + length + i] = static_cast<uint8_t>(crc >> (24 - 8 * i));
  // With valid CRCs, only the decompressor can object.
  EXPECT_EQ(LoadError(png), "LZ77 decompression error.");
}

TEST(PngReaderTest, RegistryFindsPngByContent) {
  const TFileFormatList list = MakeStandardFormatList();
  // Detection from the bytes alone, with no file name.
  const TGraphicClass* found = list.ClassForStream(MakePng(Layout(4, 3, 8, 2)));
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found->name, "TPNGGraphic");
}

}  // namespace
}  // namespace qvx
