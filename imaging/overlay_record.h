// The stored form of one watermark, as compression profiles carry it.
#pragma once

#include <cstdint>
#include <string>

#include "imaging/bitmap.h"

namespace qvx {

// The stored numbering of a watermark's Type.
enum TOverlayType : uint8_t { kOverlayText = 0, kOverlayGraphic = 1 };

struct TOverlayRecord {
  uint8_t Type = kOverlayText;  // a TOverlayType
  uint8_t HPos = 0;             // percent of the free space left of the content
  uint8_t VPos = 0;             // percent of the free space above the content
  int32_t Opacity = 0;          // percent, used as min(abs(opacity), 100)
  std::string Text;             // UTF-8; every line followed by CR LF
  std::string FontName;         // UTF-8
  int32_t FontSize = 0;         // points
  TColor FontColor = 0;
  uint8_t FontStyle = 0;  // bold 1, italic 2, underline 4, strike-out 8
  uint8_t FontCharset = 0;
  uint8_t TextAlignment = 0;  // 0 left, 1 right, 2 centre
  std::string ImageFileName;  // UTF-8
  bool UseTranspColor = false;
  TColor TranspColor = 0;
  int32_t ToleranceLevel = 0;
  std::string Description;  // UTF-8

  friend bool operator==(const TOverlayRecord&, const TOverlayRecord&) = default;
};

}  // namespace qvx
