// TImageDocument: one opened picture of the desktop program without its
// window. It holds the source picture, the result engine with the working
// settings, the facts about the source, and the small state machine that
// decides when the picture is compressed again; it hands the work to a
// compression or resampling job and takes the result back on the owner's
// thread. Everything a person sees or answers goes through the host (the
// document window, or a fake in tests), and time comes from the context's
// tick clock, so every rule runs without a display or sleeping.
//
// All calls are made on the owner's thread, and none of them waits for a
// job. A job works on a copy of what it needs (the settings, selections and
// watermarks, and a shared read-only handle on the source) and posts one
// result back; an edit meanwhile changes the document at once, stops the job
// and forgets it, so its result is dropped when it arrives.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "batch/workflow.h"
#include "documents/app_settings.h"
#include "documents/command_state.h"
#include "documents/control_rules.h"
#include "documents/view_geometry.h"
#include "documents/watermark_edit.h"
#include "engine/jpeg_engine.h"
#include "imaging/bitmap.h"
#include "imaging/resample_engine.h"
#include "imaging/resample_settings.h"
#include "imaging/thread_support.h"
#include "io/picture.h"
#include "io/picture_loader.h"

namespace qvx {

// What the document tells its host. The first three are the window's
// notification kinds 0..2.
enum class TDocEvent : uint8_t {
  kViewChanged = 0,   // activated, or a zoom step
  kStateChanged = 1,  // changes pending, progress, a worker ended
  kClosing = 2,       // a close was accepted
  // The result view shows another picture, or the one being decoded: apply
  // the zoom again (the result view takes the source view's size) and
  // synchronise the scroll positions.
  kResultChanged,
  kGeometryChanged,  // a new source: apply the initial zoom
  kSelectionsChanged,
};

enum class TAnswer : uint8_t { kYes, kNo, kCancel, kSilenced };

// The document's window as the document sees it.
class TDocumentHost {
 public:
  virtual ~TDocumentHost() = default;
  virtual void Notify(TDocEvent event) = 0;
  // A warning box with the program's title. The host may show it later,
  // once the call that warned has returned.
  virtual void Warn(const std::string& text) = 0;
  // A question box with Yes and No, and Cancel when `cancel`.
  virtual TAnswer Ask(const std::string& text, bool cancel) = 0;
  // The message box with "Don't show this message again" under `key`;
  // kSilenced when the person silenced it before (which counts as Yes).
  virtual TAnswer AskOnce(const std::string& key, const std::string& text) = 0;
  // The Save command for this document: Save to its path when it has one,
  // else Save As with the dialog. The close query runs it on Yes.
  virtual void RunSaveCommand() = 0;
  // Starts the window's normal close path (which runs CloseQuery); asked
  // for after a failed save.
  virtual void RequestClose() = 0;
};

// What every document of the program shares. Everything referred to must
// outlive the documents.
struct TDocumentContext {
  const TFileFormatList& formats;
  const TOverlayContext* overlays = nullptr;  // fonts and picture loader for watermarks
  const TAppSettings& settings;
  TJobs& jobs;                      // the threads of the background work; they report to its owner
  std::function<uint32_t()> ticks;  // milliseconds, wrapping at 2^32
};

inline constexpr const char* kNotEnoughResourcesWarning =
    "There are not enough free resources in the system to proceed the current operation. ";
inline constexpr const char* kCannotLoadWarning = "Cannot load an image from  ";
inline constexpr const char* kCannotSaveWarning = "Cannot save file ";
inline constexpr const char* kNotAppliedQuestion =
    "Current compression parameters are not applied.\r\nSave the last resulting image ?";
inline constexpr const char* kOverwriteQuestion =
    "The source image is about to be replaced by the compressed image. The size, quality, or "
    "other values of the original image may be lost. Would you like to overwrite the source "
    "image?";

// The close query's question for a file name without folder.
std::string SaveBeforeCloseQuestion(const std::string& file_name);

// Elapsed milliseconds between two readings of a wrapping 32-bit tick
// counter, taken as the absolute value of their signed difference.
uint32_t TickDistance(uint32_t now, uint32_t then);

// Where the parameters of a resampling come from.
enum class TResizeFrom : uint8_t { kDocument, kDialog };

class TImageDocument {
  // First: the public ResultJPEG refers into the workflow.
  const TDocumentContext& context_;
  TDocumentHost& host_;
  TPictureWorkflow workflow_;  // owns the result engine

 public:
  // Runs when a resampling ended well; it may load a new document from
  // this one (LoadResampled). None: the document replaces its own source.
  using TResampleDone = std::function<void(TImageDocument&)>;

