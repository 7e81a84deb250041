// Hands quantized coefficients to libjpeg-turbo, which does what it does
// well and what we do not change: Huffman coding with standard or optimized
// tables, the progression script of jpeg_simple_progression, restart
// markers, and the JFIF, DQT, DHT, SOF and marker segments.
#include "engine/codec/coefficient_writer_internal.h"

#include <algorithm>

#include "imaging/errors.h"

namespace qvx {

// A growing memory destination; the file comes back as a vector.
struct TMemoryDestination {
  jpeg_destination_mgr base{};
  std::vector<uint8_t> bytes;
};

// Forwards the library's progress to our callback, carrying any exception
// it raises across the library by the error manager's jump.
struct TProgressBridge {
  jpeg_progress_mgr base{};
  TCoefficientWriter* owner = nullptr;
};

namespace {

constexpr size_t kFirstBufferSize = 64 * 1024;

TMemoryDestination& Destination(j_compress_ptr cinfo) {
  return *reinterpret_cast<TMemoryDestination*>(cinfo->dest);
}

TCodecErrorManager& Errors(j_compress_ptr cinfo) {
  return *reinterpret_cast<TCodecErrorManager*>(cinfo->err);
}

extern "C" void OnInitDestination(j_compress_ptr cinfo) {
  TMemoryDestination& d = Destination(cinfo);
  bool failed = false;
  try {
    d.bytes.resize(kFirstBufferSize);
  } catch (...) {
    Errors(cinfo).pending = std::current_exception();
    failed = true;
  }
  if (failed) Errors(cinfo).JumpOut();
  d.base.next_output_byte = d.bytes.data();
  d.base.free_in_buffer = d.bytes.size();
}

extern "C" boolean OnEmptyOutputBuffer(j_compress_ptr cinfo) {
  // Called when the buffer is full (free_in_buffer is 0): double it.
  TMemoryDestination& d = Destination(cinfo);
  const size_t used = d.bytes.size();
  bool failed = false;
  try {
    d.bytes.resize(used * 2);
  } catch (...) {
    Errors(cinfo).pending = std::current_exception();
    failed = true;
  }
  if (failed) Errors(cinfo).JumpOut();
  d.base.next_output_byte = d.bytes.data() + used;
  d.base.free_in_buffer = d.bytes.size() - used;
  return TRUE;
}

extern "C" void OnTermDestination(j_compress_ptr cinfo) {
  TMemoryDestination& d = Destination(cinfo);
  d.bytes.resize(d.bytes.size() - d.base.free_in_buffer);
}

}  // namespace

namespace {

extern "C" void OnLibraryProgress(j_common_ptr cinfo) {
  auto* bridge = reinterpret_cast<TProgressBridge*>(cinfo->progress);
  bridge->owner->ReportLibraryProgress(bridge->base);
}

}  // namespace

void TCoefficientWriter::ReportLibraryProgress(const jpeg_progress_mgr& progress) {
  if (!progress_) return;
  const TCodecProgress p{progress.pass_counter, progress.pass_limit, progress.completed_passes,
                         progress.total_passes};
  bool failed = false;
  try {
    progress_(p);
  } catch (...) {
    errors_.pending = std::current_exception();
    failed = true;
  }
  if (failed) errors_.JumpOut();
}

int LibraryPassCount(const TCompressParams& params) {
  if (!params.progressive) return params.optimize_coding || params.efficient ? 2 : 1;
  // jpeg_simple_progression: 10 scans for YCbCr, 6 for gray; progressive
  // mode always gathers statistics before writing each scan.
  return 2 * (params.grayscale ? 6 : 10);
}

TCoefficientWriter::TCoefficientWriter(const TCompressParams& params,
                                       const std::vector<TComponentGeometry>& components,
                                       LibraryProgressFn progress)
    : params_(params),
      components_(components),
      progress_(std::move(progress)),
      destination_(std::make_unique<TMemoryDestination>()),
      progress_bridge_(std::make_unique<TProgressBridge>()) {
  destination_->base.init_destination = OnInitDestination;
  destination_->base.empty_output_buffer = OnEmptyOutputBuffer;
  destination_->base.term_destination = OnTermDestination;
  progress_bridge_->base.progress_monitor = OnLibraryProgress;
  progress_bridge_->owner = this;
}

TCoefficientWriter::~TCoefficientWriter() {
  if (created_) jpeg_destroy_compress(&cinfo_);
}

void TCoefficientWriter::Configure() {
  const bool gray = params_.grayscale;
  cinfo_.image_width = static_cast<JDIMENSION>(params_.image_width);
  cinfo_.image_height = static_cast<JDIMENSION>(params_.image_height);
  cinfo_.input_components = gray ? 1 : 3;
  cinfo_.in_color_space = gray ? JCS_GRAYSCALE : JCS_YCbCr;
  jpeg_set_defaults(&cinfo_);
  jpeg_set_colorspace(&cinfo_, gray ? JCS_GRAYSCALE : JCS_YCbCr);
  for (int slot = 0; slot < NUM_QUANT_TBLS; ++slot) cinfo_.quant_tbl_ptrs[slot] = nullptr;
  for (int slot = 0; slot < 2; ++slot) {
    const auto& table = params_.QuantTable(slot);
    if (!table) continue;
    JQUANT_TBL* q = jpeg_alloc_quant_table(reinterpret_cast<j_common_ptr>(&cinfo_));
    std::copy(table->begin(), table->end(), q->quantval);
    q->sent_table = FALSE;
    cinfo_.quant_tbl_ptrs[slot] = q;
  }
  for (size_t c = 0; c < components_.size(); ++c) {
    cinfo_.comp_info[c].h_samp_factor = components_[c].h;
    cinfo_.comp_info[c].v_samp_factor = components_[c].v;
    cinfo_.comp_info[c].quant_tbl_no = components_[c].quant_slot;
  }
  // Efficient mode's rate model prices symbols by the picture's own
  // statistics, which only optimized tables turn into the file's size.
  cinfo_.optimize_coding = params_.optimize_coding || params_.efficient ? TRUE : FALSE;
  cinfo_.smoothing_factor = 0;
  cinfo_.dct_method = JDCT_ISLOW;
  cinfo_.restart_interval = params_.restart_interval;
  cinfo_.write_JFIF_header = params_.write_jfif_header ? TRUE : FALSE;
  cinfo_.density_unit = params_.density_unit;
  cinfo_.X_density = params_.x_density;
  cinfo_.Y_density = params_.y_density;
  if (params_.progressive && !script_.empty()) {
    cinfo_.scan_info = script_.data();
    cinfo_.num_scans = static_cast<int>(script_.size());
  } else if (params_.progressive) {
    jpeg_simple_progression(&cinfo_);
  }
}

void TCoefficientWriter::RequestArrays() {
  auto* common = reinterpret_cast<j_common_ptr>(&cinfo_);
  arrays_.clear();
  for (const TComponentGeometry& g : components_) {
    // Whole MCUs, as jpeg_read_coefficients would size them; the rows all
    // stay in memory so they can be filled in one go. Not zeroed here: we
    // write every block ourselves (AccessBlocks zeroes the padding).
    const auto width = static_cast<JDIMENSION>((g.width_in_blocks + g.h - 1) / g.h * g.h);
    const auto height = static_cast<JDIMENSION>((g.height_in_blocks + g.v - 1) / g.v * g.v);
    arrays_.push_back(
        (*cinfo_.mem->request_virt_barray)(common, JPOOL_IMAGE, FALSE, width, height, height));
  }
}

void TCoefficientWriter::Start() {
  cinfo_.err = &errors_.base;
  Guarded(errors_, [this] {
    jpeg_create_compress(&cinfo_);
    created_ = true;
  });
  cinfo_.dest = &destination_->base;
  cinfo_.progress = &progress_bridge_->base;
  Guarded(errors_, [this] {
    Configure();
    RequestArrays();
    jpeg_write_coefficients(&cinfo_, arrays_.data());
  });
}

void TCoefficientWriter::WriteMarker(int marker, std::span<const uint8_t> data) {
  if (params_.efficient && params_.progressive)
    markers_.emplace_back(marker, std::vector<uint8_t>(data.begin(), data.end()));
  Guarded(errors_, [&] {
    jpeg_write_marker(&cinfo_, marker, data.data(), static_cast<unsigned>(data.size()));
  });
}

std::vector<JBLOCKARRAY> TCoefficientWriter::AccessBlocks() {
  std::vector<JBLOCKARRAY> rows(components_.size());
  Guarded(errors_, [&] {
    for (size_t c = 0; c < components_.size(); ++c) {
      const auto height =
          static_cast<JDIMENSION>((components_[c].height_in_blocks + components_[c].v - 1) /
                                  components_[c].v * components_[c].v);
      rows[c] = (*cinfo_.mem->access_virt_barray)(reinterpret_cast<j_common_ptr>(&cinfo_),
                                                  arrays_[c], 0, height, TRUE);
    }
  });
  // The blocks that pad the grid to whole MCUs are never coded, but stay
  // defined. The library allocates the rows in large untouched chunks.
  for (size_t c = 0; c < components_.size(); ++c) {
    const TComponentGeometry& g = components_[c];
    const int width = (g.width_in_blocks + g.h - 1) / g.h * g.h;
    const int height = (g.height_in_blocks + g.v - 1) / g.v * g.v;
    const size_t row_bytes = static_cast<size_t>(width) * sizeof(JBLOCK);
    for (int row = 0; row < height;) {
      // Rows that follow each other in memory form one chunk.
      int end = row + 1;
      while (end < height && reinterpret_cast<uint8_t*>(rows[c][end]) ==
                                 reinterpret_cast<uint8_t*>(rows[c][end - 1]) + row_bytes)
        ++end;
      AdviseHugePages(rows[c][row], row_bytes * (end - row));
      row = end;
    }
    for (int row = 0; row < height; ++row) {
      const int first = row < g.height_in_blocks ? g.width_in_blocks : 0;
      std::fill_n(rows[c][row][first], (width - first) * DCTSIZE2, JCOEF{0});
    }
  }
  return rows;
}

std::vector<uint8_t> TCoefficientWriter::Finish() {
  Guarded(errors_, [this] { jpeg_finish_compress(&cinfo_); });
  return std::move(destination_->bytes);
}

}  // namespace qvx
