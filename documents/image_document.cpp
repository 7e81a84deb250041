/*
 * Runs one open picture and its JPEG result. It loads a source from a file, an opened picture, a
 * bitmap, a resampled document or a duplicated document, and keeps it as a shared bitmap handed to
 * the engine. It counts edits so that compression runs after a delay, or at once when forced. Each
 * edit bumps generation_ and cancels a running compression, and a result from an older generation
 * is dropped. Jobs started through context_.jobs post back only while the document lives and the
 * job is the current one. A resize that the settings require runs before compression, and its
 * picture is reloaded as the new source.
 */
#include "documents/image_document.h"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <cstdlib>
#include <exception>
#include <limits>
#include <system_error>
#include <utility>

#include "engine/profile_binding.h"
#include "imaging/errors.h"
#include "imaging/resample_params.h"
#include "io/bmp_file.h"
#include "io/jpeg_graphic.h"

namespace qvx {
namespace fs = std::filesystem;

namespace {

// The format number written into the made-up info of a picture that came from a bitmap rather than
// from a file.
constexpr uint8_t kBitmapFormatNumber = 1;

// Splits the current time into local calendar fields; tm_year counts from 1900 and tm_mon from 0,
// hence the offsets.
LocalDateTime LocalNow() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  LocalDateTime time;
  time.year = local.tm_year + 1900;
  time.month = local.tm_mon + 1;
  time.day = local.tm_mday;
  time.hour = local.tm_hour;
  time.minute = local.tm_min;
  time.second = local.tm_sec;
  return time;
}

// Returns the bitmap as it is when it already has 24 bits per pixel, otherwise a 24-bit
// conversion.
TBitmap As24Bit(const TBitmap& bitmap) {
  return bitmap.PixelFormat() == TPixelFormat::pf24bit ? bitmap : bitmap.To24Bit();
}

std::string FileNameOf(const std::string& path) { return fs::path(path).filename().string(); }

// The warning for a picture that did not load. A picture over the size limit
// is refused from its header alone; saying so keeps the person from trying
// again and again with a file that can never open.
std::string LoadFailure(const std::string& name, const std::exception& error) {
  // Every failure names the file; only an EInvalidGraphic with the kTooLarge fault adds its own
  // message on a second line.
  std::string warning = kCannotLoadWarning + name;
  const auto* invalid = dynamic_cast<const EInvalidGraphic*>(&error);
  if (invalid && invalid->fault() == GraphicFault::kTooLarge)
    warning.append("\n").append(error.what());
  return warning;
}

}  // namespace

// The lines are split with CRLF pairs, and the name is passed in already cut to its last part.
std::string SaveBeforeCloseQuestion(const std::string& file_name) {
  return "Current compression settings have been applied\r\nto the source image (" + file_name +
         ")\r\n\r\nSave the result image ?";
}

// Wrap-safe distance between two 32-bit tick counts. For example, now = 5 and then = 0xFFFFFFFB
// give now − then = 10. With then = 10 and now = 0 the unsigned difference reads as −10 once
// signed, and its absolute value is 10 again. Distances of 2^31 or more are not told apart from
// the opposite direction.
uint32_t TickDistance(uint32_t now, uint32_t then) {
  int64_t signed_difference = static_cast<int32_t>(now - then);
  return static_cast<uint32_t>(std::llabs(signed_difference));
}

// --- Construction ----------------------------------------------------------------------

TImageDocument::TImageDocument(const TDocumentContext& context, TDocumentHost& host)
    : context_(context),
      host_(host),
      workflow_(context.formats, context.overlays),
      ResultJPEG(workflow_.Image()) {
  // The engine's search limits come from the application settings once, when the document is made.
  TWorkingSettings& settings = ResultJPEG.settings;
  settings.MaxAttempts = context.settings.ComprRatioMaxNumAppr;
  settings.RatioTolerance = context.settings.ComprRatioMaxDiff;
  settings.MaxOptimization = context.settings.ExtraOptimization;
  keep_date_ = context.settings.KeepOrigDatetime;
}

TImageDocument::~TImageDocument() {
  // The job works on its own copy and ends on its own; what it posts
  // afterwards finds no document and is dropped.
  if (job_) job_->RequestStop();
}

// Callers always get a reference: with no source they get a shared empty bitmap.
const TBitmap& TImageDocument::Source() const {
  static const TBitmap kNone;
  return source_ ? *source_ : kNone;
}

void TImageDocument::SetSource(TBitmap picture) {
  // An empty picture clears source_, and the engine receives the same shared pointer, so both see
  // one set of pixels.
  source_ = picture.Empty() ? nullptr : std::make_shared<const TBitmap>(std::move(picture));
  ResultJPEG.SetPreparedSource(source_);
}

