/*
 * Tests the rasteriser against per-pixel oracles that evaluate each coverage rule of shapes.h
 * pixel by pixel, using plain loops and no span arithmetic. Picture turns a bitmap or a PixelSet
 * into rows of '#' and '.', so a failing EXPECT_EQ prints two readable pictures. EllipseCovers,
 * OnLine and InsideEvenOdd decide single pixels, and LinePixels and PolygonPixels build whole
 * expected sets from them. The fill tests compare FillRectangle, FillEllipse and FillPolygon with
 * these sets in both row orders. The outline tests take the Boundary of a filled shape as the
 * expected outline, and ExpectInvertsOnce checks one inversion per call across pixel formats.
 */
#include "imaging/shapes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "imaging/errors.h"

namespace qvx {
namespace {

// Tests that loop over both orders check that row 0 is the top row whether the bitmap is stored
// top-down or bottom-up.
constexpr RowOrder kOrders[] = {RowOrder::kTopDown, RowOrder::kBottomUp};

// Pixels of a 1-bit bitmap that hold `bit`, as rows of '#' (holds) and '.'.
std::vector<std::string> Picture(const TBitmap& mask, uint32_t bit = 0) {
  std::vector<std::string> rows;
  for (int y = 0; y < mask.Height(); ++y) {
    std::string row;
    for (int x = 0; x < mask.Width(); ++x) row += mask.RawPixel(x, y) == bit ? '#' : '.';
    rows.push_back(row);
  }
  return rows;
}

// Tests fill with the opposite of the value they draw, so every pixel the routine writes shows up
// as a change.
TBitmap FilledMask(int width, int height, RowOrder order, uint32_t value) {
  TBitmap mask(width, height, TPixelFormat::pf1bit, order);
  mask.Fill(value);
  return mask;
}

// A set of pixels of a width × height area.
using PixelSet = std::vector<std::vector<bool>>;

PixelSet EmptySet(int width, int height) {
  return PixelSet(height, std::vector<bool>(width, false));
}

PixelSet CoveredBy(const TBitmap& mask, uint32_t bit) {
  PixelSet set = EmptySet(mask.Width(), mask.Height());
  for (int y = 0; y < mask.Height(); ++y)
    for (int x = 0; x < mask.Width(); ++x) set[y][x] = mask.RawPixel(x, y) == bit;
  return set;
}

// Turns an expected set into the same '#'/'.' rows, so it compares directly with Picture of a
// bitmap.
std::vector<std::string> Picture(const PixelSet& set) {
  std::vector<std::string> rows;
  for (const auto& line : set) {
    std::string row;
    for (bool on : line) row += on ? '#' : '.';
    rows.push_back(row);
  }
  return rows;
}

// ---- Per-pixel oracles: the coverage rules evaluated pixel by pixel -------

// The ellipse rule in doubled centred coordinates (see shapes.h); small boxes.
bool EllipseCovers(int64_t left, int64_t top, int64_t w, int64_t h, int64_t x, int64_t y) {
  // W and H are the extents in doubled coordinates. For w = 3, W = 2, and the columns left, left+1
  // and left+2 get dx = −2, 0 and 2.
  int64_t W = w - 1, H = h - 1;
  int64_t dx = 2 * (x - left) - W, dy = 2 * (y - top) - H;
  // Pixels outside the box are never covered. This also keeps |dx| ≤ W and |dy| ≤ H, so each
  // product below stays at most W²H² and fits int64 for the box sizes used here.
  if (std::abs(dx) > W || std::abs(dy) > H) return false;
  // The one-pixel segment through a centre reaches one unit either way in doubled coordinates, so
  // its point nearest the centre line is |d| − 1, or 0 when the segment straddles the axis.
  int64_t ex = std::max<int64_t>(std::abs(dx) - 1, 0), ey = std::max<int64_t>(std::abs(dy) - 1, 0);
  int64_t limit = W * W * H * H;
  // For a 3 × 3 box, W = H = 2 and limit = 16. The corner pixel gives 1·4 + 4·4 = 20 > 16 for both
  // segments and stays uncovered. The top middle pixel gives 0 + 4·4 = 16 and is covered, matching
  // the ".#." row.
  return ex * ex * H * H + dy * dy * W * W <= limit || dx * dx * H * H + ey * ey * W * W <= limit;
}

using Wide = __int128;

// Floor division for any signs: it subtracts one when the remainder is nonzero and the signs
// differ. For example, Floor(−3, 2) = −1 − 1 = −2.
Wide Floor(Wide n, Wide d) { return n / d - ((n % d != 0) && ((n < 0) != (d < 0))); }

// Whether pixel (x, y) is a line pixel of a–b: along the longer axis every
// column (row) has the pixel rounded to nearest from the end with the smaller
// major coordinate, ties away from that end.
bool OnLine(TPoint a, TPoint b, int64_t x, int64_t y) {
  // Widening before subtracting keeps differences such as INT_MAX − INT_MIN exact for the far-out
  // test cases.
  int64_t dx = int64_t{b.X} - a.X, dy = int64_t{b.Y} - a.Y;
  // Equal extents count as x-major. In shapes.cpp the one-pixel-per-row branch also needs adx <
  // dy, so diagonals agree.
  bool x_major = std::abs(dx) >= std::abs(dy);
  int64_t major = x_major ? x : y, minor = x_major ? y : x;
  int64_t a_major = x_major ? a.X : a.Y, a_minor = x_major ? a.Y : a.X;
  int64_t b_major = x_major ? b.X : b.Y, b_minor = x_major ? b.Y : b.X;
  // After the swap, a is the end with the smaller major coordinate. This makes the result
  // independent of the order the points are given in.
  if (a_major > b_major) {
    std::swap(a_major, b_major);
    std::swap(a_minor, b_minor);
  }
  // Both end pixels lie inside the closed range [a_major, b_major], so they are included.
  if (major < a_major || major > b_major) return false;
  int64_t span = b_major - a_major, rise = b_minor - a_minor;
  // A zero major span means the two points coincide, because the minor difference can be no larger
  // than the major one.
  if (span == 0) return minor == a_minor;
  Wide t = major - a_major;
  // This rounds t·|rise| / span to the nearest integer, with halves going up. For (0, 0)–(5, 2), t
  // = 0..5 gives steps 0, 0, 1, 1, 2, 2, which is the six pixels of the "line" count case.
  Wide step = Floor(2 * t * std::abs(rise) + span, Wide{2} * span);
  // Rounding the magnitude and applying the sign afterwards sends ties away from a in both
  // directions.
  return minor == a_minor + (rise < 0 ? -step : step);
}

// Even-odd test of the pixel centre (x, y), counting edges on rows y0 ≤ y < y1.
bool InsideEvenOdd(std::span<const TPoint> v, int64_t x, int64_t y) {
  // Each edge the centre's row crosses at or left of x flips the parity.
  bool inside = false;
  for (size_t i = 0; i < v.size(); ++i) {
    // The modulo adds the closing edge from the last vertex to the first.
    TPoint a = v[i], b = v[(i + 1) % v.size()];
    // Ordering by y lets one half-open row test serve both directions of an edge.
    if (a.Y > b.Y) std::swap(a, b);
    // Rows y0 ≤ y < y1 count a shared vertex once. Horizontal edges are never counted here,
    // because their row range is empty.
    if (!(a.Y <= y && y < b.Y)) continue;
    // The crossing lies at or left of x.
    if (Wide{x - a.X} * (int64_t{b.Y} - a.Y) >= Wide{y - a.Y} * (int64_t{b.X} - a.X))
      inside = !inside;
  }
  return inside;
}

// Brute force over every pixel for every edge, so it only suits the small areas used in these
// tests.
PixelSet LinePixels(std::span<const TPoint> p, bool closed, int width, int height) {
  PixelSet set = EmptySet(width, height);
  // No points give no edges. One point gives one edge, from the point to itself through the
  // modulo. Otherwise there are n edges when closed and n − 1 when open.
  size_t edges = p.size() < 2 ? p.size() : (closed ? p.size() : p.size() - 1);
  for (size_t i = 0; i < edges; ++i)
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x)
        if (OnLine(p[i], p[(i + 1) % p.size()], x, y)) set[y][x] = true;
  return set;
}

PixelSet PolygonPixels(std::span<const TPoint> v, int width, int height) {
  // The outline pixels come first, and the even-odd interior is added after them, giving the union
  // that shapes.h describes for polygons.
  PixelSet set = LinePixels(v, true, width, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      if (!v.empty() && InsideEvenOdd(v, x, y)) set[y][x] = true;
  return set;
}

// ---- Rectangles -----------------------------------------------------------

TEST(FillRectangle, CoversMinToMaxMinusOneAndClips) {
  struct Case {
    int x1, y1, x2, y2;
    int left, top, right, bottom;  // expected, clipped to 20 × 10
  };
  // The INT_MIN and INT_MAX cases check that the corner differences are taken in 64 bits. Empty
  // cases expect left = right = 0, so no pixel is expected.
  const Case cases[] = {
      {2, 3, 7, 6, 2, 3, 7, 6},
      {7, 6, 2, 3, 2, 3, 7, 6},        // corners swapped
      {7, 3, 2, 6, 2, 3, 7, 6},        // only x swapped
      {4, 4, 5, 5, 4, 4, 5, 5},        // one pixel
      {4, 2, 4, 9, 0, 0, 0, 0},        // empty columns
      {3, 4, 9, 4, 0, 0, 0, 0},        // empty rows
      {-5, -5, 3, 2, 0, 0, 3, 2},      // partly outside
      {18, 8, 40, 40, 18, 8, 20, 10},  // over the far edges
      {INT_MIN, INT_MIN, INT_MAX, INT_MAX, 0, 0, 20, 10},
      {INT_MAX, 2, INT_MIN, 5, 0, 2, 20, 5},
      {INT_MIN, 2, -1, 5, 0, 0, 0, 0},  // wholly left
      {20, 0, 30, 10, 0, 0, 0, 0},      // starts right of the mask
  };
  for (RowOrder order : kOrders) {
    for (bool bit : {false, true}) {
      for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.x1 << "," << c.y1 << "," << c.x2 << "," << c.y2 << " bit " << bit);
        // The mask starts with the opposite of `bit`, so any pixel the routine fails to write
        // still differs from the expected picture.
        TBitmap mask = FilledMask(20, 10, order, bit ? 0 : 1);
        FillRectangle(mask, c.x1, c.y1, c.x2, c.y2, bit);
        PixelSet expected = EmptySet(20, 10);
        for (int y = c.top; y < c.bottom; ++y)
          for (int x = c.left; x < c.right; ++x) expected[y][x] = true;
        EXPECT_EQ(Picture(mask, bit), Picture(expected));
      }
    }
  }
}

