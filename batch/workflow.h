// One picture file's way to a saved JPEG, written once for every front end
// (qvx compress, the batch, the desktop document): open the source (load the
// file, decode a JPEG, take over the source's settings), apply a profile,
// resize when the settings ask for another size, compress (holding a ratio
// when one is set) and save without ever leaving a half-written file.
//
// Each step is a call of its own, so a front end can run them one at a time
// with its own progress display and stop checks between them (the batch
// loads the profile on its owner's thread, the desktop compresses on a
// worker); RunPictureWorkflow runs them all in order. The source picture is
// kept apart from the engine and handed to it as its prepared source, as a
// document keeps its source beside its result.
#pragma once

#include <array>
#include <ctime>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/jpeg_image.h"
#include "imaging/bitmap.h"
#include "imaging/overlay.h"
#include "imaging/resampler.h"
#include "io/format_registry.h"
#include "io/picture.h"
#include "io/picture_loader.h"

namespace qvx {

// Progress of a step in percent. It may throw EAbort to stop the step.
using TStepProgress = std::function<void(int percent)>;

struct TSaveOptions {
  bool CreateFolders = false;   // make the result's missing folders first
  // Give the result the source's modification and access times, as they
  // were before the source was read (jpegoptim -p, cp -p).
  bool KeepSourceTime = false;
  // Replace the source itself or a file that is not a JPEG; a front end
  // sets it only when the user said so.
  bool Overwrite = false;
  // Keep a JPEG source's own bytes when the compressed result is not
  // smaller (a recompression that saves nothing only loses detail):
  // a source saved over itself is left alone, any other target gets a copy
  // of the source file. Other sources are always compressed.
  bool SkipIfLarger = false;
  // When set, the result is written whole into this group and gets its name (and the
  // source's time) only at the group's Commit.
  TGroupedWrites* Group = nullptr;
};

// What a result file holds, so that only a file of the same kind is
// replaced without asking.
enum class TResultKind { kJpeg, kPng, kBmp };

// What writing the result `result` of `source` could destroy, told apart
// because each case has its own way out: a folder, a pipe or a device is
// never replaced; the source file itself, a read-only file and an existing
// file whose content is not of the result's `kind` (an empty file holds
// nothing to lose) are replaced only when the user says so.
enum class TResultClash { kNone, kFolder, kNotRegularFile, kOwnSource, kReadOnly, kOtherContent };
TResultClash ResultClashOf(const std::filesystem::path& source, const std::filesystem::path& result,
                           TResultKind kind = TResultKind::kJpeg);
// "is a folder", "would replace its own source", "is read-only", "would
// replace a file that is not a PNG"...; empty for kNone.
std::string ResultClashText(TResultClash clash, TResultKind kind = TResultKind::kJpeg);
// Whether --overwrite lets the result replace what is there.
inline bool OverwriteAllows(TResultClash clash) {
  return clash != TResultClash::kFolder && clash != TResultClash::kNotRegularFile;
}
// The clash as one sentence about `result` ("The result R is read-only"),
// empty when the result may be written.
std::string ResultRefusal(const std::filesystem::path& source, const std::filesystem::path& result,
                          TResultKind kind = TResultKind::kJpeg);

// The warning for an engine that drops the ICC profile of its JPEG source
// (kKeepIcc not set) when that profile is not sRGB (IsSrgbIccProfile): a
// viewer then shows the result as sRGB and its colours shift. Empty when
// nothing is lost.
std::string DroppedIccProfileWarning(const TJPEGImage& image);

// The warning for an engine that keeps its source's ICC profile (kKeepIcc)
// but whose result is of another colour space than the profile is made for
// (a CMYK profile on a colour result, an RGB one on a gray result), so the
// profile was left out: "... made for CMYK and the result is RGB ...".
// Empty when nothing was left out.
std::string MismatchedIccProfileWarning(const TJPEGImage& image);

// Why `file` cannot be a source: missing, or a folder. Empty otherwise.
std::string SourceRefusal(const std::filesystem::path& file);

class TPictureWorkflow {
 public:
  // `formats` must outlive the workflow: it loads the source and, unless
  // the program passes its own `overlays` (fonts and picture loader, which
  // must then outlive the workflow too), the pictures of graphic watermarks.
  explicit TPictureWorkflow(const TFileFormatList& formats,
                            const TOverlayContext* overlays = nullptr);
  TPictureWorkflow(const TPictureWorkflow&) = delete;
  TPictureWorkflow& operator=(const TPictureWorkflow&) = delete;

  // --- Opening: Load, Decode, TakeOverSourceSettings ------------------------
  // Reads the file with LoadPictureFile and remembers its modification time;
  // a JPEG is not decoded yet. Throws EFOpenError for a missing file or a
  // folder, the loader's errors otherwise.
  void Load(const std::filesystem::path& file, const GraphicLoadOptions& options = {});
  // Decodes a JPEG source (the codec's warnings go to Warnings()) and makes
  // the picture the source. Throws EInvalidGraphic for an empty picture,
  // EAbort when `progress` stopped the decode, the codec's errors otherwise.
  void Decode(const TStepProgress& progress = {});
  // After Decode, hands a JPEG source's settings to Image(): with `adopt`
  // (no profile was put on the result before), its marker texts, restart
  // interval, progressive and gray flags and its precision; always its
  // resolution. Other sources hand over the resolution their file states,
  // if any. Releases the loaded file.
  void TakeOverSourceSettings(bool adopt);
  // In place of Load: a picture already read from `info.file_name` (the
  // Open dialog's), whole even when it was read for a reduced preview.
  void Adopt(TPicture&& picture, const TImageFileInfo& info);
  // Load, Decode and TakeOverSourceSettings in one.
  void Open(const std::filesystem::path& file, bool adopt, const TStepProgress& progress = {});

