#include "batch/batch_process.h"

#include <malloc.h>

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <map>
#include <memory>
#include <system_error>

#include "imaging/errors.h"
#include "imaging/files.h"
#include "imaging/rounding.h"
#include "io/formats/standard_formats.h"

namespace qvx {
namespace fs = std::filesystem;

namespace {

constexpr TColor kWindowColor = RGBColor(240, 240, 240);
constexpr TColor kWhite = RGBColor(255, 255, 255);
// The thumbnail area cleared while a file loads (right and bottom exclusive).
constexpr TRect kLoadingRect{3, 8, 28, 24};

void FillRect(TBitmap& bitmap, const TRect& r, TColor color) {
  uint32_t raw = PackColor(bitmap.PixelFormat(), color);
  for (int y = std::max(r.top, 0); y < std::min(r.bottom, bitmap.Height()); ++y)
    for (int x = std::max(r.left, 0); x < std::min(r.right, bitmap.Width()); ++x)
      bitmap.SetRawPixel(x, y, raw);
}

void FrameRect(TBitmap& bitmap, const TRect& r, TColor color) {
  FillRect(bitmap, {r.left, r.top, r.right, r.top + 1}, color);
  FillRect(bitmap, {r.left, r.bottom - 1, r.right, r.bottom}, color);
  FillRect(bitmap, {r.left, r.top, r.left + 1, r.bottom}, color);
  FillRect(bitmap, {r.right - 1, r.top, r.right, r.bottom}, color);
}

std::string FileNameOf(const std::string& path) { return fs::path(path).filename().string(); }
std::string FolderOf(const std::string& path) { return fs::path(path).parent_path().string(); }

double MillisecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
      .count();
}

int64_t FileSizeOf(const std::string& path) {
  std::error_code error;
  auto size = fs::file_size(path, error);
  return error ? 0 : static_cast<int64_t>(size);
}

}  // namespace

bool KeepPictureBuffersAcrossFiles() {
  // Blocks up to 1 GiB come from the heap, which keeps them after a free
  // (no trimming below that), and every thread allocates from the one heap:
  // a run lives on threads of its own, and a fresh thread's own heap would
  // start from untouched pages again.
  constexpr int kOneGiB = 1 << 30;
  bool kept = ::mallopt(M_MMAP_THRESHOLD, kOneGiB) == 1;
  kept = ::mallopt(M_TRIM_THRESHOLD, kOneGiB) == 1 && kept;
  return ::mallopt(M_ARENA_MAX, 1) == 1 && kept;
}

TRect DrawBatchThumbnail(const TBitmap& picture, TBitmap& thumbnail) {
  constexpr int kBox = kBatchThumbnailSize - 2;
  thumbnail.Fill(kWindowColor);
  const int w = picture.Width(), h = picture.Height();
  if (w <= 0 || h <= 0) return {};
  double scale = std::min(static_cast<double>(kBox) / w, static_cast<double>(kBox) / h);
  int tw = std::clamp(RoundToInt(w * scale), 1, kBox);
  int th = std::clamp(RoundToInt(h * scale), 1, kBox);
  TRect rect{(kBox - tw) / 2 + 1, (kBox - th) / 2 + 1, 0, 0};
  rect.right = rect.left + tw;
  rect.bottom = rect.top + th;
  const TBitmap* source = &picture;
  TBitmap shrunk;
  // A large picture is first reduced to a sixteenth, so the final stretch
  // samples a picture close to the thumbnail's size.
  if (w > 16 * tw || h > 16 * th) {
    int sw = std::max(1, RoundToInt(w / 16.0));
    int sh = std::max(1, RoundToInt(h / 16.0));
    shrunk = TBitmap(sw, sh, TPixelFormat::pf24bit);
    StretchCopy(picture, 0, 0, w, h, shrunk, 0, 0, sw, sh);
    source = &shrunk;
  }
  StretchCopy(*source, 0, 0, source->Width(), source->Height(), thumbnail, rect.left, rect.top, tw,
              th);
  FrameRect(thumbnail, {rect.left - 1, rect.top - 1, rect.right + 1, rect.bottom + 1}, kWhite);
  return rect;
}

