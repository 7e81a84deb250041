// Sliding-window helpers of the prefilter kernels. Moving the disc one pixel
// to the right drops its left edge (one pixel per disc row) and takes a new
// right edge, so the sums and histograms of a whole row cost 2 × (2R + 1)
// pixel reads per output instead of the disc's N. The results are exactly
// those of summing or counting the whole disc.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "imaging/prefilter_internal.h"
#include "imaging/rounding.h"

namespace qvx::prefilter_internal {

// A work array that grows without clearing: kernels overwrite what they
// use, and zeroing (or fresh pages) per band would cost more than the filter.
template <typename T>
class Scratch {
 public:
  T* Get(size_t count) {
    if (count > size_) {
      data_.reset(new T[count]);
      size_ = count;
    }
    return data_.get();
  }

 private:
  std::unique_ptr<T[]> data_;
  size_t size_ = 0;
};

// Per-channel sums over the disc around each pixel of one row of 24-bit pixels.
class DiscRowSums {
 public:
  // Sums for the `count` pixels starting at `centre`; Sums()[3x + c] is the
  // sum of channel c around pixel x.
  void Compute(const DiscShape& disc, const uint8_t* centre, ptrdiff_t stride, int count);
  const int32_t* Sums() const { return sums_; }

 private:
  Scratch<int16_t> delta_;
  Scratch<int32_t> sum_store_;
  int32_t* sums_ = nullptr;
};

// Copies the selected pixels of one row of results (3 bytes each, one per
// output column) to `out`, the output row `row` of `job`.
void WriteSelected(const uint8_t* values, const RegionJob& job, int row, uint8_t* out);

// A kernel that blends every sample with its disc mean: Blend(mean, sample)
// gives the new sample as a real number, rounded here. Smoothing and
// unsharp masking differ only in the blend.
template <typename Blend>
class DiscMeanKernel final : public PrefilterKernel {
 public:
  DiscMeanKernel(const DiscShape& disc, Blend blend)
      : disc_(disc), inverse_(static_cast<float>(1.0L / disc.size)), blend_(blend) {}

  void Run(const RegionJob& job) override {
    for (int row = 0; row < job.rows; ++row) {
      const uint8_t* centre = job.centre + row * job.stride;
      uint8_t* out = job.out + row * job.out_stride;
      sums_.Compute(disc_, centre, job.stride, job.columns);
      const int32_t* sums = sums_.Sums();
      const size_t n = static_cast<size_t>(job.columns) * 3;
      uint8_t* values = values_.Get(n);
      for (size_t j = 0; j < n; ++j)
        values[j] =
            static_cast<uint8_t>(RoundNonNegativeToInt(blend_(sums[j] * inverse_, centre[j])));
      WriteSelected(values, job, row, out);
    }
  }

 private:
  const DiscShape& disc_;
  const double inverse_;  // 1 / N held in single precision
  const Blend blend_;
  DiscRowSums sums_;
  Scratch<uint8_t> values_;  // one row of results, selected or not
};

// The k-th largest of a multiset of byte values kept as a histogram; values
// come and go one at a time and the rank value is found again lazily from
// where it was, which for neighbouring discs is a short walk.
class RankTracker {
 public:
  void Clear(int k) {
    std::memset(bins_, 0, sizeof bins_);
    k_ = k;
    value_ = 255;
    above_ = 0;
  }
  void Add(uint8_t v) {
    ++bins_[v];
    above_ += v > value_;
  }
  void Remove(uint8_t v) {
    --bins_[v];
    above_ -= v > value_;
  }
  // Remove(leaving) and Add(entering) in one step.
  void Replace(uint8_t leaving, uint8_t entering) {
    --bins_[leaving];
    ++bins_[entering];
    above_ += (entering > value_) - (leaving > value_);
  }
  // The k-th largest value; 0 when fewer than k values are held.
  int Value() {
    while (above_ >= k_) above_ -= bins_[++value_];
    while (value_ > 0 && above_ + static_cast<int>(bins_[value_]) < k_) above_ += bins_[value_--];
    return value_;
  }

 private:
  uint32_t bins_[256];
  int k_ = 1;
  int value_ = 255;
  int above_ = 0;  // values held that are larger than value_
};

// Rank values of `kChannels` interleaved byte channels over a disc that
// slides right along a row of pixels `kChannels` bytes wide.
template <int kChannels>
class SlidingRanks {
 public:
  // Fills the histograms with the disc around `centre`.
  void Start(const DiscShape& disc, const uint8_t* centre, ptrdiff_t stride, int k) {
    leave_.clear();
    enter_.clear();
    for (int dy = -disc.radius; dy <= disc.radius; ++dy) {
      const ptrdiff_t row = dy * stride;
      const int w = disc.HalfWidth(dy);
      leave_.push_back(row - w * kChannels);
      enter_.push_back(row + (w + 1) * kChannels);
    }
    for (RankTracker& t : trackers_) t.Clear(k);
    for (int dy = -disc.radius; dy <= disc.radius; ++dy) {
      const int w = disc.HalfWidth(dy);
      const uint8_t* p = centre + dy * stride - w * kChannels;
      for (int dx = -w; dx <= w; ++dx, p += kChannels)
        for (int c = 0; c < kChannels; ++c) trackers_[c].Add(p[c]);
    }
  }

  // Moves the disc from `centre` to the pixel right of it.
  void StepRight(const uint8_t* centre) {
    const size_t rows = leave_.size();
    for (size_t i = 0; i < rows; ++i) {
      const uint8_t* out = centre + leave_[i];
      const uint8_t* in = centre + enter_[i];
      for (int c = 0; c < kChannels; ++c) trackers_[c].Replace(out[c], in[c]);
    }
  }

  int Value(int channel) { return trackers_[channel].Value(); }

 private:
  std::vector<ptrdiff_t> leave_, enter_;
  RankTracker trackers_[kChannels];
};

}  // namespace qvx::prefilter_internal
