/*
 * Decides whether a toolbar being shown again is mostly out of sight and, if so, where it goes
 * floating. A docked bar is judged by its horizontal overlap with the main window; a floating bar
 * by whether any screen holds it within a ten-pixel margin. The new place centres the bar's width
 * over the main window, just above the bottom dock.
 */
#include "documents/toolbar_rules.h"

#include <algorithm>

namespace qvx {
namespace {

constexpr int kDockedInsideSlack = 50;
constexpr int kFloatingOverhang = 10;
constexpr int kAboveBottomDock = 10;

int64_t HorizontalOverlap(const TRect& a, const TRect& b) {
  return std::max<int64_t>(0, int64_t{std::min(a.right, b.right)} - std::max(a.left, b.left));
}

bool WithinScreen(const TRect& bar, const TRect& screen) {
  return bar.left >= screen.left - kFloatingOverhang && bar.top >= screen.top - kFloatingOverhang &&
         bar.right <= screen.right + kFloatingOverhang &&
         bar.bottom <= screen.bottom + kFloatingOverhang;
}

}  // namespace

bool ToolbarMostlyOutside(bool floating, const TRect& bar, const TRect& main_window,
                          const std::vector<TRect>& screens) {
  // With an empty screen list none_of yields true, so a floating bar then always counts as
  // outside.
  if (floating)
    return std::none_of(screens.begin(), screens.end(),
                        [&](const TRect& screen) { return WithinScreen(bar, screen); });
  // The min keeps the rule satisfiable for narrow bars: a 40-wide bar needs min(40, 20 + 50) = 40,
  // all of itself, not 70.
  const int64_t needed = std::min(bar.Width(), bar.Width() / 2 + kDockedInsideSlack);
  return HorizontalOverlap(bar, main_window) < needed;
}

TRect FloatingToolbarPlace(const TRect& bar, const TRect& main_window, int bottom_dock_top) {
  const auto width = static_cast<int>(bar.Width());
  const auto height = static_cast<int>(bar.Height());
  const int left = main_window.left + static_cast<int>((main_window.Width() - width) / 2);
  const int bottom = bottom_dock_top - kAboveBottomDock;
  return {left, bottom - height, left + width, bottom};
}

}  // namespace qvx