// Keeps the numbering and the order of writes those of a run of one file
// after another. Every file passes in list order once its load has ended
// (well or not), which fixes how many files loaded before it; a file that
// loaded claims its result path then; a later file whose result path an
// earlier file claimed fails instead of replacing that result.
class TBatchProcess::ResultOrder {
 public:
  // Waits for the files before `index` (zero-based) to pass, then passes.
  // Returns how many files loaded before it; when `loaded`, `claim` gets
  // that count and returns the result path to claim.
  int Pass(int index, bool loaded, const std::function<std::string(int)>& claim) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return next_ == index; });
    int before = loaded_;
    if (loaded) {
      std::string path = claim(before);
      // Two sources of the run never share a result: the later one fails.
      auto [first, added] = first_claims_.emplace(path, index);
      if (!added) earlier_claims_[index] = first->second;
      pending_.emplace(std::move(path), index);
      ++loaded_;
    }
    ++next_;
    changed_.notify_all();
    return before;
  }

  // The earlier file whose result `index` would replace, or -1.
  int EarlierClaim(int index) {
    std::lock_guard lock(mutex_);
    auto found = earlier_claims_.find(index);
    return found == earlier_claims_.end() ? -1 : found->second;
  }

  // Files loaded so far among those that passed.
  int LoadedSoFar() {
    std::lock_guard lock(mutex_);
    return loaded_;
  }

  // Waits until no earlier file still has a claim on `path`.
  void WaitForEarlierWriters(int index, const std::string& path) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return !EarlierClaimOn(index, path); });
  }

  // Whether WaitForEarlierWriters would wait now.
  bool HasEarlierWriters(int index, const std::string& path) {
    std::lock_guard lock(mutex_);
    return EarlierClaimOn(index, path);
  }

  void Release(int index, const std::string& path) {
    std::lock_guard lock(mutex_);
    auto [first, last] = pending_.equal_range(path);
    for (auto it = first; it != last; ++it) {
      if (it->second == index) {
        pending_.erase(it);
        break;
      }
    }
    changed_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  int next_ = 0;
  int loaded_ = 0;
  std::multimap<std::string, int> pending_;
  std::map<std::string, int> first_claims_;  // result path → the first file claiming it
  std::map<int, int> earlier_claims_;        // file → the earlier file with its result

  bool EarlierClaimOn(int index, const std::string& path) const {
    auto [first, last] = pending_.equal_range(path);
    return std::any_of(first, last, [&](const auto& claim) { return claim.second < index; });
  }
};

// One file in work.
struct TBatchProcess::FileWork {
  int index = 0;  // zero-based
  std::string source;
  std::string result;
  TBatchProcOptions options;
  bool passed = false;                     // went through ResultOrder::Pass
  bool claimed = false;                    // holds a claim on `result`
  TBatchStep step = TBatchStep::kLoading;  // where a failure would be logged
  size_t decode_warnings = 0;              // the workflow's warnings from the decode
};

// A worker's results written whole but not yet under their names: one sync for a
// group of small files costs about what one fsync per file did for each of them.
struct TBatchProcess::SavedResults {
  struct Saved {
    FileWork work;
    std::unique_ptr<TPictureWorkflow> flow;  // what the file-done report reads
  };
  // A group is committed at these sizes: the sync's cost is spread over enough files,
  // and the workflows held for the reports stay few. All workers together hold no more
  // temporary files than a stop signal can find and remove (one per job beyond 128 jobs).
  static constexpr size_t kMaxFiles = 16;
  static constexpr uint64_t kMaxBytes = uint64_t{8} << 20;
  static constexpr int kMaxFilesOfAllWorkers = 128;

  explicit SavedResults(int workers)
      : max_files(std::clamp<size_t>(kMaxFilesOfAllWorkers / std::max(workers, 1), 1, kMaxFiles)) {}

  size_t max_files;
  TGroupedWrites group;
  std::vector<Saved> files;

  bool Full() const { return files.size() >= max_files || group.Bytes() >= kMaxBytes; }
};

TBatchProcess::TBatchProcess(std::vector<std::string> files, TOwnerThread& owner)
    : files_(std::move(files)),
      thumbnail_(kBatchThumbnailSize, kBatchThumbnailSize, TPixelFormat::pf24bit),
      thread_(
          owner, [this] { Execute(); }, EndCallOf(*this, OnEnd)) {
  sizes_.reserve(files_.size());
  bytes_through_.reserve(files_.size() + 1);
  bytes_through_.push_back(0);
  for (const std::string& file : files_) {
    sizes_.push_back(FileSizeOf(file));
    total_bytes_ += sizes_.back();
    bytes_through_.push_back(total_bytes_);
  }
  progress_.FileCount = FileCount();
}

