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

constexpr uint8_t kBitmapFormatNumber = 1;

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

TBitmap As24Bit(const TBitmap& bitmap) {
  return bitmap.PixelFormat() == TPixelFormat::pf24bit ? bitmap : bitmap.To24Bit();
}

std::string FileNameOf(const std::string& path) { return fs::path(path).filename().string(); }

// The warning for a picture that did not load. A picture over the size limit
// is refused from its header alone; saying so keeps the person from trying
// again and again with a file that can never open.
std::string LoadFailure(const std::string& name, const std::exception& error) {
  std::string warning = kCannotLoadWarning + name;
  const auto* invalid = dynamic_cast<const EInvalidGraphic*>(&error);
  if (invalid && invalid->fault() == GraphicFault::kTooLarge)
    warning.append("\n").append(error.what());
  return warning;
}

}  // namespace

std::string SaveBeforeCloseQuestion(const std::string& file_name) {
  return "Current compression settings have been applied\r\nto the source image (" + file_name +
         ")\r\n\r\nSave the result image ?";
}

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
  TWorkingSettings& settings = ResultJPEG.settings;
  settings.MaxAttempts = context.settings.ComprRatioMaxNumAppr;
  settings.RatioTolerance = context.settings.ComprRatioMaxDiff;
  settings.MaxOptimization = context.settings.ExtraOptimization;
  KeepDate = context.settings.KeepOrigDatetime;
  ResultJPEG.SetPreparedSource(&source_);
  TakeSettingsSnapshot();
}

TImageDocument::~TImageDocument() {
  // Destroying a running worker asks it to stop and serves its pending
  // calls until it has ended, without running its handlers.
  ChangeCount = 0;
  engine_.reset();
  resampler_.reset();
}

// --- Loading ---------------------------------------------------------------------------

void TImageDocument::BeginLoad(TOpKind kind) {
  warnings_.clear();
  load_warnings_.clear();
  SetState(true, kind);
}

bool TImageDocument::FailLoad(const std::string& warning) {
  SetState(false, TOpKind::kCompressing);
  progress_ = 0;
  host_.Warn(warning);
  return false;
}

TStepProgress TImageDocument::DecodeProgress() {
  return [this](int percent) {
    progress_ = percent;
    host_.Notify(TDocEvent::kStateChanged);
  };
}

bool TImageDocument::LoadFiles(const std::vector<std::string>& names) {
  if (names.empty()) return false;
  const std::string& name = names.front();
  BeginLoad(TOpKind::kDecompressing);
  try {
    workflow_.Load(name);
    workflow_.Decode(DecodeProgress());
    workflow_.TakeOverSourceSettings(!ProfileApplied);
    source_ = workflow_.Source();
    workflow_.ReleaseSource();
  } catch (const std::exception& error) {
    workflow_.ReleaseSource();
    source_ = TBitmap();
    return FailLoad(LoadFailure(name, error));
  }
  ResultJPEG.SetPreparedSource(&source_);
  Info = workflow_.Info();
  warnings_ = load_warnings_ = workflow_.Warnings();
  source_is_jpeg_ = workflow_.SourceIsJpeg();
  source_extension_ = fs::path(name).extension().string();
  std::error_code error;
  fs::file_time_type time = fs::last_write_time(name, error);
  source_time_ = error ? std::nullopt : std::optional(time);
  if (!FinishLoad(false, {})) return FailLoad(kCannotLoadWarning + name);
  return true;
}

void TImageDocument::DecodeOpenedJpeg(TPicture& picture) {
  auto& jpeg = static_cast<TJpegGraphic&>(*picture.Graphic());
  TJPEGImage& decoder = jpeg.Image();
  // The dialog's preview may have decoded a reduced picture; the document
  // compresses the whole one.
  jpeg.PrepareReducedDecode(std::numeric_limits<int>::max(), std::numeric_limits<int>::max());
  TStepProgress progress = DecodeProgress();
  TProgressHandler saved = std::exchange(
      decoder.OnProgress, [&](auto, int percent, auto, const auto&) { progress(percent); });
  try {
    jpeg.Bitmap();
  } catch (...) {
    decoder.OnProgress = std::move(saved);
    throw;
  }
  decoder.OnProgress = std::move(saved);
  warnings_ = load_warnings_ = decoder.MessageList;
  // A new picture: fresh data and a ratio search that starts cold.
  ResultJPEG.AssignBitmap(TBitmap());
  AdoptSourceSettings(ResultJPEG, decoder, !ProfileApplied);
  source_ = std::move(decoder.Bitmap());
}

