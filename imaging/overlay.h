// TOverlay: one watermark laid over a picture while it is compressed.
//
// This holds the watermark's settings and its dirty state; rendering and
// blending arrive with the watermark renderer.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "imaging/bitmap.h"
#include "imaging/overlay_record.h"

namespace qvx {

class TOverlay {
 public:
  enum Dirty : uint8_t { kDirtyContent = 1, kDirtyPosition = 2, kDirtyPicture = 4 };

  // A white bold "Sample" in 96-point Verdana, centred, opaque.
  TOverlay(int image_width, int image_height);

  // The stored form, and back. FromRecord marks the overlay for re-rendering.
  TOverlayRecord ToRecord() const;
  void FromRecord(const TOverlayRecord& record);

  int X = 0, Y = 0;
  int ContentWidth = 0, ContentHeight = 0;
  uint8_t Type = 0;  // 0 text, 1 graphic
  uint8_t DirtyFlags = kDirtyContent;
  uint8_t HPos = 50, VPos = 50;
  int32_t Opacity = 100;
  std::vector<std::string> Lines{"Sample"};
  std::string FontName = "Verdana";
  int32_t FontSize = 96;
  uint8_t FontStyle = 1;  // bold
  TColor FontColor = 0xFFFFFF;
  uint8_t FontCharset = 1;
  uint8_t Alignment = 1;
  std::string ImageFileName;
  TBitmap Picture;
  bool UseTranspColor = false;
  TColor TranspColor = 0xFFFFFF;
  int32_t Tolerance = 25;
  std::string PictureDescription;
  int ImageWidth = 0, ImageHeight = 0;
};

}  // namespace qvx