void TBatchProcess::Execute() {
  start_ = std::chrono::steady_clock::now();
  entries_.assign(files_.size(), {});
  ResultOrder order;
  int jobs = std::clamp(Settings.Jobs, 1, std::max(1, FileCount()));
  // A failure outside the files ends the helper's share of the run; the
  // first such failure becomes the run's.
  std::exception_ptr failure;
  std::mutex failure_lock;
  auto run_worker = [&] {
    try {
      RunWorker(order);
    } catch (...) {
      std::lock_guard lock(failure_lock);
      if (!failure) failure = std::current_exception();
      Terminate();
    }
  };
  std::vector<std::thread> helpers;
  for (int k = 1; k < jobs; ++k)
    helpers.emplace_back([&] {
      SetCurrentThreadPriority(thread_.Priority());
      run_worker();
    });
  run_worker();
  for (std::thread& helper : helpers) helper.join();

  int loaded = order.LoadedSoFar();
  Options.PrefixNumber += loaded;
  Options.SuffixNumber += loaded;
  for (std::vector<TBatchLogRecord>& entries : entries_)
    for (TBatchLogRecord& record : entries) log_.push_back(std::move(record));
  entries_.clear();
  if (failure) std::rethrow_exception(failure);
  // Stopped before the end: the run ends as aborted.
  CheckStop();
}

void TBatchProcess::RunWorker(ResultOrder& order) {
  TFileFormatList formats = MakeStandardFormatList();
  SavedResults saved(std::clamp(Settings.Jobs, 1, std::max(1, FileCount())));
  while (!Terminated()) {
    int index = next_file_.fetch_add(1);
    if (index >= FileCount()) break;
    FileWork work;
    work.index = index;
    work.source = files_[static_cast<size_t>(index)];
    work.options = Options;
    // A fresh engine for every file: its result does not depend on the files
    // before it.
    auto flow = std::make_unique<TPictureWorkflow>(formats);
    flow->Image().KeepCoefficients = false;  // each file is compressed once
    std::vector<TBatchLogRecord>& entries = entries_[static_cast<size_t>(index)];
    try {
      RunSteps(work, *flow, order, saved);
      AddWarnings(work, *flow, entries);
      // Done once its result has its name; the claim on that name lasts till then.
      saved.files.push_back({std::move(work), std::move(flow)});
      if (saved.Full()) CommitResults(saved, order);
      continue;
    } catch (const EAbort&) {
      // A stop drops the file in work without a word.
    } catch (const std::exception& e) {
      if (!work.passed) NameUnloadedFile(work, order);
      AddWarnings(work, *flow, entries);
      entries.push_back(RecordOf(work, TBatchLogKind::kFailure, work.step, e.what()));
      ++error_count_;
      if (OnFileDone) OnFileDone(index, *flow, work.result, e.what());
    }
    // Every file passes exactly once, so later files never wait for ever.
    if (!work.passed) order.Pass(index, false, {});
    if (work.claimed) order.Release(index, work.result);
  }
  // A stop drops the file in work, not the results already written whole.
  CommitResults(saved, order);
}

void TBatchProcess::CommitResults(SavedResults& saved, ResultOrder& order) {
  const std::vector<std::string> failures = saved.group.Commit();
  for (size_t i = 0; i < saved.files.size(); ++i) {
    FileWork& work = saved.files[i].work;
    const TPictureWorkflow& flow = *saved.files[i].flow;
    const std::string failure = i < failures.size() ? failures[i] : std::string();
    if (!failure.empty()) {
      entries_[static_cast<size_t>(work.index)].push_back(
          RecordOf(work, TBatchLogKind::kFailure, TBatchStep::kSaving, failure));
      ++error_count_;
    }
    if (OnFileDone) OnFileDone(work.index, flow, work.result, failure);
    order.Release(work.index, work.result);
  }
  saved.files.clear();
}

void TBatchProcess::NameUnloadedFile(FileWork& work, ResultOrder& order) {
  int before = order.Pass(work.index, false, {});
  work.passed = true;
  work.options.PrefixNumber = Options.PrefixNumber + before;
  work.options.SuffixNumber = Options.SuffixNumber + before;
  work.options.ForceJpegExtension = true;
  work.result = BuildResultFileName(work.source, work.options);
}

TBatchLogRecord TBatchProcess::RecordOf(const FileWork& work, TBatchLogKind kind, TBatchStep step,
                                        std::string message) const {
  TBatchLogRecord record;
  record.Kind = kind;
  record.File = work.source;
  record.Result = work.result;
  record.Profile = work.options.ProfileFile;
  record.Step = step;
  record.Message = std::move(message);
  return record;
}