  // The working settings take the ratio-search limits and the maximum
  // optimisation from the settings, KeepDate the "keep original date" option.
  TImageDocument(const TDocumentContext& context, TDocumentHost& host);
  // Stops a running job and forgets it; never waits for it.
  ~TImageDocument();
  TImageDocument(const TImageDocument&) = delete;
  TImageDocument& operator=(const TImageDocument&) = delete;

  // --- Loading. Each returns false after warning the person; the host
  // then closes the window. ------------------------------------------------
  // The first file of a list; a JPEG is decoded here, on the owner's
  // thread (Busy, decompressing, a state notification per report: the host
  // repaints its status at once).
  bool LoadFiles(const std::vector<std::string>& names);
  // A picture the Open dialog has loaded, with its facts; the document then
  // knows its path.
  bool LoadOpened(TPicture&& picture, const TImageFileInfo& info);
  // A picture in memory (the clipboard, a crop): named "NoName" + number
  // unless the number is negative.
  bool LoadBitmap(const TBitmap& bitmap, int number);
  // The picture `other` has just resampled (`other` may be this document).
  bool LoadResampled(TImageDocument& other);
  // A copy of `other`, compressed at once.
  void LoadDuplicate(const TImageDocument& other);

  // --- The state machine ---------------------------------------------------
  // A parameter changed (on), or a control was touched without a change
  // (on = ChangeCount > 0) or the changes are dropped (off).
  void NoteChange(bool on);
  bool IsDue() const;
  // Resamples first when the resize settings ask for another size.
  void StartCompression();
  // The Stop command: a running compression or resampling is stopped at
  // once (the job ends on its own) and the document keeps what it had.
  void Stop();
  void StartResample(TResizeFrom from, TResampleDone done = {});
  // Before the working settings, selections, watermarks or marker texts
  // change: a running compression would give a result of the old ones, so it
  // is stopped and forgotten, and the document is no longer busy. Returns at
  // once. A resampling goes on: it reads none of them.
  void BeginEdit();

  // --- Saving and closing --------------------------------------------------
  // Writes the result to `name` or, without one, over the document's own
  // path, through a temporary file: a JPEG source's extension is kept
  // (".jpeg" stays), any other source's becomes ".jpg"; over the source
  // JPEG the overwrite question is asked once; a stopped result asks first.
  // Needs a result. False when the person declined or the save failed: the
  // old file is then as it was, the document stays unsaved, and (unless
  // temporary or inside the close query) the host is asked to close.
  // A temporary save changes nothing but OverwriteConfirmed.
  bool Save(const std::optional<std::string>& name, bool temporary = false);
  // Writes the source picture as a BMP file; warns and returns false when
  // it cannot.
  bool ExportBitmap(const std::string& file);
  // What Copy puts on the clipboard: the part of the source under a
  // rectangle in pixels (corners in any order; what lies outside the source
  // stays black), or the whole source without one.
  TBitmap ClipboardBitmap(const std::optional<TRect>& pixels) const;

  // Whether the window may close. A running compression is stopped first:
  // the question, if any, is about the result the person sees.
  bool CloseQuery();

  // --- Queries -------------------------------------------------------------
  bool Busy() const { return busy_; }
  TOpKind OpKind() const { return op_kind_; }
  int Progress() const { return progress_; }
  // The progress of the whole ratio search while a ratio is held.
  std::optional<int> SearchProgress() const { return search_progress_; }
  // Not busy, and the compressed stream holds at least one byte.
  bool HasResult() const;
  const TBitmap& Source() const;
  // The same picture, shared: what a job or a duplicate holds.
  const std::shared_ptr<const TBitmap>& SharedSource() const { return source_; }
  // The picture the result view shows (empty while ResultSize is 0).
  const TBitmap& ResultBitmap() const;
  bool SourceIsJpeg() const { return source_is_jpeg_; }
  // The codec's warnings of the last load and compression.
  const std::vector<std::string>& Warnings() const { return warnings_; }
  // The facts the command rules need; `fitted` and `can_crop` come from
  // the views and the selections.
  TDocumentFacts Facts(bool fitted = true, bool can_crop = false) const;

  // --- State -----------------------------------------------------------------
  // The views' zoom in percent and their arrangement: the document's own,
  // so that a duplicate opens as its original is shown.
  int Zoom() const { return zoom_; }
  void SetZoom(int zoom);  // ignores a zoom below 1
  TArrangement Arrangement() const { return arrangement_; }
  void SetArrangement(TArrangement arrangement) { arrangement_ = arrangement; }
  // False for a duplicate, which keeps its original's zoom.
  bool TakesInitialZoom() const { return takes_initial_zoom_; }

  // The result engine: its settings, selections, watermarks and marker
  // texts are what a compression reads. Change them only after BeginEdit;
  // the controls change them through the edits below.
  TJPEGImage& ResultJPEG;
  const TJPEGImage& Result() const { return ResultJPEG; }
  const TWorkingSettings& Settings() const { return ResultJPEG.settings; }

