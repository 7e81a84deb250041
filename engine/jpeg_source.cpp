// JPEG streams as sources: loading the bytes, decoding them for display,
// and taking over the marker texts and settings a JPEG file carries.
#include <algorithm>
#include <cctype>
#include <utility>

#include "engine/codec/jpeg_decoder.h"
#include "engine/exif.h"
#include "engine/icc_profile.h"
#include "engine/jpeg_image.h"
#include "engine/profile_binding.h"
#include "engine/progress_throttle.h"
#include "imaging/errors.h"
#include "imaging/rounding.h"

namespace qvx {
namespace {

// Progress of a decode: the pass percentage plus the rows that arrived
// since the last report, so the view can redraw them.
class DecodeProgressMonitor {
 public:
  explicit DecodeProgressMonitor(TJPEGImage& image)
      : image_(image), throttle_(image.ProgressInterval) {}

  void operator()(const TDecodeProgress& p) {
    if (!image_.OnProgress || !throttle_.Due()) return;
    if (!throttle_.Report(PlainPassPercent(p.pass))) return;
    TRect rect{0, last_row_, image_.Width(), p.output_scanline};
    // A new pass of a progressive decode starts again at the top.
    if (p.output_scanline < last_row_)
      rect = {0, p.output_scanline, image_.Width(), p.output_height};
    bool redraw = rect.bottom - rect.top >= 4;
    last_row_ = p.output_scanline;
    image_.OnProgress(TProgressStage::kRunning, PlainPassPercent(p.pass), redraw, rect);
  }

