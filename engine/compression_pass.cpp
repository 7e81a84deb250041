#include "engine/compression_pass.h"

#include <algorithm>
#include <chrono>
#include <new>
#include <optional>

#include <xxhash.h>

#include "engine/codec/jpeg_compressor.h"
#include "engine/exif.h"
#include "engine/icc_profile.h"
#include "engine/progress_throttle.h"
#include "engine/quant_tables.h"
#include "imaging/errors.h"
#include "imaging/overlay.h"
#include "imaging/prefilter.h"

namespace qvx {
namespace {

// Turns the codec's pass counters into the percentage the user sees, at
// most one report per the image's ProgressInterval and none that repeats the
// previous value.
class PassProgressMonitor {
 public:
  PassProgressMonitor(TJPEGImage& image, bool base_prefilter_active, bool progressive)
      : image_(image),
        prefilter_active_(base_prefilter_active),
        prefilter_share_(progressive ? 85 : 94),
        throttle_(image.ProgressInterval) {}

  void operator()(const TCodecProgress& p) {
    // A stop asked for from another thread ends the pass at this block row,
    // without waiting for the next report.
    if (image_.StopFlag && image_.StopFlag->load(std::memory_order_relaxed)) throw EAbort();
    if (!image_.OnProgress) return;
    if (!throttle_.Due()) return;
    int percent = PassPercent(p);
    if (!throttle_.Report(percent)) return;
    image_.OnProgress(TProgressStage::kRunning, image_.MapProgress(percent), false, TRect{});
  }

  int PassPercent(const TCodecProgress& p) const {
    double fraction = p.pass_limit > 0 ? static_cast<double>(p.pass_counter) / p.pass_limit : 0;
    if (prefilter_active_) {
      // The first pass carries the prefilter's work.
      int s = prefilter_share_;
      if (p.completed_passes == 0) return static_cast<int>(fraction * s);
      int later = p.total_passes > 1 ? p.total_passes - 1 : 1;
      return s + static_cast<int>((fraction + p.completed_passes - 1) * (100 - s) / later);
    }
    return PlainPassPercent(p);
  }