void TBatchProcess::AddWarnings(const FileWork& work, const TPictureWorkflow& flow,
                                std::vector<TBatchLogRecord>& entries) const {
  const std::vector<std::string>& warnings = flow.Warnings();
  for (size_t i = 0; i < warnings.size(); ++i) {
    TBatchStep step = i < work.decode_warnings ? TBatchStep::kDecoding : TBatchStep::kCompressing;
    entries.push_back(RecordOf(work, TBatchLogKind::kWarning, step, warnings[i]));
  }
}

void TBatchProcess::RunSteps(FileWork& work, TPictureWorkflow& flow, ResultOrder& order,
                             SavedResults& saved) {
  PrepareEngine(flow.Image());
  StartFile(work, order);
  LoadSource(work, flow, order);
  DecodeSource(work, flow);
  ApplyRunProfile(work, flow);
  ResizeSource(work, flow);
  CompressSource(work, flow);
  SaveResult(work, flow, order, saved);
}

void TBatchProcess::PrepareEngine(TJPEGImage& image) const {
  image.settings.RatioTolerance = Settings.RatioTolerance;
  image.settings.MaxAttempts = std::clamp(Settings.MaxAttempts, 1, 100);
  image.settings.MaxOptimization = Settings.ExtraOptimization;
  // Files side by side already keep the cores busy.
  if (Settings.Jobs > 1) image.CodecThreads = 1;
}

void TBatchProcess::StartFile(FileWork& work, ResultOrder& order) {
  TBatchProcOptions& opts = work.options;
  // The numbers before the load are a guess when files run side by side;
  // they are fixed once the file passes in list order.
  int before = order.LoadedSoFar();
  opts.PrefixNumber = Options.PrefixNumber + before;
  opts.SuffixNumber = Options.SuffixNumber + before;
  opts.ForceJpegExtension = true;
  work.result = BuildResultFileName(work.source, opts);
  work.step = TBatchStep::kLoading;
  {
    std::lock_guard lock(thumbnail_lock_);
    FillRect(thumbnail_, kLoadingRect, kWhite);
  }
  Notify(work, TWorkStage::kLoading, 0);
}

void TBatchProcess::LoadSource(FileWork& work, TPictureWorkflow& flow, ResultOrder& order) {
  flow.Load(work.source);
  TBatchProcOptions& opts = work.options;
  opts.ForceJpegExtension = !flow.SourceIsJpeg();
  order.Pass(work.index, true, [&](int loaded_before) {
    opts.PrefixNumber = Options.PrefixNumber + loaded_before;
    opts.SuffixNumber = Options.SuffixNumber + loaded_before;
    work.result = BuildResultFileName(work.source, opts);
    return work.result;
  });
  work.passed = work.claimed = true;
  if (int earlier = order.EarlierClaim(work.index); earlier >= 0)
    throw EFCreateError("The result " + work.result + " is already the result of " +
                        files_[static_cast<size_t>(earlier)]);
  Notify(work, TWorkStage::kLoading, 100);
}

void TBatchProcess::DecodeSource(FileWork& work, TPictureWorkflow& flow) {
  work.step = TBatchStep::kDecoding;
  Notify(work, TWorkStage::kDecompressing, 0);
  flow.Decode([&](int percent) {
    CheckStop();
    Notify(work, TWorkStage::kDecompressing, percent);
  });
  work.decode_warnings = flow.Warnings().size();
  CheckStop();
  OnMainThread([&] {
    std::lock_guard lock(thumbnail_lock_);
    progress_.ThumbnailRect = DrawBatchThumbnail(flow.Source(), thumbnail_);
  });
  // Nothing has been applied to the result yet, so it takes over all that a
  // JPEG source carries; the profile then overrides what it names.
  flow.TakeOverSourceSettings(true);
}

void TBatchProcess::ApplyRunProfile(FileWork& work, TPictureWorkflow& flow) {
  // The profile is read again for every file, so a changed file counts from
  // the next file on.
  work.step = TBatchStep::kProfile;
  if (!work.options.ProfileFile.empty())
    OnMainThread([&] { flow.ApplyProfileFile(work.options.ProfileFile); });
  if (AdjustSettings) AdjustSettings(flow.Image());
}

void TBatchProcess::ResizeSource(FileWork& work, TPictureWorkflow& flow) {
  work.step = TBatchStep::kResizing;
  // Upright first: the resize settings name the picture's sides as shown.
  if (Settings.AutoOrient) flow.OrientUpright();
  if (!flow.ResizeNeeded()) return;
  CheckStop();
  auto started = std::chrono::steady_clock::now();
  Notify(work, TWorkStage::kResampling, 0);
  flow.ResizeIfAsked([&](float fraction) {
    CheckStop();
    Notify(work, TWorkStage::kResampling, RoundToInt(fraction * 100.0f));
  });
  AddTiming(true, MillisecondsSince(started));
}

