/*
 * Implements the watermark panel's edits as small setters on TOverlay fields. Each setter ORs in
 * the dirty flag that tells PrepareOverlay what to redo. Position items and the tolerance slider
 * are translated here: items index the 3 × 3 grid of 0, 50 and 100 percent, and the slider goes
 * through a three-piece linear map.
 */
#include "imaging/overlay_edit.h"

#include <utility>

namespace qvx {

namespace {

constexpr uint8_t kPresetSteps[] = {0, 50, 100};

// Index of a preset percent, or -1 for any other value.
int PresetStep(uint8_t position) {
  for (int i = 0; i < 3; ++i)
    if (kPresetSteps[i] == position) return i;
  return -1;
}

void MarkContent(TOverlay& overlay) { overlay.DirtyFlags |= TOverlay::kDirtyContent; }

}  // namespace

// Example: (100, 50) gives 2 + 3 × 1 = 5. A pair containing any non-preset value gives the Defined
// item.
int OverlayPositionItem(uint8_t hpos, uint8_t vpos) {
  int h = PresetStep(hpos), v = PresetStep(vpos);
  return h < 0 || v < 0 ? kOverlayPositionDefined : h + 3 * v;
}

bool ApplyOverlayPositionItem(TOverlay& overlay, int item) {
  if (item < 0 || item >= kOverlayPositionDefined) return false;
  // The inverse of OverlayPositionItem: item 5 gives column 5 % 3 = 2, which is 100, and row 5 / 3
  // = 1, which is 50.
  uint8_t h = kPresetSteps[item % 3], v = kPresetSteps[item / 3];
  if (overlay.HPos == h && overlay.VPos == v) return false;
  SetOverlayPosition(overlay, h, v);
  return true;
}

// The pieces meet at slider 50 (tolerance 50) and slider 80 (tolerance 110); slider 100 gives 250.
int32_t ToleranceFromSlider(int p) {
  if (p <= 50) return p;
  if (p <= 80) return 2 * p - 50;
  return 7 * p - 450;
}

// The thresholds 110 and 50 are the tolerances at slider 80 and 50, so each piece is inverted with
// integer division: 123 gives 573 / 7 = 81.
int SliderFromTolerance(int32_t t) {
  if (t > 110) return (t + 450) / 7;
  if (t > 50) return (t + 50) / 2;
  return t;
}

uint8_t NextOverlayAlignment(uint8_t alignment) {
  switch (alignment) {
    case kAlignLeft: return kAlignCenter;
    case kAlignCenter: return kAlignRight;
    default: return kAlignLeft;
  }
}

void SetOverlayType(TOverlay& overlay, uint8_t type) {
  overlay.Type = type;
  MarkContent(overlay);
}

void SetOverlayText(TOverlay& overlay, std::string_view text) {
  overlay.Lines = SplitOverlayLines(text);
  MarkContent(overlay);
}

void SetOverlayFont(TOverlay& overlay, std::string face, int32_t points, uint8_t style,
                    uint8_t charset) {
  overlay.FontName = std::move(face);
  overlay.FontSize = points;
  overlay.FontStyle = style;
  overlay.FontCharset = charset;
  MarkContent(overlay);
}

void SetOverlayFontSize(TOverlay& overlay, int32_t points) {
  overlay.FontSize = points;
  MarkContent(overlay);
}

void SetOverlayFontColor(TOverlay& overlay, TColor color) {
  overlay.FontColor = color;
  MarkContent(overlay);
}

void SetOverlayAlignment(TOverlay& overlay, uint8_t alignment) {
  overlay.Alignment = alignment;
  MarkContent(overlay);
}

void CycleOverlayAlignment(TOverlay& overlay) {
  SetOverlayAlignment(overlay, NextOverlayAlignment(overlay.Alignment));
}

// Sets only the position flag, so RenderPicture keeps a transparency mask whose size still
// matches.
void SetOverlayPosition(TOverlay& overlay, uint8_t hpos, uint8_t vpos) {
  overlay.HPos = hpos;
  overlay.VPos = vpos;
  overlay.DirtyFlags |= TOverlay::kDirtyPosition;
}

// Marks nothing, because blending reads Opacity directly.
void SetOverlayOpacity(TOverlay& overlay, int32_t opacity) { overlay.Opacity = opacity; }

void SetOverlayTransparentColor(TOverlay& overlay, TColor color) {
  overlay.TranspColor = color;
  MarkContent(overlay);
}

void SetOverlayUseTransparency(TOverlay& overlay, bool use) {
  overlay.UseTranspColor = use;
  MarkContent(overlay);
}

void SetOverlayToleranceSlider(TOverlay& overlay, int slider) {
  overlay.Tolerance = ToleranceFromSlider(slider);
  MarkContent(overlay);
}

// Sets only the picture flag; LoadPicture replaces the flags with the content flag once the load
// succeeds.
void SetOverlayPicture(TOverlay& overlay, std::string file_name, TOverlayPictureSource loaded) {
  overlay.ImageFileName = std::move(file_name);
  overlay.BorrowedPicture = std::move(loaded);
  overlay.DirtyFlags |= TOverlay::kDirtyPicture;
}

}  // namespace qvx
