#include "batch/workflow.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <fstream>
#include <limits>
#include <span>
#include <system_error>
#include <utility>

#include "engine/exif.h"
#include "engine/icc_profile.h"
#include "engine/profile_binding.h"
#include "imaging/errors.h"
#include "imaging/files.h"
#include "imaging/orientation.h"
#include "imaging/resample_params.h"
#include "imaging/rounding.h"
#include "io/jpeg_graphic.h"
#include "io/overlay_picture_loader.h"

namespace qvx {
namespace fs = std::filesystem;

namespace {

// The engine's progress handler for one step, remembering whether the
// step's progress stopped it: the engine ends a stopped decode or
// compression quietly, and the caller must still learn of the stop.
class StopAwareProgress {
 public:
  explicit StopAwareProgress(const TStepProgress& progress) : progress_(progress) {}

  TProgressHandler Handler() {
    if (!progress_) return {};
    return [this](auto, int percent, auto, const auto&) {
      try {
        progress_(percent);
      } catch (const EAbort&) {
        stopped_ = true;
        throw;
      }
    };
  }
  void ThrowIfStopped() const {
    if (stopped_) throw EAbort();
  }

 private:
  const TStepProgress& progress_;
  bool stopped_ = false;
};

// Installs a progress handler on an engine for one step and restores the
// one it had afterwards.
class ScopedProgressHandler {
 public:
  ScopedProgressHandler(TJPEGImage& image, TProgressHandler handler)
      : image_(image), saved_(std::exchange(image.OnProgress, std::move(handler))) {}
  ~ScopedProgressHandler() { image_.OnProgress = std::move(saved_); }
  ScopedProgressHandler(const ScopedProgressHandler&) = delete;
  ScopedProgressHandler& operator=(const ScopedProgressHandler&) = delete;