TEST(FillShapes, RefuseMasksThatAreNotOneBit) {
  // An 8-bit bitmap must make each fill routine throw.
  TBitmap bitmap(8, 8, TPixelFormat::pf8bit);
  const TPoint points[] = {{0, 0}, {4, 4}};
  EXPECT_THROW(FillRectangle(bitmap, 0, 0, 4, 4, false), EInvalidGraphicOperation);
  EXPECT_THROW(FillEllipse(bitmap, 0, 0, 4, 4, false), EInvalidGraphicOperation);
  EXPECT_THROW(FillPolygon(bitmap, points, false), EInvalidGraphicOperation);
}

// ---- Ellipses -------------------------------------------------------------

TEST(FillEllipse, SmallShapes) {
  struct Case {
    int x1, y1, x2, y2;
    std::vector<std::string> picture;
  };
  // The cases cover one-pixel-wide and one-pixel-high boxes, which must stay solid lines, and a 5
  // × 2 box. With H = 1, the column test covers every pixel of both rows.
  const Case cases[] = {
      {1, 0, 2, 4, {".#...", ".#...", ".#...", ".#...", "....."}},  // one pixel wide
      {0, 1, 5, 2, {".....", "#####", ".....", ".....", "....."}},  // one pixel high
      {0, 0, 3, 3, {".#...", "###..", ".#...", ".....", "....."}},
      {5, 5, 0, 0, {".###.", "#####", "#####", "#####", ".###."}},  // corners swapped
      {0, 0, 5, 2, {"#####", "#####", ".....", ".....", "....."}},  // two rows: no gaps
  };
  for (RowOrder order : kOrders) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << c.x1 << "," << c.y1 << "," << c.x2 << "," << c.y2);
      TBitmap mask = FilledMask(5, 5, order, 1);
      FillEllipse(mask, c.x1, c.y1, c.x2, c.y2, false);
      EXPECT_EQ(Picture(mask), c.picture);
    }
  }
}