// --- Loading ---------------------------------------------------------------------------

void TImageDocument::BeginLoad(TOpKind kind) {
  // Both warning lists start empty for every load, so nothing from the previous picture remains.
  warnings_.clear();
  load_warnings_.clear();
  SetState(true, kind);
}

// Returns false so that callers can write return FailLoad(...).
bool TImageDocument::FailLoad(const std::string& warning) {
  SetState(false, TOpKind::kCompressing);
  progress_ = 0;
  host_.Warn(warning);
  return false;
}

TStepProgress TImageDocument::DecodeProgress() {
  // Each decode step stores its percent and tells the host to redraw the state.
  return [this](int percent) {
    progress_ = percent;
    host_.Notify(TDocEvent::kStateChanged);
  };
}

bool TImageDocument::LoadThroughWorkflow(const std::string& name, TOpKind kind,
                                         const std::function<void()>& read) {
  // The order matters: read the file, decode it, take over its settings, turn it upright, then
  // take the source. Any exception in these steps releases the workflow's source and clears the
  // document's source before warning.
  BeginLoad(kind);
  try {
    read();
    workflow_.Decode(DecodeProgress());
    // The argument is false once a kept profile was applied to this document.
    workflow_.TakeOverSourceSettings(!profile_applied_);
    // The views show the picture as it is meant to be seen, and the result
    // is compressed so, as qvx and the batch do.
    workflow_.TurnUpright();
    SetSource(workflow_.TakeSource());
  } catch (const std::exception& error) {
    workflow_.ReleaseSource();
    SetSource(TBitmap());
    return FailLoad(LoadFailure(name, error));
  }
  info_ = workflow_.Info();
  // load_warnings_ keeps the source's own warnings, so each compression result can start again
  // from them.
  warnings_ = load_warnings_ = workflow_.Warnings();
  source_is_jpeg_ = workflow_.SourceIsJpeg();
  source_extension_ = fs::path(name).extension().string();
  std::error_code error;
  // The non-throwing overload is used: a file time that cannot be read leaves source_time_ empty,
  // and KeepSourceDate then does nothing.
  fs::file_time_type time = fs::last_write_time(name, error);
  source_time_ = error ? std::nullopt : std::optional(time);
  // FinishLoad refuses a source with zero width or height.
  if (!FinishLoad(false, {})) return FailLoad(kCannotLoadWarning + name);
  return true;
}

bool TImageDocument::LoadFiles(const std::vector<std::string>& names) {
  // Only the first name is loaded; an empty list loads nothing.
  if (names.empty()) return false;
  const std::string& name = names.front();
  return LoadThroughWorkflow(name, TOpKind::kDecompressing, [&] { workflow_.Load(name); });
}

bool TImageDocument::LoadOpened(TPicture&& picture, const TImageFileInfo& info) {
  // The kind shown while loading depends on whether the opened graphic is a JPEG. The picture is
  // moved into a local so that the read step can move it on into the workflow.
  const bool jpeg = dynamic_cast<TJpegGraphic*>(picture.Graphic()) != nullptr;
  TPicture opened = std::move(picture);
  const bool loaded =
      LoadThroughWorkflow(info.file_name, jpeg ? TOpKind::kDecompressing : TOpKind::kCompressing,
                          [&] {
                            // A picture with no graphic throws, so it ends in the same failure
                            // path as an unreadable file.
                            if (!opened.Graphic()) throw EInvalidGraphic("No picture");
                            workflow_.Adopt(std::move(opened), info);
                          });
  // has_path_ is set only when the load succeeded.
  if (loaded) has_path_ = true;
  return loaded;
}

bool TImageDocument::LoadBitmap(const TBitmap& bitmap, int number) {
  // A negative number gives an empty name.
  std::string name = number >= 0 ? NoNameFileName(number) : std::string();
  info_ = TImageFileInfo();
  info_.file_name = name;
  BeginLoad(TOpKind::kCompressing);
  try {
    SetSource(As24Bit(bitmap));
  } catch (const std::exception&) {
    SetSource(TBitmap());
    return FailLoad(kCannotLoadWarning + name);
  }
  // The previous result is cleared; the source came from no file, so it is not a JPEG and has no
  // file time.
  ResultJPEG.AssignBitmap(TBitmap());
  source_is_jpeg_ = false;
  source_time_.reset();
  if (!FinishLoad(true, "TBitmap")) return FailLoad(kCannotLoadWarning + name);
  return true;
}

