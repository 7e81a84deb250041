#include "engine/selective.h"

#include <algorithm>

#include "imaging/rounding.h"
#include "imaging/shapes.h"

namespace qvx {

TUnitPoint PixelToUnits(int x, int y, int width, int height) {
  // The scale factors are single-precision, as the drawing code keeps them.
  float fx = 1e6f / static_cast<float>(std::max(width, 1));
  float fy = 1e6f / static_cast<float>(std::max(height, 1));
  return {static_cast<int32_t>(Round(x * fx)), static_cast<int32_t>(Round(y * fy))};
}

int UnitsToPixels(int32_t units, int size) {
  return static_cast<int>(Round(static_cast<double>(units) * size * 1e-6));
}

TBitmap BuildSelectionMask(const std::vector<TSelectionRecord>& selections, int width, int height) {
  int mask_width = (width + 7) / 8 * 8, mask_height = (height + 7) / 8 * 8;
  TBitmap mask(mask_width, mask_height, TPixelFormat::pf1bit, RowOrder::kTopDown);
  mask.Fill(1);
  auto px = [&](const TUnitPoint& p) {
    return TPoint{UnitsToPixels(p.x, width), UnitsToPixels(p.y, height)};
  };
  for (const TSelectionRecord& rec : selections) {
    if (!rec.finished) continue;
    TPoint a = px(rec.start), b = px(rec.end);
    if (rec.shape == 0) {
      FillRectangle(mask, a.X, a.Y, b.X, b.Y, false);
    } else if (rec.shape == 1) {
      FillEllipse(mask, a.X, a.Y, b.X, b.Y, false);
    } else if (rec.shape == 2 && !rec.vertices.empty()) {
      std::vector<TPoint> points;
      points.reserve(rec.vertices.size());
      for (const TUnitPoint& v : rec.vertices) points.push_back(px(v));
      FillPolygon(mask, points, false);
    }
  }
  return mask;
}

std::array<const uint8_t*, 3> TBlockMaps::Pointers() const {
  std::array<const uint8_t*, 3> p{};
  for (int c = 0; c < 3; ++c)
    if (map_of[c] >= 0) p[c] = maps[map_of[c]].data();
  return p;
}

namespace {

// Selected pixels (0 bits) in the 8×8 mask block at byte column bx, block row by.
int SelectedPixels(const TBitmap& mask, int bx, int by) {
  int count = 0;
  for (int r = 0; r < 8; ++r) count += 8 - __builtin_popcount(mask.ScanLine(8 * by + r)[bx]);
  return count;
}

}  // namespace

bool BuildBlockMaps(const TBitmap& mask, int threshold_percent, const TCompressParams& params,
                    TBlockMaps& maps) {
  maps = TBlockMaps{};
  std::vector<TComponentGeometry> comps = ComponentGeometry(params);
  if (mask.Empty() || mask.PixelFormat() != TPixelFormat::pf1bit || comps.empty()) return false;
  auto blocks = [](const TComponentGeometry& g) { return g.width_in_blocks + g.height_in_blocks; };
  int a = 0;
  if (comps.size() > 1 && blocks(comps[1]) > blocks(comps[0])) a = 1;
  const TComponentGeometry& ga = comps[a];
  if (mask.Height() / 8 != ga.height_in_blocks ||
      static_cast<int>(mask.RowBytes()) < ga.width_in_blocks)
    return false;

  const int n = static_cast<int>(Round(threshold_percent * 64 * 0.01));
  std::vector<uint8_t> map_a(static_cast<size_t>(ga.width_in_blocks) * ga.height_in_blocks);
  for (int by = 0; by < ga.height_in_blocks; ++by)
    for (int bx = 0; bx < ga.width_in_blocks; ++bx)
      map_a[static_cast<size_t>(by) * ga.width_in_blocks + bx] = SelectedPixels(mask, bx, by) >= n;
  maps.maps.push_back(std::move(map_a));
  maps.map_of[0] = 0;
  if (comps.size() == 1) return true;

  int hmax = 1, vmax = 1;
  for (const TComponentGeometry& g : comps) {
    hmax = std::max(hmax, g.h);
    vmax = std::max(vmax, g.v);
  }
  if (hmax == 1 && vmax == 1) {
    maps.map_of = {0, 0, 0};
    return true;
  }
  // A block of B is selected only when every A block it covers is; a B block
  // at the right or bottom edge that covers fewer A blocks never is.
  const TComponentGeometry& gb = comps[1 - a];
  std::vector<int> sums(static_cast<size_t>(gb.width_in_blocks) * gb.height_in_blocks, 0);
  const std::vector<uint8_t>& ma = maps.maps[0];
  for (int y = 0; y < ga.height_in_blocks; ++y)
    for (int x = 0; x < ga.width_in_blocks; ++x) {
      int bx = x / hmax, by = y / vmax;
      if (bx < gb.width_in_blocks && by < gb.height_in_blocks)
        sums[static_cast<size_t>(by) * gb.width_in_blocks + bx] +=
            ma[static_cast<size_t>(y) * ga.width_in_blocks + x];
    }
  std::vector<uint8_t> map_b(sums.size());
  for (size_t i = 0; i < sums.size(); ++i) map_b[i] = sums[i] >= hmax * vmax;
  maps.maps.push_back(std::move(map_b));
  maps.map_of[a] = 0;
  maps.map_of[1 - a] = 1;
  // The second chroma component shares the first one's grid, so it reads the
  // first one's map (in the low precision mode that is map A, not map B,
  // whose grid is smaller).
  maps.map_of[2] = comps.size() > 2 && comps[2] == comps[1] ? maps.map_of[1] : -1;
  return true;
}

}  // namespace qvx
