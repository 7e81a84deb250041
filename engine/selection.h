// Selection records: the rectangles, ellipses and polygons a user draws on a
// picture, in resolution-free units (millionths of the width and height).
#pragma once

#include <cstdint>
#include <vector>

namespace qvx {

struct TUnitPoint {
  int32_t x = 0;
  int32_t y = 0;
  friend bool operator==(const TUnitPoint&, const TUnitPoint&) = default;
};

struct TSelectionRecord {
  uint8_t shape = 0;    // 0 rectangle, 1 ellipse, 2 polygon (other values are carried as they are)
  TUnitPoint start;     // first corner, or first vertex of a polygon
  TUnitPoint end;       // opposite corner, or last vertex
  TUnitPoint prev_end;  // end of the outline on screen (drawing state)
  bool outline_drawn = false;
  std::vector<TUnitPoint> vertices;  // polygons only, in input order
  bool vertex_added = false;
  bool finished = false;  // only finished shapes count for compression
};

}  // namespace qvx
