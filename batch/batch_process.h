// TBatchProcess: the worker of one batch run. Each source file goes the
// picture workflow's way on a fresh engine: loaded, given the run's
// compression profile when it has one (read again for every file), resized when the profile
// asks for it, compressed and saved under the name BuildResultFileName
// gives. A file that fails adds one record to the log and the run goes on;
// the codec's warnings about a file are logged too; a stop request drops
// only the file in work.
//
// Display updates, the thumbnail and the profile load run through the
// owner's synchronous call, so the published fields are read only while the
// worker waits. Several runs may be active at once; each owns its state.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "batch/batch_log.h"
#include "batch/batch_options.h"
#include "batch/batch_progress.h"
#include "batch/workflow.h"
#include "engine/jpeg_image.h"
#include "imaging/bitmap.h"
#include "imaging/thread_support.h"

namespace qvx {

// What a run takes over from the program's settings.
struct TBatchSettings {
  int RatioTolerance = 5;         // "ComprRatioMaxDiff"
  int MaxAttempts = 10;           // "ComprRatioMaxNumAppr", 1..100
  bool ExtraOptimization = true;  // "ExtraOptimization"
  bool KeepOrigDatetime = true;   // "KeepOrigDatetime": results get the source's time
  // Files in work at once, each on its own engine. Results, numbering and
  // the log are those of a run of one file after another.
  int Jobs = 1;
  // A result may replace its own source or a file that is not a JPEG (the
  // user confirmed it); otherwise such a file fails before it is written.
  bool Overwrite = false;
  // Keep a source's own bytes when its result would not be smaller.
  bool SkipIfLarger = false;
  // A ceiling on each result's size (0: none), held by the target-size
  // search (TPictureWorkflow::HoldTargetSize): bytes, or percent of the
  // source file's size.
  uint64_t MaxSizeBytes = 0;
  int MaxSizePercent = 0;
  // Turn JPEG sources upright as their EXIF orientation says (see
  // TPictureWorkflow::OrientUpright).
  bool AutoOrient = true;
};

// The fields the progress display reads.
struct TBatchProgress {
  int Index = 0;  // one-based; the newest file started
  int FileCount = 0;
  TWorkStage Stage = TWorkStage::kLoading;
  int StagePercent = 0;
  double FileProgress = 0;  // 0..1
  int OverallPercent = 0;
  int64_t ElapsedSeconds = 0;
  int64_t FileStartSeconds = 0;
  int64_t EstimatedSeconds = 0;
  double CompressionWeight = 1;
  double ResamplingWeight = 0;
  std::string SourceName, SourceFolder, ResultName, ResultFolder;
  TRect ThumbnailRect;
};

// The 30 × 30 picture of the current file.
inline constexpr int kBatchThumbnailSize = 30;

// Draws `picture` into the thumbnail: window-coloured background, the
// picture fitted into 28 × 28 one pixel in from the corner (pictures more
// than 16 times larger are first shrunk to 1/16), framed in white. Returns
// the picture's rectangle.
TRect DrawBatchThumbnail(const TBitmap& picture, TBitmap& thumbnail);

// Lets freed picture-sized blocks stay in the process for the next file
// instead of going back to the system: a run allocates buffers of the same
// large sizes file after file, and on virtual machines every first touch of
// a fresh page is costly. Programs call it once at start-up; it changes the
// C library's allocator for the whole process. False when refused.
bool KeepPictureBuffersAcrossFiles();

class TBatchProcess {
 public:
  // Copies the list and reads every file's size (0 for one that cannot be
  // read). No thread yet; Start runs it. Display work, the thumbnail and the
  // profile load run on `owner`'s thread.
  TBatchProcess(std::vector<std::string> files, TOwnerThread& owner);
  TBatchProcess(const TBatchProcess&) = delete;
  TBatchProcess& operator=(const TBatchProcess&) = delete;

  // Set before Start.
  TBatchProcOptions Options;
  TBatchSettings Settings;
  // Settings of the caller's own that override the profile's, run on each
  // file's worker thread right after the profile is applied (may be empty).
  std::function<void(TJPEGImage&)> AdjustSettings;
  // The progress notification: the file's stage and its percentage, with
  // the display fields (Progress()) already brought up to date.
  TWorkerProgress<TBatchProcess> OnProgress;
  // After the run; the log, the error count and the options' numbers are
  // final by then. The outcome fails only for trouble outside the files.
  TWorkerEnd<TBatchProcess> OnEnd;
  // Runs on the worker thread of each file that was saved or failed (not
  // one dropped by a stop), with its list index, workflow, result path and
  // the failure's message (empty when saved). Files run side by side call
  // it at the same time.
  std::function<void(int index, const TPictureWorkflow& flow, const std::string& result,
                     const std::string& failure)>
      OnFileDone;

