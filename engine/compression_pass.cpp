#include "engine/compression_pass.h"

#include <chrono>
#include <optional>

#include "engine/codec/jpeg_compressor.h"
#include "engine/exif.h"
#include "engine/progress_throttle.h"
#include "engine/quant_tables.h"
#include "imaging/errors.h"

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
    bool base_prefilter = wp.ActiveFilter > 0 && wp.FilterValue > 0;
    PassProgressMonitor monitor(engine, base_prefilter, params.progressive);
    TJPEGCompressor codec(params, [&monitor](const TCodecProgress& p) { monitor(p); });

    fire(TProgressStage::kStarting, 0);
    codec.Start();
    WriteKeptMarkers(codec, engine);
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