 private:
  TJPEGImage& image_;
  bool prefilter_active_;
  int prefilter_share_;
  TProgressThrottle throttle_;
};

TSelectedAreaLevels SelectedAreaLevelsOf(const TJPEGImage& image) {
  TSelectedAreaLevels levels;
  levels.LumQuality = image.settings.SelLumQuality;
  levels.ChromQuality = image.settings.SelChromQuality;
  levels.Bands = image.settings.SelQualityEqualizerBand;
  return levels;
}

void InstallQuantTables(TCompressParams& params, const TJPEGImage& image) {
  TQuantTables tables = BuildQuantTables(image.WorkingProfile, SelectedAreaLevelsOf(image));
  for (int slot = 0; slot < tables.NumSlots; ++slot) {
    std::array<unsigned, 64> values;
    for (int k = 0; k < 64; ++k) values[k] = tables.Slots[slot][k];
    params.AddQuantTable(slot, values, 100, true);
  }
}

void SetUpCodec(TCompressParams& params, const TJPEGImage& image, const TBitmap& source) {
  const TWorkingSettings& s = image.settings;
  const TJPEGProfile& wp = image.WorkingProfile;
  params.image_width = source.Width();
  params.image_height = source.Height();
  params.SetDefaults();
  params.max_threads = image.CodecThreads;
  InstallQuantTables(params, image);
  params.smoothing_factor = 0;
  params.dct_method = TDctMethod::kIntegerSlow;
  params.optimize_coding = s.MaxOptimization;
  params.restart_interval = wp.RestartInterval;
  params.density_unit = s.DensityUnit;
  params.x_density = static_cast<uint16_t>(s.XDensity);
  params.y_density = static_cast<uint16_t>(s.YDensity);
  for (int c = 0; c < 3; ++c)
    if (s.Sampling[c].h > 0 && s.Sampling[c].v > 0)
      params.sampling[c] = {s.Sampling[c].h, s.Sampling[c].v};
  params.grayscale = wp.Grayscale;
  params.progressive = wp.ProgressiveEncoding;
  params.efficient = wp.EfficientEncoding;
  // With EXIF kept, its segment takes the JFIF header's place.
  params.write_jfif_header = !(image.ExifPresent() && (s.KeepJPEGDataMask & kKeepExif));
}

// Brings a kept EXIF block's resolution in line with the output's. A block
// the reader refuses stays as it was.
void UpdateExifResolutionTags(TJPEGImage& image) {
  if (!image.ExifPresent()) return;
  const TWorkingSettings& s = image.settings;
  try {
    image.MarkerTexts[kExifMarkerText] = UpdateExifResolution(
        image.MarkerTexts[kExifMarkerText], s.DensityUnit, s.XDensity, s.YDensity);
  } catch (const std::exception&) {
  }
}

// The selected areas' mask and block maps, handed to the codec. Maps that
// cannot be built leave the pass without the selective rule.
void SetUpSelectiveAreas(TCompressParams& params, TJPEGImage& image, const TBitmap& source) {
  params.selective = false;
  params.block_maps = {};
  if (!image.settings.SelectiveCompression) return;
  image.SelectionMask = BuildSelectionMask(image.Selections, source.Width(), source.Height());
  if (!BuildBlockMaps(image.SelectionMask, image.settings.SelThreshold, params, image.BlockMaps))
    return;
  params.selective = true;
  params.block_maps = image.BlockMaps.Pointers();
}

void WriteMarker(TJPEGCompressor& codec, int marker, std::string_view data) {
  codec.WriteMarker(
      marker, std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(data.data()), data.size()));
}

// True for an APP2 Multi-Picture Format index (CIPA DC-007): it gives the
// offsets of further pictures inside the source file, which a new file
// does not have, so it is never written.
bool IsMultiPictureIndex(int marker_text, std::string_view text) {
  return marker_text == kIccMarkerText && text.substr(0, 4) == std::string_view("MPF\0", 4);
}

// The EXIF block, XMP and IPTC segments, in the source's order. An EXIF
// block set without a place among them (a program's own) goes first.
void WritePictureMetadata(TJPEGCompressor& codec, const TJPEGImage& image) {
  const std::string& exif = image.MarkerTexts[kExifMarkerText];
  const auto& segments = image.MetadataSegments;
  const bool placed = std::any_of(segments.begin(), segments.end(),
                                  [](const TMetadataSegment& s) { return s.exif; });
  if (!placed && !exif.empty()) WriteMarker(codec, 0xE0 + kExifMarkerText, exif);
  for (const TMetadataSegment& segment : segments) {
    const std::string& data = segment.exif ? exif : segment.data;
    if (!data.empty()) WriteMarker(codec, segment.marker, data);
  }
}

// The kept APPn segments in ascending order, then the comment. A kept APP1
// carries the picture metadata (APP13 IPTC included) in the source's
// order; a kept APP2 starts with the ICC profile's segments, in sequence,
// unless the profile is made for another colour space than the result's.
void WriteKeptMarkers(TJPEGCompressor& codec, const TJPEGImage& image, bool grayscale) {
  for (int n = 0; n < kMarkerTextCount; ++n) {
    if (!(image.settings.KeepJPEGDataMask & KeepMarkerBit(n))) continue;
    int marker = n == kCommentMarkerText ? 0xFE : 0xE0 + n;
    if (n == kExifMarkerText) {
      WritePictureMetadata(codec, image);
      continue;
    }
    if (n == kIccMarkerText && IccProfileFitsOutput(image.IccProfile, grayscale))
      for (const std::string& segment : SplitIccProfile(image.IccProfile))
        WriteMarker(codec, marker, segment);
    const std::string& text = image.MarkerTexts[n];
    if (!text.empty() && !IsMultiPictureIndex(n, text)) WriteMarker(codec, marker, text);
  }
}

// The prefilters a pass runs: the base area's, and the selected area's when
// selective compression is on.
struct PassPrefilters {
  bool base_active = false;
  bool selected_active = false;
  bool Any() const { return base_active || selected_active; }
};

PassPrefilters PrefiltersOf(const TJPEGImage& image) {
  const TJPEGProfile& wp = image.WorkingProfile;
  PassPrefilters p;
  p.base_active = wp.ActiveFilter > 0 && wp.FilterValue > 0;
  p.selected_active =
      image.settings.SelectiveCompression && wp.SelActiveFilter > 0 && wp.SelFilterValue > 0;
  return p;
}

TPrefilterKind KindOf(int32_t value) {
  return value >= 1 && value <= 5 ? static_cast<TPrefilterKind>(value) : TPrefilterKind::pkNone;
}

int RadiusOf(int32_t radius) {
  return std::clamp<int32_t>(radius, kMinPrefilterRadius, kMaxPrefilterRadius);
}

void WriteRow(TJPEGCompressor& codec, const uint8_t* row, ptrdiff_t distance) {
  if (codec.WriteScanlines(row, distance, 1) == 0) throw EJPEG("The codec took no rows");
}

using TWatermarks = std::vector<std::unique_ptr<TOverlay>>;

// Renders every watermark's mask for the picture's size, in list order.
void PrepareWatermarks(TJPEGImage& image, int width, int height) {
  TOverlayContext no_context;
  const TOverlayContext& context = image.OverlayContext ? *image.OverlayContext : no_context;
  for (auto& watermark : image.WatermarkList) PrepareOverlay(*watermark, width, height, context);
}

// Blends every watermark into `row` in place.
void BlendInPlace(const TWatermarks& watermarks, uint8_t* row, int y, int width) {
  for (const auto& watermark : watermarks) BlendOverlayRow(*watermark, row, row, y, width);
}

// Blends the watermarks over a source row: the first one that touches the
// row writes `buffer`, later ones work in it. Returns the row to write (the
// source row itself when no watermark touched it).
const uint8_t* BlendOverSource(const TWatermarks& watermarks, const uint8_t* source,
                               uint8_t* buffer, int y, int width) {
  bool changed = false;
  for (const auto& watermark : watermarks)
    if (BlendOverlayRow(*watermark, buffer, changed ? buffer : source, y, width)) changed = true;
  return changed ? buffer : source;
}

// Rows go through the prefilters in bands of three: each band is written
// into the band buffer by the base area's prefilter, then by the selected
// area's; pixels of an area whose prefilter is off are copied unchanged.
void FeedPrefilteredRows(TJPEGCompressor& codec, const TBitmap& source, const TJPEGImage& image,
                         const PassPrefilters& active) {
  const TJPEGProfile& wp = image.WorkingProfile;
  const int width = source.Width(), height = source.Height();
  TBitmap band(width, kPrefilterBandRows, TPixelFormat::pf24bit, RowOrder::kTopDown);
  TDynRGBArray work;
  const TBitmap* mask = image.settings.SelectiveCompression ? &image.SelectionMask : nullptr;
  for (int top = 0; top < height; top += kPrefilterBandRows) {
    const int rows = std::min(kPrefilterBandRows, height - top);
    const TRect rect{0, top, width, top + rows};
    // The base area is where the mask is 0, the selected area where it is 1.
    if (active.base_active) {
      const TPrefilterRequest base{
          KindOf(wp.ActiveFilter), wp.FilterValue, RadiusOf(wp.FilterRadius), rect, mask, 0x00,
          !active.selected_active};
      ApplyPrefilter(source, base, work, band);
    }
    if (active.selected_active) {
      const TPrefilterRequest selected{KindOf(wp.SelActiveFilter),
                                       wp.SelFilterValue,
                                       RadiusOf(wp.SelFilterRadius),
                                       rect,
                                       mask,
                                       0xFF,
                                       !active.base_active};
      ApplyPrefilter(source, selected, work, band);
    }
    for (int r = 0; r < rows; ++r) {
      BlendInPlace(image.WatermarkList, band.ScanLine(r), top + r, width);
      WriteRow(codec, band.ScanLine(r), band.RowDistance());
    }
  }
}

// Watermarks without prefilters: one row per call, through a row buffer
// only where a watermark touches the row.
void FeedWatermarkedRows(TJPEGCompressor& codec, const TBitmap& source, const TJPEGImage& image) {
  const int width = source.Width(), height = source.Height();
  TBitmap buffer(width, 1, TPixelFormat::pf24bit, RowOrder::kTopDown);
  for (int y = 0; y < height; ++y) {
    const uint8_t* row =
        BlendOverSource(image.WatermarkList, source.ScanLine(y), buffer.ScanLine(0), y, width);
    WriteRow(codec, row, source.RowDistance());
  }
}

// Hands every source row to the codec. A top-down source goes in one call;
// otherwise one row per call.
void FeedRows(TJPEGCompressor& codec, const TBitmap& source) {
  int height = source.Height();
  bool one_call = source.Order() == RowOrder::kTopDown && source.RowDistance() > 0 &&
                  source.RowDistance() % 4 == 0;
  int per_call = one_call ? height : 1;
  while (codec.NextScanline() < height) {
    int y = codec.NextScanline();
    int count = std::min(per_call, height - y);
    if (codec.WriteScanlines(source.ScanLine(y), source.RowDistance(), count) == 0)
      throw EJPEG("The codec took no rows");
  }
}

// Mixes one more value into a fingerprint.
uint64_t Mix(uint64_t fingerprint, uint64_t value) {
  return (fingerprint ^ value) * 0x9E3779B97F4A7C15ull + (fingerprint >> 29);
}

// The pixels without the rows' padding.
uint64_t MixPixels(uint64_t fingerprint, const TBitmap& bitmap) {
  const size_t row_bytes = (static_cast<size_t>(bitmap.Width()) * bitmap.BitsPerPixel() + 7) / 8;
  XXH3_state_t* state = XXH3_createState();
  if (!state) throw std::bad_alloc();
  XXH3_64bits_reset_withSeed(state, fingerprint);
  for (int y = 0; y < bitmap.Height(); ++y)
    XXH3_64bits_update(state, bitmap.ScanLine(y), row_bytes);
  fingerprint = Mix(fingerprint, XXH3_64bits_digest(state));
  XXH3_freeState(state);
  return fingerprint;
}

// What decides the coefficients of a pass: the picture, the frame's
// geometry and the prefilters (with the selection mask they follow). Zero
// when the pass must not use the cache: watermarks are drawn into the rows,
// and keeping their whole state in the fingerprint is not worth it.
uint64_t CoefficientFingerprint(const TJPEGImage& image, const TBitmap& source,
                                const TCompressParams& params, const PassPrefilters& prefilters) {
  if (!image.WatermarkList.empty()) return 0;
  const TJPEGProfile& wp = image.WorkingProfile;
  uint64_t f = Mix(Mix(0x51ED270B27F1C3A5ull, source.Width()), source.Height());
  f = Mix(f, params.grayscale);
  for (const auto& sampling : params.sampling) f = Mix(Mix(f, sampling.h), sampling.v);
  if (prefilters.base_active)
    f = Mix(Mix(Mix(f, wp.ActiveFilter), wp.FilterValue), RadiusOf(wp.FilterRadius));
  f = Mix(f, 0xA5);
  if (prefilters.selected_active) {
    f = Mix(Mix(Mix(f, wp.SelActiveFilter), wp.SelFilterValue), RadiusOf(wp.SelFilterRadius));
    f = MixPixels(f, image.SelectionMask);
  }
  f = MixPixels(f, source);
  return f == 0 ? 1 : f;
}

void FeedPicture(TJPEGCompressor& codec, const TBitmap& source, const TJPEGImage& image,
                 const PassPrefilters& prefilters) {
  if (prefilters.Any())
    FeedPrefilteredRows(codec, source, image, prefilters);
  else if (!image.WatermarkList.empty())
    FeedWatermarkedRows(codec, source, image);
  else
    FeedRows(codec, source);
}

}  // namespace

