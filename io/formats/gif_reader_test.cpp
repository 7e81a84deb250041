/*
 * Builds GIF files in memory (header, global table, extension blocks, one image descriptor per
 * frame and LZW data in sub-blocks) and checks TGIFGraphic against them: only the first frame is
 * read, interlaced rows come out in order, small code sizes and zero descriptor sizes work, broken
 * LZW data and a file without an image are refused, and the standard format list finds a GIF by
 * its content.
 */
#include "io/formats/gif_reader.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "imaging/errors.h"
#include "io/formats/standard_formats.h"

namespace qvx {
namespace {

using Bytes = std::vector<uint8_t>;

void PutU16(Bytes& out, int v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}

// A plain GIF LZW encoder (GIF89a appendix F), the decoder's counterpart.
Bytes LzwEncode(const Bytes& pixels, int min_code_size) {
  const int clear = 1 << min_code_size;
  int bits = min_code_size + 1, next = clear + 2;
  Bytes out;
  uint32_t buffer = 0;
  int count = 0;
  // Packs codes least significant bit first at the current width and writes each byte as soon as
  // it is full.
  auto put = [&](int code) {
    buffer |= static_cast<uint32_t>(code) << count;
    count += bits;
    while (count >= 8) {
      out.push_back(static_cast<uint8_t>(buffer));
      buffer >>= 8;
      count -= 8;
    }
  };
  // Maps a string, as its prefix code and next byte, to its code. The table is never cleared,
  // which is enough here: 851 pixels add at most 850 entries, and 258 + 850 stays below 4096.
  std::map<std::pair<int, int>, int> table;
  put(clear);
  int current = -1;
  for (uint8_t p : pixels) {
    if (current < 0) {
      current = p;
      continue;
    }
    auto found = table.find({current, p});
    if (found != table.end()) {
      current = found->second;
      continue;
    }
    put(current);
    table[{current, p}] = next++;
    // The decoder adds each entry one code later than the encoder, so the encoder widens one entry
    // later. This way both sides read each code at the same width.
    if (next - 1 == (1 << bits) && bits < 12) ++bits;
    current = p;
  }
  put(current);
  put(clear + 1);
  // Flushes the bits of the last partial byte.
  if (count > 0) out.push_back(static_cast<uint8_t>(buffer));
  return out;
}

void PutSubBlocks(Bytes& out, const Bytes& data) {
  // Blocks of at most 255 bytes, then a zero terminator.
  for (size_t pos = 0; pos < data.size(); pos += 255) {
    const size_t n = std::min<size_t>(255, data.size() - pos);
    out.push_back(static_cast<uint8_t>(n));
    out.insert(out.end(), data.begin() + static_cast<ptrdiff_t>(pos),
               data.begin() + static_cast<ptrdiff_t>(pos + n));
  }
  out.push_back(0);
}

// Entry i is (i × 3 + seed, i × 5, 255 − i − seed). With seed 0, entry 5 is (15, 25, 250); with
// seed 7, entry 2 is (13, 10, 246).
Bytes ColorTable(int entries, int seed) {
  Bytes t;
  for (int i = 0; i < entries; ++i)
    t.insert(t.end(), {uint8_t(i * 3 + seed), uint8_t(i * 5), uint8_t(255 - i - seed)});
  return t;
}

struct Frame {
  int width, height;
  Bytes pixels;  // row order
  bool interlaced = false;
  int local_table_bits = 0;  // 0: none
};

// Rows in the order an interlaced image stores them.
std::vector<int> StoredRowOrder(int height, bool interlaced) {
  std::vector<int> order;
  if (!interlaced) {
    for (int y = 0; y < height; ++y) order.push_back(y);
    return order;
  }
  for (auto [start, step] : {std::pair{0, 8}, {4, 8}, {2, 4}, {1, 2}})
    for (int y = start; y < height; y += step) order.push_back(y);
  return order;
}

Bytes MakeGif(const std::vector<Frame>& frames, int screen_width, int screen_height,
              int global_table_bits = 8, int min_code_size = 8) {
  Bytes gif = {'G', 'I', 'F', '8', '9', 'a'};
  PutU16(gif, screen_width);
  PutU16(gif, screen_height);
  // The flag stores bits − 1, so the reader's 2 << (bits − 1) gives 1 << bits entries.
  gif.insert(gif.end(), {static_cast<uint8_t>(0x80 | (global_table_bits - 1)), 0, 0});
  const Bytes global = ColorTable(1 << global_table_bits, 0);
  gif.insert(gif.end(), global.begin(), global.end());
  // Application and comment extensions come before the first image.
  gif.insert(gif.end(), {0x21, 0xFF, 11, 'N', 'E', 'T', 'S',  'C',  'A', 'P', 'E', '2', '.',
                         '0',  3,    1,  0,   0,   0,   0x21, 0xFE, 2,   'h', 'i', 0});
  for (const Frame& f : frames) {
    // A graphic control extension before every frame, which the reader also skips.
    gif.insert(gif.end(), {0x21, 0xF9, 4, 0, 10, 0, 0, 0});  // graphic control
    gif.push_back(0x2C);
    PutU16(gif, 0);
    PutU16(gif, 0);
    PutU16(gif, f.width);
    PutU16(gif, f.height);
    uint8_t flags = f.interlaced ? 0x40 : 0;
    if (f.local_table_bits) flags |= static_cast<uint8_t>(0x80 | (f.local_table_bits - 1));
    gif.push_back(flags);
    if (f.local_table_bits) {
      const Bytes local = ColorTable(1 << f.local_table_bits, 7);
      gif.insert(gif.end(), local.begin(), local.end());
    }
    // A zero size means the screen's size, as in the reader.
    const int width = f.width ? f.width : screen_width;
    const int height = f.height ? f.height : screen_height;
    Bytes stored;
    for (int y : StoredRowOrder(height, f.interlaced))
      stored.insert(stored.end(), f.pixels.begin() + y * width, f.pixels.begin() + (y + 1) * width);
    gif.push_back(static_cast<uint8_t>(min_code_size));
    PutSubBlocks(gif, LzwEncode(stored, min_code_size));
  }
  gif.push_back(0x3B);
  return gif;
}

Bytes Pattern(int width, int height, int modulo, int seed) {
  Bytes p;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      p.push_back(static_cast<uint8_t>((x * x + y * 3 + seed) % modulo));
  return p;
}

void ExpectPixels(const TGIFGraphic& g, const Bytes& pixels) {
  for (int y = 0; y < g.Height(); ++y)
    for (int x = 0; x < g.Width(); ++x)
      ASSERT_EQ(g.RawPixel(x, y), pixels[static_cast<size_t>(y * g.Width() + x)]) << x << "," << y;
}

TEST(GifReaderTest, SeveralFramesGiveTheFirst) {
  // The second frame's pixels differ, so reading it instead of the first would fail the pixel
  // check.
  const Bytes first = Pattern(37, 23, 256, 0), second = Pattern(37, 23, 256, 99);
  TGIFGraphic g;
  g.LoadFromBytes(MakeGif({{37, 23, first}, {37, 23, second}}, 37, 23), {});
  ASSERT_EQ(g.Width(), 37);
  ASSERT_EQ(g.Height(), 23);
  EXPECT_EQ(g.PixelFormat(), TPixelFormat::pf8bit);
  EXPECT_EQ(g.Properties().version, 89u);
  ExpectPixels(g, first);
  EXPECT_EQ(g.Palette()[5], RGBColor(15, 25, 250));  // the global table
}

TEST(GifReaderTest, InterlacedRowsComeOutInOrder) {
  for (int height : {1, 5, 8, 19}) {
    const Bytes pixels = Pattern(9, height, 16, height);
    TGIFGraphic g;
    // Heights 1, 5, 8 and 19 leave some interlace passes empty and fill others partly. The global
    // table has 4 entries and the local one 16, so a palette of 16 shows the local table was used.
    g.LoadFromBytes(MakeGif({{9, height, pixels, true, 4}}, 9, height, 2, 4), {});
    EXPECT_TRUE(g.Properties().interlaced);
    SCOPED_TRACE(height);
    ExpectPixels(g, pixels);
    ASSERT_EQ(g.Palette().size(), 16u);  // the local table
    EXPECT_EQ(g.Palette()[2], RGBColor(13, 10, 246));
  }
}

TEST(GifReaderTest, SmallCodeSizesAndZeroSizeFromTheScreen) {
  const Bytes pixels = Pattern(30, 20, 4, 1);
  TGIFGraphic g;
  // Zero descriptor sizes fall back to the 30 × 20 screen, and values 0 to 3 fit a code size of 2.
  g.LoadFromBytes(MakeGif({{0, 0, pixels}}, 30, 20, 2, 2), {});
  ASSERT_EQ(g.Width(), 30);
  ExpectPixels(g, pixels);
}

TEST(GifReaderTest, BrokenFilesFail) {
  Bytes bad = MakeGif({{4, 4, Pattern(4, 4, 256, 0)}}, 4, 4);
  // The image data is followed by the sub-block terminator and the 0x3B trailer, hence the −2. The
  // 16 coded bytes fit one sub-block, so this is the first coded byte.
  const size_t lzw_start = bad.size() - 2 - LzwEncode(Pattern(4, 4, 256, 0), 8).size();
  // At 9 bits, the second code takes bits 9 to 17: bits 1 to 7 of this byte and bits 0 and 1 of
  // the next. Setting them all gives 511. Right after the clear, previous < 0 and next is 258, so
  // the decoder raises its compression error.
  bad[lzw_start + 1] = 0xFF;  // second code: 0x1FF, not yet defined
  bad[lzw_start + 2] |= 0x03;
  TGIFGraphic g;
  try {
    g.LoadFromBytes(bad, {});
    ADD_FAILURE() << "loaded";
  } catch (const EQvxError& e) {
    EXPECT_STREQ(e.what(), "Cannot load image. Compression error found in GIF file.");
  }
  // A screen descriptor with no global table. It is padded with trailer bytes past 22 so
  // MatchesContent accepts it, but no 0x2C image separator ever follows, so ReadHeader refuses it.
  Bytes no_image = {'G', 'I', 'F', '8', '7', 'a', 4, 0, 4, 0, 0, 0, 0};
  no_image.resize(30, 0x3B);
  EXPECT_THROW(g.LoadFromBytes(no_image, {}), EInvalidGraphic);
  EXPECT_TRUE(g.Empty());
}

TEST(GifReaderTest, RegistryFindsGifByContent) {
  const TFileFormatList list = MakeStandardFormatList();
  // Content alone picks the class.
  const TGraphicClass* found = list.ClassForStream(MakeGif({{2, 2, Bytes(4, 1)}}, 2, 2));
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found->name, "TGIFGraphic");
}

}  // namespace
}  // namespace qvx