bool TImageDocument::LoadResampled(TImageDocument& other) {
  BeginLoad(TOpKind::kResampling);
  info_ = TImageFileInfo();
  // The new name is derived from the other document's name, and only the density and grayscale
  // settings are copied.
  info_.file_name = ResampledFileName(other.info_.file_name);
  const TWorkingSettings& from = other.ResultJPEG.settings;
  TWorkingSettings& to = ResultJPEG.settings;
  to.DensityUnit = from.DensityUnit;
  to.XDensity = from.XDensity;
  to.YDensity = from.YDensity;
  to.Grayscale = from.Grayscale;
  // When the document reloads itself after a resize, it keeps its own Resample settings.
  if (&other != this) to.Resample = other.pending_resize_;
  // Marked as resampled so that the next StartCompression does not resize the picture again.
  resampled_ = true;
  // std::exchange takes the pending picture and leaves the other document's pending_bitmap_ empty.
  SetSource(As24Bit(std::exchange(other.pending_bitmap_, TBitmap())));
  ResultJPEG.AssignBitmap(TBitmap());
  source_is_jpeg_ = false;
  source_time_.reset();
  if (!FinishLoad(true, "TBitmap")) return FailLoad(kNotEnoughResourcesWarning);
  return true;
}

void TImageDocument::LoadDuplicate(const TImageDocument& other) {
  info_ = other.info_;
  // Both documents hold the same shared pixels.
  source_ = other.source_;  // shared: neither document changes its pixels
  ResultJPEG.SetPreparedSource(source_);
  source_is_jpeg_ = other.source_is_jpeg_;
  source_extension_ = other.source_extension_;
  source_time_ = other.source_time_;
  // The compression profile is captured from the other engine and applied here; the density fields
  // are then copied on their own.
  TJPEGProfile profile = CaptureProfile(other.ResultJPEG);
  ApplyProfile(ResultJPEG, profile);
  TWorkingSettings& to = ResultJPEG.settings;
  const TWorkingSettings& from = other.ResultJPEG.settings;
  to.DensityUnit = from.DensityUnit;
  to.XDensity = from.XDensity;
  to.YDensity = from.YDensity;
  resampled_ = other.resampled_;
  // The rest of what the person set on the original comes along.
  pending_resize_ = other.pending_resize_;
  keep_date_ = other.keep_date_;
  saved_precision_ = other.saved_precision_;
  base_tied_ = other.base_tied_;
  sel_tied_ = other.sel_tied_;
  current_watermark_ = other.current_watermark_;
  tool_ = other.tool_;
  sel_shape_ = other.sel_shape_;
  hide_selections_ = other.hide_selections_;
  // The other document's view replaces the initial one: the views take it
  // as it stands.
  zoom_ = other.zoom_;
  arrangement_ = other.arrangement_;
  // Without this flag the views would apply their first zoom instead of the copied one.
  takes_initial_zoom_ = false;
  host_.Notify(TDocEvent::kViewChanged);
  // There is no FinishLoad here: the change is noted and compression is forced directly.
  NoteChange(true);
  force_compress_ = true;
}

void TImageDocument::MakeUpInfo(const std::string& format_description) {
  const TBitmap& source = Source();
  // The in-memory size of the pixel rows, row bytes times height, is reported as the file size.
  info_.file_size = static_cast<int64_t>(source.RowBytes()) * source.Height();
  info_.width = source.Width();
  info_.height = source.Height();
  info_.bits_per_pixel = 24;
  info_.created = info_.modified = LocalNow();
  info_.format_number = kBitmapFormatNumber;
  info_.format_description = format_description;
}

bool TImageDocument::FinishLoad(bool made_up_info, const std::string& format_description) {
  SetState(false, TOpKind::kCompressing);
  progress_ = 0;
  const TBitmap& source = Source();
  // A source with no width or height fails the load.
  if (source.Width() < 1 || source.Height() < 1) return false;
  if (made_up_info) MakeUpInfo(format_description);
  // Computed in 64 bits: 200 × 100 gives 60000, and very large pictures cannot overflow an int.
  info_.raw_size_24 = int64_t{source.Width()} * source.Height() * 3;
  result_size_ = 0;
  host_.Notify(TDocEvent::kResultChanged);
  host_.Notify(TDocEvent::kGeometryChanged);
  // A fresh source counts as a change and is compressed at once, without waiting for the delay.
  NoteChange(true);
  force_compress_ = true;
  return true;
}

// --- The state machine ---------------------------------------------------------------

void TImageDocument::SetState(bool busy, TOpKind kind) {
  busy_ = busy;
  op_kind_ = kind;
  // search_progress_ is only meaningful while busy.
  if (!busy) search_progress_.reset();
}

