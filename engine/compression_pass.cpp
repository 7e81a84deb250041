#include "engine/compression_pass.h"

#include <chrono>
#include <optional>

#include "engine/codec/jpeg_compressor.h"
#include "engine/exif.h"
#include "engine/progress_throttle.h"
#include "engine/quant_tables.h"
#include "imaging/errors.h"
#include "imaging/overlay.h"
#include "imaging/prefilter.h"

namespace qvx {
namespace {

// Turns the codec's pass counters into the percentage the user sees, at
// most one report per 120 ms and none that repeats the previous value.
class PassProgressMonitor {
 public:
  PassProgressMonitor(TJPEGImage& engine, bool base_prefilter_active, bool progressive)
      : engine_(engine),
        prefilter_active_(base_prefilter_active),
        prefilter_share_(progressive ? 85 : 94),
        throttle_(engine.ProgressInterval) {}

  void operator()(const TCodecProgress& p) {
    if (!engine_.OnProgress) return;
    if (!throttle_.Due()) return;
    int percent = PassPercent(p);
    if (!throttle_.Report(percent)) return;
    engine_.OnProgress(TProgressStage::kRunning, engine_.MapProgress(percent), false, TRect{});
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
  TJPEGImage& engine_;
  bool prefilter_active_;
  int prefilter_share_;
  TProgressThrottle throttle_;
};

TSelectedAreaLevels SelectedAreaLevelsOf(const TJPEGImage& engine) {
  TSelectedAreaLevels levels;
  levels.LumQuality = engine.settings.SelLumQuality;
  levels.ChromQuality = engine.settings.SelChromQuality;
  levels.Bands = engine.settings.SelQualityEqualizerBand;
  return levels;
}

void InstallQuantTables(TCompressParams& params, const TJPEGImage& engine) {
  TQuantTables tables = BuildQuantTables(engine.WorkingProfile, SelectedAreaLevelsOf(engine));
  for (int slot = 0; slot < tables.NumSlots; ++slot) {
    std::array<unsigned, 64> values;
    for (int k = 0; k < 64; ++k) values[k] = tables.Slots[slot][k];
    params.AddQuantTable(slot, values, 100, true);
  }
}

void SetUpCodec(TCompressParams& params, const TJPEGImage& engine, const TBitmap& source) {
  const TWorkingSettings& s = engine.settings;
  const TJPEGProfile& wp = engine.WorkingProfile;
  params.image_width = source.Width();
  params.image_height = source.Height();
  params.SetDefaults();
  params.max_threads = engine.CodecThreads;
  InstallQuantTables(params, engine);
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
  // With EXIF kept, its segment takes the JFIF header's place.
  params.write_jfif_header = !(engine.ExifPresent() && (s.KeepJPEGDataMask & 2));
}

// Brings a kept EXIF block's resolution in line with the output's. A block
// the reader refuses stays as it was.
void UpdateExifResolutionTags(TJPEGImage& engine) {
  if (!engine.ExifPresent()) return;
  const TWorkingSettings& s = engine.settings;
  try {
    engine.MarkerTexts[1] =
        UpdateExifResolution(engine.MarkerTexts[1], s.DensityUnit, s.XDensity, s.YDensity);
  } catch (const std::exception&) {
  }
}

// The selected areas' mask and block maps, handed to the codec. Maps that
// cannot be built leave the pass without the selective rule.
void SetUpSelectiveAreas(TCompressParams& params, TJPEGImage& engine, const TBitmap& source) {
  params.selective = false;
  params.block_maps = {};
  if (!engine.settings.SelectiveCompression) return;
  engine.SelectionMask = BuildSelectionMask(engine.Selections, source.Width(), source.Height());
  if (!BuildBlockMaps(engine.SelectionMask, engine.settings.SelThreshold, params, engine.BlockMaps))
    return;
  params.selective = true;
  params.block_maps = engine.BlockMaps.Pointers();
}

// The kept APPn segments in ascending order, then the comment.
void WriteKeptMarkers(TJPEGCompressor& codec, const TJPEGImage& engine) {
  for (int n = 0; n < kMarkerTextCount; ++n) {
    const std::string& text = engine.MarkerTexts[n];
    if (!(engine.settings.KeepJPEGDataMask & (1u << n)) || text.empty()) continue;
    int marker = n == kCommentMarkerText ? 0xFE : 0xE0 + n;
    codec.WriteMarker(marker, std::span<const uint8_t>(
                                  reinterpret_cast<const uint8_t*>(text.data()), text.size()));
  }
}

// The prefilters a pass runs: the base area's, and the selected area's when
// selective compression is on.
struct PassPrefilters {
  bool base_active = false;
  bool selected_active = false;
  bool Any() const { return base_active || selected_active; }
};

PassPrefilters PrefiltersOf(const TJPEGImage& engine) {
  const TJPEGProfile& wp = engine.WorkingProfile;
  PassPrefilters p;
  p.base_active = wp.ActiveFilter > 0 && wp.FilterValue > 0;
  p.selected_active =
      engine.settings.SelectiveCompression && wp.SelActiveFilter > 0 && wp.SelFilterValue > 0;
  return p;
}

TPrefilterKind KindOf(int32_t value) {
  return value >= 1 && value <= 5 ? static_cast<TPrefilterKind>(value) : TPrefilterKind::pkNone;
}

int RadiusOf(int32_t radius) { return std::clamp<int32_t>(radius, kMinPrefilterRadius, kMaxPrefilterRadius); }

void WriteRow(TJPEGCompressor& codec, const uint8_t* row, ptrdiff_t distance) {
  if (codec.WriteScanlines(row, distance, 1) == 0) throw EJPEG("The codec took no rows");
}

using TWatermarks = std::vector<std::unique_ptr<TOverlay>>;

// Renders every watermark's mask for the picture's size, in list order.
void PrepareWatermarks(TJPEGImage& engine, int width, int height) {
  TOverlayContext no_context;
  const TOverlayContext& context = engine.OverlayContext ? *engine.OverlayContext : no_context;
  for (auto& watermark : engine.WatermarkList) PrepareOverlay(*watermark, width, height, context);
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
void FeedPrefilteredRows(TJPEGCompressor& codec, const TBitmap& source, const TJPEGImage& engine,
                         const PassPrefilters& active) {
  const TJPEGProfile& wp = engine.WorkingProfile;
  const int width = source.Width(), height = source.Height();
  TBitmap band(width, kPrefilterBandRows, TPixelFormat::pf24bit, RowOrder::kTopDown);
  TDynRGBArray work;
  const TBitmap* mask = engine.settings.SelectiveCompression ? &engine.SelectionMask : nullptr;
  for (int top = 0; top < height; top += kPrefilterBandRows) {
    const int rows = std::min(kPrefilterBandRows, height - top);
    const TPrefilterRect rect{0, top, width, top + rows};
    if (active.base_active)
      ApplyPrefilter(source, rect, RadiusOf(wp.FilterRadius), work, band, mask, 0,
                     !active.selected_active, KindOf(wp.ActiveFilter), wp.FilterValue);
    if (active.selected_active)
      ApplyPrefilter(source, rect, RadiusOf(wp.SelFilterRadius), work, band, mask, 255,
                     !active.base_active, KindOf(wp.SelActiveFilter), wp.SelFilterValue);
    for (int r = 0; r < rows; ++r) {
      BlendInPlace(engine.WatermarkList, band.ScanLine(r), top + r, width);
      WriteRow(codec, band.ScanLine(r), band.RowDistance());
    }
  }
}

// Watermarks without prefilters: one row per call, through a row buffer
// only where a watermark touches the row.
void FeedWatermarkedRows(TJPEGCompressor& codec, const TBitmap& source, const TJPEGImage& engine) {
  const int width = source.Width(), height = source.Height();
  TBitmap buffer(width, 1, TPixelFormat::pf24bit, RowOrder::kTopDown);
  for (int y = 0; y < height; ++y) {
    const uint8_t* row =
        BlendOverSource(engine.WatermarkList, source.ScanLine(y), buffer.ScanLine(0), y, width);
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

}  // namespace

std::shared_ptr<TJPEGData> RunCompressionPass(TJPEGImage& engine, const TBitmap& source_in) {
  const TJPEGProfile& wp = engine.WorkingProfile;
  auto fire = [&engine](TProgressStage stage, int percent) {
    if (engine.OnProgress) engine.OnProgress(stage, engine.MapProgress(percent), false, TRect{});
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
    SetUpCodec(params, engine, *source);
    UpdateExifResolutionTags(engine);
    SetUpSelectiveAreas(params, engine, *source);
    bool base_prefilter = wp.ActiveFilter > 0 && wp.FilterValue > 0;
    PassProgressMonitor monitor(engine, base_prefilter, params.progressive);
    TJPEGCompressor codec(params, [&monitor](const TCodecProgress& p) { monitor(p); });

    fire(TProgressStage::kStarting, 0);
    codec.Start();
    WriteKeptMarkers(codec, engine);
    PrepareWatermarks(engine, source->Width(), source->Height());
    PassPrefilters prefilters = PrefiltersOf(engine);
    if (prefilters.Any())
      FeedPrefilteredRows(codec, *source, engine, prefilters);
    else if (!engine.WatermarkList.empty())
      FeedWatermarkedRows(codec, *source, engine);
    else
      FeedRows(codec, *source);
    result->bytes = codec.Finish();
    engine.MessageList = codec.Messages();
    fire(TProgressStage::kEnding, 100);
    return result;
  } catch (const EAbort&) {
    fire(TProgressStage::kEnding, 0);
    throw;
  } catch (const std::exception& e) {
    engine.MessageList.push_back(e.what());
    fire(TProgressStage::kEnding, 0);
    return nullptr;
  }
}

}  // namespace qvx
