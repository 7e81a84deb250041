// TJPEGImage: the engine of one document or batch file. It turns a 24-bit
// source and its working settings into a JPEG stream, and keeps that stream
// and everything needed to repeat the compression with changed settings.
#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/profile.h"
#include "engine/selection.h"
#include "engine/selective.h"
#include "imaging/bitmap.h"
#include "imaging/files.h"
#include "imaging/geometry.h"
#include "imaging/overlay.h"
#include "imaging/progress.h"
#include "imaging/resample_settings.h"

namespace qvx {

// The compressed bytes with the picture facts, shared between engines that
// were assigned from one another.
struct TJPEGData {
  std::vector<uint8_t> bytes;
  int width = 0;
  int height = 0;
  bool grayscale = false;
};

using TProgressHandler =
    std::function<void(TProgressStage stage, int percent, bool redraw, const TRect& rect)>;

// One APPn segment of a JPEG source kept as it came (its data without
// marker and length).
struct TMetadataSegment {
  int marker = 0;  // 0xE1 or 0xED
  std::string data;
  // The EXIF block's place in the file: its data are in
  // MarkerTexts[kExifMarkerText], which the engine brings up to date.
  bool exif = false;
  friend bool operator==(const TMetadataSegment&, const TMetadataSegment&) = default;
};

struct TSamplingFactor {
  int h = 1;
  int v = 1;
  friend bool operator==(const TSamplingFactor&, const TSamplingFactor&) = default;
};

// The working settings: what the panels edit and CaptureProfile reads.
struct TWorkingSettings {
  uint8_t LumQuality = 50;
  uint8_t ChromQuality = 50;
  float ComprRatio = 0;
  std::array<int8_t, kEqualizerBands> QualityEqualizerBand{};
  int32_t ActiveFilter = 0;
  std::array<uint8_t, 6> FilterLevels{0, 50, 50, 50, 50, 50};  // level slot per prefilter kind 1..5
  int32_t FilterRadius = 5;
  bool Grayscale = false;
  bool ProgressiveEncoding = false;
  bool EfficientEncoding = false;
  uint32_t RestartInterval = 0;
  bool EqualizerFullControl = false;
  bool SelectiveCompression = false;
  uint8_t SelLumQuality = 50;
  uint8_t SelChromQuality = 50;
  uint8_t SelThreshold = 50;
  std::array<int8_t, kEqualizerBands> SelQualityEqualizerBand{};
  int32_t SelActiveFilter = 0;
  std::array<uint8_t, 6> SelFilterLevels{0, 50, 50, 50, 50, 50};
  int32_t SelFilterRadius = 5;
  uint32_t KeepJPEGDataMask = kDefaultKeepJPEGDataMask;
  ResampleSettings Resample;
  std::string ProfileName;
  uint16_t MatchMask = kDefaultMatchMask;

  std::array<TSamplingFactor, 3> Sampling{{{2, 2}, {1, 1}, {1, 1}}};
  uint8_t DensityUnit = 1;  // dots per inch
  int XDensity = 96;
  int YDensity = 96;
  bool MaxOptimization = true;
  int MaxAttempts = 10;
  int RatioTolerance = 5;
};

// The ratio offered to the user as the next target: the held target when
// there is one, 20 without data, else the result's ratio rounded to a step
// that fits its size.
int SuggestedRatioFor(float target, int64_t raw_size, int64_t compressed_size);

class TJPEGImage;

// True when an APP1 segment's data hold an EXIF block ("EXIF" in any case,
// at least 8 bytes).
bool IsExifBlock(std::string_view app1);

// A JPEG source's settings taken over by the document's result engine:
// with `adopt`, its marker texts, restart interval, progressive flag, gray
// scale and precision; always its resolution.
void AdoptSourceSettings(TJPEGImage& result, const TJPEGImage& source, bool adopt);

struct TDctCoefficients;

// The unquantized DCT coefficients of the last pass and a fingerprint of
// what they were made from (the picture after prefiltering, the frame's
// geometry). A pass that would make the same ones, as every pass of a
// level change or a ratio search does, requantizes these instead of
// running the prefilters, the colour conversion and the DCT again.
struct TCoefficientCache {
  uint64_t fingerprint = 0;
  std::shared_ptr<const TDctCoefficients> coefficients;
  void Clear() {
    fingerprint = 0;
    coefficients.reset();
  }
};

class TJPEGImage {
 public:
  TJPEGImage();
  ~TJPEGImage();
  TJPEGImage(const TJPEGImage&) = delete;
  TJPEGImage& operator=(const TJPEGImage&) = delete;