void TImageDocument::NoteChange(bool on) {
  if (on) {
    // BeginEdit cancels a running compression and bumps the generation, so the change starts a new
    // pass.
    BeginEdit();
    last_change_tick_ = context_.ticks();
    ++change_count_;
  } else {
    change_count_ = 0;
  }
  stopped_ = false;
  // The host is told only when the count becomes 0 or 1, that is when the document turns clean or
  // first turns dirty; further changes do not notify again.
  if (change_count_ == 0 || change_count_ == 1) host_.Notify(TDocEvent::kStateChanged);
}

void TImageDocument::ApplyKeptProfile(const TJPEGProfile& profile) {
  BeginEdit();
  // ApplyProfile works on a copy, so the profile the caller passed stays as it was.
  TJPEGProfile applied = profile;
  ApplyProfile(ResultJPEG, applied);
  profile_applied_ = true;
  NoteChange(true);
  force_compress_ = true;
}

void TImageDocument::SelectWatermark(int32_t index) {
  const auto count = static_cast<int32_t>(ResultJPEG.WatermarkList.size());
  // An index out of range selects the first watermark.
  current_watermark_ = index >= 0 && index < count ? index : 0;
}

void TImageDocument::AddWatermark() {
  BeginEdit();
  ResultJPEG.AddWatermark();
  // The newly added watermark, which is the last in the list, becomes the current one.
  current_watermark_ = static_cast<int32_t>(ResultJPEG.WatermarkList.size()) - 1;
}

bool TImageDocument::DeleteCurrentWatermark() {
  if (ResultJPEG.WatermarkList.empty()) return false;
  BeginEdit();
  ResultJPEG.DeleteWatermark(current_watermark_);
  const auto count = static_cast<int32_t>(ResultJPEG.WatermarkList.size());
  // After deleting the last entry of three, index 2 clamps to 1. When the list becomes empty, the
  // range is [0, 0] and the index is 0.
  current_watermark_ = std::clamp<int32_t>(current_watermark_, 0, std::max(0, count - 1));
  return true;
}

bool TImageDocument::FreeSpareResultWhenIdle() {
  // The spare bitmap is freed only while idle and only after more than kSpareResultKeepMs since
  // the last result, so a quick next pass can still reuse it.
  if (spare_result_.Empty() || busy_ ||
      TickDistance(context_.ticks(), result_tick_) <= kSpareResultKeepMs)
    return false;
  spare_result_ = TBitmap();
  return true;
}

const TOverlay* TImageDocument::EditedWatermark() const {
  const auto& list = ResultJPEG.WatermarkList;
  // Null when the list is empty or the index is out of range, so EditWatermark refuses the change.
  if (current_watermark_ < 0 || current_watermark_ >= static_cast<int32_t>(list.size()))
    return nullptr;
  return list[static_cast<size_t>(current_watermark_)].get();
}

bool TImageDocument::EditWatermark(const TWatermarkChange& change) {
  if (!EditedWatermark() || !WatermarkChangeApplies(change)) return false;
  BeginEdit();
  TOverlay& overlay = *ResultJPEG.WatermarkList[static_cast<size_t>(current_watermark_)];
  const bool differs = ApplyWatermarkChange(overlay, change);
  RecordEdit(differs);
  return differs;
}

// An edit that changes nothing still counts when earlier changes are pending. For example, a count
// of 2 rises to 3; with a count of 0 the count stays 0 and only stopped_ is cleared.
void TImageDocument::RecordEdit(bool differs) { NoteChange(differs || change_count_ > 0); }

// --- Settings edits ------------------------------------------------------------------

TLevelEdit TImageDocument::SetLevel(TArea area, TChannel channel, int position,
                                    bool partner_enabled) {
  BeginEdit();
  // The selected area uses the tie state of the selections, and every other area uses the tie
  // state of the base.
  const TLevelEdit edit = EditLevel(ResultJPEG.settings, area, channel, position,
                                    Tied(area == TArea::kSelected), partner_enabled);
  RecordEdit(edit.differs);
  return edit;
}

bool TImageDocument::SetThreshold(int position) {
  BeginEdit();
  const bool differs = EditThreshold(ResultJPEG.settings, position);
  RecordEdit(differs);
  return differs;
}

bool TImageDocument::SetBand(TArea area, int band, int position) {
  BeginEdit();
  const bool differs = EditBand(ResultJPEG.settings, area, band, position);
  RecordEdit(differs);
  return differs;
}

