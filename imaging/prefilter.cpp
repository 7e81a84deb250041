/*
 * Filters a rectangle of a 24-bit bitmap with a kernel that reads a disc around each pixel,
 * writing into a result whose first row matches the rectangle's top. ApplyPrefilter splits the
 * rectangle into an interior that is read in place and up to four edge bands. Each band is first
 * copied into a work buffer, enlarged by the radius, whose margins and corners are filled by
 * mirroring. RegionRunner holds the kernel and an optional 1-bit mask turned into per-pixel flags,
 * and may split wide jobs over two threads; PrefilterBitmap drives ApplyPrefilter slice by slice.
 */
#include "imaging/prefilter.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <memory>
#include <thread>

#include "imaging/errors.h"
#include "imaging/prefilter_internal.h"
#include "imaging/rounding.h"

namespace qvx {

using prefilter_internal::DiscShape;
using prefilter_internal::PrefilterKernel;
using prefilter_internal::RegionJob;

// Grows only when more pixels are asked for than Capacity() reports, so a work array reused across
// calls keeps its largest size.
void TDynRGBArray::Reserve(size_t pixels) {
  if (pixels > Capacity()) bytes_.resize(pixels * 3);
}

namespace prefilter_internal {

// For each row offset dy from −radius to radius, records the largest w with w² + dy² within the
// bound and adds that row's 2w + 1 pixels. Radius 2 (bound 4) gives half widths 0, 1, 2, 1, 0 and
// size 13.
DiscShape MakeDiscShape(int radius) {
  DiscShape disc;
  disc.radius = radius;
  // Radius 1 takes the corners too, so it is the full 3 × 3 square.
  const int bound = radius == 1 ? 2 : radius * radius;
  for (int dy = -radius; dy <= radius; ++dy) {
    int w = 0;
    while ((w + 1) * (w + 1) + dy * dy <= bound) ++w;
    disc.half_width.push_back(w);
    disc.size += 2 * w + 1;
  }
  return disc;
}

int MedianRank(int disc_size) {
  return std::max(1, RoundToInt(static_cast<long double>(disc_size) / 2));
}

// A 29-pixel disc at percentile 10 gives 2.9, rounded to 3; percentile 0 gives 0, lifted to 1.
int LumaRank(int disc_size, int percentile) {
  return std::max(1, RoundToInt(static_cast<long double>(disc_size * percentile) * 0.01L));
}

float EqualizingStrength(int level) { return static_cast<float>(level * 0.01L); }

namespace {

// One pixel of the work buffer.
uint8_t* At(uint8_t* buffer, int width, int x, int y) {
  return buffer + (static_cast<size_t>(y) * width + x) * 3;
}

void CopyPixel(uint8_t* buffer, int width, int to_x, int to_y, int from_x, int from_y) {
  std::memcpy(At(buffer, width, to_x, to_y), At(buffer, width, from_x, from_y), 3);
}

// The padded band's geometry: W × H pixels, margins L, T, Rm, Bm, and the
// first column right of (IR) and first row below (IB) the picture part.
struct PaddedGeometry {
  int W, H, L, T, Rm, Bm, IR, IB;
};

// round(step × ratio) with the ratio held in single precision.
int ScaledStep(int step, float ratio) {
  return RoundToInt(static_cast<long double>(step) * static_cast<long double>(ratio));
}

float SingleRatio(int numerator, int denominator) {
  return static_cast<float>(static_cast<long double>(numerator) / denominator);
}

float SingleReciprocal(float ratio) { return static_cast<float>(1.0L / ratio); }

// Fills the L × T corner in two passes that copy from margins FillMargins already filled. The
// first mirrors the top margin across the left edge column by column, and the second mirrors the
// left margin across the top edge row by row, each stopping at the scaled diagonal. Each pixel is
// therefore copied across the edge it is nearer to after scaling, and on the diagonal the second
// pass wins. With L = T = 2, (L − 1, T − 2) comes from (L, T − 2).
void FillTopLeft(uint8_t* buf, const PaddedGeometry& g) {
  float ratio = SingleRatio(g.T, g.L);
  for (int m = 0; m < g.L; ++m) {
    int from = std::min(g.L + m, g.IR - 1);
    for (int y = 0; y < g.T - ScaledStep(m, ratio); ++y)
      CopyPixel(buf, g.W, g.L - 1 - m, y, from, y);
  }
  float inverse = SingleReciprocal(ratio);
  for (int o = 0; o < g.T; ++o) {
    int from = std::min(g.T + o, g.IB - 1);
    for (int x = 0; x < g.L - ScaledStep(o, inverse); ++x)
      CopyPixel(buf, g.W, x, g.T - 1 - o, x, from);
  }
}

void FillTopRight(uint8_t* buf, const PaddedGeometry& g) {
  float ratio = SingleRatio(g.T, g.Rm);
  for (int m = 0; m < g.Rm; ++m) {
    int from = std::max(g.IR - 1 - m, g.L);
    for (int y = 0; y < g.T - ScaledStep(m, ratio); ++y) CopyPixel(buf, g.W, g.IR + m, y, from, y);
  }
  float inverse = SingleReciprocal(ratio);
  for (int o = 0; o < g.T; ++o) {
    int from = std::min(g.T + o, g.IB - 1);
    for (int x = g.IR + ScaledStep(o, inverse); x < g.W; ++x)
      CopyPixel(buf, g.W, x, g.T - 1 - o, x, from);
  }
}

void FillBottomLeft(uint8_t* buf, const PaddedGeometry& g) {
  float ratio = SingleRatio(g.Bm, g.L);
  for (int m = 0; m < g.L; ++m) {
    int from = std::min(g.L + m, g.IR - 1);
    for (int y = g.IB + ScaledStep(m, ratio); y < g.H; ++y)
      CopyPixel(buf, g.W, g.L - 1 - m, y, from, y);
  }
  float inverse = SingleReciprocal(ratio);
  for (int o = 0; o < g.Bm; ++o) {
    int from = std::max(g.IB - 1 - o, g.T);
    for (int x = 0; x < g.L - ScaledStep(o, inverse); ++x)
      CopyPixel(buf, g.W, x, g.IB + o, x, from);
  }
}

void FillBottomRight(uint8_t* buf, const PaddedGeometry& g) {
  float ratio = SingleRatio(g.Bm, g.Rm);
  for (int m = 0; m < g.Rm; ++m) {
    int from = std::max(g.IR - 1 - m, g.L);
    for (int y = g.IB + ScaledStep(m, ratio); y < g.H; ++y)
      CopyPixel(buf, g.W, g.IR + m, y, from, y);
  }
  float inverse = SingleReciprocal(ratio);
  for (int o = 0; o < g.Bm; ++o) {
    int from = std::max(g.IB - 1 - o, g.T);
    for (int x = g.IR + ScaledStep(o, inverse); x < g.W; ++x)
      CopyPixel(buf, g.W, x, g.IB + o, x, from);
  }
}

// Margins mirror the picture part without clamping across it: row t − 1 − i
// from row t + i, and so on, each index held inside the picture part.
void FillMargins(uint8_t* buf, const PaddedGeometry& g) {
  // Only columns L to IR − 1 of the top and bottom margins are filled here; the corners are left
  // to the corner passes. The edge row is the mirror axis and is not repeated: with T = 2, row 1
  // comes from row 2 and row 0 from row 3.
  const size_t inside_bytes = static_cast<size_t>(g.IR - g.L) * 3;
  for (int i = 0; i < g.T; ++i)
    std::memcpy(At(buf, g.W, g.L, g.T - 1 - i), At(buf, g.W, g.L, std::min(g.T + i, g.IB - 1)),
                inside_bytes);
  for (int y = g.T; y < g.IB; ++y) {
    for (int i = 0; i < g.L; ++i)
      CopyPixel(buf, g.W, g.L - 1 - i, y, std::min(g.L + i, g.IR - 1), y);
    for (int i = 0; i < g.Rm; ++i) CopyPixel(buf, g.W, g.IR + i, y, std::max(g.IR - 1 - i, g.L), y);
  }
  for (int i = 0; i < g.Bm; ++i)
    std::memcpy(At(buf, g.W, g.L, g.IB + i), At(buf, g.W, g.L, std::max(g.IB - 1 - i, g.T)),
                inside_bytes);
}

}  // namespace

// Margins are only as wide as the enlarged band overshoots the picture; the rest of the
// enlargement is real source. A band starting at column 1 with radius 3 gets L = 2, so buffer
// column 2 holds source column 0. Returns the buffer's row length in pixels.
int FillPaddedBand(const TBitmap& source, const TRect& band, int radius, TDynRGBArray& work) {
  PaddedGeometry g;
  g.W = band.right - band.left + 2 * radius;
  g.H = band.bottom - band.top + 2 * radius;
  g.L = std::max(0, radius - band.left);
  g.T = std::max(0, radius - band.top);
  g.Rm = std::max(0, band.right + radius - source.Width());
  g.Bm = std::max(0, band.bottom + radius - source.Height());
  g.IR = g.W - g.Rm;
  g.IB = g.H - g.Bm;
  work.Reserve(static_cast<size_t>(g.W) * g.H);
  uint8_t* buf = work.Data();

  const int first_x = band.left - radius + g.L, first_y = band.top - radius + g.T;
  for (int y = g.T; y < g.IB; ++y)
    std::memcpy(At(buf, g.W, g.L, y), source.ScanLine(first_y + y - g.T) + first_x * 3,
                static_cast<size_t>(g.IR - g.L) * 3);
  // Margins must come first: every corner pass reads margin pixels, so reversing the order would
  // copy unfilled bytes into the corners.
  FillMargins(buf, g);
  if (g.T > 0 && g.L > 0) FillTopLeft(buf, g);
  if (g.T > 0 && g.Rm > 0) FillTopRight(buf, g);
  if (g.Bm > 0 && g.L > 0) FillBottomLeft(buf, g);
  if (g.Bm > 0 && g.Rm > 0) FillBottomRight(buf, g);
  return g.W;
}

}  // namespace prefilter_internal

int DiscSize(int radius) { return prefilter_internal::MakeDiscShape(radius).size; }

// Each step is relative to the previous pixel; the centre is skipped and the last step lands on
// the next centre to the right. For radius 1 and stride S the steps are −3 − S, 3, 3, −6 + S, 6,
// −6 + S, 3, 3, −S: nine entries, matching the reserved disc.size.
std::vector<ptrdiff_t> BuildDiscOffsets(int radius, ptrdiff_t stride) {
  DiscShape disc = prefilter_internal::MakeDiscShape(radius);
  std::vector<ptrdiff_t> walk;
  walk.reserve(static_cast<size_t>(disc.size));
  int at_x = 0, at_y = 0;
  auto step_to = [&](int x, int y) {
    walk.push_back(static_cast<ptrdiff_t>(x - at_x) * 3 +
                   static_cast<ptrdiff_t>(y - at_y) * stride);
    at_x = x;
    at_y = y;
  };
  for (int dy = -radius; dy <= radius; ++dy) {
    int w = disc.HalfWidth(dy);
    for (int dx = -w; dx <= w; ++dx)
      if (dx != 0 || dy != 0) step_to(dx, dy);
  }
  step_to(1, 0);
  return walk;
}

// Built once on first use. The weights are float literals widened to double, so the products carry
// float rounding; for 255 the entries are 76, 150 and 29, which sum to 255.
const TLumaTables& LumaTables() {
  static const TLumaTables tables = [] {
    TLumaTables t{};
    for (int i = 0; i < 256; ++i) {
      t.R[i] = static_cast<uint8_t>(RoundToInt(static_cast<double>(0.299f) * i));
      t.G[i] = static_cast<uint8_t>(RoundToInt(static_cast<double>(0.587f) * i));
      t.B[i] = static_cast<uint8_t>(RoundToInt(static_cast<double>(0.114f) * i));
    }
    return t;
  }();
  return tables;
}

namespace {

using namespace prefilter_internal;

// The result's width is checked against rect.right but its height only against the rectangle's
// height, because result rows are shifted by rect.top while its columns are not.
void CheckArguments(const TBitmap& source, const TRect& rect, const TBitmap& result,
                    const TBitmap* mask) {
  if (source.PixelFormat() != TPixelFormat::pf24bit)
    throw EInvalidGraphicOperation("Prefilters need a 24-bit picture");
  if (rect.left < 0 || rect.top < 0 || rect.left > rect.right || rect.top > rect.bottom ||
      rect.right > source.Width() || rect.bottom > source.Height())
    throw EInvalidGraphicOperation("Prefilter rectangle outside the picture");
  if (result.PixelFormat() != TPixelFormat::pf24bit || result.Width() < rect.right ||
      result.Height() < rect.bottom - rect.top)
    throw EInvalidGraphicOperation("Prefilter result bitmap too small");
  if (mask != nullptr && (mask->PixelFormat() != TPixelFormat::pf1bit ||
                          mask->Width() < source.Width() || mask->Height() < source.Height()))
    throw EInvalidGraphicOperation("Prefilter mask does not cover the picture");
}

// A kernel for `kind`, or null for a kind that changes nothing.
std::unique_ptr<PrefilterKernel> MakeKernel(TPrefilterKind kind, const DiscShape& disc, int level,
                                            int percentile) {
  // A level of zero or below gives no kernel, and the selected pixels are then copied unchanged.
  if (level <= 0) return nullptr;
  switch (kind) {
    case TPrefilterKind::pkSmoothing: return MakeSmoothingKernel(disc, level);
    case TPrefilterKind::pkUnsharpMasking: return MakeUnsharpMaskingKernel(disc, level);
    case TPrefilterKind::pkNoiseRemoving: return MakeNoiseRemovingKernel(disc, level);
    case TPrefilterKind::pkLumaEqualizing: return MakeLumaEqualizingKernel(disc, level, percentile);
    case TPrefilterKind::pkRangeEqualizing: return MakeRangeEqualizingKernel(disc, level);
    case TPrefilterKind::pkNone: break;
  }
  return nullptr;
}

// Everything one call needs to run its regions.
class RegionRunner {
 public:
  // Level is capped at 100 but not raised; disc and work are held by reference and must outlive
  // the runner.
  RegionRunner(const TBitmap& source, const TPrefilterRequest& request, const DiscShape& disc,
               TDynRGBArray& work, TBitmap& result)
      : source_(source),
        rect_(request.rect),
        disc_(disc),
        work_(work),
        result_(result),
        mask_(request.mask),
        selector_(request.mask_selector),
        copy_unselected_(request.copy_unselected),
        kind_(request.kind),
        level_(std::min(request.level, 100)),
        percentile_(std::clamp(request.luma_percentile, 0, 100)) {
    kernel_ = MakeKernel(kind_, disc, level_, percentile_);
  }

