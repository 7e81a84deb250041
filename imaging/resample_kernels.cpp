// Interpolation kernels, contributor lists and area coverage tables.
//
// Values that the resampler keeps (kernel results, weights, scales, centres)
// are single precision; the expressions that produce them are evaluated in
// extended precision and rounded once when stored, so the lists do not depend
// on how the compiler orders float operations.
#include <algorithm>
#include <cmath>

#include "imaging/resampler_internal.h"
#include "imaging/rounding.h"

namespace qvx::resample_internal {

float BSplineKernel(float x) {
  long double a = std::fabs(static_cast<long double>(x));
  if (a < 1) return static_cast<float>(0.5L * a * a * a - a * a + 2.0L / 3.0L);
  if (a < 2) {
    long double t = 2 - a;
    return static_cast<float>(t * t * t / 6.0L);
  }
  return 0.0f;
}

float BellKernel(float x) {
  long double a = std::fabs(static_cast<long double>(x));
  if (a < 0.5L) return static_cast<float>(0.75L - a * a);
  if (a < 1.5L) {
    long double t = a - 1.5L;
    return static_cast<float>(0.5L * t * t);
  }
  return 0.0f;
}

float MitchellKernel(float x) {
  long double a = std::fabs(static_cast<long double>(x));
  if (a < 1) return static_cast<float>((7 * a * a * a - 12 * a * a + 16.0L / 3.0L) / 6.0L);
  if (a < 2)
    return static_cast<float>((-(7.0L / 3.0L) * a * a * a + 12 * a * a - 20 * a + 32.0L / 3.0L) /
                              6.0L);
  return 0.0f;
}

const ResampleKernel& KernelByIndex(int index) {
  static const ResampleKernel kKernels[kKernelCount] = {
      {"B-Spline", 2.0f, &BSplineKernel},
      {"Bell", 1.5f, &BellKernel},
      {"Mitchell", 2.0f, &MitchellKernel},
  };
  return kKernels[index];
}

float AxisScale(int src_size, int dst_size) {
  if (src_size == 1) return static_cast<float>(dst_size);
  // A single destination sample cannot line up with both source ends; it
  // takes the whole source instead (centred, see CentreOf).
  if (dst_size == 1) return static_cast<float>(1.0L / src_size);
  return static_cast<float>(static_cast<long double>(dst_size - 1) / (src_size - 1));
}

int MirrorIndex(int64_t j, int size) {
  if (j >= 0 && j < size) return static_cast<int>(j);
  int64_t period = 2 * int64_t{size} - 1;
  int64_t m = j % period;
  if (m < 0) m += period;
  return static_cast<int>(m < size ? m : period - m);
}

namespace {

// Source position of destination sample i.
float CentreOf(int i, int src_size, int dst_size, float scale) {
  if (dst_size == 1 && src_size > 1) return static_cast<float>((src_size - 1) / 2.0L);
  return static_cast<float>(i / static_cast<long double>(scale));
}

// The kernels add up to 1 over unit-spaced taps, but not over taps spaced
// 1/fscale apart for a fractional fscale: a flat area would come out up to
// 2 % too dark or too bright, in stripes. Shrinking lists are therefore
// scaled to a sum of exactly 1.
void NormalizeWeights(Contributor* list, size_t count) {
  long double sum = 0;
  for (size_t k = 0; k < count; ++k) sum += list[k].weight;
  if (sum <= 0) return;
  for (size_t k = 0; k < count; ++k) list[k].weight = static_cast<float>(list[k].weight / sum);
}

}  // namespace

void ContributorListBuilder::AppendList(int i, ContributorLists& out) const {
  const size_t start = out.items.size();
  const float center = CentreOf(i, src_size, dst_size, scale);
  const bool shrinking = scale < 1.0f;
  const float width = shrinking
                          ? static_cast<float>(kernel.support / static_cast<long double>(scale))
                          : kernel.support;
  const float fscale = shrinking ? static_cast<float>(1.0L / scale) : 1.0f;
  const auto lo = static_cast<int64_t>(std::floor(static_cast<long double>(center) - width));
  const auto hi = static_cast<int64_t>(std::ceil(static_cast<long double>(center) + width));
  for (int64_t j = lo; j <= hi; ++j) {
    float weight;
    if (shrinking) {
      auto x = static_cast<float>((static_cast<long double>(center) - j) / fscale);
      weight = static_cast<float>(kernel.f(x) / static_cast<long double>(fscale));
    } else {
      weight = kernel.f(static_cast<float>(static_cast<long double>(center) - j));
    }
    if (weight == 0.0f) continue;
    out.items.push_back({MirrorIndex(j, src_size), weight});
  }
  // Every kernel is positive around its centre, so a list is never empty;
  // keep the passes free of that case all the same.
  if (out.items.size() == start)
    out.items.push_back({MirrorIndex(static_cast<int64_t>(std::floor(center)), src_size), 0.0f});
  if (shrinking) NormalizeWeights(out.items.data() + start, out.items.size() - start);
}

AreaAxis BuildAreaAxis(int src_size, int dst_size) {
  AreaAxis axis;
  const auto n = static_cast<size_t>(dst_size);
  axis.count.assign(n, 0);
  axis.ends_on_boundary.assign(n, 0);
  axis.first.assign(n, 0);
  const double s = static_cast<double>(dst_size) / src_size;
  const double is = static_cast<double>(src_size) / dst_size;
  if (s == 1.0) {
    for (size_t i = 0; i < n; ++i) {
      axis.count[i] = 1;
      axis.ends_on_boundary[i] = 1;
      axis.first[i] = static_cast<int>(i);
    }
    axis.weights.assign(n, 1.0f);
    return axis;
  }
  axis.weights.reserve(static_cast<size_t>(src_size) + n + 1);
  // Destination sample 0 begins with the whole of source sample 0.
  axis.weights.push_back(static_cast<float>(s));
  axis.count[0] = 1;
  double pos = 0;  // how much of the current source sample is used up
  // The thresholds keep rounding drift in pos from adding a sliver of a
  // source sample with a near-zero weight.
  constexpr double kWholeSample = 1.00005;
  constexpr double kNoRemainder = 0.00005;
  for (size_t i = 0; i < n; ++i) {
    axis.first[i] = i == 0 ? 0 : static_cast<int>(axis.weights.size());
    int& count = axis.count[i];
    if (pos > 0) {  // the share of the source sample left by sample i − 1
      ++count;
      axis.weights.push_back(static_cast<float>((1 - pos) * s));
    }
    pos += is;
    while (pos >= kWholeSample) {
      axis.weights.push_back(static_cast<float>(s));
      ++count;
      pos -= 1;
    }
    if (pos <= kNoRemainder) pos = 0;
    if (pos == 0) {
      axis.ends_on_boundary[i] = 1;
    } else if (count > 0) {
      axis.weights.back() = static_cast<float>(pos * s);
    } else {
      axis.weights.push_back(static_cast<float>(pos * s));
      count = 1;
    }
  }
  return axis;
}

std::vector<int> BuildPointSamples(int src_size, int dst_size) {
  const double is = static_cast<double>(src_size) / dst_size;
  std::vector<int> samples(static_cast<size_t>(dst_size));
  for (int i = 0; i < dst_size; ++i) {
    int64_t k = Round(static_cast<long double>(i) * is + 0.49L * is);
    samples[static_cast<size_t>(i)] = static_cast<int>(std::clamp<int64_t>(k, 0, src_size - 1));
  }
  return samples;
}

}  // namespace qvx::resample_internal
