/*
 * Tests the bitmap reader and writer against hand-built files. Bytes writes little-endian fields,
 * BmpLayout describes a file, and MakeBmp lays it out as file header, info header, masks, palette
 * and pixels, computing the pixel offset unless a layout overrides it. Each test builds a file,
 * decodes it with ReadBmp, ReadBmpHeader or ReadBmpFile, and checks the pixel format, row order,
 * raw pixel values and colours, the colours through ExpectColors. Pattern fills bitmaps for
 * write-then-read round trips through EncodeBmp, and BadCases pairs malformed files with the
 * GraphicFault the reader must report. The file-based tests work in per-process temporary
 * directories and remove them afterwards.
 */
#include "io/bmp_file.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "imaging/errors.h"
#include "imaging/files.h"

namespace qvx {
namespace {

// Codes for the header's compression field, with the same values BmpHeader lists.
constexpr uint32_t kRgb = 0, kRle8 = 1, kRle4 = 2, kBitFields = 3, kAlphaBitFields = 6;

// Little-endian byte writer for hand-made fixtures.
struct Bytes {
  // The bytes written so far, in order; each writer appends and returns *this so calls chain.
  std::vector<uint8_t> v;
  // Keeps only the low 8 bits, so wider or negative values are cut to one byte.
  Bytes& U8(uint32_t x) {
    v.push_back(static_cast<uint8_t>(x));
    return *this;
  }
  // Low byte first; only bits 0 to 15 of x reach the output, so U16 of a negative height such as
  // -2 writes FE FF.
  Bytes& U16(uint32_t x) { return U8(x).U8(x >> 8); }
  // Two 16-bit halves, low half first: U32(0x12345678) writes 78 56 34 12, and U32(-2) writes FE
  // FF FF FF.
  Bytes& U32(uint32_t x) { return U16(x & 0xFFFF).U16(x >> 16); }
  Bytes& Zeros(size_t n) {
    v.insert(v.end(), n, 0);
    return *this;
  }
  Bytes& Append(const std::vector<uint8_t>& more) {
    v.insert(v.end(), more.begin(), more.end());
    return *this;
  }
};

// What a fixture file holds; MakeBmp lays it out with the right offsets.
struct BmpLayout {
  // 12 selects the OS/2 core layout with 16-bit fields; any other value gets the 40-byte fields
  // and is then padded or cut to this size, so 20 gives a truncated header.
  uint32_t header_size = 40;
  int32_t width = 1;
  int32_t height = 1;
  // Written as stored so a fixture can carry an invalid plane count.
  uint32_t planes = 1;
  uint32_t bits = 24;
  uint32_t compression = kRgb;
  // Written as given and never derived from palette.size(), so fixtures can disagree with the
  // palette they carry.
  uint32_t colors_used = 0;
  std::vector<uint32_t> masks = {};  // inside a header of 52+ bytes, else after it
  std::vector<TColor> palette = {};  // RGBTRIPLEs for the 12-byte header, else RGBQUADs
  std::vector<uint8_t> pixels = {};
  // Empty means the pixels start right after the header, masks and palette; set, it may point
  // anywhere, even outside the file.
  std::optional<uint32_t> pixel_offset = {};
};

// Builds the complete file image from a layout; nothing is checked, so invalid layouts come out as
// written.
std::vector<uint8_t> MakeBmp(const BmpLayout& s) {
  Bytes info;
  info.U32(s.header_size);
  if (s.header_size == 12) {
    // The core header stores width and height in 16 bits and has no compression, size, resolution
    // or colour-count fields.
    info.U16(s.width).U16(s.height).U16(s.planes).U16(s.bits);
  } else {
    info.U32(s.width).U32(s.height).U16(s.planes).U16(s.bits).U32(s.compression);
    // Image size, both resolutions (2835, read back at 184), colours used, and zero important
    // colours complete the 40 bytes.
    info.U32(s.pixels.size()).U32(2835).U32(2835).U32(s.colors_used).U32(0);
    // Headers of 52 bytes and more carry the masks inside them: 52 holds three masks, 56 holds
    // four.
    for (size_t i = 0; i < s.masks.size() && s.header_size > 40; ++i) info.U32(s.masks[i]);
    // Pads v4 and v5 headers with zeros after the masks; 40 bytes plus four masks gives 56, padded
    // to 108 or 124.
    if (info.v.size() < s.header_size) info.Zeros(s.header_size - info.v.size());
    // Cuts anything beyond the declared size, such as a fourth mask in a 52-byte header or most of
    // the fields of a 20-byte one.
    info.v.resize(s.header_size);
    // A plain 40-byte header with BI_BITFIELDS or BI_ALPHABITFIELDS keeps its masks directly after
    // the header.
    if (s.header_size == 40)
      for (uint32_t m : s.masks) info.U32(m);
  }
  for (TColor c : s.palette) {
    // Entries are stored blue, green, red; the core header uses three-byte triples, the others add
    // a zero fourth byte.
    info.U8(BlueOf(c)).U8(GreenOf(c)).U8(RedOf(c));
    if (s.header_size != 12) info.U8(0);
  }
  // 14 is the file header: "BM", the file size, a reserved word and the pixel offset. For a 2 x 2,
  // 24-bit picture with a 40-byte header the offset is 54.
  uint32_t offset = s.pixel_offset.value_or(14 + static_cast<uint32_t>(info.v.size()));
  Bytes file;
  // The size field counts the bytes actually written and ignores any overridden pixel offset, so
  // that 2 x 2 file declares 14 + 40 + 16 = 70.
  file.U8('B').U8('M').U32(14 + info.v.size() + s.pixels.size()).U32(0).U32(offset);
  return file.Append(info.v).Append(s.pixels).v;
}

// Reads the file and expects every pixel colour; `colors` lists rows top first.
void ExpectColors(const TBitmap& b, const std::vector<std::vector<TColor>>& colors) {
  // ASSERTs stop on a size mismatch before colors is indexed out of range.
  ASSERT_EQ(b.Height(), static_cast<int>(colors.size()));
  for (int y = 0; y < b.Height(); ++y) {
    ASSERT_EQ(b.Width(), static_cast<int>(colors[y].size()));
    for (int x = 0; x < b.Width(); ++x)
      EXPECT_EQ(b.PixelColor(x, y), colors[y][x]) << "at " << x << "," << y;
  }
}

constexpr TColor kRed = RGBColor(255, 0, 0), kGreen = RGBColor(0, 255, 0),
                 kBlue = RGBColor(0, 0, 255), kWhite = RGBColor(255, 255, 255),
                 kBlack = RGBColor(0, 0, 0);

// The arrays convert to spans of their three bytes; only the order of the first two differs.
TEST(BmpFileTest, RecognisesTheSignature) {
  const uint8_t bm[] = {'B', 'M', 0};
  const uint8_t other[] = {'M', 'B', 0};
  EXPECT_TRUE(IsBmpContent(bm));
  EXPECT_FALSE(IsBmpContent(other));
}

TEST(BmpFileTest, BottomUpAndTopDownGiveTheSamePixels) {
  // 2 x 2, 24 bits; rows are 8 bytes with padding. Picture: red green / blue white.
  const std::vector<uint8_t> top_row = {0, 0, 255, 0, 255, 0, 0, 0};
  // Each row is 2 pixels of 3 bytes plus 2 padding bytes, 8 in all; bytes are B, G, R, so 0, 0,
  // 255 is red.
  const std::vector<uint8_t> bottom_row = {255, 0, 0, 255, 255, 255, 0, 0};
  BmpLayout layout{.width = 2, .height = 2};
  // A bottom-up file stores the lower row first.
  layout.pixels = Bytes().Append(bottom_row).Append(top_row).v;
  TBitmap up = ReadBmp(MakeBmp(layout));
  // A negative height marks a top-down file, whose rows are stored upper row first, so both files
  // describe the same picture.
  layout.height = -2;
  layout.pixels = Bytes().Append(top_row).Append(bottom_row).v;
  std::vector<uint8_t> top_down_file = MakeBmp(layout);
  TBitmap down = ReadBmp(top_down_file);

  // The reader keeps the file's row order instead of flipping rows, yet PixelColor counts y from
  // the top in both bitmaps, as the shared expectation below shows.
  EXPECT_EQ(up.Order(), RowOrder::kBottomUp);
  EXPECT_EQ(down.Order(), RowOrder::kTopDown);
  for (const TBitmap* b : {&up, &down}) {
    EXPECT_EQ(b->PixelFormat(), TPixelFormat::pf24bit);
    ExpectColors(*b, {{kRed, kGreen}, {kBlue, kWhite}});
  }
  BmpHeader h = ReadBmpHeader(top_down_file);
  EXPECT_TRUE(h.top_down);
  // The header reports the height as positive and keeps the sign in top_down.
  EXPECT_EQ(h.height, 2);
  EXPECT_EQ(h.x_pels_per_meter, 2835);
}

TEST(BmpFileTest, IndexedDepthsKeepIndicesAndPalette) {
  struct Case {
    uint32_t bits;
    TPixelFormat format;
    // Rows are padded to 4 bytes; 1 bit: 0xA0 is 1010 0000, taken from the high bit; 4 bits: 0x10,
    // 0x10 gives nibbles 1, 0, 1, high nibble first.
    std::vector<uint8_t> row;  // one row of 3 pixels: indices 1, 0, 1
  };
  const Case cases[] = {
      {1, TPixelFormat::pf1bit, {0xA0, 0, 0, 0}},
      {4, TPixelFormat::pf4bit, {0x10, 0x10, 0, 0}},
      {8, TPixelFormat::pf8bit, {1, 0, 1, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bits);
    BmpLayout layout{.width = 3, .height = 1, .bits = c.bits};
    layout.palette = {kBlue, kRed};
    layout.colors_used = 2;
    layout.pixels = c.row;
    TBitmap b = ReadBmp(MakeBmp(layout));
    EXPECT_EQ(b.PixelFormat(), c.format);
    EXPECT_EQ(b.RawPixel(0, 0), 1u);
    EXPECT_EQ(b.RawPixel(1, 0), 0u);
    ExpectColors(b, {{kRed, kBlue, kRed}});
    // The palette is padded to 2^bits entries (2, 16 and 256) even though the file holds only 2.
    EXPECT_EQ(b.Palette().size(), size_t{1} << c.bits);
  }
}

TEST(BmpFileTest, PaletteSizeRules) {
  // colors_used 2: the other entries and any index beyond read as black.
  BmpLayout few{.width = 2, .height = 1, .bits = 8, .colors_used = 2};
  few.palette = {kWhite, kRed};
  // Index 200 lies beyond the two stored entries and reads as black; the last two bytes are row
  // padding.
  few.pixels = {1, 200, 0, 0};
  ExpectColors(ReadBmp(MakeBmp(few)), {{kRed, kBlack}});

  // More entries than 2^bits: the extra ones are skipped, pixels at the offset.
  BmpLayout many{.width = 2, .height = 1, .bits = 1, .colors_used = 5};
  // All five entries are written and the offset points past them, so the reader must skip the
  // three beyond 2^1 and still find the pixels.
  many.palette = {kRed, kGreen, kBlue, kWhite, kWhite};
  // 0x40 is 0100 0000: pixel 0 has index 0 (red), pixel 1 index 1 (green).
  many.pixels = {0x40, 0, 0, 0};
  TBitmap b = ReadBmp(MakeBmp(many));
  EXPECT_EQ(b.Palette().size(), 2u);
  ExpectColors(b, {{kRed, kGreen}});

  // colors_used 0 means 2^bits, but a palette cut by the pixel offset keeps
  // only the entries before it.
  BmpLayout cut{.width = 2, .height = 1, .bits = 4};
  cut.palette = {kGreen, kBlue};
  cut.pixels = {0x10, 0, 0, 0};
  // 0x10 gives nibbles 1 then 0: blue, then green.
  ExpectColors(ReadBmp(MakeBmp(cut)), {{kBlue, kGreen}});
}

TEST(BmpFileTest, Os2CoreHeader) {
  // This fixture writes no colour count for the core header, so all 256 entries are stored, as
  // three-byte triples.
  BmpLayout indexed{.header_size = 12, .width = 3, .height = 2, .bits = 8};
  indexed.palette.assign(256, kBlack);
  indexed.palette[1] = kRed;
  indexed.palette[7] = kBlue;
  // Rows of 3 bytes are padded to 4; the first row in the file is the bottom one, so 1, 7, 1
  // appears as the lower row red, blue, red.
  indexed.pixels = {1, 7, 1, 0, /* top: */ 7, 7, 0, 0};
  ExpectColors(ReadBmp(MakeBmp(indexed)), {{kBlue, kBlue, kBlack}, {kRed, kBlue, kRed}});

  BmpLayout rgb{.header_size = 12, .width = 1, .height = 1, .bits = 24};
  rgb.pixels = {0, 255, 0, 0};
  TBitmap b = ReadBmp(MakeBmp(rgb));
  EXPECT_EQ(b.PixelFormat(), TPixelFormat::pf24bit);
  ExpectColors(b, {{kGreen}});
}

TEST(BmpFileTest, SixteenBitLayouts) {
  // 0x7C00 is full red in 5-5-5, 0xF800 in 5-6-5.
  BmpLayout plain{.width = 2, .height = 1, .bits = 16};
  // Uncompressed 16 bits means 5-5-5; the bytes form the little-endian words 0x7C00 and 0x801F.
  plain.pixels = {0x00, 0x7C, 0x1F, 0x80};  // red, blue with the unused bit set
  TBitmap b555 = ReadBmp(MakeBmp(plain));
  EXPECT_EQ(b555.PixelFormat(), TPixelFormat::pf15bit);
  EXPECT_EQ(b555.RawPixel(1, 0), 0x801Fu);  // stored word kept as it is
  // A 5-bit 31 comes back as 248, 31 shifted left by 3, not scaled to 255.
  EXPECT_EQ(b555.PixelColor(0, 0), RGBColor(248, 0, 0));

  BmpLayout masked555 = plain;
  masked555.compression = kBitFields;
  masked555.masks = {0x7C00, 0x03E0, 0x001F};
  // Explicit masks naming the 5-5-5 layout give the same stored format as no masks.
  EXPECT_EQ(ReadBmp(MakeBmp(masked555)).PixelFormat(), TPixelFormat::pf15bit);

  BmpLayout b565{.header_size = 52, .width = 1, .height = 1, .bits = 16, .compression = kBitFields};
  b565.masks = {0xF800, 0x07E0, 0x001F};
  b565.pixels = {0xE0, 0x07, 0, 0};  // full green
  TBitmap b = ReadBmp(MakeBmp(b565));
  EXPECT_EQ(b.PixelFormat(), TPixelFormat::pf16bit);
  // The 6-bit green 63 comes back as 252, 63 shifted left by 2.
  EXPECT_EQ(b.PixelColor(0, 0), RGBColor(0, 252, 0));

  // 4-4-4-4 with alpha: converted to 32 bits, every channel scaled to 0..255.
  BmpLayout argb{.header_size = 56, .width = 1, .height = 1, .bits = 16, .compression = kBitFields};
  argb.masks = {0x0F00, 0x00F0, 0x000F, 0xF000};
  // The bytes form the word 0x580F; the masks pick alpha 5, red 8, green 0, blue 15.
  argb.pixels = {0x0F, 0x58, 0, 0};  // a 5, r 8, g 0, b 15
  b = ReadBmp(MakeBmp(argb));
  EXPECT_EQ(b.PixelFormat(), TPixelFormat::pf32bit);
  // Each 4-bit channel is multiplied by 17 to reach 0..255: 15 gives 255, 8 gives 136, 5 gives 85,
  // packed as B | G<<8 | R<<16 | A<<24.
  EXPECT_EQ(b.RawPixel(0, 0), 255u | (0u << 8) | (136u << 16) | (85u << 24));
}

TEST(BmpFileTest, ThirtyTwoBitLayouts) {
  // Stored B, G, R, X: kept byte for byte, also through a v4 or v5 header.
  for (uint32_t header : {40u, 108u, 124u}) {
    SCOPED_TRACE(header);
    BmpLayout layout{.header_size = header, .width = 1, .height = 1, .bits = 32};
    layout.pixels = {10, 20, 30, 40};
    if (header > 40) {
      layout.compression = kBitFields;
      // These masks describe the B, G, R, A byte order, so the pixel stays stored as it is.
      layout.masks = {0xFF0000, 0xFF00, 0xFF, 0xFF000000};
    }
    TBitmap b = ReadBmp(MakeBmp(layout));
    EXPECT_EQ(b.PixelFormat(), TPixelFormat::pf32bit);
    // The four file bytes become the raw pixel low byte first, so the stored order stays
    // unchanged.
    EXPECT_EQ(b.RawPixel(0, 0), 10u | (20u << 8) | (30u << 16) | (40u << 24));
  }
  // R, G, B, A byte order with alpha (v5): converted to B, G, R, A.
  BmpLayout rgba{
      .header_size = 124, .width = 1, .height = 1, .bits = 32, .compression = kBitFields};
  // Red in byte 0 and blue in byte 2, so reading swaps the first and third bytes: 10, 20, 30
  // become blue 30, green 20, red 10.
  rgba.masks = {0xFF, 0xFF00, 0xFF0000, 0xFF000000};
  rgba.pixels = {10, 20, 30, 40};
  EXPECT_EQ(ReadBmp(MakeBmp(rgba)).RawPixel(0, 0), 30u | (20u << 8) | (10u << 16) | (40u << 24));

  // 10-10-10 without alpha (52-byte header): converted to 24 bits.
  BmpLayout deep{.header_size = 52, .width = 1, .height = 1, .bits = 32, .compression = kBitFields};
  deep.masks = {0x3FF00000, 0x000FFC00, 0x000003FF};
  // Red 1023, green 0, blue 512 in 10-bit fields.
  deep.pixels = Bytes().U32((1023u << 20) | (0u << 10) | 512u).v;
  TBitmap b = ReadBmp(MakeBmp(deep));
  EXPECT_EQ(b.PixelFormat(), TPixelFormat::pf24bit);
  // Full-scale 1023 becomes 255 and 512 becomes 128; with no alpha mask the result is 24 bits.
  EXPECT_EQ(b.PixelColor(0, 0), RGBColor(255, 0, 128));

  // BI_ALPHABITFIELDS: four masks after a plain BITMAPINFOHEADER.
  BmpLayout alpha{.width = 1, .height = 1, .bits = 32, .compression = kAlphaBitFields};
  // Alpha sits in byte 0, red in byte 1, green in byte 2 and blue in byte 3, read back as B 10, G
  // 20, R 30, A 40.
  alpha.masks = {0xFF00, 0xFF0000, 0xFF000000, 0xFF};
  alpha.pixels = {40, 30, 20, 10};  // a 40, r 30, g 20, b 10
  EXPECT_EQ(ReadBmp(MakeBmp(alpha)).RawPixel(0, 0), 10u | (20u << 8) | (30u << 16) | (40u << 24));
}

TEST(BmpFileTest, Rle8) {
  // The picture is 6 x 3, and pixels not written by any code keep index 0, which is black.
  BmpLayout layout{.width = 6, .height = 3, .bits = 8, .compression = kRle8, .colors_used = 4};
  layout.palette = {kBlack, kRed, kGreen, kBlue};
  // Bottom row: 3 red, absolute (green, blue, green), end of line.
  layout.pixels = {3, 1, 0, 3, 2, 3, 2, 0, 0, 0,
                   // Middle row: delta (2, 1) skips to the top row, column 2.
                   0, 2, 2, 1,
                   // Top row from column 2: 4 blue, then end of bitmap.
                   4, 3, 0, 1};
  TBitmap b = ReadBmp(MakeBmp(layout));
  EXPECT_EQ(b.PixelFormat(), TPixelFormat::pf8bit);
  ExpectColors(b, {{kBlack, kBlack, kBlue, kBlue, kBlue, kBlue},
                   {kBlack, kBlack, kBlack, kBlack, kBlack, kBlack},
                   {kRed, kRed, kRed, kGreen, kBlue, kGreen}});
}

TEST(BmpFileTest, Rle4) {
  BmpLayout layout{.width = 5, .height = 2, .bits = 4, .compression = kRle4, .colors_used = 4};
  layout.palette = {kBlack, kRed, kGreen, kBlue};
  // Bottom: a run of 3 alternating 1, 2; a run of 2 alternating 3, 1; end of
  // line. Top: absolute 3 pixels (2,2,3) in two bytes (word-aligned already); end
  // of bitmap leaves the rest at index 0.
  layout.pixels = {3, 0x12, 2, 0x31, 0, 0, 0, 3, 0x22, 0x30, 0, 1};
  TBitmap b = ReadBmp(MakeBmp(layout));
  EXPECT_EQ(b.PixelFormat(), TPixelFormat::pf4bit);
  ExpectColors(b, {{kGreen, kGreen, kBlue, kBlack, kBlack}, {kRed, kGreen, kRed, kBlue, kRed}});
}

TEST(BmpFileTest, RleWithoutEndOfBitmapIsCompleteAfterTheLastRow) {
  BmpLayout layout{.width = 2, .height = 1, .bits = 8, .compression = kRle8, .colors_used = 2};
  layout.palette = {kBlack, kWhite};
  // A run of 2 white, then end of line; with no end-of-bitmap code the data stops exactly after
  // the only row, which is accepted.
  layout.pixels = {2, 1, 0, 0};
  ExpectColors(ReadBmp(MakeBmp(layout)), {{kWhite, kWhite}});
}

// Pixels of every format, varied enough that a swapped channel, row or nibble shows.
TBitmap Pattern(TPixelFormat format, RowOrder order) {
  // An odd width of 7 makes rows need padding at every depth below 32 bits.
  TBitmap b(7, 5, format, order);
  uint32_t seed = 12345;
  for (int y = 0; y < b.Height(); ++y)
    for (int x = 0; x < b.Width(); ++x) {
      // A linear congruential step; the value is masked below to fit each depth, and 16-bit
      // formats keep their top bit.
      seed = seed * 1103515245u + 12345u;
      uint32_t v = seed >> 8;
      if (IsIndexed(format)) v &= (1u << b.BitsPerPixel()) - 1;
      if (b.BitsPerPixel() == 16) v &= 0xFFFF;
      if (format == TPixelFormat::pf24bit) v &= 0xFFFFFF;
      b.SetRawPixel(x, y, v);
    }
  for (size_t i = 0; i < b.Palette().size(); ++i)
    b.Palette()[i] = RGBColor(static_cast<uint8_t>(i * 7), static_cast<uint8_t>(i * 13), 99);
  return b;
}

TEST(BmpFileTest, WriteThenReadGivesTheSamePixelsInEveryFormat) {
  const TPixelFormat formats[] = {
      TPixelFormat::pf1bit,  TPixelFormat::pf4bit,  TPixelFormat::pf8bit, TPixelFormat::pf15bit,
      TPixelFormat::pf16bit, TPixelFormat::pf24bit, TPixelFormat::pf32bit};
  for (TPixelFormat format : formats)
    for (RowOrder order : {RowOrder::kBottomUp, RowOrder::kTopDown}) {
      SCOPED_TRACE(BitsPerPixelOf(format));
      TBitmap original = Pattern(format, order);
      TBitmap back = ReadBmp(EncodeBmp(original));
      ASSERT_EQ(back.PixelFormat(), format);
      EXPECT_EQ(back.Order(), RowOrder::kBottomUp);
      EXPECT_EQ(back.Palette(), original.Palette());
      ASSERT_EQ(back.Width(), original.Width());
      ASSERT_EQ(back.Height(), original.Height());
      for (int y = 0; y < back.Height(); ++y)
        for (int x = 0; x < back.Width(); ++x)
          ASSERT_EQ(back.RawPixel(x, y), original.RawPixel(x, y)) << x << "," << y;
    }
}

// Reading a file in place gives what reading its bytes gives: the same
// bitmap and header, or the same refusal. Files above the in-place head
// size take the direct way; the cases cover every stored layout, a cut,
// missing last-row padding, and the formats that fall back.
TEST(BmpFileTest, ReadingInPlaceEqualsReadingTheBytes) {
  auto dir =
      std::filesystem::temp_directory_path() / ("qvx_bmp_direct_" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  struct Case {
    std::string name;
    std::vector<uint8_t> bytes;
  };
  std::vector<Case> cases;
  const TPixelFormat formats[] = {TPixelFormat::pf1bit, TPixelFormat::pf8bit, TPixelFormat::pf15bit,
                                  TPixelFormat::pf24bit, TPixelFormat::pf32bit};
  for (TPixelFormat format : formats) {
    // A 1-bit row of 2401 pixels takes 301 bytes, padded to 304, so every case stays well above
    // the 64 KiB size checked at 447 (700 rows of at least 304 bytes).
    TBitmap big(format == TPixelFormat::pf1bit ? 2401 : 301, 700, format, RowOrder::kBottomUp);
    for (int y = 0; y < big.Height(); ++y)
      for (int x = 0; x < big.Width(); ++x)
        big.SetRawPixel(
            x, y,
            static_cast<uint32_t>(x * 2654435761u + y * 40503u) &
                (big.BitsPerPixel() >= 32 ? 0xFFFFFFFFu : (1u << big.BitsPerPixel()) - 1));
    if (IsIndexed(format))
      for (size_t i = 0; i < big.Palette().size(); ++i)
        big.Palette()[i] = RGBColor(static_cast<uint8_t>(i), 7, static_cast<uint8_t>(255 - i));
    std::vector<uint8_t> file = EncodeBmp(big);
    const std::string name = std::to_string(BitsPerPixelOf(format));
    cases.push_back({name + " bits", file});
    std::vector<uint8_t> top_down = file;
    const int32_t height = -700;
    // The height field starts at byte 22: 14 bytes of file header plus header size and width.
    // Negating it makes the same rows read top-down.
    std::memcpy(top_down.data() + 22, &height, 4);
    cases.push_back({name + " bits top-down", top_down});
    // The file minus its final byte; for depths whose rows are padded that byte is padding of the
    // last row.
    cases.push_back({name + " bits without the last padding", {file.begin(), file.end() - 1}});
    cases.push_back({name + " bits cut short", {file.begin(), file.begin() + file.size() / 2}});
  }
  // A 16-bit layout that is converted, and run-length data: both fall back.
  BmpLayout converted;
  converted.bits = 16;
  converted.compression = kBitFields;
  // 4-4-4 masks after a 40-byte header are converted on reading, not stored as they are.
  converted.masks = {0xF00, 0x0F0, 0x00F};
  converted.width = 400;
  converted.height = 200;
  converted.pixels.assign(400 * 2 * 200, 0x5A);
  cases.push_back({"converted bit fields", MakeBmp(converted)});
  BmpLayout rle;
  rle.bits = 8;
  rle.compression = kRle8;
  rle.width = 300;
  rle.height = 12000;
  rle.palette.assign(256, kRed);
  // Each row is a run of 255 and a run of 45, together 300 pixels, then end of line: 6 bytes times
  // 12000 rows, enough to pass the size check.
  for (int y = 0; y < rle.height; ++y) rle.pixels.insert(rle.pixels.end(), {255, 3, 45, 9, 0, 0});
  rle.pixels.insert(rle.pixels.end(), {0, 1});
  cases.push_back({"rle8", MakeBmp(rle)});

  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Smaller files would not exercise reading in place, so the case would prove nothing.
    ASSERT_GT(c.bytes.size(), 64u * 1024) << "too small to be read in place";
    const auto path = dir / "case.bmp";
    WriteFileAtomically(path, c.bytes);
    std::optional<TBitmap> expected;
    std::string expected_error;
    try {
      // The byte-based result is the reference; its error text is kept to compare messages
      // exactly.
      expected = ReadBmp(c.bytes);
    } catch (const EInvalidGraphic& e) {
      expected_error = e.what();
    }
    BmpHeader header;
    try {
      TBitmap direct = ReadBmpFile(path, {}, header);
      // Success in place must match success from bytes, pixel for pixel, along with the header
      // fields that ReadBmpFile fills.
      ASSERT_TRUE(expected) << "read in place, refused from bytes: " << expected_error;
      EXPECT_EQ(direct.PixelFormat(), expected->PixelFormat());
      EXPECT_EQ(direct.Order(), expected->Order());
      EXPECT_EQ(direct.Palette(), expected->Palette());
      ASSERT_EQ(direct.Width(), expected->Width());
      ASSERT_EQ(direct.Height(), expected->Height());
      for (int y = 0; y < direct.Height(); ++y)
        for (int x = 0; x < direct.Width(); ++x)
          ASSERT_EQ(direct.RawPixel(x, y), expected->RawPixel(x, y)) << x << "," << y;
      const BmpHeader from_bytes = ReadBmpHeader(c.bytes);
      EXPECT_EQ(header.bitmap_format, from_bytes.bitmap_format);
      EXPECT_EQ(header.pixel_offset, from_bytes.pixel_offset);
      EXPECT_EQ(header.x_pels_per_meter, from_bytes.x_pels_per_meter);
      EXPECT_EQ(header.top_down, from_bytes.top_down);
    } catch (const EInvalidGraphic& e) {
      EXPECT_FALSE(expected) << "refused in place only: " << e.what();
      // Both ways must refuse the file, with the same message.
      EXPECT_EQ(std::string(e.what()), expected_error);
    }
  }
  std::filesystem::remove_all(dir);
}

TEST(BmpFileTest, SaveWritesTheEncodedFile) {
  auto dir = std::filesystem::temp_directory_path() / ("qvx_bmp_test_" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  // An 8-bit top-down bitmap checks that saving writes exactly EncodeBmp's bytes, palette and row
  // reversal included.
  TBitmap original = Pattern(TPixelFormat::pf8bit, RowOrder::kTopDown);
  SaveBmpFile(original, dir / "out.bmp");
  EXPECT_EQ(ReadWholeFile(dir / "out.bmp"), EncodeBmp(original));
  std::filesystem::remove_all(dir);
  EXPECT_THROW(EncodeBmp(TBitmap()), EInvalidGraphicOperation);
}

TEST(BmpFileTest, ReadsTheSamplePhoto) {
  const std::filesystem::path sample =
      std::filesystem::path(QVX_TEST_DATA_DIR).parent_path().parent_path() / "samples/nuthatch.bmp";
  TBitmap b = ReadBmp(ReadWholeFile(sample));
  EXPECT_EQ(b.Width(), 800);
  EXPECT_EQ(b.Height(), 450);
  EXPECT_EQ(b.PixelFormat(), TPixelFormat::pf24bit);
}

struct BadCase {
  const char* name;
  std::vector<uint8_t> file;
  GraphicFault fault;
};

// Takes the layout by value so the shared base layouts stay unchanged; captureless lambdas convert
// to the function pointer.
std::vector<uint8_t> With(BmpLayout layout, void (*change)(BmpLayout&)) {
  change(layout);
  return MakeBmp(layout);
}

std::vector<BadCase> BadCases() {
  // 2 x 2 at 24 bits: two rows of 6 pixel bytes padded to 8, 16 bytes in all.
  const BmpLayout rgb{.width = 2, .height = 2, .pixels = std::vector<uint8_t>(16, 0)};
  const BmpLayout rle{.width = 4,
                      .height = 2,
                      .bits = 8,
                      .compression = kRle8,
                      .colors_used = 1,
                      .palette = {kWhite}};
  std::vector<uint8_t> cut_header = MakeBmp(rgb);
  // 30 bytes keep the 14-byte file header and only 16 of the 40 info-header bytes.
  cut_header.resize(30);
  std::vector<uint8_t> cut_v5_header = With(rgb, [](BmpLayout& s) { s.header_size = 124; });
  // The v5 file is 14 + 124 + 16 = 154 bytes; cut to 100, its declared header runs past the end.
  cut_v5_header.resize(100);
  std::vector<uint8_t> cut_pixels = MakeBmp(rgb);
  cut_pixels.resize(cut_pixels.size() - 5);
  std::vector<uint8_t> not_bm = MakeBmp(rgb);
  not_bm[0] = 'X';
  return {
      {"empty", {}, GraphicFault::kCorrupt},
      {"not BM", not_bm, GraphicFault::kCorrupt},
      {"only the signature", {'B', 'M', 0, 0}, GraphicFault::kTruncated},
      {"header cut", cut_header, GraphicFault::kTruncated},
      {"pixel data cut", cut_pixels, GraphicFault::kTruncated},
      {"pixel offset past the end", With(rgb, [](BmpLayout& s) { s.pixel_offset = 5000; }),
       GraphicFault::kTruncated},
      {"pixel offset inside the header", With(rgb, [](BmpLayout& s) { s.pixel_offset = 20; }),
       GraphicFault::kCorrupt},
      {"unknown header size", With(rgb, [](BmpLayout& s) { s.header_size = 20; }),
       GraphicFault::kUnsupported},
      {"v5 header larger than the file", cut_v5_header, GraphicFault::kTruncated},
      {"zero width", With(rgb, [](BmpLayout& s) { s.width = 0; }), GraphicFault::kCorrupt},
      {"negative width", With(rgb, [](BmpLayout& s) { s.width = -2; }), GraphicFault::kCorrupt},
      {"zero height", With(rgb, [](BmpLayout& s) { s.height = 0; }), GraphicFault::kCorrupt},
      {"absurd height", With(rgb, [](BmpLayout& s) { s.height = INT32_MIN; }),
       GraphicFault::kTooLarge},
      {"absurd width", With(rgb, [](BmpLayout& s) { s.width = 1 << 30; }), GraphicFault::kTooLarge},
      {"more pixels than allowed", With(rgb, [](BmpLayout& s) { s.width = s.height = 60000; }),
       GraphicFault::kTooLarge},
      {"two planes", With(rgb, [](BmpLayout& s) { s.planes = 2; }), GraphicFault::kCorrupt},
      {"7 bits", With(rgb, [](BmpLayout& s) { s.bits = 7; }), GraphicFault::kUnsupported},
      {"unknown compression", With(rgb, [](BmpLayout& s) { s.compression = 9; }),
       GraphicFault::kUnsupported},
      {"embedded JPEG", With(rgb, [](BmpLayout& s) { s.compression = 4; }),
       GraphicFault::kUnsupported},
      {"bit fields at 24 bits", With(rgb, [](BmpLayout& s) { s.compression = kBitFields; }),
       GraphicFault::kCorrupt},
      {"masks missing",
       With(rgb,
            [](BmpLayout& s) {
              // No masks and no pixels: the three masks expected after the 40-byte header are
              // missing from the file.
              s.bits = 16;
              s.compression = kBitFields;
              s.pixels.clear();
            }),
       GraphicFault::kTruncated},
      {"split mask",
       With(rgb,
            [](BmpLayout& s) {
              s.bits = 16;
              s.compression = kBitFields;
              // 0xF00F has its set bits in two separate groups, so it is not one contiguous field.
              s.masks = {0xF00F, 0x0F0, 0xF00};
            }),
       GraphicFault::kCorrupt},
      {"mask beyond 16 bits",
       With(rgb,
            [](BmpLayout& s) {
              s.bits = 16;
              s.compression = kBitFields;
              s.masks = {0xFF0000, 0xFF00, 0xFF};
            }),
       GraphicFault::kCorrupt},
      {"OS/2 with 16 bits",
       With(rgb,
            [](BmpLayout& s) {
              s.header_size = 12;
              s.bits = 16;
            }),
       GraphicFault::kUnsupported},
      {"RLE8 at 4 bits", With(rle, [](BmpLayout& s) { s.bits = 4; }), GraphicFault::kCorrupt},
      {"top-down RLE",
       With(rle,
            [](BmpLayout& s) {
              s.height = -2;
              // Only end of bitmap; the top-down height alone makes the file corrupt.
              s.pixels = {0, 1};
            }),
       GraphicFault::kCorrupt},
      {"RLE run past the row",
       With(rle,
            [](BmpLayout& s) {
              // A run of 5 in a row 4 pixels wide.
              s.pixels = {5, 0};
            }),
       GraphicFault::kCorrupt},
      {"RLE absolute run past the row",
       With(rle, [](BmpLayout& s) { s.pixels = {1, 0, 0, 4, 1, 1, 1, 1}; }),
       GraphicFault::kCorrupt},
      {"RLE4 run past the row",
       With(rle,
            [](BmpLayout& s) {
              s.bits = 4;
              s.compression = kRle4;
              s.pixels = {5, 0x11};
            }),
       GraphicFault::kCorrupt},
      {"RLE delta past the row",
       With(rle,
            [](BmpLayout& s) {
              // Delta 5, 0 moves past the right edge of a 4-wide row.
              s.pixels = {0, 2, 5, 0};
            }),
       GraphicFault::kCorrupt},
      {"RLE delta past the top",
       With(rle,
            [](BmpLayout& s) {
              // Delta 0, 3 moves three rows up in a picture only 2 rows high.
              s.pixels = {0, 2, 0, 3};
            }),
       GraphicFault::kCorrupt},
      {"RLE run past the top", With(rle, [](BmpLayout& s) { s.pixels = {0, 0, 0, 0, 1, 0}; }),
       GraphicFault::kCorrupt},
      {"RLE data ends early", With(rle, [](BmpLayout& s) { s.pixels = {4, 0, 0, 0, 2, 0}; }),
       GraphicFault::kTruncated},
      {"RLE absolute run cut",
       With(rle,
            [](BmpLayout& s) {
              // Absolute mode promises 4 index bytes but only 2 follow.
              s.pixels = {0, 4, 1, 1};
            }),
       GraphicFault::kTruncated},
      {"RLE delta cut",
       With(rle,
            [](BmpLayout& s) {
              // The delta code lacks its second offset byte.
              s.pixels = {0, 2, 1};
            }),
       GraphicFault::kTruncated},
  };
}

TEST(BmpFileTest, RefusesBadFiles) {
  for (const BadCase& c : BadCases()) {
    SCOPED_TRACE(c.name);
    try {
      // Every bad file must throw EInvalidGraphic with the listed fault; any other exception type
      // escapes and fails the test.
      ReadBmp(c.file);
      ADD_FAILURE() << "accepted";
    } catch (const EInvalidGraphic& e) {
      EXPECT_EQ(e.fault(), c.fault) << e.what();
    }
  }
}

TEST(BmpFileTest, HeaderCheckAppliesTheCallersPixelLimit) {
  // 100 rows of 300 bytes, already a multiple of 4, give 30000 pixel bytes.
  BmpLayout layout{.width = 100, .height = 100, .pixels = std::vector<uint8_t>(30000, 0)};
  ImageLimits small;
  // 100 x 100 is 10000 pixels, one over this limit but within the default one.
  small.max_pixels = 9999;
  std::vector<uint8_t> file = MakeBmp(layout);
  EXPECT_EQ(ReadBmpHeader(file).width, 100);
  try {
    ReadBmpHeader(file, small);
    ADD_FAILURE() << "accepted";
  } catch (const EInvalidGraphic& e) {
    EXPECT_EQ(e.fault(), GraphicFault::kTooLarge);
  }
}

}  // namespace
}  // namespace qvx
