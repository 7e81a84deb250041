/*
 * Turns watermark panel input into edits of a TOverlay. Small mappings translate between what the
 * controls show and what the overlay stores. Each change type has an overload in TWriter that
 * stores its value and reports whether the value differed and which dirty bits rendering needs.
 * ApplyWatermarkChange dispatches through std::visit and ORs those bits into DirtyFlags only when
 * something differed. Because of that, an equal value or ignored input leaves the flags as they
 * were.
 */
#include "documents/watermark_edit.h"

#include <algorithm>
#include <cstdlib>

namespace qvx {

// --- What the controls show ----------------------------------------------------

int ToleranceOfPosition(int position) {
  // Three pieces meet at 50 → 50 and 80 → 110. Above 80 each position is worth 7, so 100 → 700 −
  // 450 = 250. Positions outside 0..100 are not clamped.
  if (position <= 50) return position;
  if (position <= 80) return 2 * position - 50;
  return 7 * position - 450;
}

// The thresholds 110 and 50 are the pieces' joins, so every exact tolerance maps back to its
// position. Tolerances between steps truncate: 99 → 149 ÷ 2 = 74.
int PositionOfTolerance(int tolerance) {
  if (tolerance > 110) return (tolerance + 450) / 7;
  if (tolerance > 50) return (tolerance + 50) / 2;
  return tolerance;
}

namespace {

// Only 0, 50 and 100 percent are named places, as steps 0, 1 and 2.
std::optional<int> PlaceStep(int pos) {
  if (pos == 0) return 0;
  if (pos == 50) return 1;
  if (pos == 100) return 2;
  return std::nullopt;
}

}  // namespace

// (100, 50) → 2 + 3 × 1 = 5. Any unnamed percent on either axis makes it Defined.
int PlaceItemOf(int h_pos, int v_pos) {
  const std::optional<int> h = PlaceStep(h_pos), v = PlaceStep(v_pos);
  return h && v ? *h + 3 * *v : kDefinedPlaceItem;
}

// Item 7 → (50 × 1, 50 × 2) = (50, 100). Negative items and items from 9 up have no place.
std::optional<std::pair<int, int>> PlaceOfItem(int item) {
  if (item < 0 || item >= kDefinedPlaceItem) return std::nullopt;
  return std::pair{50 * (item % 3), 50 * (item / 3)};
}

// The cycle goes by name, because the stored values are not in cycle order. Any value off the
// three starts again at left.
int NextTextAlignment(int alignment) {
  switch (alignment) {
    case kAlignLeft: return kAlignCenter;
    case kAlignCenter: return kAlignRight;
    default: return kAlignLeft;
  }
}

// The names are indexed by stored value (0 left, 1 right, 2 centre). The std::min clamps anything
// above 2 to "Center".
std::string_view AlignmentName(uint8_t alignment) {
  static constexpr std::string_view kNames[] = {"Left", "Right", "Center"};
  return kNames[std::min<int>(alignment, 2)];
}

// Gives the index of the first larger item, or the list's size when none is larger. This keeps an
// ascending list ascending: with {8, 12, 16, 24, 512}, 14 goes in at 2.
int FontSizeInsertIndex(const std::vector<int>& listed, int size) {
  if (std::find(listed.begin(), listed.end(), size) != listed.end()) return -1;
  auto larger =
      std::find_if(listed.begin(), listed.end(), [size](int item) { return item > size; });
  return static_cast<int>(larger - listed.begin());
}

// Every line feed adds one more line, so "" gives {""} and "one\n" gives {"one", ""}. substr with
// npos takes the rest of the text as the last line.
std::vector<std::string> WatermarkLinesOfText(std::string_view text) {
  std::vector<std::string> lines;
  for (;;) {
    const size_t end = text.find('\n');
    lines.emplace_back(text.substr(0, end));
    if (end == std::string_view::npos) return lines;
    text.remove_prefix(end + 1);
  }
}

std::string WatermarkTextOfLines(const std::vector<std::string>& lines) {
  std::string text;
  // Line feeds go only between lines, undoing the split. An empty vector gives "", the same text
  // as {""}.
  for (size_t i = 0; i < lines.size(); ++i) text += (i ? "\n" : "") + lines[i];
  return text;
}

int OpacityPosition(int32_t opacity) {
  // Widening to 64 bits first lets llabs take the most negative int32 without overflow; the result
  // is then capped at 100.
  return static_cast<int>(std::min<int64_t>(std::llabs(int64_t{opacity}), 100));
}

// --- Changes -------------------------------------------------------------------

namespace {

// Stores `value` in `field`; whether that changed it.
template <class Field, class Value>
bool Store(Field& field, const Value& value) {
  // The value is cast to the field's own type before comparing, so the comparison is made against
  // what the field would actually hold.
  const auto stored = static_cast<Field>(value);
  if (field == stored) return false;
  field = stored;
  return true;
}

// No dirty bit.
constexpr uint8_t kNothing = 0;

// What one change writes: whether it changed the watermark, and what the
// watermark then renders again.
struct TWritten {
  bool differs;
  // The dirty bits to add; they are used only when differs is true.
  uint8_t redo;
};

// One overload per TWatermarkChange alternative, which std::visit requires. It writes through a
// reference to the overlay being edited.
struct TWriter {
  TOverlay& o;