// Every box from 1 × 1 to 14 × 14 is checked against the rule, the box bounds, both mirror
// symmetries, and the single-span and full-coverage properties.
TEST(FillEllipse, KeepsTheRectangleBoundsSymmetryAndRuleForEverySmallBox) {
  for (int w = 1; w <= 14; ++w) {
    for (int h = 1; h <= 14; ++h) {
      SCOPED_TRACE(testing::Message() << w << " x " << h);
      // Placing the box at (2, 1) leaves margins on all sides, so pixels outside the box are
      // really tested.
      TBitmap mask = FilledMask(18, 18, RowOrder::kBottomUp, 1);
      FillEllipse(mask, 2, 1, 2 + w, 1 + h, false);
      PixelSet got = CoveredBy(mask, 0);
      PixelSet rule = EmptySet(18, 18);
      for (int y = 0; y < 18; ++y)
        for (int x = 0; x < 18; ++x) rule[y][x] = EllipseCovers(2, 1, w, h, x, y);
      // ASSERT stops this size at the first mismatch, before the finer checks repeat the same
      // failure.
      ASSERT_EQ(Picture(got), Picture(rule));
      for (int y = 0; y < 18; ++y) {
        for (int x = 0; x < 18; ++x) {
          bool in_box = x >= 2 && x < 2 + w && y >= 1 && y < 1 + h;
          if (!in_box) {
            ASSERT_FALSE(got[y][x]);
          } else {
            // Columns 2 .. 1 + w mirror as x ↦ 2 + (1 + w) − x, and rows 1 .. h mirror as y ↦ 1 +
            // h − y.
            ASSERT_EQ(got[y][x], got[y][2 + (1 + w) - x]) << "left-right mirror";
            ASSERT_EQ(got[y][x], got[1 + (h + 0) - y][x]) << "top-bottom mirror";
          }
        }
      }
      // Every row and column of the box is reached; rows are single spans.
      for (int y = 1; y < 1 + h; ++y) {
        // A row is a single span when the distance from its first '#' to its last '#', plus one,
        // equals the number of '#' in it.
        std::string row = Picture(got)[y];
        ASSERT_NE(row.find('#'), std::string::npos) << "row " << y;
        ASSERT_EQ(row.find_last_of('#') - row.find('#') + 1,
                  static_cast<size_t>(std::count(row.begin(), row.end(), '#')));
      }
      for (int x = 2; x < 2 + w; ++x) {
        bool reached = false;
        for (int y = 0; y < 18; ++y) reached = reached || got[y][x];
        ASSERT_TRUE(reached) << "column " << x;
      }
    }
  }
}