bool TImageDocument::LoadOpened(TPicture&& picture, const TImageFileInfo& info) {
  TPicture opened = std::move(picture);
  const std::string& name = info.file_name;
  source_is_jpeg_ = dynamic_cast<TJpegGraphic*>(opened.Graphic()) != nullptr;
  BeginLoad(source_is_jpeg_ ? TOpKind::kDecompressing : TOpKind::kCompressing);
  try {
    if (!opened.Graphic()) throw EInvalidGraphic("No picture");
    if (source_is_jpeg_) {
      DecodeOpenedJpeg(opened);
    } else {
      ResultJPEG.AssignBitmap(TBitmap());
      source_ = opened.Graphic()->Bitmap();
    }
  } catch (const std::exception& error) {
    source_ = TBitmap();
    return FailLoad(LoadFailure(name, error));
  }
  Info = info;
  source_extension_ = fs::path(name).extension().string();
  std::error_code error;
  fs::file_time_type time = fs::last_write_time(name, error);
  source_time_ = error ? std::nullopt : std::optional(time);
  if (!FinishLoad(false, {})) return FailLoad(kCannotLoadWarning + name);
  HasPath = true;
  return true;
}

bool TImageDocument::LoadBitmap(const TBitmap& bitmap, int number) {
  std::string name = number >= 0 ? NoNameFileName(number) : std::string();
  Info = TImageFileInfo();
  Info.file_name = name;
  BeginLoad(TOpKind::kCompressing);
  try {
    source_ = As24Bit(bitmap);
  } catch (const std::exception&) {
    source_ = TBitmap();
    return FailLoad(kCannotLoadWarning + name);
  }
  ResultJPEG.AssignBitmap(TBitmap());
  source_is_jpeg_ = false;
  source_time_.reset();
  if (!FinishLoad(true, "TBitmap")) return FailLoad(kCannotLoadWarning + name);
  return true;
}

bool TImageDocument::LoadResampled(TImageDocument& other) {
  BeginLoad(TOpKind::kResampling);
  Info = TImageFileInfo();
  Info.file_name = ResampledFileName(other.Info.file_name);
  const TWorkingSettings& from = other.ResultJPEG.settings;
  TWorkingSettings& to = ResultJPEG.settings;
  to.DensityUnit = from.DensityUnit;
  to.XDensity = from.XDensity;
  to.YDensity = from.YDensity;
  to.Grayscale = from.Grayscale;
  if (&other != this) to.Resample = other.PendingResize;
  Resampled = true;
  source_ = As24Bit(std::exchange(other.pending_bitmap_, TBitmap()));
  ResultJPEG.AssignBitmap(TBitmap());
  source_is_jpeg_ = false;
  source_time_.reset();
  if (!FinishLoad(true, "TBitmap")) return FailLoad(kNotEnoughResourcesWarning);
  return true;
}

void TImageDocument::LoadDuplicate(const TImageDocument& other) {
  Info = other.Info;
  source_ = other.source_;
  source_is_jpeg_ = other.source_is_jpeg_;
  source_extension_ = other.source_extension_;
  source_time_ = other.source_time_;
  TJPEGProfile profile = CaptureProfile(other.ResultJPEG);
  ApplyProfile(ResultJPEG, profile);
  TWorkingSettings& to = ResultJPEG.settings;
  const TWorkingSettings& from = other.ResultJPEG.settings;
  to.DensityUnit = from.DensityUnit;
  to.XDensity = from.XDensity;
  to.YDensity = from.YDensity;
  Resampled = other.Resampled;
  // The other document's zoom replaces the initial one: the views take it
  // as it stands.
  Zoom = other.Zoom;
  host_.Notify(TDocEvent::kViewChanged);
  NoteChange(true);
  ForceCompress = true;
}

