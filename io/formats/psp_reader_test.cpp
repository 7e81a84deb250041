/*
 * Builds Paint Shop Pro files byte by byte in memory and checks what TPSPGraphic makes of them.
 * PspWriter lays out the blocks for version 3 or 6. The tests store channel data raw, run-length
 * coded by PspRle or Deflate coded through zlib, picked by the same number that goes into the
 * attributes block. The checks cover a 32-bit layer with a mask, 8-bit indexed and greyscale
 * layers, and 4-bit layers. They also cover files that must be refused with a fixed text while
 * leaving the graphic empty, and detection by content through the standard format list.
 */
#include "io/formats/psp_reader.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <string>
#include <vector>

#include "imaging/errors.h"
#include "io/formats/standard_formats.h"

namespace qvx {
namespace {

using Bytes = std::vector<uint8_t>;

// Little-endian, low byte first: Put16(out, 0x0102) appends 2 then 1, and Put32 writes its low
// half first.
void Put16(Bytes& out, uint32_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}
void Put32(Bytes& out, uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}
void Append(Bytes& out, const Bytes& more) { out.insert(out.end(), more.begin(), more.end()); }
Bytes Append2(Bytes first, const Bytes& second) {
  Append(first, second);
  return first;
}

// Paint Shop Pro files of version 3 (initial data in the block header) or 6
// (fields in a chunk that starts with its length).
class PspWriter {
 public:
  explicit PspWriter(int version) : version_(version) {}

  // Every block starts with '~BK\0' and the 2-byte id. Version 3 then stores the length of the
  // initial fields and the body length. Later versions store only the body length, and a 4-byte
  // chunk length that counts itself goes before the fields, so 12 bytes of fields give a chunk
  // length of 16.
  Bytes Block(uint16_t id, const Bytes& fields, const Bytes& rest) const {
    Bytes body;
    if (version_ > 3) Put32(body, static_cast<uint32_t>(fields.size() + 4));
    Append(body, fields);
    Append(body, rest);
    Bytes out = {'~', 'B', 'K', 0};
    Put16(out, id);
    if (version_ <= 3) Put32(out, static_cast<uint32_t>(fields.size()));
    Put32(out, static_cast<uint32_t>(body.size()));
    Append(out, body);
    return out;
  }

  Bytes File(int width, int height, int compression, int depth, bool greyscale,
             const Bytes& palette_block, const Bytes& layers) const {
    // A 32-byte zeroed signature area takes the 27 signature bytes, followed by the major version
    // and a minor version of 0.
    Bytes file(32, 0);
    std::memcpy(file.data(), "Paint Shop Pro Image File\n\x1a", 27);
    Put16(file, static_cast<uint32_t>(version_));
    Put16(file, 0);
    Bytes attributes;
    Put32(attributes, static_cast<uint32_t>(width));
    Put32(attributes, static_cast<uint32_t>(height));
    const double dpcm = 100;
    // Width and height fill offsets 0 to 7, so the double goes in at 8. 100 dots per centimetre
    // reads back as the 254 per inch that the first test expects.
    attributes.resize(attributes.size() + 8);
    std::memcpy(attributes.data() + 8, &dpcm, 8);
    attributes.push_back(2);  // per centimetre
    Put16(attributes, static_cast<uint32_t>(compression));
    Put16(attributes, static_cast<uint32_t>(depth));
    Put16(attributes, 1);
    // The colour count is 1 << depth for indexed depths (256 for 8 bits, 16 for 4 bits) and 0 for
    // 24 bits.
    Put32(attributes, depth == 24 ? 0 : 1u << depth);
    attributes.push_back(greyscale ? 1 : 0);
    Put32(attributes, 0);
    Put32(attributes, 0);
    Put16(attributes, 1);
    Append(file, Block(0, attributes, {}));
    Append(file, palette_block);
    Append(file, LayerBank(layers));
    return file;
  }

  // The layer bank (id 3) is written without Block, so it has no chunk length of its own. Version
  // 3 gives it only a zero initial-data length, and its body is the layer blocks alone.
  Bytes LayerBank(const Bytes& layers) const {
    Bytes out = {'~', 'B', 'K', 0};
    Put16(out, 3);
    if (version_ <= 3) Put32(out, 0);
    Put32(out, static_cast<uint32_t>(layers.size()));
    Append(out, layers);
    return out;
  }