TEST(FillEllipse, ClipsLikeTheSameEllipseDrawnWhole) {
  // The window (37, 21) .. (67, 41) of an ellipse drawn whole equals the same
  // ellipse moved by (−37, −21) and clipped to a 30 × 20 mask.
  TBitmap whole = FilledMask(90, 55, RowOrder::kTopDown, 1);
  // The 87 × 50 box lies wholly inside the 90 × 55 mask, so this drawing is unclipped.
  FillEllipse(whole, 0, 0, 87, 50, false);
  TBitmap clipped = FilledMask(30, 20, RowOrder::kBottomUp, 1);
  // The same box is shifted by (−37, −21) into a mask of the other row order, so clipping and row
  // order are tested together.
  FillEllipse(clipped, -37, -21, 87 - 37, 50 - 21, false);
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 30; ++x)
      ASSERT_EQ(clipped.RawPixel(x, y), whole.RawPixel(x + 37, y + 21)) << x << "," << y;
}

TEST(FillEllipse, LargeEllipseMatchesTheRuleWhereItCrossesTheMask) {
  // The upper right end of a 3000 × 2000 ellipse runs through the mask.
  TBitmap mask = FilledMask(64, 48, RowOrder::kTopDown, 1);
  // The box is 3000 × 2000, so W = 2999 and H = 1999. W²H² is about 3.6·10¹³, which still fits the
  // oracle's int64 arithmetic.
  FillEllipse(mask, -2990, -10, 10, 1990, false);
  PixelSet rule = EmptySet(64, 48);
  for (int y = 0; y < 48; ++y)
    for (int x = 0; x < 64; ++x) rule[y][x] = EllipseCovers(-2990, -10, 3000, 2000, x, y);
  EXPECT_EQ(Picture(mask), Picture(rule));
}

