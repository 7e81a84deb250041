// The plain version of every prefilter, kept as the oracle the fast kernels
// must equal byte for byte (tests) and as the peer they are timed against
// (benchmarks). It pads the whole picture by mirroring, then for every pixel
// walks the disc with BuildDiscOffsets and sums or counts into fresh
// histograms, exactly as the filters are defined. Not part of the library.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "imaging/prefilter.h"
#include "imaging/prefilter_internal.h"
#include "imaging/rounding.h"

namespace qvx::prefilter_for_test {

// Where index t of a row or column of n lands: half-sample symmetric
// mirroring at both ends (… c b a | a b c …), held inside 0..n − 1.
inline int MirrorIndex(int t, int n) {
  if (t < 0) return std::min(-1 - t, n - 1);
  if (t >= n) return std::max(2 * n - 1 - t, 0);
  return t;
}

// The picture enlarged by `radius` on every side.
struct PaddedPicture {
  std::vector<uint8_t> bytes;
  int width = 0;  // padded width in pixels
  int radius = 0;
  ptrdiff_t Stride() const { return static_cast<ptrdiff_t>(width) * 3; }
  const uint8_t* Pixel(int x, int y) const {
    return bytes.data() + (static_cast<size_t>(y + radius) * width + (x + radius)) * 3;
  }
};

inline PaddedPicture PadPicture(const TBitmap& source, int radius) {
  PaddedPicture padded;
  padded.radius = radius;
  padded.width = source.Width() + 2 * radius;
  const int height = source.Height() + 2 * radius;
  padded.bytes.resize(static_cast<size_t>(padded.width) * height * 3);
  uint8_t* out = padded.bytes.data();
  for (int y = -radius; y < source.Height() + radius; ++y) {
    const uint8_t* row = source.ScanLine(MirrorIndex(y, source.Height()));
    for (int x = -radius; x < source.Width() + radius; ++x, out += 3)
      std::memcpy(out, row + MirrorIndex(x, source.Width()) * 3, 3);
  }
  return padded;
}

// The disc around `centre`, visited along the walk, handed to `visit`.
template <typename Visit>
void WalkDisc(const uint8_t* centre, const std::vector<ptrdiff_t>& walk, Visit visit) {
  const uint8_t* p = centre;
  visit(p);
  for (size_t i = 0; i + 1 < walk.size(); ++i) {
    p += walk[i];
    visit(p);
  }
}

// The k-th largest: scan down from 255 until the counts reach k; 0 when they
// have not by value 1.
inline int KthLargest(const uint32_t* bins, int k) {
  uint32_t sum = 0;
  for (int v = 255; v >= 1; --v) {
    sum += bins[v];
    if (sum >= static_cast<uint32_t>(k)) return v;
  }
  return 0;
}

struct Settings {
  TPrefilterKind kind;
  int level;
  int radius;
  int percentile = 50;
};

inline void FilterPixel(const Settings& s, int n, const uint8_t* centre,
                        const std::vector<ptrdiff_t>& walk, uint8_t* out) {
  using namespace prefilter_internal;
  switch (s.kind) {
    case TPrefilterKind::pkSmoothing:
    case TPrefilterKind::pkUnsharpMasking: {
      int32_t sums[3] = {0, 0, 0};
      WalkDisc(centre, walk, [&](const uint8_t* p) {
        for (int c = 0; c < 3; ++c) sums[c] += p[c];
      });
      const double inverse = static_cast<float>(1.0L / n);
      for (int c = 0; c < 3; ++c) {
        const double m = sums[c] * inverse, pixel = centre[c];
        const double v =
            s.kind == TPrefilterKind::pkSmoothing
                ? m + (pixel - m) * static_cast<double>(SmoothingWeight(s.level, s.radius))
                : pixel + (m - pixel) * static_cast<double>(UnsharpStrength(s.level));
        out[c] = static_cast<uint8_t>(RoundToInt(v));
      }
      return;
    }
    case TPrefilterKind::pkNoiseRemoving:
    case TPrefilterKind::pkRangeEqualizing: {
      uint32_t bins[3][256];
      std::memset(bins, 0, sizeof bins);
      WalkDisc(centre, walk, [&](const uint8_t* p) {
        for (int c = 0; c < 3; ++c) ++bins[c][p[c]];
      });
      int sel[3];
      for (int c = 0; c < 3; ++c) sel[c] = KthLargest(bins[c], MedianRank(n));
      if (s.kind == TPrefilterKind::pkRangeEqualizing) {
        const double strength = EqualizingStrength(s.level);
        for (int c = 0; c < 3; ++c)
          out[c] = static_cast<uint8_t>(RoundToInt(centre[c] + (sel[c] - centre[c]) * strength));
        return;
      }
      int d = 0;
      for (int c = 0; c < 3; ++c)
        d += RoundToInt(std::abs(centre[c] - sel[c]) *
                        static_cast<double>(NoiseWeight(centre[c] + sel[c])));
      for (int c = 0; c < 3; ++c)
        out[c] = static_cast<uint8_t>(d <= NoiseThreshold(s.level) ? sel[c] : centre[c]);
      return;
    }
    case TPrefilterKind::pkLumaEqualizing: {
      uint32_t bins[256];
      std::memset(bins, 0, sizeof bins);
      WalkDisc(centre, walk, [&](const uint8_t* p) { ++bins[LumaOf(p)]; });
      const int k = LumaRank(n, s.percentile);
      int q = 256;
      uint32_t sum = 0;
      for (int v = 0; v < 256; ++v) {
        sum += bins[v];
        if (sum >= static_cast<uint32_t>(k)) {
          q = v + 1;
          break;
        }
      }
      const double yc = LumaOf(centre) + 1;
      const double f = 1 + (q / yc - 1) * static_cast<double>(EqualizingStrength(s.level));
      for (int c = 0; c < 3; ++c)
        out[c] = static_cast<uint8_t>(std::min(RoundToInt(centre[c] * f), 255));
      return;
    }
    case TPrefilterKind::pkNone: std::memcpy(out, centre, 3); return;
  }
}

// The whole picture: selected pixels filtered, the others copied from the
// source when `copy_unselected`, else black (as PrefilterBitmap leaves them).
inline TBitmap ReferencePrefilter(const TBitmap& source, const Settings& settings,
                                  const TBitmap* mask = nullptr, uint8_t selector = 0,
                                  bool copy_unselected = true) {
  Settings s = settings;
  s.radius = std::clamp(s.radius, kMinPrefilterRadius, kMaxPrefilterRadius);
  if (s.level <= 0) s.kind = TPrefilterKind::pkNone;
  TBitmap result(source.Width(), source.Height(), TPixelFormat::pf24bit, source.Order());
  PaddedPicture padded = PadPicture(source, s.radius);
  const std::vector<ptrdiff_t> walk = BuildDiscOffsets(s.radius, padded.Stride());
  const int n = DiscSize(s.radius);
  for (int y = 0; y < source.Height(); ++y) {
    uint8_t* out = result.ScanLine(y);
    for (int x = 0; x < source.Width(); ++x) {
      bool selected = true;
      if (mask != nullptr)
        selected = (((mask->ScanLine(y)[x >> 3] ^ selector) >> (7 - (x & 7))) & 1) != 0;
      if (selected)
        FilterPixel(s, n, padded.Pixel(x, y), walk, out + x * 3);
      else if (copy_unselected)
        std::memcpy(out + x * 3, source.ScanLine(y) + x * 3, 3);
    }
  }
  return result;
}

}  // namespace qvx::prefilter_for_test