  Bytes Layer(int type, int left, int top, int right, int bottom, const Bytes& channels,
              int channel_count) const {
    Bytes info;
    // Version 3 opens the layer with a 256-byte zero name field. Later versions open it with a
    // 2-byte name length of 1 and the name 'L'.
    if (version_ <= 3) {
      info.resize(256, 0);
    } else {
      Put16(info, 1);
      info.push_back('L');
    }
    info.push_back(static_cast<uint8_t>(type));
    // The rectangle is written twice. The reader places the channels by it: the layer (1, 1)–(4,
    // 3) of the first test covers x 1 to 3 and y 1 to 2 of the picture.
    for (int i = 0; i < 2; ++i) {
      Put32(info, static_cast<uint32_t>(left));
      Put32(info, static_cast<uint32_t>(top));
      Put32(info, static_cast<uint32_t>(right));
      Put32(info, static_cast<uint32_t>(bottom));
    }
    info.insert(info.end(), {255, 0, 1, 0, 0});
    Bytes rest;
    // After version 3, the bitmap count and channel count go into a second chunk whose length of 8
    // counts its own 4 bytes. Version 3 appends them to the initial fields instead.
    if (version_ > 3) {
      Put32(rest, 8);
      Put16(rest, 1);
      Put16(rest, static_cast<uint32_t>(channel_count));
    } else {
      Put16(info, 1);
      Put16(info, static_cast<uint32_t>(channel_count));
    }
    Append(rest, channels);
    return Block(4, info, rest);
  }

  // Unpacked is 8 throughout, the size of one padded Plane, while packed is whatever Pack
  // produced.
  Bytes Channel(int bitmap_type, int channel_type, const Bytes& packed, size_t unpacked) const {
    Bytes fields;
    Put32(fields, static_cast<uint32_t>(packed.size()));
    Put32(fields, static_cast<uint32_t>(unpacked));
    Put16(fields, static_cast<uint32_t>(bitmap_type));
    Put16(fields, static_cast<uint32_t>(channel_type));
    return Block(5, fields, packed);
  }

  // Entry i holds i, 2i, 3i and 0. The indexed test reads entry 13 back as red 39, green 26, blue
  // 13, so the first byte is blue.
  Bytes Palette(int entries) const {
    Bytes fields, rest;
    Put32(fields, static_cast<uint32_t>(entries));
    for (int i = 0; i < entries; ++i)
      rest.insert(rest.end(), {uint8_t(i), uint8_t(2 * i), uint8_t(3 * i), 0});
    return Block(2, fields, rest);
  }