TEST(FillEllipse, FarOutCoordinates) {
  TBitmap mask = FilledMask(40, 30, RowOrder::kBottomUp, 1);
  // The box spans about 2³² pixels each way. Checking for no pixel still holding 1 asserts that
  // every pixel of the mask is covered.
  FillEllipse(mask, INT_MIN, INT_MIN, INT_MAX, INT_MAX, false);  // centred near the origin
  EXPECT_EQ(Picture(mask, 1), Picture(EmptySet(40, 30)));
  mask.Fill(1);
  // These two boxes fall wholly outside the mask, so the check after them expects no pixel to have
  // become 0.
  FillEllipse(mask, 2000000000, 5, INT_MAX, 25, false);  // wholly to the right
  FillEllipse(mask, INT_MIN, INT_MIN, 40, -1, false);    // wholly above
  EXPECT_EQ(Picture(mask), Picture(EmptySet(40, 30)));
  // A very flat ellipse starting at column 0 covers its two rows across the mask.
  FillEllipse(mask, 0, 10, INT_MAX, 12, false);
  EXPECT_EQ(mask.RawPixel(0, 10), 0u);
  EXPECT_EQ(mask.RawPixel(39, 11), 0u);
  EXPECT_EQ(mask.RawPixel(0, 9), 1u);
  EXPECT_EQ(mask.RawPixel(0, 12), 1u);
}

// ---- Polygons -------------------------------------------------------------

TEST(FillPolygon, StarHasAnEvenOddHole) {
  // The star is one closed stroke whose edges cross, so the even-odd rule leaves the centre
  // pentagon uncovered, apart from its outline pixels.
  const TPoint star[] = {{20, 0}, {32, 38}, {0, 14}, {40, 14}, {8, 38}};
  for (RowOrder order : kOrders) {
    TBitmap mask = FilledMask(41, 41, order, 1);
    FillPolygon(mask, star, false);
    EXPECT_EQ(Picture(mask), Picture(PolygonPixels(star, 41, 41)));
    EXPECT_EQ(mask.RawPixel(20, 22), 1u) << "the centre pentagon is a hole";
    EXPECT_EQ(mask.RawPixel(20, 5), 0u) << "a point of the star";
    EXPECT_EQ(mask.RawPixel(20, 0), 0u) << "the tip vertex";
  }
}

