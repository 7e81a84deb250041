// The front end's controller: rows in, unquantized DCT blocks out, one iMCU
// row at a time. Edge handling follows libjpeg exactly, because it decides
// the samples of every partial block:
//  - columns: each row is extended to whole blocks of every component by
//    repeating its last sample before downsampling;
//  - rows: the last row group (max_v rows) is filled by repeating the last
//    image row before downsampling, and the rest of the last iMCU row of a
//    component repeats its last downsampled row.
// Blocks past the component's block grid (dummy blocks of partial MCUs) are
// not ours: libjpeg's coefficient controller makes them.
#include <algorithm>
#include <cstring>
#include <thread>

#include "engine/codec/front_end_internal.h"
#include "imaging/errors.h"

namespace qvx {
namespace {

int CeilDiv(int a, int b) { return (a + b - 1) / b; }

}  // namespace

// Work buffers of one thread.
struct TFrontEnd::TScratch {
  int plane_width = 0;
  std::vector<std::vector<uint8_t>> planes;   // full-resolution samples per component
  std::vector<std::vector<uint8_t>> samples;  // downsampled samples per component
  std::vector<const uint8_t*> input_rows;
  std::vector<std::vector<const uint8_t*>> component_rows;
};

TFrontEnd::TFrontEnd(int image_width, int image_height,
                     const std::vector<TComponentGeometry>& components, bool fast, int threads)
    : width_(image_width),
      height_(image_height),
      gray_(components.size() == 1),
      fast_(fast),
      threads_(std::max(1, threads)) {
  for (const TComponentGeometry& g : components) {
    max_h_ = std::max(max_h_, g.h);
    max_v_ = std::max(max_v_, g.v);
  }
  rows_per_imcu_ = max_v_ * 8;
  coefficients_ = std::make_shared<TDctCoefficients>();
  coefficients_->image_width = width_;
  coefficients_->image_height = height_;
  coefficients_->components = components;
  for (const TComponentGeometry& g : components)
    coefficients_->planes.emplace_back(static_cast<size_t>(g.width_in_blocks) * g.height_in_blocks *
                                       64);
}

TFrontEnd::~TFrontEnd() = default;

std::shared_ptr<TDctCoefficients> TFrontEnd::Take() { return coefficients_; }

void TFrontEnd::SetTarget(TBlockRowTarget target) {
  target_ = std::move(target);
  coefficients_->planes.clear();  // never touched: the memory goes back unused
}

namespace {

// Makes the per-thread buffers for one iMCU row.
void InitScratch(const std::vector<TComponentGeometry>& components, int max_h, int max_v, int width,
                 auto& scratch) {
  int plane_width = width;
  for (const TComponentGeometry& g : components)
    plane_width = std::max(plane_width, g.width_in_blocks * 8 * (max_h / g.h));
  scratch.plane_width = plane_width;
  const size_t rows = static_cast<size_t>(max_v) * 8;
  for (const TComponentGeometry& g : components) {
    scratch.planes.emplace_back(rows * plane_width);
    scratch.samples.emplace_back(static_cast<size_t>(g.v) * 8 * g.width_in_blocks * 8);
    scratch.component_rows.emplace_back(static_cast<size_t>(g.v) * 8);
  }
  scratch.input_rows.resize(rows);
}

}  // namespace

void TFrontEnd::ProcessImcuRow(const uint8_t* const* rows, int imcu_row, TScratch& scratch) const {
  const auto& components = coefficients_->components;
  const int y0 = imcu_row * rows_per_imcu_;
  const int real = std::min(rows_per_imcu_, height_ - y0);
  // Rows of the row groups that hold image rows; the last group is filled
  // by repeating the last image row.
  const int needed = std::min(rows_per_imcu_, CeilDiv(real, max_v_) * max_v_);
  const int pw = scratch.plane_width;

  for (int i = 0; i < needed; ++i) {
    uint8_t* p0 = scratch.planes[0].data() + static_cast<size_t>(i) * pw;
    if (i >= real) {
      for (size_t c = 0; c < components.size(); ++c)
        std::memcpy(scratch.planes[c].data() + static_cast<size_t>(i) * pw,
                    scratch.planes[c].data() + static_cast<size_t>(real - 1) * pw, pw);
      continue;
    }
    if (gray_) {
      (fast_ ? ConvertRowToGrayFast : ConvertRowToGray)(rows[i], width_, p0);
    } else {
      uint8_t* p1 = scratch.planes[1].data() + static_cast<size_t>(i) * pw;
      uint8_t* p2 = scratch.planes[2].data() + static_cast<size_t>(i) * pw;
      (fast_ ? ConvertRowToYCbCrFast : ConvertRowToYCbCr)(rows[i], width_, p0, p1, p2);
    }
    for (size_t c = 0; c < components.size(); ++c) {
      uint8_t* row = scratch.planes[c].data() + static_cast<size_t>(i) * pw;
      std::memset(row + width_, row[width_ - 1], static_cast<size_t>(pw - width_));
    }
  }

  for (size_t c = 0; c < components.size(); ++c) {
    const TComponentGeometry& g = components[c];
    const int h_expand = max_h_ / g.h, v_expand = max_v_ / g.v;
    const int out_width = g.width_in_blocks * 8;
    const int comp_rows = g.v * 8;
    const int valid = std::min(comp_rows, needed / v_expand);
    auto& row_ptrs = scratch.component_rows[c];
    const uint8_t* plane = scratch.planes[c].data();
    for (int r = 0; r < valid; ++r) {
      if (h_expand == 1 && v_expand == 1) {
        row_ptrs[r] = plane + static_cast<size_t>(r) * pw;
        continue;
      }
      const uint8_t* in[16];
      for (int k = 0; k < v_expand; ++k) in[k] = plane + static_cast<size_t>(r * v_expand + k) * pw;
      uint8_t* out = scratch.samples[c].data() + static_cast<size_t>(r) * out_width;
      DownsampleRow(in, h_expand, v_expand, out_width, out);
      row_ptrs[r] = out;
    }
    for (int r = valid; r < comp_rows; ++r) row_ptrs[r] = row_ptrs[valid - 1];

    for (int br = 0; br < g.v; ++br) {
      const int block_row = imcu_row * g.v + br;
      if (block_row >= g.height_in_blocks) break;
      int16_t* out = target_ ? target_(static_cast<int>(c), block_row)
                             : coefficients_->planes[c].data() +
                                   static_cast<size_t>(block_row) * g.width_in_blocks * 64;
      const uint8_t* const* block_rows = row_ptrs.data() + br * 8;
      if (fast_) {
        ForwardDctIslowFast(block_rows, 0, g.width_in_blocks, out);
      } else {
        for (int bc = 0; bc < g.width_in_blocks; ++bc)
          ForwardDctIslow(block_rows, bc * 8, out + static_cast<size_t>(bc) * 64);
      }
    }
  }
}

void TFrontEnd::ProcessInParallel(const uint8_t* first_row, ptrdiff_t row_distance, int first_imcu,
                                  int imcu_count, int threads) {
  auto run = [&](int begin, int end, TScratch& scratch) {
    for (int m = begin; m < end; ++m) {
      const int offset = (m - first_imcu) * rows_per_imcu_;
      const int real = std::min(rows_per_imcu_, height_ - m * rows_per_imcu_);
      for (int i = 0; i < real; ++i)
        scratch.input_rows[i] = first_row + (offset + i) * row_distance;
      ProcessImcuRow(scratch.input_rows.data(), m, scratch);
    }
  };
  // Contiguous runs of iMCU rows, one per thread; each thread writes only its
  // own blocks, so the result does not depend on the split.
  const int per_thread = CeilDiv(imcu_count, threads);
  std::vector<std::thread> workers;
  std::vector<std::exception_ptr> failures(threads);
  for (int t = 1; t < threads; ++t) {
    const int begin = first_imcu + std::min(imcu_count, t * per_thread);
    const int end = first_imcu + std::min(imcu_count, (t + 1) * per_thread);
    workers.emplace_back([&, begin, end, t] {
      try {
        run(begin, end, scratch_[t]);
      } catch (...) {
        failures[t] = std::current_exception();
      }
    });
  }
  try {
    run(first_imcu, first_imcu + std::min(imcu_count, per_thread), scratch_[0]);
  } catch (...) {
    failures[0] = std::current_exception();
  }
  for (std::thread& w : workers) w.join();
  for (const std::exception_ptr& f : failures)
    if (f) std::rethrow_exception(f);
}

void TFrontEnd::ProcessImcuRows(const uint8_t* first_row, ptrdiff_t row_distance, int first_imcu,
                                int imcu_count) {
  const int threads = std::min(threads_, imcu_count);
  while (static_cast<int>(scratch_.size()) < threads) {
    scratch_.emplace_back();
    InitScratch(coefficients_->components, max_h_, max_v_, width_, scratch_.back());
  }
  // Groups of iMCU rows between progress reports.
  const int group = std::max(4 * threads, CeilDiv(imcu_count, 16));
  for (int done = 0; done < imcu_count; done += group) {
    const int n = std::min(group, imcu_count - done);
    ProcessInParallel(first_row + static_cast<ptrdiff_t>(done) * rows_per_imcu_ * row_distance,
                      row_distance, first_imcu + done, n, std::min(threads, n));
    if (progress_) progress_(std::min(height_, (first_imcu + done + n) * rows_per_imcu_));
  }
}

int TFrontEnd::WriteRows(const uint8_t* first_row, ptrdiff_t row_distance, int count) {
  const size_t row_bytes = static_cast<size_t>(width_) * 3;
  int taken = 0;
  while (taken < count && next_row_ < height_) {
    const int imcu_row = next_row_ / rows_per_imcu_;
    const int y0 = imcu_row * rows_per_imcu_;
    const int rows_in_imcu = std::min(rows_per_imcu_, height_ - y0);
    const int buffered = next_row_ - y0;
    const uint8_t* row = first_row + taken * row_distance;
    if (buffered == 0 && count - taken >= rows_in_imcu) {
      // Whole iMCU rows straight from the caller's memory.
      int imcu_count = 1, rows = rows_in_imcu;
      while (next_row_ + rows < height_) {
        const int next = std::min(rows_per_imcu_, height_ - (next_row_ + rows));
        if (count - taken - rows < next) break;
        rows += next;
        ++imcu_count;
      }
      taken += rows;
      next_row_ += rows;
      ProcessImcuRows(row, row_distance, imcu_row, imcu_count);
      continue;
    }
    // Collect the rows of an iMCU row that arrives in pieces.
    if (pending_.empty()) pending_.resize(row_bytes * rows_per_imcu_);
    const int copy = std::min(count - taken, rows_in_imcu - buffered);
    for (int i = 0; i < copy; ++i)
      std::memcpy(pending_.data() + (buffered + i) * row_bytes, row + i * row_distance, row_bytes);
    taken += copy;
    next_row_ += copy;
    if (buffered + copy == rows_in_imcu) {
      ProcessImcuRows(pending_.data(), static_cast<ptrdiff_t>(row_bytes), imcu_row, 1);
    } else if (progress_) {
      progress_(next_row_);
    }
  }
  return taken;
}

}  // namespace qvx
