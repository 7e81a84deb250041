// The batch progress window's animation as arithmetic: where the folder
// and product pictures stand in the animation area, and the path of the
// current picture's thumbnail from the source folder at the left, up past
// the product picture, and down into the destination folder at the right.
// The window paints; this says where.
#pragma once

#include <functional>

#include "imaging/geometry.h"

namespace qvx {

inline constexpr int kBatchAnimationWidth = 330;
inline constexpr int kBatchAnimationHeight = 61;
inline constexpr int kBatchFolderPictureSize = 32;   // both folder pictures, square
inline constexpr int kBatchProductPictureSize = 32;  // square

struct TAnimationPoint {
  int x = 0, y = 0;
  friend bool operator==(const TAnimationPoint&, const TAnimationPoint&) = default;
};

// The pictures' top-left corners in the area: the source folder at the
// bottom left, the destination folder at the bottom right (4 pixels in),
// both reaching 5 pixels below the area; the product picture centred at
// the top.
struct TAnimationLayout {
  TAnimationPoint SourceFolder, DestinationFolder, Product;
};
TAnimationLayout BatchAnimationLayout();

// One flight of the thumbnail, started when a file begins loading.
class TBatchFlight {
 public:
  // `random(n)` returns an integer from 0 to n; the flight's small
  // variations come from it so that landed thumbnails do not stack exactly.
  explicit TBatchFlight(std::function<int(int)> random);

  // A new flight: the horizontal travel and the height at the source folder.
  void Start();
  // Where the thumbnail's rectangle is drawn, as an offset from its place in
  // the thread's thumbnail bitmap, with the file `progress` (0..1) done.
  // Past the middle the flight aims once at the destination folder's height,
  // which depends on the thumbnail's `bottom` edge.
  TAnimationPoint FrameOffset(double progress, int thumbnail_bottom);
  // The offset at which a finished thumbnail stays drawn in the background.
  TAnimationPoint LandingOffset() const;

  int Travel() const { return travel_; }
  int Height() const { return height_; }
  bool Descending() const { return descending_; }

 private:
  std::function<int(int)> random_;
  int travel_ = 0;
  int height_ = 0;
  bool descending_ = false;
};

}  // namespace qvx