// The square covers 121 = 11 × 11 pixels because the outline includes column 10 and row 10. A
// repeated vertex adds only a zero-length edge.
TEST(FillPolygon, CoveredPixelCounts) {
  struct Case {
    const char* name;
    std::vector<TPoint> vertices;
    int covered;  // on a 20 × 20 mask
  };
  const Case cases[] = {
      {"nothing", {}, 0},
      {"single point", {{3, 4}}, 1},
      {"single point outside", {{-3, 4}}, 0},
      {"line", {{0, 0}, {5, 2}}, 6},
      {"vertical line", {{7, 2}, {7, 11}}, 10},
      {"collinear", {{0, 0}, {4, 4}, {8, 8}}, 9},
      {"square includes right and bottom", {{0, 0}, {10, 0}, {10, 10}, {0, 10}}, 121},
      {"repeated vertex", {{0, 0}, {10, 0}, {10, 0}, {10, 10}, {0, 10}}, 121},
      {"clipped square", {{-10, -10}, {30, -10}, {30, 30}, {-10, 30}}, 400},
      {"huge triangle", {{INT_MIN, INT_MIN}, {INT_MAX, INT_MIN}, {0, INT_MAX}}, 400},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TBitmap mask = FilledMask(20, 20, RowOrder::kBottomUp, 1);
    // The mask starts at 1 and the polygon is drawn with `false`, so '#' counts the covered
    // pixels.
    FillPolygon(mask, c.vertices, false);
    std::vector<std::string> rows = Picture(mask);
    int covered = 0;
    for (const std::string& row : rows) covered += std::count(row.begin(), row.end(), '#');
    EXPECT_EQ(covered, c.covered);
  }
}

TEST(FillPolygon, MatchesThePerPixelRuleOnRandomPolygons) {
  // The fixed seed repeats the same 400 polygons on every run. Coordinates from −6 to 26 reach
  // past the 21 × 17 mask, and counts from 1 include single points and two-point lines.
  std::mt19937 random(7);
  std::uniform_int_distribution<int> coord(-6, 26), count(1, 9);
  for (int round = 0; round < 400; ++round) {
    std::vector<TPoint> v(count(random));
    for (TPoint& p : v) p = {coord(random), coord(random)};
    // The row order alternates between rounds, and drawing `true` onto 0 is the reverse of the
    // other tests.
    TBitmap mask = FilledMask(21, 17, kOrders[round % 2], 0);
    FillPolygon(mask, v, true);
    ASSERT_EQ(Picture(mask, 1), Picture(PolygonPixels(v, 21, 17))) << "round " << round;
  }
}

TEST(FillPolygon, ManyFarOutVerticesMatchThePerPixelRule) {
  std::mt19937 random(11);
  // Two vertices in three are far out and every third lies near the mask, so many long edges cross
  // the small mask.
  std::uniform_int_distribution<int> coord(-2000000000, 2000000000), near(-3, 20);
  std::vector<TPoint> v(3000);
  for (size_t i = 0; i < v.size(); ++i)
    v[i] = i % 3 == 0 ? TPoint{near(random), near(random)} : TPoint{coord(random), coord(random)};
  TBitmap mask = FilledMask(16, 12, RowOrder::kTopDown, 0);
  FillPolygon(mask, v, true);
  EXPECT_EQ(Picture(mask, 1), Picture(PolygonPixels(v, 16, 12)));
}

TEST(FillPolygon, ClipsLikeTheSamePolygonDrawnWhole) {
  std::vector<TPoint> v = {{3, 40}, {70, 2}, {55, 61}, {30, 12}, {10, 58}};
  TBitmap whole = FilledMask(80, 70, RowOrder::kTopDown, 1);
  FillPolygon(whole, v, false);
  // The same polygon moved by (−25, −20) must give the window of the whole drawing at (25, 20).
  for (TPoint& p : v) p = {p.X - 25, p.Y - 20};
  TBitmap clipped = FilledMask(30, 25, RowOrder::kBottomUp, 1);
  FillPolygon(clipped, v, false);
  for (int y = 0; y < 25; ++y)
    for (int x = 0; x < 30; ++x)
      ASSERT_EQ(clipped.RawPixel(x, y), whole.RawPixel(x + 25, y + 20)) << x << "," << y;
}