 private:
  TJPEGImage& image_;
  TProgressThrottle throttle_;
  int last_row_ = 0;
};

// The precision a colour frame's sampling stands for, in the numbers
// SetPrecision takes: luma 2×2 with chroma 1×1 is normal (0), every
// component 1×1 high (1), luma 1×1 with chroma 2×2 low (2). Any other layout
// has no precision of its own and is written back as normal.
uint8_t PrecisionOfSampling(const std::vector<TComponentSampling>& sampling) {
  if (sampling.size() != 3) return 0;
  auto square = [](const TComponentSampling& s, int factor) {
    return s.h == factor && s.v == factor;
  };
  const bool luma_full = square(sampling[0], 1);
  if (luma_full && square(sampling[1], 1) && square(sampling[2], 1)) return 1;
  if (luma_full && square(sampling[1], 2) && square(sampling[2], 2)) return 2;
  return 0;
}

// EXIF, XMP and IPTC: every APP1 segment, and an APP13 segment of
// Photoshop's image resources, which is where IPTC records travel.
bool IsPictureMetadata(int marker, std::string_view data) {
  if (marker == 0xE0 + kExifMarkerText) return true;
  return marker == 0xED && data.starts_with(std::string_view("Photoshop 3.0\0", 14));
}

}  // namespace

void TJPEGImage::LoadFromBytes(std::vector<uint8_t> bytes) {
  TJPEGHeaderInfo header = ReadJPEGHeader(bytes);
  auto data = std::make_shared<TJPEGData>();
  data->width = header.width;
  data->height = header.height;
  data->grayscale = header.components == 1;
  data->bytes = std::move(bytes);
  data_ = std::move(data);
  bitmap_ = TBitmap();
  settings.ProgressiveEncoding = header.multiple_scans;
  ClearWorkingProfileStart();
  MarkerTextsNeedReading = true;
}

void TJPEGImage::ReadMarkerTexts(const TJPEGHeaderInfo& header) {
  for (std::string& text : MarkerTexts) text.clear();
  MetadataSegments.clear();
  std::vector<std::string_view> icc_segments;
  for (const TSavedMarker& m : header.markers) {
    if (m.marker == 0xE0 + kIccMarkerText && IsIccSegment(m.data)) {
      icc_segments.push_back(m.data);
    } else if (IsPictureMetadata(m.marker, m.data)) {
      // The first EXIF block is the one whose orientation and resolution
      // count; it is kept in its place among the others.
      const bool exif = MarkerTexts[kExifMarkerText].empty() && IsExifBlock(m.data);
      if (exif) MarkerTexts[kExifMarkerText] = m.data;
      MetadataSegments.push_back({m.marker, exif ? std::string() : m.data, exif});
    } else if (m.marker >= 0xE0 && m.marker <= 0xEF) {
      MarkerTexts[m.marker - 0xE0] = m.data;  // the last APPn of each kind wins
    } else if (m.marker == 0xFE) {
      std::string& comment = MarkerTexts[kCommentMarkerText];
      if (!comment.empty()) comment += "\r\n";
      comment += m.data;
    }
  }
  ReadIccProfile(icc_segments);
  settings.DensityUnit = header.density_unit;
  settings.XDensity = header.x_density;
  settings.YDensity = header.y_density;
  if (ExifPresent()) {
    // A refused block reads as 0 × 0 with unit 0, which the normalisation
    // turns into 96 × 96 dots per inch.
    TExifResolution r = ReadExifResolution(MarkerTexts[kExifMarkerText]);
    settings.DensityUnit = static_cast<uint8_t>(r.Unit - 1);
    settings.XDensity = r.X;
    settings.YDensity = r.Y;
    if (r.Unit < 1) settings.DensityUnit = 0;
  }
  MarkerTextsNeedReading = false;
}

void TJPEGImage::ReadIccProfile(const std::vector<std::string_view>& segments) {
  IccProfile.clear();
  if (segments.empty()) return;
  if (std::optional<std::string> profile = AssembleIccProfile(segments))
    IccProfile = std::move(*profile);
  else
    KeepDecoderWarnings({std::string(kDamagedIccProfile)});
}

void TJPEGImage::NormaliseDensity() {
  TWorkingSettings& s = settings;
  if (s.DensityUnit == 2) {
    s.XDensity = static_cast<int>(Round(s.XDensity * 2.54));
    s.YDensity = static_cast<int>(Round(s.YDensity * 2.54));
  } else if (s.DensityUnit != 1 || s.XDensity == 0 || s.YDensity == 0) {
    s.XDensity = 96;
    s.YDensity = 96;
  }
  if (s.XDensity == 0 || s.YDensity == 0) s.XDensity = s.YDensity = 96;
  s.DensityUnit = 1;
}

void TJPEGImage::DecodeResult() {
  if (!HasJPEGData()) return;
  std::shared_ptr<TJPEGData> data = data_;  // keep the bytes alive while decoding
  TJPEGDecoder decoder(data->bytes);
  const TJPEGHeaderInfo& header = decoder.ReadHeader();
  settings.RestartInterval = header.restart_interval;
  if (MarkerTextsNeedReading) ReadMarkerTexts(header);
  NormaliseDensity();
  settings.ProgressiveEncoding = header.progressive;
  settings.Grayscale = header.components == 1;
  // A gray frame has no chroma to tell a precision by; the sampling stays
  // as set, and a gray engine counts as normal precision anyway.
  if (!settings.Grayscale) SetPrecision(settings, PrecisionOfSampling(header.sampling));

  TDecodeOptions options;
  options.scale_shift = DecodeScale;
  options.eight_bit = DisplayBitsPerPixel <= 8;
  options.limits = Limits;
  DecodeProgressMonitor monitor(*this);
  options.progress = [&monitor](const TDecodeProgress& p) { monitor(p); };
  if (OnProgress) OnProgress(TProgressStage::kStarting, 0, false, TRect{});
  if (bitmap_.Empty()) bitmap_ = std::exchange(decode_target_, TBitmap());
  decode_target_ = TBitmap();  // not taken: a picture of ours is decoded over
  try {
    decoder.Decode(options, bitmap_);
  } catch (const EAbort&) {
    if (OnProgress) OnProgress(TProgressStage::kEnding, 0, false, TRect{});
    return;  // a stop ends a decode silently
  } catch (...) {
    if (OnProgress) OnProgress(TProgressStage::kEnding, 0, false, TRect{});
    throw;
  }
  KeepDecoderWarnings(decoder.Messages());
  if (OnProgress) OnProgress(TProgressStage::kEnding, 100, false, TRect{});
}

void TJPEGImage::KeepDecoderWarnings(const std::vector<std::string>& warnings) {
  // A file cut short or with damaged data still decodes (the library fills
  // what is missing with grey), so the user learns of it only from these.
  // Decoding the same data again at another scale repeats them; keep each once.
  for (const std::string& warning : warnings)
    if (std::find(MessageList.begin(), MessageList.end(), warning) == MessageList.end())
      MessageList.push_back(warning);
}

bool TJPEGImage::ChoosePreviewScale(int box_width, int box_height) {
  int w = Width(), h = Height();
  if (w <= 0 || h <= 0) return false;
  double c = std::min(static_cast<double>(w) / h, 1.0);
  double r = std::min(static_cast<double>(h) / w, 1.0);
  auto fits = [&](double share) {
    return box_width > Round(w * share * c) && box_height > Round(h * share * r);
  };
  int scale = fits(0.6) ? 0 : fits(0.3) ? 1 : fits(0.15) ? 2 : 3;
  if (scale != DecodeScale) {
    DecodeScale = scale;
    bitmap_ = TBitmap();
  }
  return scale > 0;
}

void AdoptSourceSettings(TJPEGImage& result, const TJPEGImage& source, bool adopt) {
  if (adopt) {
    result.MarkerTexts = source.MarkerTexts;
    result.IccProfile = source.IccProfile;
    result.MetadataSegments = source.MetadataSegments;
    result.MarkerTextsNeedReading = false;
    result.settings.RestartInterval = source.settings.RestartInterval;
    result.settings.ProgressiveEncoding = source.settings.ProgressiveEncoding;
    result.settings.Grayscale = source.IsGray();
    SetPrecision(result.settings, PrecisionOf(source));
  }
  result.settings.DensityUnit = source.settings.DensityUnit;
  result.settings.XDensity = source.settings.XDensity;
  result.settings.YDensity = source.settings.YDensity;
}

}  // namespace qvx