  // Filters `region`, reading the picture itself (its discs lie inside it).
  void RunInterior(const TRect& region) {
    RegionJob job = OutputJob(region);
    job.centre = source_.ScanLine(region.top) + region.left * 3;
    job.stride = source_.RowDistance();
    Filter(job);
    CopyUnselected(region);
  }

  // Filters `band` from a mirrored copy enlarged by the radius.
  void RunBand(const TRect& band) {
    // A top band is empty whenever rect.top is at least r.
    if (band.Empty()) return;
    const int r = disc_.radius;
    int width = FillPaddedBand(source_, band, r, work_);
    RegionJob job = OutputJob(band);
    job.stride = static_cast<ptrdiff_t>(width) * 3;
    // The band's first pixel sits r rows and r columns into the buffer, so every disc around it
    // stays inside the buffer.
    job.centre = work_.Data() + (static_cast<size_t>(r) * width + r) * 3;
    Filter(job);
    CopyUnselected(band);
  }

 private:
  // With a mask, the region's flags are rebuilt here and read again by CopyUnselected, so a
  // region's Filter and CopyUnselected must follow its own OutputJob.
  RegionJob OutputJob(const TRect& region) {
    RegionJob job;
    job.columns = region.right - region.left;
    job.rows = region.bottom - region.top;
    job.out = result_.ScanLine(region.top - rect_.top) + region.left * 3;
    job.out_stride = result_.RowDistance();
    if (mask_ != nullptr) {
      FillSelection(region);
      job.selected = selection_.data();
      job.selected_stride = job.columns;
    }
    return job;
  }