  // --- Settings edits. Each is an edit: a running pass is stopped, and the
  // change is recorded (a value equal to the stored one keeps a pending
  // change and otherwise clears it). -------------------------------------
  // A level slider of `area` moved to `position` (the compression level,
  // 101 − quality). While the area is tied the partner slider follows
  // (when it can move: `partner_enabled`); the result says where to.
  TLevelEdit SetLevel(TArea area, TChannel channel, int position, bool partner_enabled);
  // The selected area's threshold slider.
  bool SetThreshold(int position);
  // An equalizer band slider of `area`.
  bool SetBand(TArea area, int band, int position);
  // The hold-ratio button is `down` with `box_text` in the ratio box;
  // nothing is recorded when the box holds no number (nullopt).
  std::optional<THoldRatioEdit> HoldRatio(bool down, std::string_view box_text);
  // A reset button: whether the group changed.
  bool ResetSettings(TResetGroup group);
  // A prefilter button of `tag` went down or up: whether the picture changes.
  bool PressPrefilter(TArea area, int tag, bool down);
  // A prefilter slider moved; its prefilter becomes the active one.
  TPrefilterSliderEdit SetPrefilterLevel(TArea area, int tag, int position);
  // The prefilter radius; it counts only while a prefilter is active.
  bool SetRadius(TArea area, int radius);

  // The source file's facts (made up for a picture without a file).
  const TImageFileInfo& Info() const { return info_; }
  // The size of the last result's stream (0 while there is none).
  int64_t ResultSize() const { return result_size_; }
  // Nothing changed since the last save (or load).
  bool Saved() const { return saved_; }
  // The document has a file of its own to save over.
  bool HasPath() const { return has_path_; }
  // The person has allowed the result to replace the source JPEG.
  bool OverwriteConfirmed() const { return overwrite_confirmed_; }
  // The last compression was stopped before it ended.
  bool Stopped() const { return stopped_; }
  // The picture is the result of a resampling.
  bool Resampled() const { return resampled_; }

  // Edits not yet compressed: counts the touches since the last start.
  int32_t ChangeCount() const { return change_count_; }
  // When the newest change was noted, on the context's clock.
  uint32_t LastChangeTick() const { return last_change_tick_; }
  // Makes the document due at once, without waiting for the change delay.
  void RequestCompression() { force_compress_ = true; }
  bool CompressionRequested() const { return force_compress_; }
  // The picture shown before the current result is kept for the next
  // compression to decode into, while the person is still at work on the
  // document; once the document has been left alone for a while it is freed.
  // Returns whether it was freed.
  bool FreeSpareResultWhenIdle();
  static constexpr uint32_t kSpareResultKeepMs = 10'000;

  // Applies a profile to the working settings as an edit that compresses
  // at once (the kept profile carried over from another document).
  void ApplyKeptProfile(const TJPEGProfile& profile);
  // Marks that a profile has been applied (the startup profile is then not
  // applied again).
  void MarkProfileApplied() { profile_applied_ = true; }
  bool ProfileApplied() const { return profile_applied_; }

  // The size the next compression resamples to first.
  const ResampleSettings& PendingResize() const { return pending_resize_; }
  void SetPendingResize(const ResampleSettings& settings) { pending_resize_ = settings; }

  // Whether a file save keeps the source file's date.
  bool KeepDate() const { return keep_date_; }
  void SetKeepDate(bool keep) { keep_date_ = keep; }
  // The sampling precision kept while the result is gray, restored when
  // colour returns.
  uint8_t SavedPrecision() const { return saved_precision_; }
  void SetSavedPrecision(uint8_t precision) { saved_precision_ = precision; }

  // Whether an area's luma and chroma levels move together.
  bool Tied(bool selected_area) const { return selected_area ? sel_tied_ : base_tied_; }
  void SetTied(bool selected_area, bool tied) { (selected_area ? sel_tied_ : base_tied_) = tied; }

  // The watermark the panel edits: an index into the result's list, or 0
  // when the list is empty.
  int32_t CurrentWatermark() const { return current_watermark_; }
  // Picks a watermark; an index outside the list picks the first.
  void SelectWatermark(int32_t index);
  // Adds a watermark at the end of the list (an edit) and picks it.
  void AddWatermark();
  // Deletes the picked watermark (an edit) and picks its neighbour. False
  // when there is none.
  bool DeleteCurrentWatermark();
  // The picked watermark, or none while the list is empty.
  const TOverlay* EditedWatermark() const;
  // Applies one change of the watermark panel to the picked watermark as an
  // edit: a running pass is stopped, the watermark is marked for what it
  // renders again, and the change is recorded (an equal value keeps a
  // pending change and otherwise clears it). Returns whether the watermark
  // changed; nothing happens without a picked watermark or for ignored
  // input (WatermarkChangeApplies).
  bool EditWatermark(const TWatermarkChange& change);

