#include "imaging/resampler.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <vector>

#include "imaging/errors.h"
#include "imaging/limits.h"
#include "imaging/resampler_internal.h"
#include "imaging/rounding.h"

namespace qvx {

using namespace resample_internal;

const char* ResampleMethodName(int method) {
  if (method >= 0 && method < kKernelCount) return KernelByIndex(method).name;
  return "Bicubic HQ VF";
}

namespace {

using Clock = std::chrono::steady_clock;

// Passes fractions on to the caller's progress callback, at most once per
// `interval` unless forced. Timing starts with the run, so a run shorter
// than the interval reports only its end.
class ProgressThrottle {
 public:
  ProgressThrottle(const ResampleProgress& progress, Clock::duration interval)
      : progress_(progress), interval_(interval), last_(Clock::now()) {}

  void Report(float fraction, bool force) {
    if (!progress_) return;
    Clock::time_point now = Clock::now();
    if (!force && now - last_ < interval_) return;
    last_ = now;
    progress_(fraction);
  }
  void Finish() {
    if (progress_) progress_(1.0f);
  }

 private:
  const ResampleProgress& progress_;
  Clock::duration interval_;
  Clock::time_point last_;
};

// The two-pass resampler counts one step per contributor list and per line
// of each pass; every step may report, the last 1 % always does.
class StepCounter {
 public:
  StepCounter(ProgressThrottle& throttle, int64_t total) : throttle_(throttle), total_(total) {}
  void Step() {
    ++done_;
    float fraction = static_cast<float>(done_) / static_cast<float>(total_);
    throttle_.Report(fraction, fraction >= 0.99f);
  }

 private:
  ProgressThrottle& throttle_;
  int64_t total_;
  int64_t done_ = 0;
};

inline uint8_t ClampRound(float sum) {
  if (sum > 255.0f) return 255;
  if (sum < 0.0f) return 0;
  return static_cast<uint8_t>(RoundToInt(sum));
}

// Blue, green, red and an unused lane. Each lane does exactly the single
// precision multiply and add that a per-channel loop would, so the results
// are those of the plain scalar sums, only computed three at a time.
typedef float Pixel4 __attribute__((vector_size(16)));

// Widens `count` 24-bit pixels to Pixel4s.
void WidenPixels(const uint8_t* src, int count, Pixel4* out) {
  for (int i = 0; i < count; ++i, src += 3)
    out[i] = Pixel4{static_cast<float>(src[0]), static_cast<float>(src[1]),
                    static_cast<float>(src[2]), 0.0f};
}

// Weighted sum over one contributor list, in single precision, in list order.
inline Pixel4 WeightedSum(const Pixel4* pixels, const Contributor* list, int count) {
  Pixel4 sum = {0.0f, 0.0f, 0.0f, 0.0f};
  for (int k = 0; k < count; ++k) sum += list[k].weight * pixels[list[k].index];
  return sum;
}

inline void StoreClamped(const Pixel4& sum, uint8_t* out) {
  out[0] = ClampRound(sum[0]);
  out[1] = ClampRound(sum[1]);
  out[2] = ClampRound(sum[2]);
}

// The intermediate picture of the two-pass resampler: destination width ×
// source height, stored column after column so that the vertical pass reads
// each column contiguously. Every byte is written by the horizontal pass
// before the vertical pass reads it, so it starts uninitialised.
class ColumnMajorImage {
 public:
  ColumnMajorImage(int columns, int rows) : rows_(rows) {
    CheckPictureSize(columns, rows, 24);
    pixels_.reset(new uint8_t[static_cast<size_t>(columns) * rows_ * 3]);
  }
  uint8_t* Column(int x) { return pixels_.get() + static_cast<size_t>(x) * rows_ * 3; }
  uint8_t* At(int x, int y) { return Column(x) + static_cast<size_t>(y) * 3; }