 private:
  int version_;
};

// Paint Shop Pro run-length coding of `raw`.
Bytes PspRle(const Bytes& raw) {
  Bytes out;
  // A run of 2 to 127 equal bytes becomes 128 + n and the byte, and a lone byte becomes a literal
  // of length 1. The cap keeps 128 + n within a byte: 5 5 5 7 becomes 131 5 1 7.
  for (size_t i = 0; i < raw.size();) {
    size_t n = 1;
    while (i + n < raw.size() && raw[i + n] == raw[i] && n < 127) ++n;
    if (n > 1) {
      out.push_back(static_cast<uint8_t>(128 + n));
      out.push_back(raw[i]);
    } else {
      out.push_back(1);
      out.push_back(raw[i]);
    }
    i += n;
  }
  return out;
}

Bytes Deflate(const Bytes& raw) {
  // compressBound is the most zlib may need; compress sets size to the bytes written, and the
  // buffer is cut to that.
  uLongf size = compressBound(static_cast<uLong>(raw.size()));
  Bytes out(size);
  compress(out.data(), &size, raw.data(), static_cast<uLong>(raw.size()));
  out.resize(size);
  return out;
}

// A 3 × 2 plane (rows padded to 4 bytes) of value base + x + 10 y.
Bytes Plane(int base) {
  Bytes p;
  // Plane(50) gives 50 51 52 0 60 61 62 0.
  for (int y = 0; y < 2; ++y) {
    for (int x = 0; x < 3; ++x) p.push_back(static_cast<uint8_t>(base + x + 10 * y));
    p.push_back(0);
  }
  return p;
}

Bytes Pack(int compression, const Bytes& raw) {
  return compression == 0 ? raw : compression == 1 ? PspRle(raw) : Deflate(raw);
}

TEST(PspReaderTest, RgbLayerWithEachCompressionAndVersion) {
  for (int version : {3, 6})
    for (int compression : {0, 1, 2}) {
      const PspWriter w(version);
      Bytes channels;
      // Channel types 1, 2 and 3 take planes based at 50, 100 and 150. The bitmap type 1 channel
      // takes 200 and ends up in the alpha byte.
      for (int c = 1; c <= 3; ++c)
        Append(channels, w.Channel(0, c, Pack(compression, Plane(c * 50)), 8));
      Append(channels, w.Channel(1, 0, Pack(compression, Plane(200)), 8));
      // A vector layer first: skipped.
      const Bytes layers = Append2(w.Layer(version <= 3 ? 9 : 3, 0, 0, 4, 3, {}, 0),
                                   w.Layer(version <= 3 ? 0 : 1, 1, 1, 4, 3, channels, 4));
      TPSPGraphic g;
      g.LoadFromBytes(w.File(4, 3, compression, 24, false, {}, layers), {});
      SCOPED_TRACE(testing::Message() << "version " << version << " compression " << compression);
      ASSERT_EQ(g.PixelFormat(), TPixelFormat::pf32bit);
      EXPECT_EQ(g.RawPixel(0, 0), 0u);  // outside the layer
      // Pixel (3, 2) is layer position x 2, y 1, so each value is base + 12. Channel type 3 lands
      // in the low byte, type 1 in bits 16 to 23, and the mask in the top byte.
      EXPECT_EQ(g.RawPixel(3, 2), uint32_t(150 + 12) | uint32_t(100 + 12) << 8 |
                                      uint32_t(50 + 12) << 16 | uint32_t(200 + 12) << 24);
      EXPECT_FLOAT_EQ(g.Properties().x_resolution, 254);
      EXPECT_EQ(g.Properties().version, static_cast<uint32_t>(version));
    }
}

TEST(PspReaderTest, IndexedAndGrayLayers) {
  const PspWriter w(6);
  const Bytes channel = w.Channel(0, 0, Plane(1), 8);
  const Bytes layer = w.Layer(1, 0, 0, 3, 2, channel, 1);
  TPSPGraphic g;
  g.LoadFromBytes(w.File(3, 2, 0, 8, false, w.Palette(20), layer), {});
  ASSERT_EQ(g.PixelFormat(), TPixelFormat::pf8bit);
  // Plane(1) at (2, 1) is 1 + 2 + 10 = 13.
  EXPECT_EQ(g.RawPixel(2, 1), 13u);
  EXPECT_EQ(g.PixelColor(2, 1), RGBColor(39, 26, 13));
  // With the greyscale flag set and no palette block, index 13 reads as grey level 13.
  g.LoadFromBytes(w.File(3, 2, 0, 8, true, {}, layer), {});
  EXPECT_EQ(g.PixelColor(2, 1), RGBColor(13, 13, 13));

  // 4-bit: two pixels a byte.
  const Bytes nibbles = {0x12, 0x30, 0, 0, 0x45, 0x60, 0, 0};
  g.LoadFromBytes(w.File(3, 2, 0, 4, false, w.Palette(16),
                         w.Layer(1, 0, 0, 3, 2, w.Channel(0, 0, nibbles, 8), 1)),
                  {});
  ASSERT_EQ(g.PixelFormat(), TPixelFormat::pf4bit);
  // Row 1 is 0x45 0x60, read high nibble first, so pixel 1 is 5.
  EXPECT_EQ(g.RawPixel(1, 1), 5u);
}

TEST(PspReaderTest, RefusedFiles) {
  const PspWriter w(6);
  // Gives the exception text, having checked that the refused load left the graphic empty, or
  // "loaded" when nothing was thrown.
  auto failure = [](const Bytes& psp) -> std::string {
    TPSPGraphic g;
    try {
      g.LoadFromBytes(psp, {});
    } catch (const EQvxError& e) {
      EXPECT_TRUE(g.Empty());
      return e.what();
    }
    return "loaded";
  };
  const Bytes layer = w.Layer(1, 0, 0, 3, 2, w.Channel(0, 0, Plane(1), 8), 1);
  EXPECT_EQ(failure(w.File(3, 2, 3, 8, false, {}, layer)),
            "Cannot load image. The compression scheme is not supported for PSP files.");
  EXPECT_EQ(failure(w.File(3, 2, 0, 16, false, {}, layer)), "Invalid color format in PSP file.");
  EXPECT_EQ(failure(w.File(3, 2, 0, 8, false, w.Palette(300), layer)),
            "Cannot load image. Palette in PSP file is invalid.");
  // A layer larger than the picture.
  EXPECT_EQ(failure(w.File(2, 2, 0, 8, false, {}, layer)),
            "Cannot load image. Invalid or unexpected PSP image format.");
  // Run-length data that ends early.
  const Bytes short_rle = w.Layer(1, 0, 0, 3, 2, w.Channel(0, 0, {0x83, 1}, 8), 1);
  // 0x83 repeats the byte 3 times, and then the source runs out with 5 of the 8 unpacked bytes
  // still unfilled.
  EXPECT_EQ(failure(w.File(3, 2, 1, 8, false, {}, short_rle)), "Stream read error in PSP file.");
}

TEST(PspReaderTest, RegistryFindsPspByContent) {
  const PspWriter w(6);
  const TFileFormatList list = MakeStandardFormatList();
  // Only the bytes are given, so the class must be found by content.
  const TGraphicClass* found = list.ClassForStream(
      w.File(3, 2, 0, 8, false, {}, w.Layer(1, 0, 0, 3, 2, w.Channel(0, 0, Plane(1), 8), 1)));
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found->name, "TPSPGraphic");
}

}  // namespace
}  // namespace qvx
