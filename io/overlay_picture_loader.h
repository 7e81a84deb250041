// The picture loader that watermarks use: any picture file the registry
// knows, JPEG files decoded at full size, handed over as a 24-bit bitmap.
#pragma once

#include "imaging/overlay.h"
#include "io/format_registry.h"

namespace qvx {

// The loader keeps a reference to `formats`, which must outlive it.
TOverlayPictureLoader MakeOverlayPictureLoader(const TFileFormatList& formats);

}  // namespace qvx
