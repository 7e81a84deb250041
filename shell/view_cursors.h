// The views' own cursors, drawn from the program's SVG images.
#pragma once

#include <QCursor>

#include "documents/command_state.h"

namespace qvx {

// The cursor sharp at `device_pixel_ratio` (2 on a screen scaled 200 %).
QCursor ViewCursor(TViewCursor which, qreal device_pixel_ratio);

}  // namespace qvx