  bool MaskSelects(int x, int y) const {
    // Bits run most significant first: x = 10 reads byte 1, bit 5. A selector of 0xFF selects the
    // pixels whose mask bit is clear.
    uint8_t byte = mask_->ScanLine(y)[x >> 3] ^ selector_;
    return ((byte >> (7 - (x & 7))) & 1) != 0;
  }

  void FillSelection(const TRect& region) {
    selection_.resize(static_cast<size_t>(region.right - region.left) *
                      (region.bottom - region.top));
    uint8_t* flag = selection_.data();
    for (int y = region.top; y < region.bottom; ++y)
      for (int x = region.left; x < region.right; ++x) *flag++ = MaskSelects(x, y) ? 1 : 0;
  }

  void Filter(const RegionJob& job) {
    if (kernel_ == nullptr) {
      CopySource(job);
      return;
    }
    if (!WorthSplitting(job)) {
      kernel_->Run(job);
      return;
    }
    // The right half of the columns runs on a second thread with its own
    // kernel; every output depends only on its disc, so the bytes are those
    // of one thread.
    RegionJob left = job, right = job;
    left.columns = job.columns / 2;
    right.columns = job.columns - left.columns;
    // The split falls between columns of the same rows, so a single column offset serves the
    // source, the padded buffer and the flags alike.
    right.centre += left.columns * 3;
    right.out += left.columns * 3;
    if (right.selected != nullptr) right.selected += left.columns;
    std::unique_ptr<PrefilterKernel> helper = MakeKernel(kind_, disc_, level_, percentile_);
    std::exception_ptr failure;
    std::thread worker([&] {
      try {
        helper->Run(right);
      } catch (...) {
        failure = std::current_exception();
      }
    });
    try {
      kernel_->Run(left);
    } catch (...) {
      // Joined before rethrowing, since destroying a joinable std::thread calls std::terminate; an
      // exception from the left half wins over the worker's.
      worker.join();
      throw;
    }
    worker.join();
    if (failure) std::rethrow_exception(failure);
  }