std::optional<THoldRatioEdit> TImageDocument::HoldRatio(bool down, std::string_view box_text) {
  BeginEdit();
  // No edit is recorded when EditHoldRatio returns nothing.
  std::optional<THoldRatioEdit> edit = EditHoldRatio(ResultJPEG, down, box_text);
  if (edit) RecordEdit(edit->differs);
  return edit;
}

bool TImageDocument::ResetSettings(TResetGroup group) {
  BeginEdit();
  const bool changed = ResetGroup(ResultJPEG, group);
  RecordEdit(changed);
  return changed;
}

bool TImageDocument::PressPrefilter(TArea area, int tag, bool down) {
  BeginEdit();
  // The namespace-qualified name calls the free editing function, not this member.
  const bool changes = qvx::PressPrefilter(ResultJPEG.settings, area, tag, down);
  RecordEdit(changes);
  return changes;
}

TPrefilterSliderEdit TImageDocument::SetPrefilterLevel(TArea area, int tag, int position) {
  BeginEdit();
  const TPrefilterSliderEdit edit = EditPrefilterLevel(ResultJPEG.settings, area, tag, position);
  // Recorded as two touches: the level, then the switch to its prefilter.
  RecordEdit(edit.level_differs);
  RecordEdit(edit.switch_changes);
  return edit;
}

bool TImageDocument::SetRadius(TArea area, int radius) {
  BeginEdit();
  const bool differs = EditRadius(ResultJPEG.settings, area, radius);
  RecordEdit(differs);
  return differs;
}

bool TImageDocument::IsDue() const {
  // Nothing is due while busy or with no pending change. After a stop, only a forced pass is due.
  if (busy_ || change_count_ <= 0 || (stopped_ && !force_compress_)) return false;
  if (force_compress_) return true;
  uint32_t delay = static_cast<uint32_t>(std::max(0, context_.settings.ComprDelay));
  // Negative delays count as 0. For example, with a delay of 500 and the last change at tick 1000,
  // the document is not due at 1400 but is due at 1501.
  return TickDistance(context_.ticks(), last_change_tick_) > delay;
}

TDocumentFacts TImageDocument::SettingsFacts() const {
  TDocumentFacts facts;
  const TWorkingSettings& settings = ResultJPEG.settings;
  facts.selective_compression = settings.SelectiveCompression;
  facts.progressive = settings.ProgressiveEncoding;
  facts.grayscale = ResultJPEG.IsGray();
  facts.precision = PrecisionOf(ResultJPEG);
  facts.equalizer_full_control = settings.EqualizerFullControl;
  facts.keep_jpeg_data_mask = settings.KeepJPEGDataMask;
  facts.watermark_count = static_cast<int>(ResultJPEG.WatermarkList.size());
  facts.selection_count = static_cast<int>(ResultJPEG.Selections.size());
  return facts;
}

void TImageDocument::ForgetJob() {
  // The job is asked to stop and its handle is released; the job itself is not waited for.
  if (job_) job_->RequestStop();
  job_.reset();
}

template <class JobResult>
void TImageDocument::StartJob(std::function<JobResult(TJobControl&)> work,
                              void (TImageDocument::*on_progress)(const TJobProgress&),
                              void (TImageDocument::*on_end)(JobResult)) {
  // Each start takes a new serial. The callbacks hold only a weak pointer to alive_, so they do
  // nothing once the document is gone or another job has become current.
  const uint64_t serial = ++job_serial_;
  std::weak_ptr<TImageDocument*> alive = alive_;
  job_ = context_.jobs.Start<JobResult>(
      context_.settings.ComprPriority, std::move(work),
      [alive, serial, on_progress](const TJobProgress& progress) {
        std::shared_ptr<TImageDocument*> self = alive.lock();
        if (self && (*self)->IsCurrentJob(serial)) ((*self)->*on_progress)(progress);
      },
      [alive, serial, on_end](JobResult result) {
        std::shared_ptr<TImageDocument*> self = alive.lock();
        if (self && (*self)->IsCurrentJob(serial)) ((*self)->*on_end)(std::move(result));
      });
}

