// Turning and mirroring a picture as an EXIF orientation (TIFF tag 274)
// says, so that it shows upright without the tag.
#pragma once

#include "imaging/bitmap.h"

namespace qvx {

// True for the orientations 2..8, which change the pixels; 1 and unknown
// values leave a picture as it is.
bool OrientationTurns(int orientation);

// True for 5..8, which swap width and height.
bool OrientationSwapsSides(int orientation);

// The picture turned upright for `orientation`: 2 mirrors it left to right,
// 3 turns it half round, 4 mirrors it top to bottom, 5 transposes it, 6
// turns it a quarter clockwise, 7 transposes it across the other diagonal,
// 8 turns it a quarter anticlockwise. Pixels of 24 and 32 bits keep their
// format, others become 24 bits. Other orientations return a copy.
TBitmap OrientedBitmap(const TBitmap& picture, int orientation);

}  // namespace qvx