  // --- Working on the source ------------------------------------------------
  // Reads a profile file over Image()'s settings and applies it; a watermark
  // picture named by a relative path is taken from the profile's folder when
  // it is there. Throws the profile's errors with Image() unchanged.
  void ApplyProfileFile(const std::filesystem::path& profile);
  // Turns the source upright as its EXIF orientation says, unless Image()
  // keeps the EXIF block (whose tag then still says how to show it); the
  // resolution's sides swap with the picture's. True when it turned.
  bool OrientUpright();
  // The same whatever is kept, for a front end that shows the picture: a
  // kept EXIF block then says "as stored" (1), so that no viewer turns the
  // upright result again.
  bool TurnUpright();
  // True when Image()'s resize settings ask for another size than the source's.
  bool ResizeNeeded() const;
  // Resizes the source when ResizeNeeded(); true when it did. Throws EAbort when `progress` stopped
  // it (the source is then unchanged), the resampler's errors otherwise.
  bool ResizeIfAsked(const ResampleProgress& progress = {});
  // Sets Image()'s held ratio to the one that gives a file of about `bytes`:
  // the source's 24-bit size (after any resizing) over `bytes`, kept within
  // the ratios the search takes (1..10000); and `bytes` as its SizeLimit,
  // so the result never has more (Compress fails when even the lowest
  // levels give more).
  void HoldTargetSize(uint64_t bytes);
  // Compresses the source with Image()'s settings, holding the ratio when
  // one is set; the codec's warnings go to Warnings(), and so do
  // DroppedIccProfileWarning's and MismatchedIccProfileWarning's. Throws EAbort when
  // `progress` stopped it, and EGraphicCompression when no data came out.
  void Compress(const TStepProgress& progress = {});
  // Writes the compressed data to `file` through a temporary file beside it.
  // Throws EFCreateError, before anything is written, when ResultRefusal
  // refuses the file and the options do not say Overwrite.
  void Save(const std::filesystem::path& file, const TSaveOptions& options = {});
  // After Save: true when the source's bytes were kept (SkipIfLarger).
  bool KeptSource() const { return kept_source_; }
  // The source file's size in bytes (0 when it could not be read).
  uint64_t SourceFileSize() const { return source_size_; }
  // Drops the source picture, e.g. once the result is compressed.
  void ReleaseSource();

  // --- What the steps made --------------------------------------------------
  // The result engine: the working settings, then the compressed data.
  TJPEGImage& Image() { return image_; }
  const TJPEGImage& Image() const { return image_; }
  const TBitmap& Source() const { return source_; }
  // Hands the source picture over, leaving none.
  TBitmap TakeSource() { return std::exchange(source_, TBitmap()); }
  const TImageFileInfo& Info() const { return info_; }
  bool SourceIsJpeg() const { return source_is_jpeg_; }
  // The codec's warnings about this file, in the order they came: the
  // source's decode first, then the compression's.
  const std::vector<std::string>& Warnings() const { return warnings_; }
  // True when the source's decode gave warnings: the file is damaged (cut
  // short, corrupt data) and what could not be read was filled in.
  bool SourceDamaged() const { return source_damaged_; }

 private:
  // Puts a source file's stated resolution on Image() in whole dots per inch.
  void TakeOverResolution(const TStatedResolution& resolution);

  const TFileFormatList& formats_;
  TOverlayContext own_overlays_;
  TPicture picture_;
  TImageFileInfo info_;
  std::filesystem::path source_path_;
  uint64_t source_size_ = 0;
  bool kept_source_ = false;
  std::optional<std::array<std::timespec, 2>> source_times_;  // access, modification
  bool source_is_jpeg_ = false;
  TBitmap source_;
  std::optional<TStatedResolution> stated_resolution_;
  int source_orientation_ = 1;  // of a source that is not a JPEG
  TJPEGImage image_;
  std::vector<std::string> warnings_;
  bool source_damaged_ = false;
};

// A whole run from a file to a saved result.
struct TWorkflowRequest {
  std::filesystem::path Source;
  std::filesystem::path Result;
  std::filesystem::path Profile;  // empty: none
  // Runs after the profile and before resizing: settings of the caller's
  // own that override the profile's.
  std::function<void(TJPEGImage&)> AdjustSettings;
  TSaveOptions Save;
  // A file size in bytes to hold after resizing (0: none); it overrides the
  // ratio of the profile and of AdjustSettings.
  uint64_t TargetSize = 0;
  // Turn a JPEG source upright as its EXIF orientation says, after
  // AdjustSettings (see OrientUpright).
  bool AutoOrient = true;
  // Progress of the source's decode and of the compression (may be empty).
  TStepProgress DecodeProgress, CompressProgress;
};

// Open (the source's settings taken over), the profile, the caller's
// adjustments, resizing when asked, compression and saving, in that order.
// A result the save would refuse is refused before the source is read.
void RunPictureWorkflow(TPictureWorkflow& workflow, const TWorkflowRequest& request);

}  // namespace qvx