void TImageDocument::StartCompression() {
  // Nothing starts while another job runs or when there is no source.
  if (busy_ || !source_) return;
  // A resize that the settings require runs first, and it sets resampled_ before starting so that
  // the compression after the reload is not sent back to resampling.
  if (!resampled_ &&
      !ResampleNotNeeded(ResultJPEG.settings.Resample, source_->Width(), source_->Height())) {
    resampled_ = true;
    StartResample(TResizeFrom::kDocument);
    return;
  }
  // Set to 1 so that the decrement at the end of the pass leaves no pending change.
  change_count_ = 1;
  progress_ = 0;
  try {
    // The request carries the current generation, which OnCompressionEnd compares to drop results
    // that edits have made stale.
    TCompressionRequest request{generation_, ResultJPEG.CopyForWork(source_)};
    // The spare bitmap from the previous pass is moved into the request as the decode target,
    // which leaves spare_result_ empty.
    request.image->LendDecodeTarget(std::move(spare_result_));
    StartJob<TCompressionResult>(
        [request](TJobControl& control) { return RunCompressionRequest(request, control); },
        &TImageDocument::OnCompressionProgress, &TImageDocument::OnCompressionEnd);
  } catch (const std::exception&) {
    // A failure to set up the request leaves the document idle with only a warning.
    ForgetJob();
    host_.Warn(kNotEnoughResourcesWarning);
    return;
  }
  SetState(true, TOpKind::kCompressing);
  host_.Notify(TDocEvent::kStateChanged);
}

void TImageDocument::OnCompressionProgress(const TJobProgress& progress) {
  progress_ = progress.percent;
  // The stage decides whether the state reads as decompressing or compressing.
  op_kind_ = progress.stage == TWorkStage::kDecompressing ? TOpKind::kDecompressing
                                                          : TOpKind::kCompressing;
  // A negative search percent means there is no search running.
  search_progress_ =
      progress.search_percent >= 0 ? std::optional(progress.search_percent) : std::nullopt;
  host_.Notify(TDocEvent::kStateChanged);
}

void TImageDocument::OnCompressionEnd(TCompressionResult result) {
  job_.reset();
  // A stop always forgets the job first, and every edit bumps the
  // generation; either way such a result never gets here.
  if (result.stopped || result.generation != generation_) return;
  // The stale-result check comes first; only then is the change counted as done and the forced
  // pass cleared.
  --change_count_;
  force_compress_ = false;
  SetState(false, TOpKind::kCompressing);
  progress_ = 0;
  stopped_ = false;
  // Whatever TakeResultOf hands back is kept as the spare decode target for the next pass.
  if (result.image) spare_result_ = ResultJPEG.TakeResultOf(std::move(*result.image));
  // FreeSpareResultWhenIdle measures its keep time from this tick.
  result_tick_ = context_.ticks();
  // What was wrong with the source stays said while the picture is open.
  warnings_ = load_warnings_;
  // The engine's messages are added after the load warnings, each message only once.
  for (const std::string& message : ResultJPEG.MessageList)
    if (std::find(warnings_.begin(), warnings_.end(), message) == warnings_.end())
      warnings_.push_back(message);
  bool has_result = !ResultJPEG.Bitmap().Empty() && ResultJPEG.CompressedSize() > 0;
  // The dropped-profile warning is added only when there is a result.
  if (std::string dropped = DroppedIccProfileWarning(ResultJPEG); has_result && !dropped.empty())
    warnings_.push_back(std::move(dropped));
  if (has_result) {
    result_size_ = ResultJPEG.CompressedSize();
    saved_ = false;
  } else {
    result_size_ = 0;
  }
  host_.Notify(TDocEvent::kResultChanged);
  host_.Notify(TDocEvent::kStateChanged);
  // No result after a finished pass is reported as a lack of resources.
  if (!has_result) host_.Warn(kNotEnoughResourcesWarning);
}

void TImageDocument::Stop() {
  if (!busy_) return;
  // The kind is read before ForgetJob and SetState reset it.
  const bool resampling = op_kind_ == TOpKind::kResampling;
  ForgetJob();
  SetState(false, TOpKind::kCompressing);
  progress_ = 0;
  if (resampling) {
    ResampleStopped();
  } else {
    // The document keeps the result it showed, as a stopped pass leaves it.
    force_compress_ = false;
    stopped_ = true;
    // A stopped pass marks the result unsaved only when there is compressed data to show.
    if (ResultJPEG.CompressedSize() > 0 && result_size_ > 0) saved_ = false;
  }
  host_.Notify(TDocEvent::kStateChanged);
}

void TImageDocument::BeginEdit() {
  // The generation rises on every edit, even when idle, so that any result already posted is
  // stale.
  ++generation_;
  // A running resample is left to finish; only a compression is cancelled.
  if (!busy_ || op_kind_ == TOpKind::kResampling) return;
  ForgetJob();
  force_compress_ = false;
  SetState(false, TOpKind::kCompressing);
  progress_ = 0;
  host_.Notify(TDocEvent::kStateChanged);
}