  // --- Pictures -----------------------------------------------------------
  // Takes a copy of `bitmap` as the engine's own picture with fresh, empty
  // compressed data.
  void AssignBitmap(const TBitmap& bitmap);
  // The picture to compress instead of the own bitmap (not owned; may be null).
  void SetPreparedSource(const TBitmap* source) {
    shared_source_.reset();
    prepared_source_ = source;
  }
  // The same, shared: the engine keeps the picture alive while it holds it.
  void SetPreparedSource(std::shared_ptr<const TBitmap> source) {
    prepared_source_ = source.get();
    shared_source_ = std::move(source);
  }

  // --- Work on another thread -------------------------------------------------
  // A new engine for one compression on another thread: everything a pass
  // and the display decode read (settings, marker texts, selections,
  // watermarks, kept coefficients and compressed data, profiles, limits),
  // sharing `source` as its picture. The copy shares nothing it may change
  // with this engine, so this one may be edited while the copy works.
  std::shared_ptr<TJPEGImage> CopyForWork(std::shared_ptr<const TBitmap> source) const;
  // Takes over everything `worked` holds after its compression, the result
  // and the decoded picture included; this engine's selections, progress
  // handler and source stay. Only for a copy made from this engine without
  // edits of the settings, texts or watermarks since. Returns the picture
  // this engine showed until now, whose memory a later copy may decode into.
  TBitmap TakeResultOf(TJPEGImage&& worked);
  // Memory the next display decode fills instead of fresh memory, when the
  // sizes match: the pages of a picture shown before are already mapped, and
  // mapping tens of fresh megabytes costs as much as the decode itself.
  void LendDecodeTarget(TBitmap target) { decode_target_ = std::move(target); }
  // When set, a pass reads it at every block row and ends with EAbort once
  // it holds.
  const std::atomic<bool>* StopFlag = nullptr;
  const TBitmap& Bitmap() const { return bitmap_; }
  TBitmap& Bitmap() { return bitmap_; }

  // Own bitmap's size, else the prepared source's, else the compressed data's.
  int Width() const;
  int Height() const;
  // Always refused: a JPEG's size comes from its source.
  [[noreturn]] void SetWidth(int);
  [[noreturn]] void SetHeight(int);

  // --- JPEG sources and the result's decode ---------------------------------
  // A JPEG file opened as a picture: the bytes become fresh compressed data;
  // the header gives width, height and the gray flag, and ProgressiveEncoding
  // is set when the file has more than one scan. Nothing is decoded yet.
  // Throws EJPEG for a stream whose header cannot be read.
  void LoadFromBytes(std::vector<uint8_t> bytes);
  // Decodes the compressed data into the engine's own bitmap at the decode
  // scale; reads the file's settings (a colour frame's sampling included) and
  // (when due) its marker texts, and adds the codec's warnings to
  // MessageList. Does nothing without data. A user stop ends it silently;
  // codec errors pass on.
  void DecodeResult();
  // Picks the decode scale for a preview box; true when a reduced scale was
  // chosen. A changed scale drops the bitmap so the next decode uses it.
  bool ChoosePreviewScale(int box_width, int box_height);
  int DecodeScale = 0;           // 0 full, 1 half, 2 quarter, 3 eighth
  int DisplayBitsPerPixel = 24;  // 8 or fewer asks for 8-bit decodes
  ImageLimits Limits;            // what a decode may allocate

  // The comment (marker text 16).
  std::string GetComment() const { return MarkerTexts[kCommentMarkerText]; }
  void SetComment(const std::string& text) { MarkerTexts[kCommentMarkerText] = text; }

  // --- Compressed data ------------------------------------------------------
  int64_t CompressedSize() const;
  const std::vector<uint8_t>& JPEGBytes() const;
  bool HasJPEGData() const { return CompressedSize() > 0; }
  bool DataIsGray() const { return data_->grayscale; }
  // Grayscale setting on or gray compressed data.
  bool IsGray() const { return settings.Grayscale || data_->grayscale; }
  // Writes the JPEG bytes to `path` (compressing first when there are none).
  // Throws EGraphicCompression when there is nothing to save. With a `group`, the
  // file is written into it and gets its name, then runs `after_rename`, at the
  // group's Commit.
  void SaveToFile(const std::string& path, TGroupedWrites* group = nullptr,
                  std::function<void()> after_rename = {});

