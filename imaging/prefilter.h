// Compression-oriented prefilters: neighbourhood filters run over a 24-bit
// picture before it is handed to the JPEG encoder, to remove fine,
// low-contrast detail that costs bits and is hardly seen.
//
// Every filter looks at a disc of radius R around each pixel (radius 1 is the
// full 3 × 3 square) and treats the three bytes of a pixel (blue, green, red)
// as independent channels unless it says otherwise. Near the picture border
// the disc is completed by mirroring the picture half-sample symmetrically
// (… c b a | a b c …): the neighbour one step left of column 0 is column 0,
// two steps is column 1.
//
// The compression pass calls ApplyPrefilter on bands of a few rows, each call
// reading the whole source; PrefilterBitmap runs such bands over a whole
// picture for tools and tests.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "imaging/bitmap.h"
#include "imaging/geometry.h"

namespace qvx {

// The stored numbering of profiles and documents.
enum class TPrefilterKind : int {
  pkNone = 0,
  pkUnsharpMasking = 1,
  pkLumaEqualizing = 2,
  pkNoiseRemoving = 3,
  pkRangeEqualizing = 4,
  pkSmoothing = 5,
};

// Radius limits the driver accepts; the user interface offers 1..9.
constexpr int kMinPrefilterRadius = 1;
constexpr int kMaxPrefilterRadius = 32;

// The work buffer for the mirrored border bands: pixels of three bytes,
// grown when a band needs more, never shrunk, reused across calls of one run.
class TDynRGBArray {
 public:
  // Makes room for at least `pixels` pixels; the contents are then undefined.
  void Reserve(size_t pixels);
  size_t Capacity() const { return bytes_.size() / 3; }
  uint8_t* Data() { return bytes_.data(); }
  const uint8_t* Data() const { return bytes_.data(); }

 private:
  std::vector<uint8_t> bytes_;
};

// Pixels in the disc of radius `radius` (already clamped): every offset with
// dx² + dy² ≤ R², or ≤ 2 for R = 1. 9, 13, 29, 49, 81, 113, 149, 197, 253 for 1..9.
int DiscSize(int radius);

// The disc as a walk over pixels `stride` bytes apart row to row. A reader
// standing on the centre reads it, then adds walk[0], walk[1], … in turn and
// reads the pixel it lands on after each step except the last: it visits the
// other disc pixels once each, row by row from the top of the disc and left
// to right (skipping the centre), and the last step puts it on the pixel right
// of the centre, the next centre. Each step is Δx × 3 + Δy × stride.
std::vector<ptrdiff_t> BuildDiscOffsets(int radius, ptrdiff_t stride);

// Luma of a pixel from single-precision BT.601 weights, each term rounded
// separately (ties to even); at most 29 + 150 + 76 = 255.
struct TLumaTables {
  uint8_t R[256], G[256], B[256];
};
const TLumaTables& LumaTables();
inline uint8_t LumaOf(const uint8_t* bgr) {
  const TLumaTables& t = LumaTables();
  return static_cast<uint8_t>(t.B[bgr[0]] + t.G[bgr[1]] + t.R[bgr[2]]);
}

// What one ApplyPrefilter call does: which filter, how strongly, on which
// pixels.
struct TPrefilterRequest {
  TPrefilterKind kind = TPrefilterKind::pkNone;
  // 1..100; 0 or pkNone filter nothing (the caller skips the call then).
  int level = 0;
  // Clamped to kMinPrefilterRadius..kMaxPrefilterRadius.
  int radius = kMinPrefilterRadius;
  // The pixels produced: output pixel (x, y) goes to column x, row
  // y − rect.top of the result.
  TRect rect;
  // 1-bit, at least the source's size, may be null. A pixel is filtered when
  // its bit XOR the matching bit of `mask_selector` is 1; without a mask
  // every pixel is.
  const TBitmap* mask = nullptr;
  uint8_t mask_selector = 0x00;
  // An unselected pixel is copied from the source when set, else its result
  // pixel is left as it is.
  bool copy_unselected = true;
  // The rank of Luma Equalizing; the pass uses the median.
  int luma_percentile = 50;
};

// Runs one prefilter over `request.rect` of `source` (24-bit, either row
// order) into `result`; an empty `result` is first made a 24-bit bitmap of
// the source's size and row order. `work` is reused across calls.
// Throws EInvalidGraphicOperation when the source is not 24-bit, the mask
// not 1-bit or too small, or the result too small for the rect.
void ApplyPrefilter(const TBitmap& source, const TPrefilterRequest& request, TDynRGBArray& work,
                    TBitmap& result);

// The whole picture filtered the way the compression pass does it: bands of
// three rows from the top, each produced by ApplyPrefilter. Unselected pixels
// are copied from the source when `copy_unselected`, else they are black.
// Returns a 24-bit bitmap of the source's size and row order.
TBitmap PrefilterBitmap(const TBitmap& source, TPrefilterKind kind, int level, int radius,
                        const TBitmap* mask = nullptr, uint8_t mask_selector = 0x00,
                        bool copy_unselected = true);

// The rows the pass hands ApplyPrefilter at once.
constexpr int kPrefilterBandRows = 3;

// destination = B + (A − B) × min(|percent|, 100) / 100, byte by byte over the
// pixel memory of B, rounded to nearest (ties to even). Nothing happens when
// `a` is null. The three bitmaps must share size, format and row order
// (EInvalidGraphicOperation otherwise).
void CrossFadeBitmaps(TBitmap& destination, const TBitmap* a, const TBitmap& b, int percent);

// Copies the pixel memory of `source` into `destination` when both share
// size, format and row order; does nothing otherwise.
void CopyBitmapBits(const TBitmap& source, TBitmap& destination);

}  // namespace qvx