void TImageDocument::StartResample(TResizeFrom from, TResampleDone done) {
  if (busy_ || !source_) return;
  on_resample_done_ = std::move(done);
  // The resize dialog uses its own pending settings; otherwise the document's Resample settings
  // apply.
  const ResampleSettings params =
      from == TResizeFrom::kDialog ? pending_resize_ : ResultJPEG.settings.Resample;
  try {
    TResampleRequest request{
        source_, CreateTargetBitmap(params, source_->Width(), source_->Height(), ResultJPEG.Limits),
        params.Fidelity, params.Method};
    // The request sits behind a shared pointer, so the lambda stays copyable as std::function
    // requires and the run can move the request out.
    auto shared_request = std::make_shared<TResampleRequest>(std::move(request));
    StartJob<TResampleResult>(
        [shared_request](TJobControl& control) {
          return RunResampleRequest(std::move(*shared_request), control);
        },
        &TImageDocument::OnResampleProgress, &TImageDocument::OnResampleEnd);
  } catch (const std::exception&) {
    ForgetJob();
    host_.Warn(kNotEnoughResourcesWarning);
    return;
  }
  // The state is set only after the job has started, so a failed start leaves the document idle.
  SetState(true, TOpKind::kResampling);
  progress_ = 0;
  host_.Notify(TDocEvent::kStateChanged);
}

void TImageDocument::OnResampleProgress(const TJobProgress& progress) {
  progress_ = progress.percent;
  host_.Notify(TDocEvent::kStateChanged);
}

void TImageDocument::ResampleStopped() {
  force_compress_ = false;
  // Clearing resampled_ makes the next compression try the resize again. A stop without a dialog
  // callback also marks the document as stopped.
  resampled_ = false;
  if (!on_resample_done_) stopped_ = true;
}

void TImageDocument::OnResampleEnd(TResampleResult result) {
  // The handle is dropped and the state made idle before any branch, so a stop or an error also
  // leaves the document idle.
  job_.reset();
  SetState(false, TOpKind::kCompressing);
  progress_ = 0;
  host_.Notify(TDocEvent::kStateChanged);
  if (result.stopped) {
    ResampleStopped();
    return;
  }
  if (result.error) {
    host_.Warn(kNotEnoughResourcesWarning);
    return;
  }
  pending_bitmap_ = std::move(result.picture);
  // The callback is copied before it is called, so that it can start another resampling and
  // replace on_resample_done_ safely.
  TResampleDone done = on_resample_done_;
  if (done) {
    done(*this);
  } else if (LoadResampled(*this) && IsDue()) {
    StartCompression();
  }
  // The callback may have started another resampling, which makes its own.
  pending_bitmap_ = TBitmap();
}

void TImageDocument::SetZoom(int zoom) {
  // Zoom values below 1 are ignored.
  if (zoom >= 1) zoom_ = zoom;
}

// --- Queries ---------------------------------------------------------------------------

bool TImageDocument::HasResult() const { return !busy_ && ResultJPEG.CompressedSize() >= 1; }

const TBitmap& TImageDocument::ResultBitmap() const {
  static const TBitmap kNone;
  // The result bitmap is shown only after a pass produced a size; otherwise a shared empty bitmap
  // is returned.
  return result_size_ > 0 ? ResultJPEG.Bitmap() : kNone;
}

TDocumentFacts TImageDocument::Facts(bool fitted, bool can_crop) const {
  // Settings facts come first; the view state and the arguments are then added.
  TDocumentFacts facts = SettingsFacts();
  facts.has_result = HasResult();
  facts.busy = busy_;
  facts.op_kind = op_kind_;
  facts.zoom = zoom_;
  facts.fitted = fitted;
  facts.arrangement = arrangement_;
  facts.quick_compare = quick_compare_;
  facts.tool = tool_;
  facts.selection_shape = sel_shape_;
  facts.can_crop = can_crop;
  facts.hide_selections = hide_selections_;
  return facts;
}

// --- Saving ----------------------------------------------------------------------------

std::optional<std::string> TImageDocument::SaveTarget(const std::optional<std::string>& name,
                                                      bool temporary) {
  // Without a name the target is the source path. A non-JPEG always becomes .jpg, so "/p/a.bmp"
  // turns into "/p/a.jpg".
  fs::path target = name ? fs::path(*name) : fs::path(info_.file_name);
  if (!source_is_jpeg_) return target.replace_extension(".jpg").string();
  // A JPEG keeps its own extension, ".jpeg" included.
  target.replace_extension(source_extension_.empty() ? ".jpg" : source_extension_);
  // The overwrite question is asked only when saving over the source and not temporarily, and only
  // until one save has succeeded.
  if (!name && !temporary && !overwrite_confirmed_ &&
      host_.AskOnce(kConfirmOverwriteKey, kOverwriteQuestion) == TAnswer::kNo)
    return std::nullopt;
  return target.string();
}