  // The mouse tool of the views and the shape the selection tool draws.
  TTool Tool() const { return tool_; }
  void SetTool(TTool tool) { tool_ = tool; }
  TSelUnitKind SelShape() const { return sel_shape_; }
  void SetSelShape(TSelUnitKind shape) { sel_shape_ = shape; }
  // Quick Compare shows the source in the result view while held.
  bool QuickCompare() const { return quick_compare_; }
  void SetQuickCompare(bool on) { quick_compare_ = on; }
  bool HideSelections() const { return hide_selections_; }
  void SetHideSelections(bool hide) { hide_selections_ = hide; }

 private:
  void BeginLoad(TOpKind kind);
  bool FailLoad(const std::string& warning);
  bool FinishLoad(bool made_up_info, const std::string& format_description);
  void MakeUpInfo(const std::string& format_description);
  // Opens a source as qvx does: `read` loads or adopts the file, then the
  // workflow decodes it, takes its settings over and turns it upright.
  bool LoadThroughWorkflow(const std::string& name, TOpKind kind,
                           const std::function<void()>& read);
  TStepProgress DecodeProgress();

  // Stops the running job and forgets it: its reports and its result are
  // dropped when they arrive.
  void ForgetJob();
  // Whether a report or result of the job started as `serial` is still wanted.
  bool IsCurrentJob(uint64_t serial) const { return job_ && serial == job_serial_; }
  // Runs `start` (which starts a job and returns its control) with closures
  // that reach this document's handlers while it lives and the job is its
  // current one.
  template <class JobResult>
  void StartJob(std::function<JobResult(TJobControl&)> work,
                void (TImageDocument::*on_progress)(const TJobProgress&),
                void (TImageDocument::*on_end)(JobResult));

  void OnCompressionProgress(const TJobProgress& progress);
  void OnCompressionEnd(TCompressionResult result);
  void OnResampleProgress(const TJobProgress& progress);
  void OnResampleEnd(TResampleResult result);
  void ResampleStopped();
  void SetState(bool busy, TOpKind kind);

  std::optional<std::string> SaveTarget(const std::optional<std::string>& name, bool temporary);
  void KeepSourceDate(const std::filesystem::path& file) const;
  TDocumentFacts SettingsFacts() const;
  void SetSource(TBitmap picture);
  TBitmap spare_result_;  // see FreeSpareResultWhenIdle
  uint32_t result_tick_ = 0;
  // Notes an edit the way a control records one: a real change when it
  // `differs`; an equal value keeps a pending change and otherwise clears.
  void RecordEdit(bool differs);

  std::shared_ptr<const TBitmap> source_;
  TImageFileInfo info_;
  TTool tool_ = TTool::kMove;
  TSelUnitKind sel_shape_ = kSelRectangle;
  int32_t change_count_ = 0;
  uint32_t last_change_tick_ = 0;
  bool force_compress_ = false;
  bool stopped_ = false;
  int64_t result_size_ = 0;
  bool saved_ = true;
  bool has_path_ = false;
  bool overwrite_confirmed_ = false;
  bool keep_date_ = true;
  bool profile_applied_ = false;
  bool resampled_ = false;
  ResampleSettings pending_resize_;
  bool base_tied_ = false, sel_tied_ = false;
  uint8_t saved_precision_ = 0;
  int32_t current_watermark_ = 0;
  bool quick_compare_ = false, hide_selections_ = false;
  int zoom_ = kActualSizeZoom;
  TArrangement arrangement_ = kSideBySide;
  bool takes_initial_zoom_ = true;
  bool source_is_jpeg_ = false;
  std::string source_extension_;  // ".jpeg" etc. of a JPEG source file
  std::optional<std::filesystem::file_time_type> source_time_;
  std::vector<std::string> warnings_;
  std::vector<std::string> load_warnings_;  // the source's, kept for every later pass

  bool busy_ = false;
  TOpKind op_kind_ = TOpKind::kCompressing;
  int progress_ = 0;
  std::optional<int> search_progress_;

  TBitmap pending_bitmap_;  // a finished resampling's picture, until it is loaded
  TResampleDone on_resample_done_;
  bool in_close_query_ = false;
  // Counts the edits; a result made before the newest one is dropped.
  uint64_t generation_ = 0;
  std::shared_ptr<TJobControl> job_;  // the running compression or resampling
  uint64_t job_serial_ = 0;
  std::shared_ptr<TImageDocument*> alive_ = std::make_shared<TImageDocument*>(this);
};

}  // namespace qvx