// ---- Outlines drawn by inversion ------------------------------------------

uint32_t AllBitsOf(TPixelFormat format) {
  // Gives the stored bits an inversion flips. For 15-bit pixels this leaves out the unused top
  // bit. 32-bit has its own case because 1u << 32 is undefined.
  switch (format) {
    case TPixelFormat::pf15bit: return 0x7FFF;
    case TPixelFormat::pf32bit: return 0xFFFFFFFF;
    default: return (1u << BitsPerPixelOf(format)) - 1;
  }
}

// For every format and row order: one call inverts exactly the pixels of
// `outline` (each once, all bits of the stored value), a second call restores
// the bitmap byte for byte.
template <class Draw>
void ExpectInvertsOnce(const PixelSet& outline, Draw draw) {
  const TPixelFormat formats[] = {
      TPixelFormat::pf1bit,  TPixelFormat::pf4bit,  TPixelFormat::pf8bit, TPixelFormat::pf15bit,
      TPixelFormat::pf16bit, TPixelFormat::pf24bit, TPixelFormat::pf32bit};
  // The expected outline set also sets the bitmap size.
  int height = static_cast<int>(outline.size()), width = static_cast<int>(outline[0].size());
  std::mt19937 random(3);
  for (TPixelFormat format : formats) {
    for (RowOrder order : kOrders) {
      SCOPED_TRACE(testing::Message() << "bits " << BitsPerPixelOf(format));
      TBitmap bitmap(width, height, format, order);
      // Random bytes, including row padding, make the byte-for-byte restore check meaningful for
      // any bit pattern.
      for (size_t i = 0; i < bitmap.SizeInBytes(); ++i) bitmap.Bits()[i] = random() & 0xFF;
      TBitmap before = bitmap;
      draw(bitmap);
      // Each pixel must equal its old value with all stored bits flipped on the outline and left
      // unchanged elsewhere. Inverting a pixel twice would leave it unchanged and fail this check.
      for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
          ASSERT_EQ(bitmap.RawPixel(x, y),
                    before.RawPixel(x, y) ^ (outline[y][x] ? AllBitsOf(format) : 0))
              << x << "," << y;
      // The second identical call must restore every byte, including the unused 15-bit top bits.
      draw(bitmap);
      ASSERT_EQ(std::vector<uint8_t>(bitmap.Bits(), bitmap.Bits() + bitmap.SizeInBytes()),
                std::vector<uint8_t>(before.Bits(), before.Bits() + before.SizeInBytes()));
    }
  }
}