void TImageDocument::KeepSourceDate(const fs::path& file) const {
  if (!keep_date_ || !source_time_) return;
  // Skipped unless the document keeps dates and a source time was read.
  std::error_code ignored;  // the result is written; its date is a courtesy
  fs::last_write_time(file, *source_time_, ignored);
}

bool TImageDocument::Save(const std::optional<std::string>& name, bool temporary) {
  // Saving reads the engine, which a running worker owns; and with no
  // compressed data the engine would compress on this thread.
  if (!HasResult()) return false;
  // A picture that came from no file (a paste, a resized copy) has no file
  // to write over; a bare "NoName1" would land in whatever folder the
  // program runs in.
  if (!name && !fs::path(info_.file_name).has_parent_path()) return false;
  // After a stop, saving needs a yes, because the shown result may not reflect the latest
  // settings.
  if (stopped_ && host_.Ask(kNotAppliedQuestion, false) != TAnswer::kYes) return false;
  std::optional<std::string> target = SaveTarget(name, temporary);
  if (!target) return false;
  try {
    // The program asked its own overwrite question (or the save dialog did),
    // so the workflow's refusal to replace the source does not apply here.
    workflow_.Save(*target, {.Overwrite = true});
    // The source's date is copied only after the write succeeded.
    KeepSourceDate(*target);
  } catch (const std::exception&) {
    host_.Warn(kCannotSaveWarning + *target);
    // A failed save asks the host to close the document, except for temporary saves and saves run
    // from the close question.
    if (!temporary && !in_close_query_) host_.RequestClose();
    return false;
  }
  // Set even for a temporary save, so that later saves over the source do not ask again.
  overwrite_confirmed_ = true;
  if (temporary) return true;
  saved_ = true;
  // Only a save under a given name changes the document's file name.
  if (name) info_.file_name = *target;
  has_path_ = true;
  host_.Notify(TDocEvent::kViewChanged);  // the title
  host_.Notify(TDocEvent::kStateChanged);
  return true;
}

bool TImageDocument::ExportBitmap(const std::string& file) {
  try {
    // Writes the source, not the result, as a BMP file.
    SaveBmpFile(Source(), file);
    return true;
  } catch (const std::exception&) {
    host_.Warn(kCannotSaveWarning + file);
    return false;
  }
}

TBitmap TImageDocument::ClipboardBitmap(const std::optional<TRect>& pixels) const {
  const TBitmap& source = Source();
  if (!pixels) return As24Bit(source);
  // The rectangle is normalised first: left 150 and right 50 give left 50 and width 100.
  int left = std::min(pixels->left, pixels->right);
  int top = std::min(pixels->top, pixels->bottom);
  int width = std::abs(pixels->right - pixels->left);
  int height = std::abs(pixels->bottom - pixels->top);
  TBitmap part(width, height, TPixelFormat::pf24bit, RowOrder::kTopDown, ResultJPEG.Limits);
  int x1 = std::max(left, 0), y1 = std::max(top, 0);
  // Only the overlap with the source is copied. With a 100-wide source, columns 50 to 100 go to x
  // 0 of the part, and the columns beyond the source are not copied into.
  int x2 = std::min(left + width, source.Width()), y2 = std::min(top + height, source.Height());
  if (x2 > x1 && y2 > y1)
    StretchCopy(source, x1, y1, x2 - x1, y2 - y1, part, x1 - left, y1 - top, x2 - x1, y2 - y1);
  return part;
}

// --- Closing ---------------------------------------------------------------------------

bool TImageDocument::CloseQuery() {
  // Waiting here would freeze the window; the person is asked about the
  // result they see, and a close declined leaves the document due again.
  if (busy_ && op_kind_ != TOpKind::kResampling) BeginEdit();
  // After BeginEdit only a running resample can still be busy, and it is stopped here.
  if (busy_) Stop();
  // The question is skipped for a saved result, for a stopped pass, and when the setting that
  // warns before closing is off.
  if (HasResult() && !saved_ && !stopped_ && context_.settings.WarnToSave) {
    TAnswer answer = host_.Ask(SaveBeforeCloseQuestion(FileNameOf(info_.file_name)), true);
    if (answer == TAnswer::kCancel) return false;
    if (answer == TAnswer::kYes) {
      // The flag keeps a failed save from asking the host to close the document while it is
      // already closing.
      in_close_query_ = true;
      host_.RunSaveCommand();
      in_close_query_ = false;
      // A save that was cancelled or failed keeps the document open.
      if (!saved_) return false;
    }
  }
  // The host is told only when the close goes ahead.
  host_.Notify(TDocEvent::kClosing);
  return true;
}

}  // namespace qvx
