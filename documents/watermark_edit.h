// Editing a watermark, free of any toolkit: what each change of the
// watermark panel writes, when it counts as a change, and what the
// watermark then has to render again (content: the mask and the picture's
// transparency; position: the mask only; picture: the file is read again;
// opacity: nothing, the blending reads it directly). The document applies
// one change at a time to the watermark it has picked
// (TImageDocument::EditWatermark), so the panel only turns input into
// changes and shows what the watermark holds.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "imaging/overlay.h"

namespace qvx {

// --- What the controls show ----------------------------------------------------

// The tolerance slider 0..100 spreads over tolerances 0..250, finer at the
// low end; loading maps back.
int ToleranceOfPosition(int position);
int PositionOfTolerance(int tolerance);

// The position box: the nine named places, h + 3 × v for (50 × h, 50 × v)
// percent, or 9 ("Defined") for any other pair.
inline constexpr std::array<std::string_view, 10> kPlaceItemNames = {
    "Top Left",     "Top Center",  "Top Right",     "Center Left",  "Center ",
    "Center Right", "Bottom Left", "Bottom Center", "Bottom Right", "Defined"};
inline constexpr int kDefinedPlaceItem = 9;
int PlaceItemOf(int h_pos, int v_pos);
std::optional<std::pair<int, int>> PlaceOfItem(int item);

// The alignment button steps left → centre → right → left (stored as
// 0 left, 1 right, 2 centre).
int NextTextAlignment(int alignment);
// The alignment menu's items in order, and the caption of the button for a
// stored alignment (a value off the list shows as the last one, "Center").
struct TAlignmentItem {
  std::string_view name;
  uint8_t alignment;
};
inline constexpr std::array<TAlignmentItem, 3> kAlignmentItems = {
    {{"Left", kAlignLeft}, {"Center", kAlignCenter}, {"Right", kAlignRight}}};
std::string_view AlignmentName(uint8_t alignment);

// Font sizes the size box takes (others are left alone while typed).
inline constexpr int kMinFontSize = 1, kMaxFontSize = 4096;
// Where a font size that the size box does not list goes: before the
// first larger item; -1 when it is listed.
int FontSizeInsertIndex(const std::vector<int>& listed, int size);

// The text box holds the lines joined by line feeds; every line counts, an
// empty last one too, so that the box and the watermark always agree.
std::vector<std::string> WatermarkLinesOfText(std::string_view text);
std::string WatermarkTextOfLines(const std::vector<std::string>& lines);

// The opacity slider shows min(|Opacity|, 100).
int OpacityPosition(int32_t opacity);

// --- Changes -------------------------------------------------------------------

enum class TAxis { kHorizontal, kVertical };

struct TSetWatermarkType {
  uint8_t type;  // kOverlayText or kOverlayGraphic
};
// A position box item; "Defined" and items outside the list change nothing.
struct TSetWatermarkPlace {
  int item;
};
struct TSetWatermarkPosition {
  TAxis axis;
  int percent;
};
struct TSetWatermarkOpacity {
  int percent;
};
struct TSetWatermarkText {
  std::string text;  // as the text box holds it
};
// Sizes outside kMinFontSize..kMaxFontSize change nothing.
struct TSetWatermarkFontSize {
  int points;
};
// The font dialog's choice; a font without a point size keeps the size.
struct TSetWatermarkFont {
  std::string face;
  std::optional<int> points;
  uint8_t style;  // TFontStyle bits: 1 bold, 2 italic, 4 underline, 8 strike-out
};
struct TSetWatermarkFontColor {
  TColor color;
};
struct TSetWatermarkAlignment {
  uint8_t alignment;
};
// The alignment button itself: the next alignment of the cycle.
struct TCycleWatermarkAlignment {};
struct TSetWatermarkTransparentColor {
  TColor color;
};
struct TSetWatermarkUseTransparency {
  bool use;
};
struct TSetWatermarkToleranceSlider {
  int position;
};
// A newly chosen picture file: always read again, even the same file; the
// old picture is dropped until then.
struct TSetWatermarkPicture {
  std::string file_name;
};

using TWatermarkChange =
    std::variant<TSetWatermarkType, TSetWatermarkPlace, TSetWatermarkPosition,
                 TSetWatermarkOpacity, TSetWatermarkText, TSetWatermarkFontSize, TSetWatermarkFont,
                 TSetWatermarkFontColor, TSetWatermarkAlignment, TCycleWatermarkAlignment,
                 TSetWatermarkTransparentColor, TSetWatermarkUseTransparency,
                 TSetWatermarkToleranceSlider, TSetWatermarkPicture>;

// Whether `change` is one at all: a font size out of range or a position
// box item without a place is ignored input, neither a change nor a touch.
bool WatermarkChangeApplies(const TWatermarkChange& change);

// Applies `change` to `overlay` and marks what it has to render again.
// Returns whether the watermark differs from before (an equal value
// changes nothing and marks nothing).
bool ApplyWatermarkChange(TOverlay& overlay, const TWatermarkChange& change);

}  // namespace qvx