uint64_t TBatchProcess::SizeCeilingOf(uint64_t source_bytes) const {
  if (Settings.MaxSizeBytes > 0) return Settings.MaxSizeBytes;
  if (Settings.MaxSizePercent <= 0 || source_bytes == 0) return 0;
  // A ceiling: the bytes that stay within the percentage, at least one.
  const uint64_t bytes = source_bytes * static_cast<uint64_t>(Settings.MaxSizePercent) / 100;
  return std::max<uint64_t>(bytes, 1);
}

void TBatchProcess::CompressSource(FileWork& work, TPictureWorkflow& flow) {
  work.step = TBatchStep::kCompressing;
  if (const uint64_t ceiling = SizeCeilingOf(flow.SourceFileSize()); ceiling > 0)
    flow.HoldTargetSize(ceiling);
  CheckStop();
  auto started = std::chrono::steady_clock::now();
  Notify(work, TWorkStage::kCompressing, 0);
  flow.Compress([&](int percent) {
    CheckStop();
    Notify(work, TWorkStage::kCompressing, percent);
  });
  CheckStop();
  flow.ReleaseSource();
  AddTiming(false, MillisecondsSince(started));
}

void TBatchProcess::SaveResult(FileWork& work, TPictureWorkflow& flow, ResultOrder& order,
                               SavedResults& saved) {
  work.step = TBatchStep::kSaving;
  Notify(work, TWorkStage::kSaving, 0);
  CheckStop();
  // An earlier file may be waiting for this worker's own uncommitted results.
  if (order.HasEarlierWriters(work.index, work.result)) CommitResults(saved, order);
  order.WaitForEarlierWriters(work.index, work.result);
  flow.Save(work.result, {.CreateFolders = true,
                          .KeepSourceTime = Settings.KeepOrigDatetime,
                          .Overwrite = Settings.Overwrite,
                          .SkipIfLarger = Settings.SkipIfLarger,
                          .Group = &saved.group});
  Notify(work, TWorkStage::kSaving, 100);
}

void TBatchProcess::CheckStop() const { thread_.CheckStop(); }

int64_t TBatchProcess::ElapsedMs() const {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                               start_)
      .count();
}

void TBatchProcess::AddTiming(bool resampling, double ms) {
  std::lock_guard lock(notify_lock_);
  if (resampling) {
    // The first resized file gives resizing its share of a file's progress.
    if (resampled_files_ == 0) progress_.CompressionWeight = progress_.ResamplingWeight = 0.5;
    resampling_ms_ += ms;
    ++resampled_files_;
    return;
  }
  compression_ms_ += ms;
  ++compressed_files_;
  double compression = std::max(1.0, compression_ms_ / compressed_files_);
  double resize = resampled_files_ > 0 ? resampling_ms_ / resampled_files_ : 0.0;
  progress_.CompressionWeight = compression / (compression + resize);
  progress_.ResamplingWeight = 1 - progress_.CompressionWeight;
}

void TBatchProcess::Notify(FileWork& work, TWorkStage stage, int percent) {
  std::lock_guard lock(notify_lock_);
  OnMainThread([&] { UpdateProgress(work, stage, percent); });
}

void TBatchProcess::UpdateProgress(const FileWork& work, TWorkStage stage, int percent) {
  TBatchProgress& p = progress_;
  int index = work.index + 1;
  if (index != p.Index || stage == TWorkStage::kLoading) {
    p.Index = std::max(p.Index, index);
    if (stage == TWorkStage::kLoading && percent == 0) p.FileStartSeconds = p.ElapsedSeconds;
  }
  p.Stage = stage;
  p.StagePercent = percent;
  p.SourceName = FileNameOf(work.source);
  p.SourceFolder = FolderOf(work.source);
  p.ResultName = FileNameOf(work.result);
  p.ResultFolder = FolderOf(work.result);
  p.ElapsedSeconds = ElapsedSecondsOf(ElapsedMs());
  p.EstimatedSeconds = EstimateTotalSeconds(
      total_bytes_, bytes_through_[static_cast<size_t>(p.Index)], p.ElapsedSeconds);
  p.FileProgress = WithinFileProgress(stage, percent, p.CompressionWeight, p.ResamplingWeight);
  p.OverallPercent = OverallPercent(p.Index, p.FileCount, p.FileProgress);
  if (OnProgress) OnProgress(*this, stage, percent);
}

void TBatchProcess::OnMainThread(const std::function<void()>& f) { thread_.CallOwner(f); }

}  // namespace qvx
