// One compression pass: the working settings and a source picture become a
// JPEG stream through the codec.
#pragma once

#include <memory>

#include "engine/jpeg_image.h"

namespace qvx {

// Runs one pass over `source` with the engine's WorkingProfile and working
// settings. Returns the new compressed data, or null when the pass failed
// (the reason is appended to the engine's MessageList). A user stop (EAbort)
// passes on. The ending progress event is fired on every path.
std::shared_ptr<TJPEGData> RunCompressionPass(TJPEGImage& image, const TBitmap& source);

}  // namespace qvx
