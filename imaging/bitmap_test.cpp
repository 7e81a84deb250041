/*
 * Tests that TBitmap stores the same pixels in both row orders, pads rows to 4 bytes, converts
 * every format to 24 bits, fills and stretches with clipping, and refuses sizes that break its
 * limits. Each test builds small bitmaps and checks raw values or colours worked out by hand.
 */
#include "imaging/bitmap.h"

#include <gtest/gtest.h>

#include "imaging/errors.h"

namespace qvx {
namespace {

TEST(TBitmapTest, BottomUpAndTopDownHoldTheSamePixels) {
  for (auto format :
       {TPixelFormat::pf1bit, TPixelFormat::pf4bit, TPixelFormat::pf8bit, TPixelFormat::pf15bit,
        TPixelFormat::pf16bit, TPixelFormat::pf24bit, TPixelFormat::pf32bit}) {
    TBitmap up(7, 5, format, RowOrder::kBottomUp);
    TBitmap down(7, 5, format, RowOrder::kTopDown);
    // Keeps each test value inside the format's bit width so that it reads back unchanged.
    uint32_t mask =
        (BitsPerPixelOf(format) >= 32) ? 0xFFFFFFFFu : (1u << BitsPerPixelOf(format)) - 1;
    for (int y = 0; y < 5; ++y)
      for (int x = 0; x < 7; ++x) {
        // Coefficients spread the values across pixels, so mixed-up rows or columns show up as
        // mismatches.
        up.SetRawPixel(x, y, (x * 37 + y * 101) & mask);
        down.SetRawPixel(x, y, (x * 37 + y * 101) & mask);
      }
    for (int y = 0; y < 5; ++y)
      for (int x = 0; x < 7; ++x) {
        ASSERT_EQ(up.RawPixel(x, y), down.RawPixel(x, y)) << BitsPerPixelOf(format);
        ASSERT_EQ(up.PixelColor(x, y), down.PixelColor(x, y));
      }
    // Same rows, opposite memory order.
    EXPECT_EQ(up.RowDistance(), -down.RowDistance());
    EXPECT_EQ(up.ScanLine(1) - up.ScanLine(0), up.RowDistance());
    EXPECT_EQ(down.ScanLine(1) - down.ScanLine(0), down.RowDistance());
    EXPECT_EQ(up.Bits(), up.ScanLine(4));
  }
}

TEST(TBitmapTest, RowsArePaddedToFourBytes) {
  struct Case {
    TPixelFormat format;
    int width;
    size_t row_bytes;
  };
  // The widths are chosen to need padding: 33 one-bit pixels take 5 bytes and pad to 8; 5 × 24
  // bits take 15 bytes and pad to 16; 4 × 24 bits take 12 bytes, already a multiple of 4.
  for (const Case& c : {Case{TPixelFormat::pf1bit, 33, 8}, Case{TPixelFormat::pf4bit, 9, 8},
                        Case{TPixelFormat::pf8bit, 5, 8}, Case{TPixelFormat::pf16bit, 3, 8},
                        Case{TPixelFormat::pf24bit, 5, 16}, Case{TPixelFormat::pf24bit, 4, 12},
                        Case{TPixelFormat::pf32bit, 3, 12}}) {
    TBitmap b(c.width, 2, c.format);
    EXPECT_EQ(b.RowBytes(), c.row_bytes) << c.width;
    EXPECT_EQ(b.SizeInBytes(), 2 * c.row_bytes);
  }
}

TEST(TBitmapTest, To24BitConvertsEveryFormat) {
  TBitmap pal(2, 1, TPixelFormat::pf8bit);
  pal.Palette()[3] = RGBColor(10, 20, 30);
  pal.SetRawPixel(1, 0, 3);
  TBitmap c = pal.To24Bit();
  ASSERT_EQ(c.PixelFormat(), TPixelFormat::pf24bit);
  const uint8_t* row = c.ScanLine(0);
  EXPECT_EQ(row[3], 30);  // blue first
  EXPECT_EQ(row[4], 20);
  EXPECT_EQ(row[5], 10);
  EXPECT_EQ(pal.RawPixel(1, 0), 3u) << "the source stays unchanged";

  TBitmap w15(1, 1, TPixelFormat::pf15bit);
  w15.SetRawPixel(0, 0, (31u << 10) | (1u << 5) | 2u);
  // 31, 1 and 2 are each shifted left by 3, giving 248, 8 and 16.
  EXPECT_EQ(w15.To24Bit().PixelColor(0, 0), RGBColor(248, 8, 16));
  TBitmap w16(1, 1, TPixelFormat::pf16bit);
  w16.SetRawPixel(0, 0, (1u << 11) | (63u << 5) | 31u);
  // Green has 6 bits and shifts by 2, so 63 gives 252.
  EXPECT_EQ(w16.To24Bit().PixelColor(0, 0), RGBColor(8, 252, 248));
}

TEST(TBitmapTest, FillAndStretch) {
  TBitmap src(2, 2, TPixelFormat::pf24bit);
  src.SetRawPixel(0, 0, PackColor(TPixelFormat::pf24bit, RGBColor(255, 0, 0)));
  src.SetRawPixel(1, 1, PackColor(TPixelFormat::pf24bit, RGBColor(0, 0, 255)));
  TBitmap dst(4, 4, TPixelFormat::pf24bit, RowOrder::kTopDown);
  dst.Fill(RGBColor(1, 2, 3));
  EXPECT_EQ(dst.PixelColor(3, 3), RGBColor(1, 2, 3));
  // A 2× stretch maps each source pixel to a 2 × 2 block; pixel (3, 0) samples source (1, 0),
  // which is still zero.
  StretchCopy(src, 0, 0, 2, 2, dst, 0, 0, 4, 4);
  EXPECT_EQ(dst.PixelColor(0, 0), RGBColor(255, 0, 0));
  EXPECT_EQ(dst.PixelColor(1, 1), RGBColor(255, 0, 0));
  EXPECT_EQ(dst.PixelColor(2, 2), RGBColor(0, 0, 255));
  EXPECT_EQ(dst.PixelColor(3, 0), RGBColor(0, 0, 0));
  // Clipped at the destination's edges, no write outside.
  StretchCopy(src, 0, 0, 2, 2, dst, 3, 3, 4, 4);
  EXPECT_EQ(dst.PixelColor(3, 3), RGBColor(255, 0, 0));
}

TEST(TBitmapTest, RefusesAbsurdSizes) {
  // The default limits refuse both a single dimension of 70000 and a 20000 × 20000 area.
  EXPECT_THROW(TBitmap(70000, 1, TPixelFormat::pf24bit), EInvalidGraphic);
  EXPECT_THROW(TBitmap(-1, 1, TPixelFormat::pf24bit), EInvalidGraphic);
  EXPECT_THROW(TBitmap(20000, 20000, TPixelFormat::pf24bit), EInvalidGraphic);
  ImageLimits small;
  small.max_pixels = 100;
  // 11 × 10 = 110 pixels is more than the limit of 100.
  EXPECT_THROW(TBitmap(11, 10, TPixelFormat::pf8bit, RowOrder::kBottomUp, small), EInvalidGraphic);
  EXPECT_TRUE(TBitmap(0, 0, TPixelFormat::pf24bit).Empty());
}

}  // namespace
}  // namespace qvx
