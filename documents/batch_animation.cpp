/*
 * Places the animation's pictures and steers one thumbnail flight: Start sets travel and rise
 * height, FrameOffset switches once past halfway to a randomised landing height, and LandingOffset
 * reports where it ends.
 */
#include "documents/batch_animation.h"

#include <cmath>

#include "imaging/rounding.h"

namespace qvx {

namespace {
constexpr int W = kBatchAnimationWidth;
constexpr int H = kBatchAnimationHeight;
constexpr int kFolder = kBatchFolderPictureSize;
}  // namespace

TAnimationLayout BatchAnimationLayout() {
  // With heights 61 and 32, folder_y is 34, so the folders reach row 66, 5 below the area.
  const int folder_y = H + 5 - kFolder;
  return {{0, folder_y}, {W - kFolder - 4, folder_y}, {(W - kBatchProductPictureSize) / 2, 0}};
}

TBatchFlight::TBatchFlight(std::function<int(int)> random) : random_(std::move(random)) {}

void TBatchFlight::Start() {
  // random_(7) gives 0 to 7, so travel is 290 to 297.
  travel_ = W + random_(7) - 40;
  height_ = H - kFolder + 5;
  descending_ = false;
}

TAnimationPoint TBatchFlight::FrameOffset(double a, int thumbnail_bottom) {
  if (a > 0.5 && !descending_) {
    height_ = H + random_(4) - thumbnail_bottom - 6;
    descending_ = true;
  }
  const double from_middle = std::fabs(0.5 - a);
  int e = 0;
  // Rises steeply off the folder, glides over the middle, falls steeply in.
  if (a < 0.4 || a > 0.6) e = RoundToInt((from_middle - 0.1) * (height_ - 15) * 2.5);
  if (a < 0.1 || a > 0.9) e += RoundToInt((from_middle - 0.4) * 150);
  return {RoundToInt(a * travel_) + 3, e};
}

TAnimationPoint TBatchFlight::LandingOffset() const { return {travel_ + 3, height_}; }

}  // namespace qvx