 private:
  TJPEGImage& image_;
  TProgressHandler saved_;
};

void Append(std::vector<std::string>& to, const std::vector<std::string>& messages) {
  to.insert(to.end(), messages.begin(), messages.end());
}

// True when the file starts as every file of `kind` does: a JPEG with SOI
// and a marker, a PNG with its signature, a BMP with "BM".
bool StartsLike(const fs::path& file, TResultKind kind) {
  static constexpr unsigned char kJpeg[] = {0xFF, 0xD8, 0xFF};
  static constexpr unsigned char kPng[] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  static constexpr unsigned char kBmp[] = {'B', 'M'};
  using Bytes = std::span<const unsigned char>;
  const Bytes start = kind == TResultKind::kPng   ? Bytes(kPng)
                      : kind == TResultKind::kBmp ? Bytes(kBmp)
                                                  : Bytes(kJpeg);
  std::ifstream in(file, std::ios::binary);
  unsigned char head[sizeof kPng] = {};
  in.read(reinterpret_cast<char*>(head), static_cast<std::streamsize>(start.size()));
  return static_cast<size_t>(in.gcount()) == start.size() &&
         std::equal(start.begin(), start.end(), head);
}

// A file's access and modification times, to the nanosecond; none when
// the file cannot be read.
std::optional<std::array<std::timespec, 2>> FileTimesOf(const fs::path& file) {
  struct stat st {};
  if (::stat(file.c_str(), &st) != 0) return std::nullopt;
  return std::array<std::timespec, 2>{st.st_atim, st.st_mtim};
}

const char* KindName(TResultKind kind) {
  return kind == TResultKind::kPng ? "PNG" : kind == TResultKind::kBmp ? "BMP" : "JPEG";
}

// True when this process may not write the file (root may write any file,
// so a file without any write bit counts as read-only for root too).
bool IsReadOnly(const fs::path& file, const fs::file_status& status) {
  constexpr fs::perms kWrite = fs::perms::owner_write | fs::perms::group_write |
                               fs::perms::others_write;
  if ((status.permissions() & kWrite) == fs::perms::none) return true;
  return ::access(file.c_str(), W_OK) != 0 && errno == EACCES;
}

// A description from the file, safe to print on one line of a terminal.
std::string PrintableDescription(std::string_view text) {
  constexpr size_t kMostShown = 64;
  std::string shown(text.substr(0, kMostShown));
  for (char& c : shown)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
  return shown;
}

}  // namespace

std::string DroppedIccProfileWarning(const TJPEGImage& image) {
  const std::string& profile = image.IccProfile;
  if (profile.empty() || (image.settings.KeepJPEGDataMask & kKeepIcc) || IsSrgbIccProfile(profile))
    return {};
  const std::string description = IccProfileDescription(profile);
  const std::string named =
      description.empty() ? "" : " \"" + PrintableDescription(description) + "\"";
  return "The source's ICC profile" + named +
         " is not sRGB and is not kept: the result's colours will look different";
}

std::string MismatchedIccProfileWarning(const TJPEGImage& image) {
  const std::string& profile = image.IccProfile;
  if (profile.empty() || !(image.settings.KeepJPEGDataMask & kKeepIcc) || !image.HasJPEGData() ||
      IccProfileFitsOutput(profile, image.DataIsGray()))
    return {};
  return "The source's ICC profile is made for " + IccColourSpace(profile) + " and the result is " +
         std::string(OutputColourSpace(image.DataIsGray())) + ": the profile is not kept";
}

TResultClash ResultClashOf(const fs::path& source, const fs::path& result, TResultKind kind) {
  std::error_code error;
  const fs::file_status status = fs::status(result, error);
  if (error || !fs::exists(status)) return TResultClash::kNone;
  if (fs::is_directory(status)) return TResultClash::kFolder;
  if (fs::equivalent(source, result, error) && !error) return TResultClash::kOwnSource;
  // A pipe or a device is no file to replace (and reading a pipe's start
  // would wait for a writer).
  if (!fs::is_regular_file(status)) return TResultClash::kNotRegularFile;
  if (IsReadOnly(result, status)) return TResultClash::kReadOnly;
  // An empty file holds nothing to lose.
  if (fs::file_size(result, error) == 0 && !error) return TResultClash::kNone;
  if (!StartsLike(result, kind)) return TResultClash::kOtherContent;
  return TResultClash::kNone;
}

std::string ResultClashText(TResultClash clash, TResultKind kind) {
  switch (clash) {
    case TResultClash::kNone: return {};
    case TResultClash::kFolder: return "is a folder";
    case TResultClash::kNotRegularFile: return "is not a regular file";
    case TResultClash::kOwnSource: return "would replace its own source";
    case TResultClash::kReadOnly: return "is read-only";
    case TResultClash::kOtherContent:
      return std::string("would replace a file that is not a ") + KindName(kind);
  }
  return {};
}

std::string ResultRefusal(const fs::path& source, const fs::path& result, TResultKind kind) {
  const TResultClash clash = ResultClashOf(source, result, kind);
  if (clash == TResultClash::kNone) return {};
  return "The result " + result.string() + " " + ResultClashText(clash, kind);
}

std::string SourceRefusal(const fs::path& file) {
  std::error_code error;
  const fs::file_status status = fs::status(file, error);
  if (!fs::exists(status)) return "No such file";
  if (fs::is_directory(status)) return "Is a folder, not a picture file";
  return {};
}

TPictureWorkflow::TPictureWorkflow(const TFileFormatList& formats, const TOverlayContext* overlays)
    : formats_(formats) {
  if (!overlays) {
    own_overlays_.LoadPicture = MakeOverlayPictureLoader(formats_);
    overlays = &own_overlays_;
  }
  image_.OverlayContext = overlays;
  image_.SetPreparedSource(&source_);
}

void TPictureWorkflow::Load(const fs::path& file, const GraphicLoadOptions& options) {
  picture_.Clear();
  source_ = TBitmap();
  warnings_.clear();
  kept_source_ = false;
  if (std::string why = SourceRefusal(file); !why.empty())
    throw EFOpenError("Cannot open file " + file.string() + ": " + why);
  source_path_ = file;
  // Read before anything is written: the result may replace the source.
  std::error_code error;
  const uintmax_t size = fs::file_size(file, error);
  source_size_ = error ? 0 : static_cast<uint64_t>(size);
  source_times_ = FileTimesOf(file);
  LoadPictureFile(formats_, picture_, file, info_, std::nullopt, options);
  source_is_jpeg_ = dynamic_cast<TJpegGraphic*>(picture_.Graphic()) != nullptr;
}

void TPictureWorkflow::Adopt(TPicture&& picture, const TImageFileInfo& info) {
  picture_ = std::move(picture);
  info_ = info;
  source_ = TBitmap();
  warnings_.clear();
  kept_source_ = false;
  source_path_ = info.file_name;
  std::error_code error;
  const uintmax_t size = fs::file_size(source_path_, error);
  source_size_ = error ? 0 : static_cast<uint64_t>(size);
  source_times_ = FileTimesOf(source_path_);
  auto* jpeg = dynamic_cast<TJpegGraphic*>(picture_.Graphic());
  source_is_jpeg_ = jpeg != nullptr;
  // A preview may have asked for a reduced decode; the source is the whole picture.
  if (jpeg)
    jpeg->PrepareReducedDecode(std::numeric_limits<int>::max(), std::numeric_limits<int>::max());
}

void TPictureWorkflow::Decode(const TStepProgress& progress) {
  if (!picture_.Graphic()) throw EInvalidGraphicOperation("No picture has been loaded");
  // A new picture: fresh compressed data, and a ratio search that does not
  // start warm from another picture's levels.
  image_.AssignBitmap(TBitmap());
  stated_resolution_.reset();
  source_damaged_ = false;
  if (auto* jpeg = dynamic_cast<TJpegGraphic*>(picture_.Graphic())) {
    TJPEGImage& decoder = jpeg->Image();
    StopAwareProgress stops(progress);
    {
      ScopedProgressHandler scoped(decoder, stops.Handler());
      jpeg->Bitmap();
    }
    stops.ThrowIfStopped();
    Append(warnings_, decoder.MessageList);
    source_damaged_ = !decoder.MessageList.empty();
    // The source engine keeps its settings for TakeOverSourceSettings; its
    // pixels move over.
    source_ = std::move(decoder.Bitmap());
  } else {
    stated_resolution_ = picture_.Graphic()->StatedResolution();
    source_ = picture_.Graphic()->TakeBitmap();
    picture_.Clear();
  }
  if (source_.Empty()) throw EInvalidGraphic("The picture is empty");
}

namespace {

// The EXIF orientation of a JPEG's APP1 block; 1 (as stored) when there is
// none or the block cannot be read.
int ExifOrientationOf(const TJPEGImage& jpeg) {
  if (!jpeg.ExifPresent()) return 1;
  const TEXIFInfo exif(jpeg.MarkerTexts[kExifMarkerText]);
  const TTagEntry* tag = exif.FindTag("Orientation");
  if (!tag || tag->Directory != TExifDirectory::kImage) return 1;
  return static_cast<int>(tag->Value);
}

}  // namespace

void TPictureWorkflow::TakeOverSourceSettings(bool adopt) {
  source_orientation_ = 1;
  if (auto* jpeg = dynamic_cast<TJpegGraphic*>(picture_.Graphic())) {
    AdoptSourceSettings(image_, jpeg->Image(), adopt);
    source_orientation_ = ExifOrientationOf(jpeg->Image());
  } else if (stated_resolution_) {
    TakeOverResolution(*stated_resolution_);
  }
  picture_.Clear();
}

void TPictureWorkflow::TakeOverResolution(const TStatedResolution& resolution) {
  // JFIF densities are whole dots per inch from 1 to 65535.
  auto density = [](double dpi) { return static_cast<int>(Round(std::clamp(dpi, double{kMinDpi}, double{kMaxJfifDensity}))); };
  TWorkingSettings& s = image_.settings;
  s.DensityUnit = 1;
  s.XDensity = density(resolution.x);
  s.YDensity = density(resolution.y);
}

void TPictureWorkflow::Open(const fs::path& file, bool adopt, const TStepProgress& progress) {
  Load(file);
  Decode(progress);
  TakeOverSourceSettings(adopt);
}

void TPictureWorkflow::ApplyProfileFile(const fs::path& profile) {
  qvx::ApplyProfileFile(image_, profile);
  // A profile travels with its watermark pictures: a relative name is
  // looked for beside the profile first, then from the working folder.
  for (const auto& watermark : image_.WatermarkList) {
    if (watermark->Type != kOverlayGraphic || watermark->ImageFileName.empty()) continue;
    const fs::path name = watermark->ImageFileName;
    if (name.is_absolute()) continue;
    std::error_code error;
    const fs::path beside = profile.parent_path() / name;
    if (fs::is_regular_file(beside, error)) {
      watermark->ImageFileName = beside.string();
      watermark->DirtyFlags |= TOverlay::kDirtyPicture;
    }
  }
}

bool TPictureWorkflow::ResizeNeeded() const {
  return !ResampleNotNeeded(image_.settings.Resample, source_.Width(), source_.Height());
}

bool TPictureWorkflow::OrientUpright() {
  if (image_.settings.KeepJPEGDataMask & kKeepExif) return false;
  return TurnUpright();
}

bool TPictureWorkflow::TurnUpright() {
  if (!OrientationTurns(source_orientation_)) return false;
  source_ = OrientedBitmap(source_, source_orientation_);
  if (OrientationSwapsSides(source_orientation_))
    std::swap(image_.settings.XDensity, image_.settings.YDensity);
  source_orientation_ = 1;
  if (image_.ExifPresent()) {
    TEXIFInfo exif(image_.MarkerTexts[kExifMarkerText]);
    if (exif.SetExifTag("Orientation", 1)) image_.MarkerTexts[kExifMarkerText] = exif.ExifBlock();
  }
  return true;
}

bool TPictureWorkflow::ResizeIfAsked(const ResampleProgress& progress) {
  if (!ResizeNeeded()) return false;
  const ResampleSettings& resize = image_.settings.Resample;
  TBitmap target = CreateTargetBitmap(resize, source_.Width(), source_.Height(), image_.Limits);
  Resample(source_, target, resize.Method, progress, resize.Fidelity);
  source_ = std::move(target);
  return true;
}

void TPictureWorkflow::HoldTargetSize(uint64_t bytes) {
  if (bytes == 0) throw EQvxError("A target size must be at least one byte");
  // The bounds of the ratios a held search accepts.
  constexpr double kLowestRatio = 1, kHighestRatio = 10000;
  const double raw_size = static_cast<double>(source_.Width()) * source_.Height() * 3;
  const double ratio = raw_size / static_cast<double>(bytes);
  image_.settings.ComprRatio = static_cast<float>(std::clamp(ratio, kLowestRatio, kHighestRatio));
  // The ratio search lands near the size, on either side; the size is a
  // ceiling, so a result above it is brought under it.
  image_.SizeLimit = bytes;
}

namespace {

// The longest comment one COM segment holds: its length field counts itself.
constexpr size_t kMostCommentBytes = 65533;

// Why the engine's settings cannot give a JPEG, told before a pass fails
// with no more than a codec message: a kept comment too long for its
// segment, or a watermark picture that is not there to load.
std::string CompressionRefusal(const TJPEGImage& image) {
  const std::string& comment = image.MarkerTexts[kCommentMarkerText];
  if ((image.settings.KeepJPEGDataMask & kKeepComment) && comment.size() > kMostCommentBytes)
    return "comment is " + std::to_string(comment.size()) +
           " bytes; a JPEG comment holds at most " + std::to_string(kMostCommentBytes);
  for (const auto& watermark : image.WatermarkList) {
    const bool loads_its_picture =
        watermark->Type == kOverlayGraphic && !watermark->ImageFileName.empty() &&
        !watermark->BorrowedPicture && (watermark->DirtyFlags & TOverlay::kDirtyPicture);
    if (!loads_its_picture) continue;
    if (std::string why = SourceRefusal(watermark->ImageFileName); !why.empty())
      return "watermark picture " + watermark->ImageFileName + ": " + why;
  }
  return {};
}

}  // namespace

void TPictureWorkflow::Compress(const TStepProgress& progress) {
  if (std::string why = CompressionRefusal(image_); !why.empty()) throw EGraphicCompression(why);
  StopAwareProgress stops(progress);
  {
    ScopedProgressHandler scoped(image_, stops.Handler());
    image_.CompressHeld();
  }
  stops.ThrowIfStopped();
  // After a failed pass the list holds the reason, which is worth showing
  // beside the failure.
  Append(warnings_, image_.MessageList);
  // An empty result is a failure, never an empty file over a good one; the
  // failed pass's own message says more than a general one.
  if (!image_.HasJPEGData())
    throw EGraphicCompression(image_.MessageList.empty()
                                  ? std::string(messages::kNotEnoughResources)
                                  : "The compression failed: " + image_.MessageList.back());
  if (image_.SizeLimit > 0 && static_cast<uint64_t>(image_.CompressedSize()) > image_.SizeLimit)
    throw EGraphicCompression("Even the lowest levels (100) give " +
                              std::to_string(image_.CompressedSize()) +
                              " bytes, more than the target size of " +
                              std::to_string(image_.SizeLimit) + " bytes");
  if (std::string dropped = DroppedIccProfileWarning(image_); !dropped.empty())
    warnings_.push_back(std::move(dropped));
  if (std::string mismatched = MismatchedIccProfileWarning(image_); !mismatched.empty())
    warnings_.push_back(std::move(mismatched));
}

void TPictureWorkflow::Save(const fs::path& file, const TSaveOptions& options) {
  kept_source_ = false;
  if (!options.Overwrite)
    if (std::string why = ResultRefusal(source_path_, file); !why.empty()) throw EFCreateError(why);
  if (options.CreateFolders && file.has_parent_path()) {
    std::error_code ignored;  // a folder that cannot be made fails the save below
    fs::create_directories(file.parent_path(), ignored);
  }
  // Only a JPEG source's bytes can stand in for a JPEG result.
  if (options.SkipIfLarger && source_is_jpeg_ && source_size_ > 0 &&
      static_cast<uint64_t>(image_.CompressedSize()) >= source_size_) {
    kept_source_ = true;
    std::error_code error;
    // Saved over itself, the source stays as it is, time included.
    if (fs::equivalent(source_path_, file, error) && !error) return;
  }
  std::function<void()> give_source_time;
  // The result is written; its times are a courtesy, and a failure to set
  // them fails nothing.
  if (options.KeepSourceTime && source_times_)
    give_source_time = [file, times = *source_times_] {
      (void)::utimensat(AT_FDCWD, file.c_str(), times.data(), 0);
    };
  if (kept_source_) {
    const std::vector<uint8_t> bytes = ReadWholeFile(source_path_);
    options.Group ? options.Group->Write(file, bytes, give_source_time)
                  : WriteFileAtomically(file, bytes);
  } else {
    image_.SaveToFile(file.string(), options.Group, give_source_time);
  }
  if (give_source_time && !options.Group) give_source_time();
}

void TPictureWorkflow::ReleaseSource() { source_ = TBitmap(); }

void RunPictureWorkflow(TPictureWorkflow& workflow, const TWorkflowRequest& request) {
  if (!request.Save.Overwrite)
    if (std::string why = ResultRefusal(request.Source, request.Result); !why.empty())
      throw EFCreateError(why);
  workflow.Open(request.Source, true, request.DecodeProgress);
  if (!request.Profile.empty()) workflow.ApplyProfileFile(request.Profile);
  if (request.AdjustSettings) request.AdjustSettings(workflow.Image());
  if (request.AutoOrient) workflow.OrientUpright();
  workflow.ResizeIfAsked();
  if (request.TargetSize > 0) workflow.HoldTargetSize(request.TargetSize);
  workflow.Compress(request.CompressProgress);
  workflow.Save(request.Result, request.Save);
}

}  // namespace qvx