void TImageDocument::MakeUpInfo(const std::string& format_description) {
  Info.file_size = static_cast<int64_t>(source_.RowBytes()) * source_.Height();
  Info.width = source_.Width();
  Info.height = source_.Height();
  Info.bits_per_pixel = 24;
  Info.created = Info.modified = LocalNow();
  Info.format_number = kBitmapFormatNumber;
  Info.format_description = format_description;
}

bool TImageDocument::FinishLoad(bool made_up_info, const std::string& format_description) {
  SetState(false, TOpKind::kCompressing);
  progress_ = 0;
  if (source_.Width() < 1 || source_.Height() < 1) return false;
  if (made_up_info) MakeUpInfo(format_description);
  Info.raw_size_24 = int64_t{source_.Width()} * source_.Height() * 3;
  ResultSize = 0;
  host_.Notify(TDocEvent::kResultChanged);
  host_.Notify(TDocEvent::kGeometryChanged);
  NoteChange(true);
  ForceCompress = true;
  return true;
}

// --- The state machine ---------------------------------------------------------------

void TImageDocument::SetState(bool busy, TOpKind kind) {
  busy_ = busy;
  op_kind_ = kind;
  if (!busy) search_progress_.reset();
}

void TImageDocument::NoteChange(bool on) {
  if (on) {
    LastChangeTick = context_.ticks();
    ++ChangeCount;
  } else {
    ChangeCount = 0;
  }
  Stopped = false;
  if (ChangeCount == 0 || ChangeCount == 1) host_.Notify(TDocEvent::kStateChanged);
}

bool TImageDocument::IsDue() const {
  if (busy_ || ChangeCount <= 0 || (Stopped && !ForceCompress)) return false;
  if (ForceCompress) return true;
  uint32_t delay = static_cast<uint32_t>(std::max(0, context_.settings.ComprDelay));
  return TickDistance(context_.ticks(), LastChangeTick) > delay;
}

void TImageDocument::TakeSettingsSnapshot() { settings_facts_ = SettingsFacts(); }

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

void TImageDocument::StartCompression() {
  if (busy_ || source_.Empty()) return;
  if (!Resampled &&
      !ResampleNotNeeded(ResultJPEG.settings.Resample, source_.Width(), source_.Height())) {
    Resampled = true;
    StartResample(TResizeFrom::kDocument);
    return;
  }
  ChangeCount = 1;
  TakeSettingsSnapshot();
  SetState(true, TOpKind::kCompressing);
  progress_ = 0;
  ResultJPEG.SetPreparedSource(&source_);
  try {
    engine_.reset();  // the previous run ended long ago: it is never freed in its own end call
    engine_ = std::make_unique<TJPEGEngine>(ResultJPEG, context_.owner);
    engine_->OnEngineProgress = [this](TJPEGEngine&, TWorkStage stage, int percent) {
      OnCompressionProgress(stage, percent);
    };
    engine_->OnEnd = [this](TJPEGEngine& engine, const TWorkerOutcome&) {
      OnCompressionEnd(engine);
    };
    host_.Notify(TDocEvent::kResultRewriteStarting);
    engine_->Start(context_.settings.ComprPriority);
  } catch (const std::exception&) {
    engine_.reset();
    SetState(false, TOpKind::kCompressing);
    host_.Notify(TDocEvent::kResultChanged);  // nothing was rewritten after all
    host_.Warn(kNotEnoughResourcesWarning);
  }
}

void TImageDocument::OnCompressionProgress(TWorkStage stage, int percent) {
  progress_ = percent;
  bool decoding = stage == TWorkStage::kDecompressing;
  op_kind_ = decoding ? TOpKind::kDecompressing : TOpKind::kCompressing;
  // The worker waits while this runs, so the search's attempt count holds still.
  if (!decoding && ResultJPEG.settings.ComprRatio > 0)
    search_progress_ = ResultJPEG.MapProgress(percent);
  else
    search_progress_.reset();
  if (decoding) host_.Notify(TDocEvent::kResultChanged);
  host_.Notify(TDocEvent::kStateChanged);
}

