// The libjpeg-turbo side of the encoder: a compressor fed with quantized
// coefficients (jpeg_write_coefficients) that writes the file into memory.
#pragma once

#include <functional>
#include <memory>
#include <span>
#include <vector>

#include "engine/codec/codec_errors.h"
#include "engine/codec/jpeg_compressor.h"

namespace qvx {

struct TMemoryDestination;
struct TProgressBridge;

class TCoefficientWriter {
 public:
  // Receives the library's own progress (its passes, not ours).
  using LibraryProgressFn = std::function<void(const TCodecProgress&)>;

  TCoefficientWriter(const TCompressParams& params,
                     const std::vector<TComponentGeometry>& components, LibraryProgressFn progress);
  ~TCoefficientWriter();
  TCoefficientWriter(const TCoefficientWriter&) = delete;
  TCoefficientWriter& operator=(const TCoefficientWriter&) = delete;

  // Sets the library up and writes SOI (and the JFIF header when asked).
  void Start();
  void WriteMarker(int marker, std::span<const uint8_t> data);
  // The block rows of each component, to be filled with quantized values
  // before Finish; at least height_in_blocks rows of width_in_blocks blocks.
  std::vector<JBLOCKARRAY> AccessBlocks();
  // Entropy codes everything and returns the file.
  std::vector<uint8_t> Finish();
  // For a progressive file: codes a sample of the blocks with each
  // candidate scan script and the whole picture with the one that gave the
  // fewest bytes (scan_search.cpp). The file stays a standard progressive
  // JPEG with the same markers.
  std::vector<uint8_t> FinishWithSmallestScript();
  // A scan script of our own instead of jpeg_simple_progression's; before
  // Start. Empty: the simple progression.
  void SetScript(std::vector<jpeg_scan_info> script) { script_ = std::move(script); }

  const std::vector<std::string>& Messages() const { return errors_.messages; }
  // A warning of ours in the library's words (a J_MESSAGE_CODE).
  void AddWarning(int code) { errors_.messages.push_back(LibraryMessage(code)); }

  // Called from the library's progress monitor: forwards the report and
  // leaves the library by the jump when the callback throws.
  void ReportLibraryProgress(const jpeg_progress_mgr& progress);

 private:
  void Configure();
  void RequestArrays();

  TCompressParams params_;
  std::vector<TComponentGeometry> components_;
  LibraryProgressFn progress_;
  TCodecErrorManager errors_;
  jpeg_compress_struct cinfo_{};
  std::unique_ptr<TMemoryDestination> destination_;
  std::unique_ptr<TProgressBridge> progress_bridge_;
  std::vector<jvirt_barray_ptr> arrays_;
  std::vector<jpeg_scan_info> script_;
  // The markers written, kept for a second coding with another script.
  std::vector<std::pair<int, std::vector<uint8_t>>> markers_;
  bool created_ = false;
};

// Library passes a compression with these parameters makes.
int LibraryPassCount(const TCompressParams& params);

}  // namespace qvx