  // Starts the run at `priority`, which files in work side by side share.
  void Start(int priority = kNormalPriority) { thread_.Start(priority); }
  // Requests the stop; the run stops at its next check.
  void Terminate() { thread_.Terminate(); }
  bool Terminated() const { return thread_.Terminated(); }
  bool HasEnded() const { return thread_.HasEnded(); }
  const TWorkerOutcome& Outcome() const { return thread_.Outcome(); }

  // Read after the run has ended.
  int ErrorCount() const { return error_count_; }
  int FileCount() const { return static_cast<int>(files_.size()); }
  // The failed files and the codec's warnings, file by file in list order.
  const std::vector<TBatchLogRecord>& Log() const { return log_; }

  int64_t TotalBytes() const { return total_bytes_; }
  // Read during a notification.
  const TBatchProgress& Progress() const { return progress_; }
  const TBitmap& Thumbnail() const { return thumbnail_; }
  // Held while the thumbnail is drawn; a display copying it holds it too.
  std::mutex& ThumbnailLock() const { return thumbnail_lock_; }

 private:
  struct FileWork;
  class ResultOrder;
  struct SavedResults;

  void Execute();
  void RunWorker(ResultOrder& order);
  // Gives a file that failed to load the number and result name it would
  // have had, without using up a number.
  void NameUnloadedFile(FileWork& work, ResultOrder& order);
  TBatchLogRecord RecordOf(const FileWork& work, TBatchLogKind kind, TBatchStep step,
                           std::string message) const;
  // Adds the workflow's warnings about the file to its log entries.
  void AddWarnings(const FileWork& work, const TPictureWorkflow& flow,
                   std::vector<TBatchLogRecord>& entries) const;

  // One file's way, step by step. Each step throws to fail the file (EAbort
  // to drop it quietly on a stop) and sets the step the log names.
  void RunSteps(FileWork& work, TPictureWorkflow& flow, ResultOrder& order, SavedResults& saved);
  // The run's settings on the file's fresh engine.
  void PrepareEngine(TJPEGImage& image) const;
  // A first guess of the result name, the cleared thumbnail, "loading 0 %".
  void StartFile(FileWork& work, ResultOrder& order);
  // Loads the file, then fixes its number and result name in list order.
  void LoadSource(FileWork& work, TPictureWorkflow& flow, ResultOrder& order);
  // Decodes the source, draws the thumbnail, takes over the source's settings.
  void DecodeSource(FileWork& work, TPictureWorkflow& flow);
  // Reads the run's profile file on the owner's thread and applies it.
  void ApplyRunProfile(FileWork& work, TPictureWorkflow& flow);
  // Resizes when the profile asks for it, timing it for the progress weights.
  void ResizeSource(FileWork& work, TPictureWorkflow& flow);
  // The most bytes a result from a source of `source_bytes` may have (0: no ceiling).
  uint64_t SizeCeilingOf(uint64_t source_bytes) const;
  // Holds the size ceiling, if any; compresses (an empty result fails the
  // file) and frees the source.
  void CompressSource(FileWork& work, TPictureWorkflow& flow);
  // Writes the result whole into the worker's group of saved results, after any
  // earlier file with the same result has its own.
  void SaveResult(FileWork& work, TPictureWorkflow& flow, ResultOrder& order,
                  SavedResults& saved);
  // Gives the group's results their names (one sync for all of them), then reports
  // each file as done, or failed when its result could not be written.
  void CommitResults(SavedResults& saved, ResultOrder& order);

  void Notify(FileWork& work, TWorkStage stage, int percent);
  void UpdateProgress(const FileWork& work, TWorkStage stage, int percent);
  void OnMainThread(const std::function<void()>& f);
  void CheckStop() const;
  void AddTiming(bool resampling, double ms);
  int64_t ElapsedMs() const;

  std::vector<std::string> files_;
  std::vector<int64_t> sizes_;
  std::vector<int64_t> bytes_through_;  // bytes of files 1..i
  int64_t total_bytes_ = 0;

  std::atomic<int> error_count_{0};
  std::atomic<int> next_file_{0};
  std::vector<TBatchLogRecord> log_;
  std::vector<std::vector<TBatchLogRecord>> entries_;  // per file, joined into log_ at the end

  std::mutex notify_lock_;  // one notification at a time, from any worker
  TBatchProgress progress_;
  std::chrono::steady_clock::time_point start_;
  double compression_ms_ = 0, resampling_ms_ = 0;
  int compressed_files_ = 0, resampled_files_ = 0;

  mutable std::mutex thumbnail_lock_;
  TBitmap thumbnail_;
  TWorkerThread thread_;  // last: destroyed first, while the rest is alive
};

}  // namespace qvx