  // --- Compression ----------------------------------------------------------
  // The one entry point: one pass with the working settings (the held-ratio
  // search runs when ComprRatio > 0). Never throws for a failed pass; callers
  // test CompressedSize(). Updates SuggestedRatio.
  void CompressHeld();
  // A ceiling on the result's size in bytes (0: none). With a held ratio,
  // a result the search leaves above it is brought under it by lowering the
  // levels (SearchSizeCeiling); a result still above it (the lowest levels
  // are not small enough) stays for the caller to refuse.
  uint64_t SizeLimit = 0;
  // Maps a pass percentage to the percentage of the whole request.
  int MapProgress(int percent) const;
  int AttemptCount() const { return attempt_count_; }
  // Dropped with a new picture; kept across passes otherwise.
  TCoefficientCache Coefficients;
  // Whether a pass keeps its coefficients for a next one (the desktop's
  // level changes). A program that compresses each picture once turns it
  // off; a held ratio keeps them anyway, its passes need them.
  bool KeepCoefficients = true;

  TProgressHandler OnProgress;
  // Least time between two progress reports of a pass or a decode.
  std::chrono::milliseconds ProgressInterval{120};
  // Threads one pass may use: 0 the codec's choice, else at most this many
  // (a batch that compresses several files at once asks for 1).
  int CodecThreads = 0;

  TWorkingSettings settings;
  int SuggestedRatio = 20;
  std::array<std::string, kMarkerTextCount> MarkerTexts;
  // The ICC profile of a JPEG source, put together from all of its APP2
  // "ICC_PROFILE" segments (a profile may need several; entry 2 of
  // MarkerTexts keeps only the last other APP2 segment). It is read and
  // adopted with the marker texts, and written, split into segments again,
  // with APP2 when kKeepIcc is set. Empty when there is none.
  std::string IccProfile;
  // The source's picture metadata in file order: every APP1 segment (the
  // EXIF block, XMP and extended XMP packets) and the APP13 "Photoshop 3.0"
  // segments (IPTC). A file may carry several of them, so they are not
  // marker texts (which keep one segment per APPn); MarkerTexts keeps the
  // EXIF block alone in entry 1. They are read and adopted with the marker
  // texts and written, in this order, when kKeepExif is set.
  std::vector<TMetadataSegment> MetadataSegments;
  bool MarkerTextsNeedReading = true;
  // The codec's messages: a compression pass replaces them with its
  // warnings (or the reason it failed); a decode adds the warnings it gave,
  // such as "Premature end of JPEG file" for a file cut short.
  std::vector<std::string> MessageList;
  std::vector<TSelectionRecord> Selections;
  // Rebuilt at the start of every selective pass and kept until the next.
  TBitmap SelectionMask;
  TBlockMaps BlockMaps;
  std::vector<std::unique_ptr<TOverlay>> WatermarkList;
  // Fonts and the picture loader for watermarks (owned by the program, set
  // once; null renders text with a renderer made per pass and cannot load
  // pictures).
  const TOverlayContext* OverlayContext = nullptr;

  TJPEGProfile WorkingProfile = TJPEGProfile::Zero();
  TJPEGProfile LastProfile = TJPEGProfile::Zero();

  // Watermarks: a new one sized to the picture at the end; deleting an index
  // outside the list does nothing.
  TOverlay& AddWatermark();
  void DeleteWatermark(int index);

  // True when APP1 holds an EXIF block ("EXIF" in any case, at least 8 bytes).
  bool ExifPresent() const;

 private:
  void Compress();
  void ReadMarkerTexts(const struct TJPEGHeaderInfo& header);
  // Puts the ICC profile of the source's APP2 ICC segments together; a
  // profile whose segments do not fit together is dropped with a warning.
  void ReadIccProfile(const std::vector<std::string_view>& segments);
  void NormaliseDensity();
  void KeepDecoderWarnings(const std::vector<std::string>& warnings);
  // The held-ratio search: passes with moving levels until the target ratio
  // is met within the tolerance or the attempts run out.
  void HoldRatio();
  // Lowers the held ratio's levels until the result is within SizeLimit.
  void KeepUnderSizeLimit();
  void UpdateSuggestedRatio();
  void ClearWorkingProfileStart();

  TJPEGImage& operator=(TJPEGImage&&) = default;

  TBitmap bitmap_;
  TBitmap decode_target_;  // see LendDecodeTarget
  const TBitmap* prepared_source_ = nullptr;
  std::shared_ptr<const TBitmap> shared_source_;
  std::shared_ptr<TJPEGData> data_;
  bool search_active_ = false;
  int attempt_count_ = 0;
};

}  // namespace qvx