 private:
  size_t rows_;  // before pixels_: the constructor uses it
  std::unique_ptr<uint8_t[]> pixels_;
};

void HorizontalPass(const TBitmap& src, const ContributorLists& columns, int fidelity,
                    ColumnMajorImage& work, StepCounter& steps) {
  const int dst_width = static_cast<int>(columns.first.size()) - 1;
  std::vector<Pixel4> wide(static_cast<size_t>(src.Width()));
  for (int y = 0; y < src.Height(); ++y) {
    const uint8_t* row = src.ScanLine(y);
    WidenPixels(row, src.Width(), wide.data());
    for (int x = 0; x < dst_width; ++x) {
      const Contributor* list = columns.List(x);
      const int count = columns.Count(x);
      uint8_t* out = work.At(x, y);
      StoreClamped(WeightedSum(wide.data(), list, count), out);
      if (fidelity != kFullFidelity) {
        // The plain sample is the rightmost source pixel the column uses.
        const uint8_t* p = row + 3 * static_cast<ptrdiff_t>(list[count - 1].index);
        for (int c = 0; c < 3; ++c) out[c] = FidelityBlend(out[c], p[c], fidelity);
      }
    }
    steps.Step();
  }
}

void VerticalPass(ColumnMajorImage& work, int work_height, const ContributorLists& rows,
                  TBitmap& dst, StepCounter& steps) {
  std::vector<Pixel4> wide(static_cast<size_t>(work_height));
  std::vector<uint8_t*> dst_rows(static_cast<size_t>(dst.Height()));
  for (int y = 0; y < dst.Height(); ++y) dst_rows[static_cast<size_t>(y)] = dst.ScanLine(y);
  for (int x = 0; x < dst.Width(); ++x) {
    WidenPixels(work.Column(x), work_height, wide.data());
    for (int y = 0; y < dst.Height(); ++y) {
      Pixel4 sum = WeightedSum(wide.data(), rows.List(y), rows.Count(y));
      StoreClamped(sum, dst_rows[static_cast<size_t>(y)] + 3 * static_cast<ptrdiff_t>(x));
    }
    steps.Step();
  }
}

void TwoPassResample(const TBitmap& src, TBitmap& dst, const ResampleKernel& kernel, int fidelity,
                     const ResampleProgress& progress) {
  ProgressThrottle throttle(progress, std::chrono::milliseconds(120));
  StepCounter steps(throttle, 2 * int64_t{dst.Width()} + src.Height() + dst.Height());
  ColumnMajorImage work(dst.Width(), src.Height());
  ContributorLists columns =
      BuildContributorLists(src.Width(), dst.Width(), kernel, [&] { steps.Step(); });
  HorizontalPass(src, columns, fidelity, work, steps);
  ContributorLists rows =
      BuildContributorLists(src.Height(), dst.Height(), kernel, [&] { steps.Step(); });
  VerticalPass(work, src.Height(), rows, dst, steps);
  throttle.Finish();
}

// One destination row of the area-averaging reducer: the source rows
// r0 .. r0 + row_count − 1 (clamped to the picture) with their weights.
void AreaReduceRow(const TBitmap& src, const std::vector<const uint8_t*>& src_rows,
                   const float* row_weights, int row_count, const AreaAxis& columns, uint8_t* out) {
  const int last_column = src.Width() - 1;
  const int dst_width = static_cast<int>(columns.count.size());
  int c0 = 0;
  for (int x = 0; x < dst_width; ++x) {
    const float* col_weights = columns.weights.data() + columns.first[static_cast<size_t>(x)];
    const int col_count = columns.count[static_cast<size_t>(x)];
    double b = 0, g = 0, r = 0;
    for (int t = 0; t < row_count; ++t) {
      const uint8_t* row = src_rows[static_cast<size_t>(t)];
      const double wr = row_weights[t];
      for (int u = 0; u < col_count; ++u) {
        const uint8_t* px = row + 3 * static_cast<ptrdiff_t>(std::min(c0 + u, last_column));
        const double wc = col_weights[u];
        b += px[0] * wr * wc;
        g += px[1] * wr * wc;
        r += px[2] * wr * wc;
      }
    }
    uint8_t* dst = out + 3 * static_cast<ptrdiff_t>(x);
    for (double sum : {b, g, r})
      *dst++ = static_cast<uint8_t>(std::clamp<int64_t>(Round(sum), 0, 255));
    c0 += columns.Advance(x);
  }
}

void AreaReduce(const TBitmap& src, TBitmap& dst, int fidelity, const ResampleProgress& progress) {
  ProgressThrottle throttle(progress, std::chrono::milliseconds(100));
  const AreaAxis columns = BuildAreaAxis(src.Width(), dst.Width());
  const AreaAxis rows = BuildAreaAxis(src.Height(), dst.Height());
  const bool blend = fidelity != kFullFidelity;
  std::vector<int> sample_x, sample_y;
  if (blend) {
    sample_x = BuildPointSamples(src.Width(), dst.Width());
    sample_y = BuildPointSamples(src.Height(), dst.Height());
  }
  std::vector<const uint8_t*> src_rows;
  int r0 = 0;
  for (int y = 0; y < dst.Height(); ++y) {
    if (y % 32 == 0)
      throttle.Report(static_cast<float>(y) / static_cast<float>(dst.Height()), false);
    const auto yi = static_cast<size_t>(y);
    src_rows.clear();
    for (int t = 0; t < rows.count[yi]; ++t)
      src_rows.push_back(src.ScanLine(std::min(r0 + t, src.Height() - 1)));
    uint8_t* out = dst.ScanLine(y);
    AreaReduceRow(src, src_rows, rows.weights.data() + rows.first[yi], rows.count[yi], columns,
                  out);
    if (blend) {
      const uint8_t* sample_row = src.ScanLine(sample_y[yi]);
      for (int x = 0; x < dst.Width(); ++x) {
        const uint8_t* p =
            sample_row + 3 * static_cast<ptrdiff_t>(sample_x[static_cast<size_t>(x)]);
        uint8_t* o = out + 3 * static_cast<ptrdiff_t>(x);
        for (int c = 0; c < 3; ++c) o[c] = FidelityBlend(o[c], p[c], fidelity);
      }
    }
    r0 += rows.Advance(static_cast<int>(y));
  }
  throttle.Finish();
}

}  // namespace

void Resample(const TBitmap& source, TBitmap& destination, int method,
              const ResampleProgress& progress, int fidelity) {
  if (source.Width() < 1 || source.Height() < 1)
    throw EInvalidGraphicOperation("Source bitmap is not created");
  if (destination.Width() < 1 || destination.Height() < 1)
    throw EInvalidGraphicOperation("Result bitmap is not created");
  if (method < 0 || method > kResampleBicubicHQ)
    throw EInvalidGraphicOperation("Unknown resampling method " + std::to_string(method));

  TBitmap converted;
  const TBitmap* src = &source;
  if (source.PixelFormat() != TPixelFormat::pf24bit) {
    converted = source.To24Bit();
    src = &converted;
  }
  if (destination.PixelFormat() != TPixelFormat::pf24bit)
    destination.Reset(destination.Width(), destination.Height(), TPixelFormat::pf24bit,
                      destination.Order());

  if (method == kResampleBicubicHQ && src->Width() >= destination.Width() &&
      src->Height() >= destination.Height()) {
    AreaReduce(*src, destination, fidelity, progress);
    return;
  }
  int kernel = method == kResampleBicubicHQ ? kResampleMitchell : method;
  TwoPassResample(*src, destination, KernelByIndex(kernel), fidelity, progress);
}

}  // namespace qvx