  TWritten operator()(const TSetWatermarkType& c) const {
    return {Store(o.Type, c.type), TOverlay::kDirtyContent};
  }
  TWritten operator()(const TSetWatermarkPlace& c) const {
    const std::optional<std::pair<int, int>> place = PlaceOfItem(c.item);
    if (!place) return {false, kNothing};  // ignored input
    // Both axes are stored before they are ORed, so the second store is never skipped by
    // short-circuiting.
    const bool h = Store(o.HPos, place->first);
    const bool v = Store(o.VPos, place->second);
    return {h || v, TOverlay::kDirtyPosition};
  }
  TWritten operator()(const TSetWatermarkPosition& c) const {
    uint8_t& stored = c.axis == TAxis::kHorizontal ? o.HPos : o.VPos;
    // Clamped to 0..100 before being narrowed into the uint8_t field.
    return {Store(stored, std::clamp(c.percent, 0, 100)), TOverlay::kDirtyPosition};
  }
  TWritten operator()(const TSetWatermarkOpacity& c) const {
    // The blending reads the opacity itself: nothing to render.
    return {Store(o.Opacity, c.percent), kNothing};
  }
  TWritten operator()(const TSetWatermarkText& c) const {
    // The whole line vectors are compared, so an added empty last line counts as a change.
    return {Store(o.Lines, WatermarkLinesOfText(c.text)), TOverlay::kDirtyContent};
  }
  TWritten operator()(const TSetWatermarkFontSize& c) const {
    // The range is checked here too, because ApplyWatermarkChange can be called without
    // WatermarkChangeApplies first.
    if (!WatermarkChangeApplies(c)) return {false, kNothing};
    return {Store(o.FontSize, c.points), TOverlay::kDirtyContent};
  }
  TWritten operator()(const TSetWatermarkFont& c) const {
    const bool face = Store(o.FontName, c.face);
    // The size is stored only when it is given and positive; && skips the Store otherwise. Face
    // and style are still stored either way.
    const bool size = c.points && *c.points > 0 && Store(o.FontSize, *c.points);
    const bool style = Store(o.FontStyle, c.style);
    return {face || size || style, TOverlay::kDirtyContent};
  }
  TWritten operator()(const TSetWatermarkFontColor& c) const {
    return {Store(o.FontColor, c.color), TOverlay::kDirtyContent};
  }
  TWritten operator()(const TSetWatermarkAlignment& c) const {
    return {Store(o.Alignment, c.alignment), TOverlay::kDirtyContent};
  }
  TWritten operator()(const TCycleWatermarkAlignment&) const {
    return {Store(o.Alignment, NextTextAlignment(o.Alignment)), TOverlay::kDirtyContent};
  }
  TWritten operator()(const TSetWatermarkTransparentColor& c) const {
    return {Store(o.TranspColor, c.color), TOverlay::kDirtyContent};
  }
  TWritten operator()(const TSetWatermarkUseTransparency& c) const {
    return {Store(o.UseTranspColor, c.use), TOverlay::kDirtyContent};
  }
  TWritten operator()(const TSetWatermarkToleranceSlider& c) const {
    // The mapped tolerance is stored, not the slider position: 81 → 117.
    return {Store(o.Tolerance, ToleranceOfPosition(c.position)), TOverlay::kDirtyContent};
  }
  TWritten operator()(const TSetWatermarkPicture& c) const {
    // This always counts as a change, even for the same name. Dropping the owned and the borrowed
    // picture makes the file be read again.
    o.ImageFileName = c.file_name;
    o.Picture = TBitmap();
    o.BorrowedPicture = nullptr;
    return {true, TOverlay::kDirtyPicture};
  }
};

}  // namespace

// Only the font size and the position box have invalid input; every other change applies.
bool WatermarkChangeApplies(const TWatermarkChange& change) {
  if (const auto* size = std::get_if<TSetWatermarkFontSize>(&change))
    return size->points >= kMinFontSize && size->points <= kMaxFontSize;
  if (const auto* place = std::get_if<TSetWatermarkPlace>(&change))
    return PlaceOfItem(place->item).has_value();
  return true;
}

bool ApplyWatermarkChange(TOverlay& overlay, const TWatermarkChange& change) {
  const TWritten written = std::visit(TWriter{overlay}, change);
  // When nothing differs, DirtyFlags stays untouched.
  if (written.differs) overlay.DirtyFlags |= written.redo;
  return written.differs;
}

}  // namespace qvx