  // Starting a thread costs tens of microseconds; it pays off on wide rows.
  bool WorthSplitting(const RegionJob& job) const {
    static const bool several_cores = std::thread::hardware_concurrency() > 1;
    // 256 columns × 100 rows at radius 3 give 179 200 reads, below kSplitWork, so there is no
    // split; 300 columns give 210 000 and split. A hardware_concurrency of 0 counts as one core.
    const int64_t edge_reads = int64_t{job.columns} * job.rows * (2 * disc_.radius + 1);
    return several_cores && job.columns >= 256 && edge_reads >= kSplitWork;
  }
  static constexpr int64_t kSplitWork = 200000;

  // What a filter that changes nothing writes: the selected pixels unchanged.
  void CopySource(const RegionJob& job) {
    for (int row = 0; row < job.rows; ++row)
      for (int column = 0; column < job.columns; ++column)
        if (job.Selected(column, row))
          std::memcpy(job.out + row * job.out_stride + column * 3,
                      job.centre + row * job.stride + column * 3, 3);
  }

  void CopyUnselected(const TRect& region) {
    // Otherwise the unselected result pixels keep whatever the result already held.
    if (mask_ == nullptr || !copy_unselected_) return;
    const uint8_t* flag = selection_.data();
    for (int y = region.top; y < region.bottom; ++y) {
      const uint8_t* from = source_.ScanLine(y);
      uint8_t* to = result_.ScanLine(y - rect_.top);
      for (int x = region.left; x < region.right; ++x, ++flag)
        if (*flag == 0) std::memcpy(to + x * 3, from + x * 3, 3);
    }
  }

