// Scanline rasteriser for the shapes of shapes.h.
//
// Every shape is described row by row as spans of pixels, computed in closed
// form with exact integer arithmetic (128-bit where products of two 32-bit
// differences meet), so a row costs the same whether the shape's corners are
// near the bitmap or two billion pixels away. Only rows inside the bitmap are
// visited and only the clipped part of each span is written.
#include "imaging/shapes.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "imaging/errors.h"

namespace qvx {
namespace {

using Int128 = __int128;
using UInt128 = unsigned __int128;

// Half-open pixel range [begin, end) on one row, before clipping.
struct Span {
  int64_t begin = 0;
  int64_t end = 0;
  bool Empty() const { return begin >= end; }
};

// Half-open pixel box spanned by two corners, as the rectangle rule reads them.
struct Box {
  int64_t left, top, right, bottom;
  bool Empty() const { return left >= right || top >= bottom; }
};

Box BoxOf(int x1, int y1, int x2, int y2) {
  return {std::min<int64_t>(x1, x2), std::min<int64_t>(y1, y2), std::max<int64_t>(x1, x2),
          std::max<int64_t>(y1, y2)};
}

bool FitsInt64(Int128 v) { return v >= INT64_MIN && v <= INT64_MAX; }

Int128 FloorDiv(Int128 n, Int128 d) {  // d > 0
  if (FitsInt64(n) && FitsInt64(d)) {  // the usual case; 64-bit division is much cheaper
    auto n64 = static_cast<int64_t>(n), d64 = static_cast<int64_t>(d);
    int64_t q = n64 / d64;
    return (n64 % d64 != 0 && n64 < 0) ? q - 1 : q;
  }
  Int128 q = n / d;
  return (n % d != 0 && n < 0) ? q - 1 : q;
}
Int128 CeilDiv(Int128 n, Int128 d) { return -FloorDiv(-n, d); }

int64_t Clamp64(Int128 v, int64_t lo, int64_t hi) {
  return static_cast<int64_t>(std::clamp<Int128>(v, lo, hi));
}

// ---- Writing spans --------------------------------------------------------

enum class BitOp { kClear, kSet, kInvert };

void ApplyToByte(uint8_t& byte, uint8_t mask, BitOp op) {
  switch (op) {
    case BitOp::kClear: byte &= static_cast<uint8_t>(~mask); break;
    case BitOp::kSet: byte |= mask; break;
    case BitOp::kInvert: byte ^= mask; break;
  }
}

// Bits [begin, end) of a row stored most significant bit first; begin < end.
void ApplyToBits(uint8_t* row, int begin, int end, BitOp op) {
  int first = begin >> 3, last = (end - 1) >> 3;
  auto head = static_cast<uint8_t>(0xFF >> (begin & 7));
  auto tail = static_cast<uint8_t>(0xFF << (7 - ((end - 1) & 7)));
  if (first == last) {
    ApplyToByte(row[first], head & tail, op);
    return;
  }
  ApplyToByte(row[first], head, op);
  ApplyToByte(row[last], tail, op);
  uint8_t* middle = row + first + 1;
  size_t count = static_cast<size_t>(last - first - 1);
  if (op == BitOp::kInvert) {
    for (size_t i = 0; i < count; ++i) middle[i] ^= 0xFF;
  } else {
    std::memset(middle, op == BitOp::kSet ? 0xFF : 0x00, count);
  }
}

// The part of `span` inside [0, width), or false when nothing is left.
bool ClipSpan(Span span, int width, int& begin, int& end) {
  begin = static_cast<int>(std::clamp<int64_t>(span.begin, 0, width));
  end = static_cast<int>(std::clamp<int64_t>(span.end, 0, width));
  return begin < end;
}

void FillSpan(TBitmap& mask, int64_t y, Span span, bool bit) {
  int begin, end;
  if (ClipSpan(span, mask.Width(), begin, end))
    ApplyToBits(mask.ScanLine(static_cast<int>(y)), begin, end, bit ? BitOp::kSet : BitOp::kClear);
}

// Inverts all bits of the stored pixel values [begin, end) of row y; for
// 15-bit pixels the unused top bit stays as it is.
void InvertSpan(TBitmap& bitmap, int64_t y, Span span) {
  int begin, end;
  if (!ClipSpan(span, bitmap.Width(), begin, end)) return;
  uint8_t* row = bitmap.ScanLine(static_cast<int>(y));
  switch (bitmap.PixelFormat()) {
    case TPixelFormat::pf1bit: ApplyToBits(row, begin, end, BitOp::kInvert); break;
    case TPixelFormat::pf4bit: ApplyToBits(row, 4 * begin, 4 * end, BitOp::kInvert); break;
    case TPixelFormat::pf15bit:
      for (int x = begin; x < end; ++x) {
        row[2 * x] ^= 0xFF;
        row[2 * x + 1] ^= 0x7F;
      }
      break;
    default: {
      int bytes = bitmap.BitsPerPixel() / 8;
      for (int i = begin * bytes; i < end * bytes; ++i) row[i] ^= 0xFF;
    }
  }
}

void RequireMask(const TBitmap& mask) {
  if (mask.PixelFormat() != TPixelFormat::pf1bit)
    throw EInvalidGraphicOperation("Shapes can only be filled into a 1-bit mask");
}

// Rows [top, bottom) that lie inside a bitmap of `height` rows: [first, last).
void ClipRows(int64_t top, int64_t bottom, int height, int64_t& first, int64_t& last) {
  first = std::max<int64_t>(top, 0);
  last = std::min<int64_t>(bottom, height);
}

// ---- Ellipse --------------------------------------------------------------
//
// In doubled coordinates centred on the box, with W = w − 1 and H = h − 1, a
// pixel sits at (DX, DY) with DX ≡ W and DY ≡ H (mod 2), |DX| ≤ W, |DY| ≤ H,
// and the ellipse is DX²H² + DY²W² ≤ W²H². The horizontal segment through the
// pixel centre meets it when max(|DX| − 1, 0)²H² + DY²W² ≤ W²H², the vertical
// one when DX²H² + max(|DY| − 1, 0)²W² ≤ W²H².

// The largest e in [0, W] with (e·H)² ≤ W²(H² − D²); H > 0, D ≤ H.
uint64_t LargestHalfWidth(uint64_t W, uint64_t H, uint64_t D) {
  UInt128 bound = static_cast<UInt128>(W) * W * (static_cast<UInt128>(H - D) * (H + D));
  auto fits = [&](uint64_t e) {
    UInt128 eh = static_cast<UInt128>(e) * H;
    return eh * eh <= bound;
  };
  long double estimate =
      static_cast<long double>(W) *
      std::sqrt(static_cast<long double>(H - D) * static_cast<long double>(H + D)) /
      static_cast<long double>(H);
  uint64_t e = std::min<uint64_t>(W, static_cast<uint64_t>(std::max(estimate, 0.0L)));
  while (e > 0 && !fits(e)) --e;
  while (e < W && fits(e + 1)) ++e;
  return e;
}

// The covered pixels of row y (inside the box's rows) of the ellipse in `box`.
Span EllipseRow(const Box& box, int64_t y) {
  uint64_t W = static_cast<uint64_t>(box.right - box.left - 1);
  uint64_t H = static_cast<uint64_t>(box.bottom - box.top - 1);
  int64_t DY = 2 * (y - box.top) - static_cast<int64_t>(H);
  uint64_t D = static_cast<uint64_t>(DY < 0 ? -DY : DY);
  uint64_t m = W;
  if (H > 0) {
    uint64_t by_row = LargestHalfWidth(W, H, D) + 1;
    uint64_t by_column = LargestHalfWidth(W, H, D > 0 ? D - 1 : 0);
    m = std::min(W, std::max(by_row, by_column));
  }
  if ((W - m) & 1) --m;  // DX has the parity of W
  return {box.left + static_cast<int64_t>((W - m) / 2),
          box.left + static_cast<int64_t>((W + m) / 2) + 1};
}

Span EllipseRowOrEmpty(const Box& box, int64_t y) {
  if (y < box.top || y >= box.bottom) return {};
  return EllipseRow(box, y);
}

// ---- Lines and polygons ---------------------------------------------------

// An edge with y0 < y1, or y0 == y1 and x0 <= x1.
struct Edge {
  int64_t x0, y0, x1, y1;
};

Edge EdgeOf(TPoint a, TPoint b) {
  bool ordered = a.Y < b.Y || (a.Y == b.Y && a.X <= b.X);
  if (!ordered) std::swap(a, b);
  return {a.X, a.Y, b.X, b.Y};
}

// The edges between consecutive points, plus the closing edge when `closed`;
// a single point gives one edge of length zero.
std::vector<Edge> EdgesOf(std::span<const TPoint> points, bool closed) {
  std::vector<Edge> edges;
  if (points.empty()) return edges;
  if (points.size() == 1) return {EdgeOf(points[0], points[0])};
  edges.reserve(points.size());
  for (size_t i = 0; i + 1 < points.size(); ++i) edges.push_back(EdgeOf(points[i], points[i + 1]));
  if (closed) edges.push_back(EdgeOf(points.back(), points.front()));
  return edges;
}

// The line pixels of `e` on row y, where y0 ≤ y ≤ y1.
Span LineRun(const Edge& e, int64_t y) {
  int64_t dx = e.x1 - e.x0, dy = e.y1 - e.y0;
  int64_t adx = dx < 0 ? -dx : dx;
  if (adx < dy) {
    // One pixel per row: x = x0 + round((y − y0)·dx / dy), ties away from x0.
    Int128 t =
        FloorDiv(static_cast<Int128>(2) * (y - e.y0) * adx + dy, static_cast<Int128>(2) * dy);
    int64_t x = e.x0 + static_cast<int64_t>(dx < 0 ? -t : t);
    return {x, x + 1};
  }
  if (dy == 0) return {std::min(e.x0, e.x1), std::max(e.x0, e.x1) + 1};
  // One pixel per column, from the left end (xa, ya): the pixel of column
  // xa + t is on row ya ± k for t in [adx(2k − 1) / 2dy, adx(2k + 1) / 2dy).
  bool left_is_top = dx > 0;
  int64_t xa = left_is_top ? e.x0 : e.x1;
  int64_t k = left_is_top ? y - e.y0 : e.y1 - y;
  Int128 t_begin = CeilDiv(static_cast<Int128>(adx) * (2 * k - 1), 2 * static_cast<Int128>(dy));
  Int128 t_end = CeilDiv(static_cast<Int128>(adx) * (2 * k + 1), 2 * static_cast<Int128>(dy));
  return {xa + Clamp64(t_begin, 0, adx + 1), xa + Clamp64(t_end, 0, adx + 1)};
}

// The first pixel centre at or right of where `e` crosses row y (y0 ≤ y < y1),
// limited to [0, width].
int64_t CrossingPixel(const Edge& e, int64_t y, int width) {
  Int128 offset = CeilDiv(static_cast<Int128>(y - e.y0) * (e.x1 - e.x0), e.y1 - e.y0);
  return Clamp64(e.x0 + offset, 0, width);
}

// Walks the rows [first, last) that some edge reaches, keeping the list of
// edges whose rows include the current one, and calls row(y, active).
template <class RowFn>
void SweepEdges(std::vector<Edge> edges, int64_t first, int64_t last, RowFn row) {
  std::sort(edges.begin(), edges.end(), [](const Edge& a, const Edge& b) { return a.y0 < b.y0; });
  std::vector<Edge> active;
  size_t next = 0;
  for (int64_t y = first; y < last; ++y) {
    if (active.empty() && next < edges.size()) y = std::max(y, edges[next].y0);
    if (y >= last) break;
    while (next < edges.size() && edges[next].y0 <= y) active.push_back(edges[next++]);
    std::erase_if(active, [y](const Edge& e) { return e.y1 < y; });
    if (active.empty()) {
      if (next == edges.size()) break;
      continue;
    }
    row(y, active);
  }
}

// The clipped line pixels of the active edges on row y.
void CollectLineRuns(const std::vector<Edge>& active, int64_t y, int width,
                     std::vector<Span>& runs) {
  runs.clear();
  for (const Edge& e : active) {
    Span run = LineRun(e, y);
    run.begin = std::max<int64_t>(run.begin, 0);
    run.end = std::min<int64_t>(run.end, width);
    if (!run.Empty()) runs.push_back(run);
  }
}

// Sorts `runs` and joins the ones that overlap or touch.
void MergeRuns(std::vector<Span>& runs) {
  std::sort(runs.begin(), runs.end(), [](Span a, Span b) { return a.begin < b.begin; });
  size_t out = 0;
  for (const Span& run : runs) {
    if (out > 0 && run.begin <= runs[out - 1].end)
      runs[out - 1].end = std::max(runs[out - 1].end, run.end);
    else
      runs[out++] = run;
  }
  runs.resize(out);
}

// Spans of pixel centres inside the polygon on row y by the even-odd rule.
// An edge counts on rows y0 ≤ y < y1, so a vertex is crossed once.
void FillInteriorRow(TBitmap& mask, const std::vector<Edge>& active, int64_t y, bool bit,
                     std::vector<int64_t>& crossings) {
  crossings.clear();
  for (const Edge& e : active)
    if (e.y0 <= y && y < e.y1) crossings.push_back(CrossingPixel(e, y, mask.Width()));
  std::sort(crossings.begin(), crossings.end());
  for (size_t i = 0; i + 1 < crossings.size(); i += 2)
    FillSpan(mask, y, {crossings[i], crossings[i + 1]}, bit);
}

}  // namespace

void FillRectangle(TBitmap& mask, int x1, int y1, int x2, int y2, bool bit) {
  RequireMask(mask);
  Box box = BoxOf(x1, y1, x2, y2);
  if (box.Empty() || mask.Empty()) return;
  int64_t first, last;
  ClipRows(box.top, box.bottom, mask.Height(), first, last);
  for (int64_t y = first; y < last; ++y) FillSpan(mask, y, {box.left, box.right}, bit);
}

void FillEllipse(TBitmap& mask, int x1, int y1, int x2, int y2, bool bit) {
  RequireMask(mask);
  Box box = BoxOf(x1, y1, x2, y2);
  if (box.Empty() || mask.Empty()) return;
  int64_t first, last;
  ClipRows(box.top, box.bottom, mask.Height(), first, last);
  for (int64_t y = first; y < last; ++y) FillSpan(mask, y, EllipseRow(box, y), bit);
}

void FillPolygon(TBitmap& mask, std::span<const TPoint> vertices, bool bit) {
  RequireMask(mask);
  if (vertices.empty() || mask.Empty()) return;
  std::vector<Span> runs;
  std::vector<int64_t> crossings;
  SweepEdges(EdgesOf(vertices, true), 0, mask.Height(),
             [&](int64_t y, const std::vector<Edge>& active) {
               FillInteriorRow(mask, active, y, bit, crossings);
               CollectLineRuns(active, y, mask.Width(), runs);
               for (const Span& run : runs) FillSpan(mask, y, run, bit);
             });
}

void InvertRectangleOutline(TBitmap& bitmap, int x1, int y1, int x2, int y2) {
  Box box = BoxOf(x1, y1, x2, y2);
  if (box.Empty() || bitmap.Empty()) return;
  int64_t first, last;
  ClipRows(box.top, box.bottom, bitmap.Height(), first, last);
  for (int64_t y = first; y < last; ++y) {
    if (y == box.top || y == box.bottom - 1) {
      InvertSpan(bitmap, y, {box.left, box.right});
    } else {
      InvertSpan(bitmap, y, {box.left, box.left + 1});
      if (box.right - 1 > box.left) InvertSpan(bitmap, y, {box.right - 1, box.right});
    }
  }
}

void InvertEllipseOutline(TBitmap& bitmap, int x1, int y1, int x2, int y2) {
  Box box = BoxOf(x1, y1, x2, y2);
  if (box.Empty() || bitmap.Empty()) return;
  int64_t first, last;
  ClipRows(box.top, box.bottom, bitmap.Height(), first, last);
  for (int64_t y = first; y < last; ++y) {
    Span row = EllipseRow(box, y);
    Span above = EllipseRowOrEmpty(box, y - 1);
    Span below = EllipseRowOrEmpty(box, y + 1);
    // Inner pixels have covered neighbours on all four sides.
    Span inner{std::max({row.begin + 1, above.begin, below.begin}),
               std::min({row.end - 1, above.end, below.end})};
    if (above.Empty() || below.Empty() || inner.Empty()) {
      InvertSpan(bitmap, y, row);
    } else {
      InvertSpan(bitmap, y, {row.begin, inner.begin});
      InvertSpan(bitmap, y, {inner.end, row.end});
    }
  }
}

void InvertPolyline(TBitmap& bitmap, std::span<const TPoint> points, bool closed) {
  if (points.empty() || bitmap.Empty()) return;
  std::vector<Span> runs;
  SweepEdges(EdgesOf(points, closed), 0, bitmap.Height(),
             [&](int64_t y, const std::vector<Edge>& active) {
               CollectLineRuns(active, y, bitmap.Width(), runs);
               MergeRuns(runs);
               for (const Span& run : runs) InvertSpan(bitmap, y, run);
             });
}

}  // namespace qvx
