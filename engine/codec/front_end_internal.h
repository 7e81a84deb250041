// The encoder front end's stages (libjpeg's vocabulary: samples, blocks,
// components, MCUs): colour conversion, downsampling and the forward DCT,
// and the controller that runs them over an image's rows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "engine/codec/dct_coefficients.h"

namespace qvx {

// --- color_convert.cpp: JFIF (ITU-R BT.601 full range) with libjpeg's
// 16-bit fixed-point arithmetic. Input pixels are blue, green, red.
void ConvertRowToYCbCr(const uint8_t* bgr, int width, uint8_t* y, uint8_t* cb, uint8_t* cr);
void ConvertRowToGray(const uint8_t* bgr, int width, uint8_t* y);
// Fast versions (color_convert_hwy.cpp); equal byte for byte.
void ConvertRowToYCbCrFast(const uint8_t* bgr, int width, uint8_t* y, uint8_t* cb, uint8_t* cr);
void ConvertRowToGrayFast(const uint8_t* bgr, int width, uint8_t* y);

// --- downsample.cpp: libjpeg's downsampling with smoothing 0. `in` holds
// v_expand rows of at least out_width × h_expand samples.
void DownsampleRow(const uint8_t* const* in, int h_expand, int v_expand, int out_width,
                   uint8_t* out);

// --- forward_dct.cpp: the accurate integer DCT (libjpeg's "islow",
// Loeffler-Ligtenberg-Moschytz with 13-bit constants) of the 8×8 samples at
// column `col` of eight rows, each sample minus 128. Outputs are 8 times the
// true coefficients, natural order.
void ForwardDctIslow(const uint8_t* const rows[8], int col, int16_t out[64]);
// Fast version (forward_dct_hwy.cpp) over `count` adjacent blocks.
void ForwardDctIslowFast(const uint8_t* const rows[8], int col, int count, int16_t* out);

// --- front_end.cpp: runs the stages over the image, one iMCU row (the
// rows of one row of MCUs) at a time, replicating edge samples the way
// libjpeg does so that every block is exactly libjpeg's block.
class TFrontEnd {
 public:
  // `fast` selects the vectorised kernels; both give the same coefficients.
  TFrontEnd(int image_width, int image_height, const std::vector<TComponentGeometry>& components,
            bool fast = true, int threads = 2);
  ~TFrontEnd();

  // Called on the calling thread with the rows done so far, after each
  // group of iMCU rows; may throw to stop.
  void SetProgress(std::function<void(int rows_done)> progress) { progress_ = std::move(progress); }
  // Takes up to `count` rows; returns the rows taken.
  int WriteRows(const uint8_t* first_row, ptrdiff_t row_distance, int count);
  int NextRow() const { return next_row_; }
  bool Complete() const { return next_row_ >= height_; }
  // The coefficients; valid once Complete(). Empty planes after SetTarget.
  std::shared_ptr<TDctCoefficients> Take();
  // Writes each block row where `target` says (component, block row: the
  // row's first block) instead of into planes of its own; before any row.
  using TBlockRowTarget = std::function<int16_t*(int component, int block_row)>;
  void SetTarget(TBlockRowTarget target);

 private:
  struct TScratch;
  void ProcessImcuRows(const uint8_t* first_row, ptrdiff_t row_distance, int first_imcu,
                       int imcu_count);
  void ProcessInParallel(const uint8_t* first_row, ptrdiff_t row_distance, int first_imcu,
                         int imcu_count, int threads);
  void ProcessImcuRow(const uint8_t* const* rows, int imcu_row, TScratch& scratch) const;

  int width_, height_;
  int max_h_ = 1, max_v_ = 1;
  int rows_per_imcu_;
  bool gray_;
  bool fast_;
  int threads_;
  int next_row_ = 0;
  std::vector<uint8_t> pending_;   // rows of an incomplete iMCU row
  std::vector<TScratch> scratch_;  // one per thread
  std::function<void(int)> progress_;
  std::shared_ptr<TDctCoefficients> coefficients_;
  TBlockRowTarget target_;
};

}  // namespace qvx
