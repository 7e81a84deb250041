// Building blocks of the resampler, shared by resampler.cpp and its tests:
// the interpolation kernels, the per-column (or per-row) contributor lists of
// the two-pass resampler and the coverage tables of the area-averaging
// reducer.
#pragma once

#include <cstdint>
#include <vector>

namespace qvx::resample_internal {

// An interpolation kernel: f(x) is non-zero only for |x| < support.
struct ResampleKernel {
  const char* name;
  float support;
  float (*f)(float x);
};

float BSplineKernel(float x);   // cubic B-spline, support 2
float BellKernel(float x);      // quadratic B-spline, support 1.5
float MitchellKernel(float x);  // Mitchell–Netravali with B = C = 1/3, support 2

// The kernels by method index 0..2.
inline constexpr int kKernelCount = 3;
const ResampleKernel& KernelByIndex(int index);

// One source sample and its weight in a destination sample.
struct Contributor {
  int index;  // source column (or row), always inside the source
  float weight;
};

// The contributor lists of every destination column of one axis: list i is
// items[first[i] .. first[i + 1]).
struct ContributorLists {
  std::vector<int> first;  // destination size + 1 entries
  std::vector<Contributor> items;

  int Count(int i) const { return first[i + 1] - first[i]; }
  const Contributor* List(int i) const { return items.data() + first[i]; }
};

// The scale of the two-pass resampler: destination steps per source step,
// chosen so that the first and last samples of both sides line up.
float AxisScale(int src_size, int dst_size);

// Contributor lists for resampling an axis of `src_size` samples to
// `dst_size` samples with `kernel`. `on_list_built` (may be null) runs after
// each list, for progress.
template <typename OnListBuilt>
ContributorLists BuildContributorLists(int src_size, int dst_size, const ResampleKernel& kernel,
                                       OnListBuilt&& on_list_built);
ContributorLists BuildContributorLists(int src_size, int dst_size, const ResampleKernel& kernel);

// Maps a kernel tap j that may lie outside 0..size−1 to a source sample: the
// left edge mirrors without repeating sample 0 (−1 → 1), the right edge
// mirrors repeating the last sample (size → size − 1). Taps beyond the
// mirrored copy continue the same pattern, which repeats every 2·size − 1
// samples, so a source narrower than the kernel's reach still stays inside.
int MirrorIndex(int64_t j, int size);

// Coverage of one axis for the area-averaging reducer. Destination sample i
// covers `count[i]` source samples starting where the previous one stopped;
// when `ends_on_boundary[i]` is 0 its last source sample is shared with
// sample i + 1. The weights (fractions of a source sample × scale) of sample
// i are weights[first[i] .. first[i] + count[i]).
struct AreaAxis {
  std::vector<int> count;
  std::vector<uint8_t> ends_on_boundary;
  std::vector<int> first;
  std::vector<float> weights;

  // How far the first source sample moves from destination sample i to i + 1.
  int Advance(int i) const { return count[i] + ends_on_boundary[i] - 1; }
};

// Requires 1 <= dst_size <= src_size.
AreaAxis BuildAreaAxis(int src_size, int dst_size);

// The point-sample source position of each destination sample, used when the
// fidelity level mixes a plain sample into the area average.
std::vector<int> BuildPointSamples(int src_size, int dst_size);

// out = (p·256 + (v − p)·F + 127) >> 8, low 8 bits: F = 256 gives v, F = 0 gives p.
inline uint8_t FidelityBlend(int v, int p, int fidelity) {
  int64_t mixed = int64_t{p} * 256 + int64_t{v - p} * fidelity + 127;
  return static_cast<uint8_t>(mixed >> 8);
}

// ----- template definition -----

struct ContributorListBuilder {
  int src_size;
  int dst_size;
  const ResampleKernel& kernel;
  float scale;
  void AppendList(int i, ContributorLists& out) const;
};

template <typename OnListBuilt>
ContributorLists BuildContributorLists(int src_size, int dst_size, const ResampleKernel& kernel,
                                       OnListBuilt&& on_list_built) {
  ContributorListBuilder builder{src_size, dst_size, kernel, AxisScale(src_size, dst_size)};
  ContributorLists lists;
  lists.first.reserve(static_cast<size_t>(dst_size) + 1);
  lists.first.push_back(0);
  for (int i = 0; i < dst_size; ++i) {
    builder.AppendList(i, lists);
    lists.first.push_back(static_cast<int>(lists.items.size()));
    on_list_built();
  }
  return lists;
}

inline ContributorLists BuildContributorLists(int src_size, int dst_size,
                                              const ResampleKernel& kernel) {
  return BuildContributorLists(src_size, dst_size, kernel, [] {});
}

}  // namespace qvx::resample_internal