void TImageDocument::OnCompressionEnd(const TJPEGEngine& engine) {
  // The engine is not read after this: what the host does on the
  // notifications may start the next run, which frees this one.
  const bool stopped = engine.Outcome().Aborted || engine.Aborting();
  if (!stopped) --ChangeCount;
  ForceCompress = false;
  SetState(false, TOpKind::kCompressing);
  progress_ = 0;
  Stopped = stopped;
  // What was wrong with the source stays said while the picture is open.
  warnings_ = load_warnings_;
  for (const std::string& message : ResultJPEG.MessageList)
    if (std::find(warnings_.begin(), warnings_.end(), message) == warnings_.end())
      warnings_.push_back(message);
  bool has_result = !ResultJPEG.Bitmap().Empty() && ResultJPEG.CompressedSize() > 0;
  if (has_result) {
    ResultSize = ResultJPEG.CompressedSize();
    Saved = false;
  } else {
    ResultSize = 0;
  }
  TakeSettingsSnapshot();
  host_.Notify(TDocEvent::kResultChanged);
  host_.Notify(TDocEvent::kStateChanged);
  if (!has_result && !stopped) host_.Warn(kNotEnoughResourcesWarning);
}

void TImageDocument::Stop() {
  if (!busy_) return;
  if (op_kind_ == TOpKind::kCompressing && engine_) engine_->Terminate();
  if (op_kind_ == TOpKind::kResampling && resampler_) resampler_->Terminate();
}

void TImageDocument::EndWorkBeforeEdit() {
  if (!busy_) return;
  if (op_kind_ != TOpKind::kResampling) Stop();
  host_.ProcessEventsUntil([this] { return !busy_; });
}

void TImageDocument::StartResample(TResizeFrom from, TResampleDone done) {
  if (busy_ || source_.Empty()) return;
  on_resample_done_ = std::move(done);
  SetState(true, TOpKind::kResampling);
  progress_ = 0;
  const ResampleSettings params =
      from == TResizeFrom::kDialog ? PendingResize : ResultJPEG.settings.Resample;
  try {
    resampler_.reset();
    pending_bitmap_ =
        CreateTargetBitmap(params, source_.Width(), source_.Height(), ResultJPEG.Limits);
    resampler_ = std::make_unique<TResampleEngine>(source_, params.Fidelity, params.Method,
                                                   pending_bitmap_, context_.owner);
    resampler_->OnProgress = [this](TResampleEngine&, TWorkStage, int percent) {
      OnResampleProgress(percent);
    };
    resampler_->OnEnd = [this](TResampleEngine& engine, const TWorkerOutcome&) {
      OnResampleEnd(engine);
    };
    resampler_->Start(context_.settings.ComprPriority);
  } catch (const std::exception&) {
    resampler_.reset();
    pending_bitmap_ = TBitmap();
    SetState(false, TOpKind::kCompressing);
    host_.Warn(kNotEnoughResourcesWarning);
  }
}

void TImageDocument::OnResampleProgress(int percent) {
  progress_ = percent;
  host_.Notify(TDocEvent::kStateChanged);
}

void TImageDocument::OnResampleEnd(const TResampleEngine& engine) {
  // What the handlers below may start frees this worker, so read it first.
  const bool failed = engine.Failed();
  const bool aborted = engine.Aborted();
  SetState(false, TOpKind::kCompressing);
  progress_ = 0;
  host_.Notify(TDocEvent::kStateChanged);
  TResampleDone done = on_resample_done_;
  if (!failed) {
    if (done) {
      done(*this);
    } else if (LoadResampled(*this) && IsDue()) {
      StartCompression();
    }
    // The callback may have started another resampling into it.
    if (!busy_) pending_bitmap_ = TBitmap();
    return;
  }
  pending_bitmap_ = TBitmap();
  if (!aborted) {
    host_.Warn(kNotEnoughResourcesWarning);
    return;
  }
  ForceCompress = false;
  Resampled = false;
  if (!done) Stopped = true;
}

// --- Queries ---------------------------------------------------------------------------

bool TImageDocument::HasResult() const { return !busy_ && ResultJPEG.CompressedSize() >= 1; }

const TBitmap& TImageDocument::ResultBitmap() const {
  static const TBitmap kNone;
  return ResultSize > 0 ? ResultJPEG.Bitmap() : kNone;
}