std::shared_ptr<TJPEGData> RunCompressionPass(TJPEGImage& image, const TBitmap& source_in) {
  const TJPEGProfile& wp = image.WorkingProfile;
  auto fire = [&image](TProgressStage stage, int percent) {
    if (image.OnProgress) image.OnProgress(stage, image.MapProgress(percent), false, TRect{});
  };
  try {
    TBitmap converted;
    const TBitmap* source = &source_in;
    if (source_in.PixelFormat() != TPixelFormat::pf24bit) {
      converted = source_in.To24Bit();
      source = &converted;
    }
    auto result = std::make_shared<TJPEGData>();
    result->width = source->Width();
    result->height = source->Height();
    result->grayscale = wp.Grayscale;

    TCompressParams params;
    SetUpCodec(params, image, *source);
    UpdateExifResolutionTags(image);
    SetUpSelectiveAreas(params, image, *source);
    bool base_prefilter = wp.ActiveFilter > 0 && wp.FilterValue > 0;
    PassProgressMonitor monitor(image, base_prefilter, params.progressive);
    TJPEGCompressor codec(params, [&monitor](const TCodecProgress& p) { monitor(p); });

    fire(TProgressStage::kStarting, 0);
    codec.Start();
    WriteKeptMarkers(codec, image, params.grayscale);
    PrepareWatermarks(image, source->Width(), source->Height());
    PassPrefilters prefilters = PrefiltersOf(image);
    TCoefficientCache& cache = image.Coefficients;
    const bool keep = image.KeepCoefficients || image.settings.ComprRatio > 0;
    const uint64_t fingerprint =
        keep ? CoefficientFingerprint(image, *source, params, prefilters) : 0;
    if (fingerprint != 0 && fingerprint == cache.fingerprint && cache.coefficients) {
      codec.WriteCoefficients(cache.coefficients);
    } else {
      cache.Clear();  // before the new ones exist: never two sets at once
      if (fingerprint == 0) codec.CodeWithoutKeepingCoefficients();
      FeedPicture(codec, *source, image, prefilters);
      if (fingerprint != 0) cache = {fingerprint, codec.Coefficients()};
    }
    result->bytes = codec.Finish();
    image.MessageList = codec.Messages();
    fire(TProgressStage::kEnding, 100);
    return result;
  } catch (const EAbort&) {
    fire(TProgressStage::kEnding, 0);
    throw;
  } catch (const std::exception& e) {
    image.MessageList.push_back(e.what());
    fire(TProgressStage::kEnding, 0);
    return nullptr;
  }
}

}  // namespace qvx
