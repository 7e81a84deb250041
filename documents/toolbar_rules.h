// Where a toolbar that is shown again belongs: a toolbar left mostly
// outside the main window or off every screen is brought back floating
// where the person sees it.
#pragma once

#include <vector>

#include "imaging/geometry.h"

namespace qvx {

// Whether `bar` (screen coordinates) lies mostly outside: docked, with
// less than half its width + 50 pixels of it across the main window (all
// of a narrower bar counts as enough); floating, reaching more than 10
// pixels beyond the edges of every screen.
bool ToolbarMostlyOutside(bool floating, const TRect& bar, const TRect& main_window,
                          const std::vector<TRect>& screens);

// The floating place for such a bar: centred over the main window, its
// bottom 10 pixels above the top of the bottom dock.
TRect FloatingToolbarPlace(const TRect& bar, const TRect& main_window, int bottom_dock_top);

}  // namespace qvx