TDocumentFacts TImageDocument::Facts(bool fitted, bool can_crop) const {
  // A running worker reads the settings (and the search moves the
  // levels), so while one runs the facts come from its start.
  TDocumentFacts facts = busy_ ? settings_facts_ : SettingsFacts();
  facts.has_result = HasResult();
  facts.busy = busy_;
  facts.op_kind = op_kind_;
  facts.zoom = Zoom;
  facts.fitted = fitted;
  facts.arrangement = Arrangement;
  facts.quick_compare = QuickCompare;
  facts.tool = Tool;
  facts.selection_shape = SelShape;
  facts.can_crop = can_crop;
  facts.hide_selections = HideSelections;
  return facts;
}

// --- Saving ----------------------------------------------------------------------------

std::optional<std::string> TImageDocument::SaveTarget(const std::optional<std::string>& name,
                                                      bool temporary) {
  fs::path target = name ? fs::path(*name) : fs::path(Info.file_name);
  if (!source_is_jpeg_) return target.replace_extension(".jpg").string();
  // A JPEG keeps its own extension, ".jpeg" included.
  target.replace_extension(source_extension_.empty() ? ".jpg" : source_extension_);
  if (!name && !temporary && !OverwriteConfirmed &&
      host_.AskOnce(kConfirmOverwriteKey, kOverwriteQuestion) == TAnswer::kNo)
    return std::nullopt;
  return target.string();
}

void TImageDocument::KeepSourceDate(const fs::path& file) const {
  if (!KeepDate || !source_time_) return;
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
  if (!name && !fs::path(Info.file_name).has_parent_path()) return false;
  if (Stopped && host_.Ask(kNotAppliedQuestion, false) != TAnswer::kYes) return false;
  std::optional<std::string> target = SaveTarget(name, temporary);
  if (!target) return false;
  try {
    // The program asked its own overwrite question (or the save dialog did),
    // so the workflow's refusal to replace the source does not apply here.
    workflow_.Save(*target, {.Overwrite = true});
    KeepSourceDate(*target);
  } catch (const std::exception&) {
    host_.Warn(kCannotSaveWarning + *target);
    if (!temporary && !in_close_query_) host_.RequestClose();
    return false;
  }
  OverwriteConfirmed = true;
  if (temporary) return true;
  Saved = true;
  if (name) Info.file_name = *target;
  HasPath = true;
  host_.Notify(TDocEvent::kViewChanged);  // the title
  host_.Notify(TDocEvent::kStateChanged);
  return true;
}

bool TImageDocument::ExportBitmap(const std::string& file) {
  try {
    SaveBmpFile(source_, file);
    return true;
  } catch (const std::exception&) {
    host_.Warn(kCannotSaveWarning + file);
    return false;
  }
}

TBitmap TImageDocument::ClipboardBitmap(const std::optional<TRect>& pixels) const {
  if (!pixels) return As24Bit(source_);
  int left = std::min(pixels->left, pixels->right);
  int top = std::min(pixels->top, pixels->bottom);
  int width = std::abs(pixels->right - pixels->left);
  int height = std::abs(pixels->bottom - pixels->top);
  TBitmap part(width, height, TPixelFormat::pf24bit, RowOrder::kTopDown, ResultJPEG.Limits);
  int x1 = std::max(left, 0), y1 = std::max(top, 0);
  int x2 = std::min(left + width, source_.Width()), y2 = std::min(top + height, source_.Height());
  if (x2 > x1 && y2 > y1)
    StretchCopy(source_, x1, y1, x2 - x1, y2 - y1, part, x1 - left, y1 - top, x2 - x1, y2 - y1);
  return part;
}

// --- Closing ---------------------------------------------------------------------------

bool TImageDocument::CloseQuery() {
  if (busy_) host_.ProcessEventsUntil([this] { return !busy_; });
  if (HasResult() && !Saved && !Stopped && context_.settings.WarnToSave) {
    TAnswer answer = host_.Ask(SaveBeforeCloseQuestion(FileNameOf(Info.file_name)), true);
    if (answer == TAnswer::kCancel) return false;
    if (answer == TAnswer::kYes) {
      in_close_query_ = true;
      host_.RunSaveCommand();
      in_close_query_ = false;
      if (!Saved) return false;
    }
  }
  host_.Notify(TDocEvent::kClosing);
  return true;
}

}  // namespace qvx