// Covered pixels with an uncovered (or outside) pixel left, right, above or below.
PixelSet Boundary(const PixelSet& covered) {
  int height = static_cast<int>(covered.size()), width = static_cast<int>(covered[0].size());
  // Positions outside the area count as uncovered, so covered pixels on the area's border count as
  // boundary pixels.
  auto at = [&](int x, int y) {
    return x >= 0 && y >= 0 && x < width && y < height && covered[y][x];
  };
  PixelSet edge = EmptySet(width, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      edge[y][x] = at(x, y) && !(at(x - 1, y) && at(x + 1, y) && at(x, y - 1) && at(x, y + 1));
  return edge;
}

// The outline of a shape fully inside a 40 × 30 area, shifted by (dx, dy).
PixelSet ShiftedBoundary(const PixelSet& covered, int dx, int dy, int width, int height) {
  // The boundary is taken in the large area before shifting and cropping, so cropping adds no
  // false boundary pixels along the small bitmap's edges.
  PixelSet edge = Boundary(covered), shifted = EmptySet(width, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      int sx = x - dx, sy = y - dy;
      if (sx >= 0 && sy >= 0 && sy < static_cast<int>(edge.size()) &&
          sx < static_cast<int>(edge[0].size()))
        shifted[y][x] = edge[sy][sx];
    }
  return shifted;
}

TEST(InvertOutline, RectangleEdgesOnceEachThenRestored) {
  struct Case {
    int x1, y1, x2, y2;
  };
  // The cases include swapped corners, one-column and one-row boxes, a single pixel, boxes
  // reaching past the 17 × 11 bitmap, and an empty box.
  const Case cases[] = {{3, 2, 15, 9}, {15, 9, 3, 2},  {5, 1, 6, 8},   {2, 4, 12, 5},
                        {4, 4, 5, 5},  {-5, -3, 7, 6}, {6, 4, 40, 40}, {3, 3, 3, 8}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x1 << "," << c.y1 << "," << c.x2 << "," << c.y2);
    // The outline of the rectangle drawn whole in a larger area, moved back.
    TBitmap whole = FilledMask(60, 60, RowOrder::kTopDown, 1);
    // The +10 offset keeps the corners inside the 60 × 60 area, so the reference rectangle is
    // drawn unclipped.
    FillRectangle(whole, c.x1 + 10, c.y1 + 10, c.x2 + 10, c.y2 + 10, false);
    PixelSet outline = ShiftedBoundary(CoveredBy(whole, 0), -10, -10, 17, 11);
    ExpectInvertsOnce(outline,
                      [&](TBitmap& b) { InvertRectangleOutline(b, c.x1, c.y1, c.x2, c.y2); });
  }
}

TEST(InvertOutline, EllipseBoundaryOnceEachThenRestored) {
  struct Case {
    int x1, y1, x2, y2;
  };
  const Case cases[] = {{1, 1, 16, 10}, {16, 10, 1, 1}, {4, 0, 5, 9},  {0, 4, 15, 6},
                        {2, 2, 5, 5},   {-6, -4, 9, 7}, {8, 3, 30, 25}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x1 << "," << c.y1 << "," << c.x2 << "," << c.y2);
    TBitmap whole = FilledMask(60, 60, RowOrder::kTopDown, 1);
    // The ellipse is also drawn whole with a +10 offset, so the reference outline is not cut at
    // the small bitmap's edges.
    FillEllipse(whole, c.x1 + 10, c.y1 + 10, c.x2 + 10, c.y2 + 10, false);
    PixelSet outline = ShiftedBoundary(CoveredBy(whole, 0), -10, -10, 17, 11);
    ExpectInvertsOnce(outline,
                      [&](TBitmap& b) { InvertEllipseOutline(b, c.x1, c.y1, c.x2, c.y2); });
  }
}

TEST(InvertOutline, PolylinePixelsOnceEachThenRestored) {
  struct Case {
    const char* name;
    std::vector<TPoint> points;
    bool closed;
  };
  // "back over itself" repeats one segment, and its pixels must still be inverted once. "far out"
  // mixes edges between coordinates near ±2·10⁹ and INT_MAX.
  const Case cases[] = {
      {"open zigzag", {{0, 0}, {16, 3}, {2, 10}, {14, 10}}, false},
      {"closed triangle", {{1, 1}, {15, 5}, {4, 10}}, true},
      {"back over itself", {{2, 2}, {14, 8}, {2, 2}, {14, 8}}, false},
      {"crossing star", {{8, 0}, {13, 10}, {0, 3}, {16, 3}, {3, 10}}, true},
      {"single point", {{5, 5}}, false},
      {"far out", {{-2000000000, 5}, {2000000000, 6}, {8, INT_MAX}, {9, INT_MIN}}, true},
      {"nothing", {}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ExpectInvertsOnce(LinePixels(c.points, c.closed, 17, 11),
                      [&](TBitmap& b) { InvertPolyline(b, c.points, c.closed); });
  }
}

}  // namespace
}  // namespace qvx
