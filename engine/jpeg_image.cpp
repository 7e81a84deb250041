/*
 * Runs the engine's compressions and its picture bookkeeping. CompressHeld is the entry point:
 * with no held ratio it runs one Compress pass, and with a held ratio it runs HoldRatio. In
 * HoldRatio, SearchRatio drives repeated Compress passes through a callback that counts attempts,
 * and KeepUnderSizeLimit may add more passes after it. Compress always swaps in a new TJPEGData
 * object and never edits the old one, so data shared with a work copy stays intact. MapProgress
 * reads search_active_ and attempt_count_, which the search sets, to place every pass on one bar.
 */
#include "engine/jpeg_image.h"

#include <algorithm>
#include <cctype>

#include "engine/compression_pass.h"
#include "engine/profile_binding.h"
#include "engine/ratio_search.h"
#include "imaging/errors.h"
#include "imaging/files.h"
#include "imaging/rounding.h"

namespace qvx {

TJPEGImage::TJPEGImage() : data_(std::make_shared<TJPEGData>()) {}
TJPEGImage::~TJPEGImage() = default;

void TJPEGImage::ClearWorkingProfileStart() {
  // A new picture: the held-ratio search must not start warm from the old
  // picture's levels.
  WorkingProfile.LumQuality = 0;
  WorkingProfile.ChromQuality = 0;
  WorkingProfile.ComprRatio = 0;
  WorkingProfile.QualityEqualizerBand = {};
  WorkingProfile.ActiveFilter = 0;
  WorkingProfile.FilterValue = 0;
  WorkingProfile.FilterRadius = 0;
  WorkingProfile.Grayscale = false;
  WorkingProfile.ProgressiveEncoding = false;
  WorkingProfile.Precision = 0;
  WorkingProfile.RestartInterval = 0;
  WorkingProfile.EqualizerFullControl = false;
}

// A new data object replaces the old one rather than clearing it, because work copies may still
// share the old one. The kept coefficients and the search's starting levels belonged to the old
// picture, so they are dropped too.
void TJPEGImage::AssignBitmap(const TBitmap& bitmap) {
  data_ = std::make_shared<TJPEGData>();
  bitmap_ = bitmap;
  Coefficients.Clear();
  ClearWorkingProfileStart();
  MarkerTextsNeedReading = true;
}

// The list holds unique pointers, so each watermark is copied into a new object. OnProgress,
// StopFlag, the own bitmap, SelectionMask, BlockMaps and any lent decode target are not copied.
std::shared_ptr<TJPEGImage> TJPEGImage::CopyForWork(std::shared_ptr<const TBitmap> source) const {
  auto copy = std::make_shared<TJPEGImage>();
  copy->DecodeScale = DecodeScale;
  copy->DisplayBitsPerPixel = DisplayBitsPerPixel;
  copy->Limits = Limits;
  copy->Coefficients = Coefficients;  // read-only once made
  copy->KeepCoefficients = KeepCoefficients;
  copy->ProgressInterval = ProgressInterval;
  copy->CodecThreads = CodecThreads;
  copy->settings = settings;
  copy->SuggestedRatio = SuggestedRatio;
  copy->SizeLimit = SizeLimit;
  copy->MarkerTexts = MarkerTexts;
  copy->IccProfile = IccProfile;
  copy->MetadataSegments = MetadataSegments;
  copy->MarkerTextsNeedReading = MarkerTextsNeedReading;
  copy->MessageList = MessageList;
  copy->Selections = Selections;
  copy->WatermarkList.reserve(WatermarkList.size());
  for (const std::unique_ptr<TOverlay>& overlay : WatermarkList)
    copy->WatermarkList.push_back(std::make_unique<TOverlay>(*overlay));
  copy->OverlayContext = OverlayContext;
  copy->WorkingProfile = WorkingProfile;
  copy->LastProfile = LastProfile;
  copy->data_ = data_;  // replaced, never changed in place
  copy->SetPreparedSource(std::move(source));
  return copy;
}

// The fields this engine keeps are moved out before the move assignment overwrites them, then put
// back. StopFlag is cleared and the lent target is dropped, so nothing of the worked engine's job
// stays set.
TBitmap TJPEGImage::TakeResultOf(TJPEGImage&& worked) {
  TBitmap shown = std::move(bitmap_);
  TProgressHandler handler = std::move(OnProgress);
  const TBitmap* prepared = prepared_source_;
  std::shared_ptr<const TBitmap> shared = std::move(shared_source_);
  // No pass changes the selections, and they may be drawn while a plain
  // pass runs.
  std::vector<TSelectionRecord> selections = std::move(Selections);
  *this = std::move(worked);
  Selections = std::move(selections);
  OnProgress = std::move(handler);
  StopFlag = nullptr;
  prepared_source_ = prepared;
  shared_source_ = std::move(shared);
  decode_target_ = TBitmap();
  return shown;
}

// The own bitmap comes before the prepared source, which comes before the size in the data header.
// An engine that holds only compressed data reports the stored size.
int TJPEGImage::Width() const {
  if (!bitmap_.Empty()) return bitmap_.Width();
  if (prepared_source_ && !prepared_source_->Empty()) return prepared_source_->Width();
  return data_->width;
}

int TJPEGImage::Height() const {
  if (!bitmap_.Empty()) return bitmap_.Height();
  if (prepared_source_ && !prepared_source_->Empty()) return prepared_source_->Height();
  return data_->height;
}

namespace {
constexpr char kFixedSize[] = "Cannot change the size of a JPEG image";
}  // namespace

void TJPEGImage::SetWidth(int) { throw EInvalidGraphicOperation(kFixedSize); }
void TJPEGImage::SetHeight(int) { throw EInvalidGraphicOperation(kFixedSize); }

int64_t TJPEGImage::CompressedSize() const { return static_cast<int64_t>(data_->bytes.size()); }

const std::vector<uint8_t>& TJPEGImage::JPEGBytes() const { return data_->bytes; }

void TJPEGImage::SaveToFile(const std::string& path, TGroupedWrites* group,
                            std::function<void()> after_rename) {
  // A failed compression leaves no data, so this second check covers both a missing source and a
  // failed pass.
  if (!HasJPEGData()) CompressHeld();
  // An empty result is a failure, never an empty file over a good one.
  if (!HasJPEGData()) throw EGraphicCompression(std::string(messages::kNotEnoughResources));
  if (group)
    group->Write(path, data_->bytes, std::move(after_rename));
  else
    WriteFileAtomically(path, data_->bytes);
}

// Only the first four bytes are compared, upper-cased first, so "Exif" matches as well as "EXIF".
bool IsExifBlock(std::string_view app1) {
  if (app1.size() < 8) return false;
  std::string head(app1.substr(0, 4));
  for (char& c : head) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return head == "EXIF";
}

bool TJPEGImage::ExifPresent() const { return IsExifBlock(MarkerTexts[kExifMarkerText]); }

TOverlay& TJPEGImage::AddWatermark() {
  WatermarkList.push_back(std::make_unique<TOverlay>(Width(), Height()));
  return *WatermarkList.back();
}

void TJPEGImage::DeleteWatermark(int index) {
  if (index < 0 || index >= static_cast<int>(WatermarkList.size())) return;
  WatermarkList.erase(WatermarkList.begin() + index);
}

// MessageList is cleared even when there is no source. A pass that throws leaves data_ as it was.
void TJPEGImage::Compress() {
  MessageList.clear();
  const TBitmap* source =
      prepared_source_ && !prepared_source_->Empty() ? prepared_source_ : &bitmap_;
  // Nothing to compress: the previous data stay.
  if (source->Empty()) return;
  std::shared_ptr<TJPEGData> result = RunCompressionPass(*this, *source);
  if (result)
    data_ = std::move(result);
  else
    data_ = std::make_shared<TJPEGData>();  // a failed pass leaves no data
}

void TJPEGImage::CompressHeld() {
  // A ratio of zero or below means there is no target, so only one pass runs. WorkingProfile
  // records the levels that pass used, and LastProfile passes them on to a later search.
  if (settings.ComprRatio <= 0) {
    search_active_ = false;
    WorkingProfile = CaptureProfile(*this);
    try {
      Compress();
    } catch (const EQvxError&) {
      // A user stop ends this request; whatever the pass left is kept.
    }
    LastProfile = WorkingProfile;
  } else {
    HoldRatio();
  }
  UpdateSuggestedRatio();
}

// Each callback call counts as one attempt and returns the raw 24-bit size divided by the result
// size, or nothing for a failed pass. Example: 200 × 120 pixels are 72000 raw bytes, so a
// 3600-byte result returns 20. On EAbort the data from before the search come back, and
// LastProfile keeps its old value.
void TJPEGImage::HoldRatio() {
  search_active_ = true;
  const TJPEGProfile request = CaptureProfile(*this);
  attempt_count_ = 0;
  const std::shared_ptr<TJPEGData> kept = data_;
  const double raw_size = static_cast<double>(Width()) * Height() * 3;
  const TRatioSearchLimits limits{settings.ComprRatio, settings.RatioTolerance,
                                  settings.MaxAttempts};
  try {
    SearchRatio(WorkingProfile, request, LastProfile, limits, [&]() -> std::optional<float> {
      ++attempt_count_;  // before the pass: MapProgress places it by its number
      Compress();
      if (CompressedSize() == 0) return std::nullopt;
      return static_cast<float>(raw_size / static_cast<double>(CompressedSize()));
    });
    if (SizeLimit > 0) KeepUnderSizeLimit();
  } catch (const EAbort&) {
    // A user stop: the data from before the search come back.
    data_ = kept;
    search_active_ = false;
    return;
  }
  LastProfile = request;
  search_active_ = false;
}

// attempt_count_ keeps counting past the search's attempts, so MapProgress places these passes in
// the bar's last slot.
void TJPEGImage::KeepUnderSizeLimit() {
  if (!HasJPEGData()) return;
  SearchSizeCeiling(WorkingProfile, static_cast<uint64_t>(CompressedSize()), SizeLimit,
                    [&]() -> std::optional<uint64_t> {
                      ++attempt_count_;
                      Compress();
                      if (CompressedSize() == 0) return std::nullopt;
                      return static_cast<uint64_t>(CompressedSize());
                    });
}

// Example with no target: 634 raw bytes over 10 compressed gives 63.4, which is above 50, so the
// result is Round(6.34) × 10 = 60. A ratio of 7.4 gives 7. A ratio of 0.3 rounds to 0 and is
// raised to 1.
int SuggestedRatioFor(float target, int64_t raw_size, int64_t compressed_size) {
  if (target > 0) return static_cast<int>(Round(static_cast<double>(target)));
  if (compressed_size <= 0) return 20;
  double r = static_cast<double>(raw_size) / static_cast<double>(compressed_size);
  if (r > 50) return static_cast<int>(Round(r / 10) * 10);
  if (r > 8) return static_cast<int>(Round(r / 5) * 5);
  return static_cast<int>(std::max<int64_t>(1, Round(r)));
}

void TJPEGImage::UpdateSuggestedRatio() {
  SuggestedRatio = SuggestedRatioFor(
      settings.ComprRatio, static_cast<int64_t>(Width()) * Height() * 3, CompressedSize());
}

// About two thirds of MaxAttempts, c, share 0 to 90; the rest share 90 to 100. Example with 10
// attempts: c = 7, so attempt 1 ends at 12, attempt 8 runs from 90 to 93 and attempt 9 from 93 to
// 96.
int TJPEGImage::MapProgress(int percent) const {
  if (!search_active_) return percent;
  int n = settings.MaxAttempts;
  int c = static_cast<int>(Round(n * 0.67));
  // The passes that bring a result under a size limit come after the
  // search's last one and share its part of the bar.
  int k = std::min(attempt_count_, n);
  if (c >= k && c > 0)
    return static_cast<int>((static_cast<double>(k - 1) / c + percent * 0.01 / c) * 90);
  int v =
      static_cast<int>((static_cast<double>(k - c - 1) / (n - c) + percent * 0.01 / (n - c)) * 10) +
      90;
  return v & 0xFF;
}

}  // namespace qvx