  const TBitmap& source_;
  const TRect rect_;
  const DiscShape& disc_;
  TDynRGBArray& work_;
  TBitmap& result_;
  const TBitmap* mask_;
  uint8_t selector_;
  bool copy_unselected_;
  TPrefilterKind kind_;
  int level_;
  int percentile_;
  std::unique_ptr<PrefilterKernel> kernel_;
  std::vector<uint8_t> selection_;
};

}  // namespace

void ApplyPrefilter(const TBitmap& source, const TPrefilterRequest& request, TDynRGBArray& work,
                    TBitmap& result) {
  const TRect& rect = request.rect;
  // An empty result is sized to the source first, so the size check then passes for any rectangle
  // inside the picture.
  if (result.Empty())
    result.Reset(source.Width(), source.Height(), TPixelFormat::pf24bit, source.Order());
  CheckArguments(source, rect, result, request.mask);
  if (rect.Empty()) return;
  const int r = std::clamp(request.radius, kMinPrefilterRadius, kMaxPrefilterRadius);
  const DiscShape disc = MakeDiscShape(r);
  RegionRunner runner(source, request, disc, work, result);

  // The interior's discs lie wholly inside the picture; the bands around it
  // read a mirrored copy.
  const TRect interior{std::max(r, rect.left), std::max(r, rect.top),
                       std::min(source.Width() - r, rect.right),
                       std::min(source.Height() - r, rect.bottom)};
  // For a 100 × 80 source, r = 3 and rect (0, 10, 100, 20) the interior is (3, 10, 97, 20); when
  // the interior is empty, the whole rectangle goes through the padded path.
  if (interior.Empty()) {
    runner.RunBand(rect);
    return;
  }
  runner.RunInterior(interior);
  // The top and bottom bands span rect's full width, the left and right bands only the interior's
  // rows; in the example above the top and bottom bands are empty.
  runner.RunBand({rect.left, rect.top, rect.right, interior.top});
  runner.RunBand({rect.left, interior.top, interior.left, interior.bottom});
  runner.RunBand({interior.right, interior.top, rect.right, interior.bottom});
  runner.RunBand({rect.left, interior.bottom, rect.right, rect.bottom});
}

// Slices of kPrefilterBandRows rows share one band bitmap and one work buffer. Discs near a slice
// border still read the neighbouring source rows, so mirroring happens only at the picture's own
// edges.
TBitmap PrefilterBitmap(const TBitmap& source, TPrefilterKind kind, int level, int radius,
                        const TBitmap* mask, uint8_t mask_selector, bool copy_unselected) {
  if (source.PixelFormat() != TPixelFormat::pf24bit)
    throw EInvalidGraphicOperation("Prefilters need a 24-bit picture");
  TBitmap picture(source.Width(), source.Height(), TPixelFormat::pf24bit, source.Order());
  if (source.Empty()) return picture;
  TBitmap band(source.Width(), kPrefilterBandRows, TPixelFormat::pf24bit, RowOrder::kTopDown);
  TDynRGBArray work;
  const size_t row_bytes = static_cast<size_t>(source.Width()) * 3;
  for (int top = 0; top < source.Height(); top += kPrefilterBandRows) {
    const int bottom = std::min(top + kPrefilterBandRows, source.Height());
    // Without copy_unselected, unselected pixels are never written, so clearing the band keeps the
    // previous slice's output out of them.
    if (!copy_unselected) std::fill(band.Bits(), band.Bits() + band.SizeInBytes(), uint8_t{0});
    TPrefilterRequest request;
    request.kind = kind;
    request.level = level;
    request.radius = radius;
    request.rect = {0, top, source.Width(), bottom};
    request.mask = mask;
    request.mask_selector = mask_selector;
    request.copy_unselected = copy_unselected;
    ApplyPrefilter(source, request, work, band);
    for (int y = top; y < bottom; ++y)
      std::memcpy(picture.ScanLine(y), band.ScanLine(y - top), row_bytes);
  }
  return picture;
}

namespace {

bool SameLayout(const TBitmap& a, const TBitmap& b) {
  return a.Width() == b.Width() && a.Height() == b.Height() && a.PixelFormat() == b.PixelFormat() &&
         a.Order() == b.Order();
}

}  // namespace

// Computes b + (a − b) × f for each byte, with f = min(|percent|, 100) / 100: percent 25 with a =
// 200 and b = 100 gives 125. A null a leaves destination untouched; each byte is read before its
// index is written, so destination may be a or b.
void CrossFadeBitmaps(TBitmap& destination, const TBitmap* a, const TBitmap& b, int percent) {
  if (a == nullptr) return;
  if (!SameLayout(*a, b) || !SameLayout(destination, b))
    throw EInvalidGraphicOperation("Cross-faded bitmaps differ in layout");
  const float f = static_cast<float>(std::min(std::abs(percent), 100) / 100.0L);
  const uint8_t* pa = a->Bits();
  const uint8_t* pb = b.Bits();
  uint8_t* out = destination.Bits();
  for (size_t i = 0; i < b.SizeInBytes(); ++i)
    out[i] = static_cast<uint8_t>(RoundToInt(pb[i] + (pa[i] - pb[i]) * static_cast<double>(f)));
}

// Differing layouts are ignored without an error.
void CopyBitmapBits(const TBitmap& source, TBitmap& destination) {
  if (!SameLayout(source, destination)) return;
  std::memcpy(destination.Bits(), source.Bits(), source.SizeInBytes());
}

}  // namespace qvx
