/*
 * Tests rendering and blending end to end through PrepareOverlay and BlendOverlayRow. The areas
 * covered are placement in the free space, clipping at the image edges, opacity, text layout and
 * alignment, transparency masks, which dirty flags cause which work, picture loading and the
 * stored record. Blended rows are checked pixel by pixel against the source row, the picture or
 * the blend formula.
 */
#include "imaging/overlay.h"

#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "imaging/errors.h"
#include "imaging/overlay_internal.h"
#include "imaging/rounding.h"
#include "imaging/text_render.h"

namespace qvx {
namespace {

using Row = std::vector<uint8_t>;

// A row of `width` pixels whose bytes run through distinct values.
Row PatternRow(int width, int seed) {
  // Bytes wrap modulo 256; neighbouring bytes differ by 7, and each seed step shifts the row by
  // 31.
  Row row(3 * width);
  for (size_t i = 0; i < row.size(); ++i) row[i] = static_cast<uint8_t>(seed * 31 + i * 7);
  return row;
}

// A 24-bit picture whose pixel (x, y) has bytes (x, y, 200) or is `fill`.
TBitmap Picture(int width, int height) {
  TBitmap picture(width, height, TPixelFormat::pf24bit);
  // The packed value puts x in the first byte, y in the second and 200 in the third, so a blended
  // pixel shows which picture pixel it came from.
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) picture.SetRawPixel(x, y, x | (y << 8) | (200 << 16));
  return picture;
}

TOverlay GraphicOverlay(int image_width, int image_height, TBitmap picture) {
  TOverlay o(image_width, image_height);
  o.Type = kOverlayGraphic;
  o.Picture = std::move(picture);
  return o;
}

const uint8_t* PixelOf(const Row& row, int x) { return row.data() + 3 * x; }

TEST(OverlayTest, DefaultsAreAnOpaqueWhiteBoldSampleCentred) {
  TOverlay o(120, 80);
  EXPECT_EQ(o.Lines, std::vector<std::string>{"Sample"});
  EXPECT_EQ(o.FontName, "Verdana");
  EXPECT_EQ(o.FontSize, 96);
  EXPECT_EQ(o.FontStyle, kFontBold);
  EXPECT_EQ(o.FontColor, 0xFFFFFFu);
  EXPECT_EQ(o.HPos, 50);
  EXPECT_EQ(o.VPos, 50);
  EXPECT_EQ(o.Opacity, 100);
  EXPECT_EQ(o.Type, kOverlayText);
  EXPECT_EQ(o.DirtyFlags, TOverlay::kDirtyContent);
  EXPECT_EQ(o.Mask.Width(), 120);
  EXPECT_EQ(o.Mask.Height(), 80);
  EXPECT_EQ(o.Mask.PixelFormat(), TPixelFormat::pf1bit);
}

struct Placement {
  int image_width, image_height, hpos, vpos, x, y;
};

// Example: 41 wide leaves 31 free, and 31 × 50 / 100 = 15.5 gives 16; 43 leaves 33, and 16.5 gives
// 16. A 4 × 3 image leaves -6 × -3, so centring gives (-3, -2).
TEST(OverlayTest, PlacesThePictureInTheFreeSpace) {
  // Picture 10 × 6; free space 30 × 14 in a 40 × 20 image. Halves round to even.
  const Placement cases[] = {
      {40, 20, 0, 0, 0, 0},    {40, 20, 50, 50, 15, 7}, {40, 20, 100, 100, 30, 14},
      {41, 21, 50, 50, 16, 8}, {43, 23, 50, 50, 16, 8}, {4, 3, 50, 50, -3, -2},
      {4, 3, 100, 0, -6, 0},
  };
  for (const Placement& c : cases) {
    TOverlay o = GraphicOverlay(c.image_width, c.image_height, Picture(10, 6));
    o.HPos = static_cast<uint8_t>(c.hpos);
    o.VPos = static_cast<uint8_t>(c.vpos);
    PrepareOverlay(o, c.image_width, c.image_height, {});
    EXPECT_EQ(o.X, c.x) << c.image_width << " " << c.hpos;
    EXPECT_EQ(o.Y, c.y) << c.image_height << " " << c.vpos;
    EXPECT_EQ(o.ContentWidth, 10);
    EXPECT_EQ(o.ContentHeight, 6);
    // PrepareOverlay clears every flag after a successful render.
    EXPECT_EQ(o.DirtyFlags, 0);
  }
}

// Every image pixel of a row at opacity 100 shows the picture pixel beneath
// it, clipped on both sides when the picture is wider than the image.
TEST(OverlayTest, OpaquePictureIsWrittenExactlyAndClippedAtEveryEdge) {
  for (int hpos : {0, 50, 100}) {
    // The picture is 20 columns wider than the image, so X is 0, -10 or -20 as HPos goes 0, 50,
    // 100, and VPos 100 puts its 4 rows at Y = 6.
    TOverlay o = GraphicOverlay(40, 10, Picture(60, 4));
    o.HPos = static_cast<uint8_t>(hpos);
    o.VPos = 100;
    PrepareOverlay(o, 40, 10, {});
    ASSERT_EQ(o.X, -20 * hpos / 100);
    ASSERT_EQ(o.Y, 6);
    for (int y = 0; y < 10; ++y) {
      // dst starts as 0xAA, so an untouched row can be told apart from one that was copied.
      Row src = PatternRow(40, y), dst(src.size(), 0xAA);
      bool applied = BlendOverlayRow(o, dst.data(), src.data(), y, 40);
      ASSERT_EQ(applied, y >= 6) << y;
      if (!applied) {
        EXPECT_EQ(dst, Row(src.size(), 0xAA)) << "untouched";
        continue;
      }
      for (int x = 0; x < 40; ++x) {
        // At full opacity the result is exactly picture pixel x − X, with no rounding left over.
        uint32_t expected = o.Picture.RawPixel(x - o.X, y - o.Y);
        const uint8_t* p = PixelOf(dst, x);
        ASSERT_EQ(p[0] | (p[1] << 8) | (p[2] << 16), expected) << hpos << " " << x << "," << y;
      }
    }
  }
}

TEST(OverlayTest, PictureNarrowerThanTheRowLeavesTheRestAsTheSource) {
  // HPos 100 gives X = 16 and VPos 0 gives Y = 0, so the picture covers the last 4 columns of rows
  // 0 and 1.
  TOverlay o = GraphicOverlay(20, 5, Picture(4, 2));
  o.HPos = 100;
  o.VPos = 0;
  PrepareOverlay(o, 20, 5, {});
  Row src = PatternRow(20, 3), dst(src.size());
  ASSERT_TRUE(BlendOverlayRow(o, dst.data(), src.data(), 1, 20));
  EXPECT_TRUE(std::equal(src.begin(), src.begin() + 3 * 16, dst.begin()));
  EXPECT_EQ(PixelOf(dst, 16)[0], 0);  // picture pixel (0, 1)
  EXPECT_EQ(PixelOf(dst, 16)[1], 1);
  // Row 2 is below the picture's 2 rows.
  EXPECT_FALSE(BlendOverlayRow(o, dst.data(), src.data(), 2, 20));
}

TEST(OverlayTest, OpacityZeroKeepsTheRowButCountsAsApplied) {
  // -100 and 250 both clamp to factor 1; 0 gives factor 0, which still copies the row and returns
  // true.
  for (int32_t opacity : {0, 100, -100, 250}) {
    TOverlay o = GraphicOverlay(8, 4, Picture(8, 4));
    o.Opacity = opacity;
    PrepareOverlay(o, 8, 4, {});
    Row src = PatternRow(8, 1), dst(src.size());
    ASSERT_TRUE(BlendOverlayRow(o, dst.data(), src.data(), 2, 8));
    for (int x = 0; x < 8; ++x) {
      uint32_t expected =
          opacity == 0 ? PixelOf(src, x)[0] | (PixelOf(src, x)[1] << 8) | (PixelOf(src, x)[2] << 16)
                       : o.Picture.RawPixel(x, 2);
      const uint8_t* p = PixelOf(dst, x);
      EXPECT_EQ(p[0] | (p[1] << 8) | (p[2] << 16), expected) << opacity << " at " << x;
    }
  }
}

// The table that replaces one rounding per channel must equal the plain
// formula everywhere.
TEST(OverlayTest, BlendTableEqualsTheRoundedFormula) {
  // Checks all 65536 input and target pairs per factor, including a negative and an over-range
  // opacity.
  for (int32_t opacity : {0, 1, 3, 33, 50, 67, 99, 100, -50, 1000}) {
    float a = OpacityFactor(opacity);
    TBlendTable table(a);
    for (int in = 0; in < 256; ++in)
      for (int target = 0; target < 256; ++target)
        ASSERT_EQ(table.Blend(static_cast<uint8_t>(in), static_cast<uint8_t>(target)),
                  RoundToInt(in + (target - in) * static_cast<double>(a)))
            << opacity << " " << in << " " << target;
  }
  EXPECT_EQ(OpacityFactor(INT32_MIN), 1.0f);
}

TEST(OverlayTest, HalfOpaqueTextBlendsTheFontColorOverCoveredPixelsOnly) {
  // At opacity 50, each covered channel must equal the halfway value, rounded the same way the
  // blend table rounds.
  TOverlay o(400, 200);
  o.FontName = "DejaVu Sans";
  o.FontSize = 48;
  o.FontColor = RGBColor(250, 10, 101);
  o.Opacity = 50;
  PrepareOverlay(o, 400, 200, {});
  int covered = 0;
  for (int y = 0; y < 200; ++y) {
    Row src = PatternRow(400, y), dst(src.size());
    bool applied = BlendOverlayRow(o, dst.data(), src.data(), y, 400);
    // Every row of the text block is blended, even a row whose mask has no ink.
    ASSERT_EQ(applied, y >= o.Y && y < o.Y + o.ContentHeight) << y;
    if (!applied) continue;
    for (int x = 0; x < 400; ++x) {
      const uint8_t* in = PixelOf(src, x);
      const uint8_t* out = PixelOf(dst, x);
      // Mask bit 1 means uncovered, so those bytes must pass through unchanged.
      if (o.Mask.RawPixel(x, y) == 1) {
        ASSERT_TRUE(std::equal(in, in + 3, out)) << x << "," << y;
        continue;
      }
      ++covered;
      const int colour[3] = {101, 10, 250};  // blue, green, red
      for (int c = 0; c < 3; ++c)
        ASSERT_EQ(out[c], RoundToInt(in[c] + (colour[c] - in[c]) * 0.5)) << x << "," << y;
    }
  }
  EXPECT_GT(covered, 0);
}

TEST(OverlayTest, TextIsRenderedWithTheMeasuredBlockSize) {
  TFontRenderer fonts;
  TOverlay o(800, 300);  // the default watermark
  // The test's own renderer is passed in so it can open the same face and compare measurements.
  PrepareOverlay(o, 800, 300, {&fonts, {}});
  EXPECT_EQ(o.DirtyFlags, 0);
  TTextFace face = fonts.Open({o.FontName, o.FontSize, o.FontStyle});
  EXPECT_EQ(o.MatchedFont, face.MatchedFont());
  EXPECT_EQ(o.ContentWidth, face.MeasureLine("Sample"));
  EXPECT_EQ(o.ContentHeight, face.LineHeight());
  // 96 points is an em of 128 pixels: a bold "Sample" is some 3.5 to 5 ems wide.
  EXPECT_GT(o.ContentWidth, 128 * 7 / 2);
  EXPECT_LT(o.ContentWidth, 128 * 5);
  EXPECT_GT(o.ContentHeight, 128);
  EXPECT_LT(o.ContentHeight, 128 * 3 / 2);
  EXPECT_EQ(o.X, RoundToInt((800 - o.ContentWidth) * 50 * 0.01));
  EXPECT_EQ(o.Y, RoundToInt((300 - o.ContentHeight) * 50 * 0.01));
  int ink = 0;
  for (int y = 0; y < 300; ++y)
    for (int x = 0; x < 800; ++x)
      if (o.Mask.RawPixel(x, y) == 0) {
        ++ink;
        ASSERT_GE(y, o.Y);
        ASSERT_LT(y, o.Y + o.ContentHeight);
        // Two columns of slack on each side allow ink that reaches past the measured width.
        ASSERT_GE(x, o.X - 2);
        ASSERT_LT(x, o.X + o.ContentWidth + 2);
      }
  // Requires more than ten inked pixels per column of width, so the text was really drawn.
  EXPECT_GT(ink, o.ContentWidth * 10);
}

TEST(OverlayTest, TextWiderThanTheImageIsClippedOnBothSides) {
  // The default 96-point "Sample" is wider than 100 pixels, so centring puts X below 0 and the
  // right end past the image.
  TOverlay o(100, 200);
  PrepareOverlay(o, 100, 200, {});
  ASSERT_LT(o.X, 0);
  ASSERT_GT(o.X + o.ContentWidth, 100);
  EXPECT_EQ(o.X, RoundToInt((100 - o.ContentWidth) * 50 * 0.01));
  int covered = 0;
  for (int y = o.Y; y < o.Y + o.ContentHeight; ++y) {
    Row src = PatternRow(100, y), dst(src.size());
    // Every row of the block blends, even though the text is clipped on both sides.
    ASSERT_TRUE(BlendOverlayRow(o, dst.data(), src.data(), y, 100));
    for (int x = 0; x < 100; ++x) covered += o.Mask.RawPixel(x, y) == 0;
  }
  EXPECT_GT(covered, 0);
}

// Line 0 is "W", line 1 "WWWW": both start with the same glyph, so their ink
// starts differ by exactly the difference of the lines' start columns.
TEST(OverlayTest, AlignmentPlacesLinesOfABlock) {
  TFontRenderer fonts;
  // Width of one W in this face; the four-W line makes the block 4w wide.
  int64_t w = fonts.Open({"DejaVu Sans", 24, 0}).MeasureLine("W");
  auto render = [&fonts](std::vector<std::string> lines, uint8_t alignment) {
    TOverlay o(300, 100);
    o.FontName = "DejaVu Sans";
    o.FontSize = 24;
    o.FontStyle = 0;
    o.Lines = std::move(lines);
    o.Alignment = alignment;
    PrepareOverlay(o, 300, 100, {&fonts, {}});
    return o;
  };
  // First inked column of line `line`, the block lying wholly inside the mask.
  auto ink_start = [](const TOverlay& o, int line) {
    // Line height recovered from the block height, which RenderText sets to the line count times
    // the line height.
    int line_height = o.ContentHeight / static_cast<int>(o.Lines.size());
    int top = o.Y + line * line_height;
    for (int x = 0; x < o.Mask.Width(); ++x)
      for (int y = top; y < top + line_height; ++y)
        if (o.Mask.RawPixel(x, y) == 0) return x;
    return -1;
  };
  // Centre: (4w − w) / 2 with integer division, the same as 3 * w / 2; right: the full 3w.
  const struct {
    uint8_t alignment;
    int64_t shift;
  } cases[] = {{kAlignLeft, 0}, {kAlignCenter, 3 * w / 2}, {kAlignRight, 3 * w}};
  for (const auto& c : cases) {
    TOverlay o = render({"W", "WWWW"}, c.alignment);
    ASSERT_GE(o.Y, 0);
    EXPECT_EQ(o.ContentWidth, 4 * w);
    EXPECT_EQ(ink_start(o, 0) - ink_start(o, 1), c.shift) << int(c.alignment);
  }
  // A single line always starts at X.
  EXPECT_EQ(ink_start(render({"W"}, kAlignLeft), 0), ink_start(render({"W"}, kAlignRight), 0));
}

TEST(OverlayTest, EmptyTextOrPictureIsInvisible) {
  TOverlay text(30, 10);
  // No lines gives a 0 × 0 block; a default TBitmap gives a 0 × 0 picture.
  text.Lines.clear();
  PrepareOverlay(text, 30, 10, {});
  TOverlay graphic = GraphicOverlay(30, 10, TBitmap());
  PrepareOverlay(graphic, 30, 10, {});
  for (const TOverlay* o : {&text, &graphic}) {
    EXPECT_EQ(o->DirtyFlags, 0);
    for (int y = 0; y < 10; ++y) {
      Row src = PatternRow(30, y), dst(src.size());
      // With zero content height, no row lies inside the content.
      EXPECT_FALSE(BlendOverlayRow(*o, dst.data(), src.data(), y, 30));
    }
  }
}

TEST(OverlayTest, ImageSizeChangeRendersAgainWithoutADirtyFlag) {
  TOverlay o = GraphicOverlay(40, 20, Picture(10, 6));
  PrepareOverlay(o, 40, 20, {});
  ASSERT_EQ(o.X, 15);
  // Only the size differs; X = (80 − 10) × 0.5 = 35 and Y = (30 − 6) × 0.5 = 12.
  PrepareOverlay(o, 80, 30, {});
  EXPECT_EQ(o.Mask.Width(), 80);
  EXPECT_EQ(o.Mask.Height(), 30);
  EXPECT_EQ(o.X, 35);
  EXPECT_EQ(o.Y, 12);
  // A row beyond the mask (the caller's size disagrees) is never read.
  Row src = PatternRow(200, 0), dst(src.size());
  // Moves the content down so row 30 is inside its rows but one past the mask's last row.
  o.Y = 30;
  EXPECT_FALSE(BlendOverlayRow(o, dst.data(), src.data(), 30, 200));
}

TEST(TransparencyMaskTest, DistanceTablesFollowTheSquaredDifference) {
  auto table = ColorDistanceTable(100);
  EXPECT_EQ(table[100], 0);
  EXPECT_EQ(table[92], 0);   // (64 + 15) div 96
  EXPECT_EQ(table[91], 1);   // (81 + 15) div 96
  EXPECT_EQ(table[10], 84);  // (8100 + 15) div 96
  EXPECT_EQ(table[0], 85);   // capped at 8192
  EXPECT_EQ(ColorDistanceTable(0)[255], 85);
}

TEST(TransparencyMaskTest, ToleranceZeroKeepsEverythingAndOneOnlyNearlyExactPixels) {
  // Pixels white minus (0..9 per channel, in a few combinations).
  const int offsets[][3] = {{0, 0, 0}, {8, 8, 8}, {9, 0, 0}, {0, 9, 0}, {0, 0, 9}, {8, 0, 9}};
  // Each channel's distance is 0 up to a difference of 8 and 1 at 9, so these six pixels have
  // summed distances 0, 0, 1, 1, 1 and 1.
  TBitmap picture(6, 1, TPixelFormat::pf24bit);
  for (int x = 0; x < 6; ++x)
    picture.SetRawPixel(x, 0,
                        RGBColor(255 - offsets[x][2], 255 - offsets[x][1], 255 - offsets[x][0]));
  TBitmap mask;
  BuildTransparencyMask(picture, mask, 0xFFFFFF, 0);
  ASSERT_EQ(mask.Width(), 6);
  EXPECT_EQ(mask.ScanLine(0)[0], 0x03);  // nothing transparent; the two unused bits stay 1
  BuildTransparencyMask(picture, mask, 0xFFFFFF, 1);
  EXPECT_EQ(mask.ScanLine(0)[0], 0xC3);  // only the first two pixels
  BuildTransparencyMask(picture, mask, 0xFFFFFF, 25);
  EXPECT_EQ(mask.ScanLine(0)[0], 0xFF);  // near-white: all within 25
  BuildTransparencyMask(picture, mask, RGBColor(0, 0, 0), 250);
  EXPECT_EQ(mask.ScanLine(0)[0], 0x03);  // 3 × 85 = 255 is never below 250
}

// A graphic watermark whose picture has white pixel (1, 1) made transparent.
TOverlay TransparentOverlay() {
  TBitmap picture = Picture(4, 3);
  // White matches the default TranspColor; every other pixel has a blue byte far from 255, which
  // puts it well past the default tolerance of 25, so it stays covered.
  picture.SetRawPixel(1, 1, 0xFFFFFF);
  TOverlay o = GraphicOverlay(20, 10, std::move(picture));
  o.UseTranspColor = true;
  o.HPos = 0;
  o.VPos = 0;
  PrepareOverlay(o, 20, 10, {});
  return o;
}

TEST(OverlayTest, TransparentPixelsShowTheImage) {
  TOverlay o = TransparentOverlay();
  // The picture sits at (0, 0), so its transparency bit at (1, 1) lands on image pixel (1, 1).
  EXPECT_EQ(o.TransparencyMask.RawPixel(1, 1), 1u);
  EXPECT_EQ(o.Mask.RawPixel(1, 1), 1u);
  EXPECT_EQ(o.Mask.RawPixel(0, 1), 0u);
  Row src = PatternRow(20, 1), dst(src.size());
  ASSERT_TRUE(BlendOverlayRow(o, dst.data(), src.data(), 1, 20));
  EXPECT_TRUE(std::equal(PixelOf(src, 1), PixelOf(src, 2), PixelOf(dst, 1)));
  // Pixel 0 shows picture pixel (0, 1), whose third byte is 200.
  EXPECT_EQ(PixelOf(dst, 0)[2], 200);
}

TEST(OverlayTest, OpacityChangeDoesNotRenderAgain) {
  TOverlay o = TransparentOverlay();
  o.Mask.SetRawPixel(15, 5, 0);  // a mark a new rendering would wipe out
  o.Opacity = 40;  // read by the blending; nothing marked
  // Flags are zero and the size is unchanged, so PrepareOverlay returns before clearing the mask.
  PrepareOverlay(o, 20, 10, {});
  EXPECT_EQ(o.Mask.RawPixel(15, 5), 0u);
}

TEST(OverlayTest, MoveRendersAgainButKeepsTheTransparencyMask) {
  TOverlay o = TransparentOverlay();
  o.Picture.SetRawPixel(1, 1, 0);  // no longer white, but nothing says so
  o.HPos = o.VPos = 100;
  o.DirtyFlags |= TOverlay::kDirtyPosition;
  PrepareOverlay(o, 20, 10, {});
  // (20 − 4) and (10 − 3) at 100 percent.
  ASSERT_EQ(o.X, 16);
  ASSERT_EQ(o.Y, 7);
  EXPECT_EQ(o.Mask.RawPixel(0, 1), 1u);           // the old place is clear
  EXPECT_EQ(o.Mask.RawPixel(16 + 1, 7 + 1), 1u);  // old transparency, new place
  o.TranspColor = 0xFFFFFF;
  // The content flag rebuilds the transparency mask, and the black pixel, being far from white, is
  // now covered.
  o.DirtyFlags |= TOverlay::kDirtyContent;
  PrepareOverlay(o, 20, 10, {});
  EXPECT_EQ(o.Mask.RawPixel(16 + 1, 7 + 1), 0u);  // rebuilt from the picture
}

struct LoaderCalls {
  int count = 0;
};

TOverlayContext Loader(LoaderCalls& calls, bool fail) {
  TOverlayContext context;
  // Counts calls and either throws or returns an 8-bit 5 × 2 picture, so a success also exercises
  // the conversion to 24 bits.
  context.LoadPicture = [&calls, fail](const std::string& name) {
    ++calls.count;
    if (fail) throw EFOpenError("Cannot open file \"" + name + "\"");
    TBitmap gray(5, 2, TPixelFormat::pf8bit);
    gray.SetRawPixel(4, 1, 255);
    return TOverlayPicture{std::move(gray), "Windows Bitmap"};
  };
  return context;
}

TEST(OverlayPictureTest, FailedLoadPropagatesAndStaysMarkedForAnotherTry) {
  TOverlay o = GraphicOverlay(20, 10, TBitmap());
  o.ImageFileName = "/pictures/logo.bmp";
  o.DirtyFlags |= TOverlay::kDirtyPicture;
  o.PictureDescription = "stale";
  LoaderCalls calls;
  // The stale description is cleared and both flags stay set.
  EXPECT_THROW(PrepareOverlay(o, 20, 10, Loader(calls, true)), EFOpenError);
  EXPECT_EQ(o.DirtyFlags, TOverlay::kDirtyContent | TOverlay::kDirtyPicture);
  EXPECT_EQ(o.PictureDescription, "");
  // With neither BorrowedPicture nor a loader, LoadPicture throws its own error, again leaving the
  // flags set.
  EXPECT_THROW(PrepareOverlay(o, 20, 10, {}), EInvalidGraphicOperation);  // no loader
  EXPECT_EQ(o.DirtyFlags, TOverlay::kDirtyContent | TOverlay::kDirtyPicture);

  PrepareOverlay(o, 20, 10, Loader(calls, false));
  // One failed call plus this successful one.
  EXPECT_EQ(calls.count, 2);
  EXPECT_EQ(o.DirtyFlags, 0);
  EXPECT_EQ(o.PictureDescription,
            "File Name: /pictures/logo.bmp \r\nType: Windows Bitmap\r\nDimensions: 5 x 2");
  EXPECT_EQ(o.Picture.PixelFormat(), TPixelFormat::pf24bit);
  // Gray 255 becomes white in 24 bits.
  EXPECT_EQ(o.Picture.RawPixel(4, 1), 0xFFFFFFu);
  EXPECT_EQ(o.ContentWidth, 5);
}

TEST(OverlayPictureTest, BorrowedPictureIsTakenOnceInsteadOfReadingTheFile) {
  TOverlay o = GraphicOverlay(20, 10, TBitmap());
  o.ImageFileName = "a.png";
  o.BorrowedPicture = [] { return TOverlayPicture{Picture(3, 3), "PNG Image"}; };
  o.DirtyFlags |= TOverlay::kDirtyPicture;
  LoaderCalls calls;
  PrepareOverlay(o, 20, 10, Loader(calls, false));
  // The borrowed picture takes precedence over the installed loader.
  EXPECT_EQ(calls.count, 0);
  EXPECT_EQ(o.Picture.Width(), 3);
  // Cleared after use, so the next picture load calls the loader.
  EXPECT_FALSE(o.BorrowedPicture);
  o.DirtyFlags |= TOverlay::kDirtyPicture;
  PrepareOverlay(o, 20, 10, Loader(calls, false));
  EXPECT_EQ(calls.count, 1);
  EXPECT_EQ(o.Picture.Width(), 5);
}

TEST(OverlayRecordTest, RecordKeepsEveryFieldAndSplitsTheText) {
  TOverlay o(10, 10);
  o.Lines = {"first", "", "third"};
  o.Type = kOverlayGraphic;
  o.ImageFileName = "pic.bmp";
  o.Tolerance = 117;
  TOverlayRecord record = o.ToRecord();
  // The empty middle line keeps its own CR LF.
  EXPECT_EQ(record.Text, "first\r\n\r\nthird\r\n");
  TOverlay back(10, 10);
  back.DirtyFlags = 0;
  back.FromRecord(record);
  // The round trip is exact under the defaulted field-by-field operator==.
  EXPECT_EQ(back.ToRecord(), record);
  EXPECT_EQ(back.Lines, o.Lines);
  // FromRecord ORs in the content flag on top of the cleared flags.
  EXPECT_EQ(back.DirtyFlags, TOverlay::kDirtyContent);
}

TEST(OverlayRecordTest, SplitsLinesAtEveryKindOfBreak) {
  using Lines = std::vector<std::string>;
  EXPECT_EQ(SplitOverlayLines(""), Lines{});
  EXPECT_EQ(SplitOverlayLines("a"), Lines{"a"});
  EXPECT_EQ(SplitOverlayLines("a\r\n"), Lines{"a"});
  EXPECT_EQ(SplitOverlayLines("a\r\nb"), (Lines{"a", "b"}));
  EXPECT_EQ(SplitOverlayLines("a\n\nb\r"), (Lines{"a", "", "b"}));
  // LF and then CR LF: the CR LF is one break, giving an empty third line.
  EXPECT_EQ(SplitOverlayLines("a\rb\n\r\n"), (Lines{"a", "b", ""}));
}

}  // namespace
}  // namespace qvx
