#include "cli/compress_options.h"

#include <CLI/CLI.hpp>

#include <algorithm>

#include "cli/commands.h"
#include "engine/profile_binding.h"
#include "engine/selective.h"
#include "imaging/errors.h"
#include "imaging/overlay.h"

namespace qvx::cli {
namespace {

// CLI11 2.1 has no std::optional binding: the parsed values go through
// callbacks into the optionals.
template <typename T>
CLI::Option* AddOptional(CLI::App& app, const std::string& name, std::optional<T>& target,
                         const std::string& help) {
  return app.add_option_function<T>(name, [&target](const T& v) { target = v; }, help);
}

uint8_t QualityFromLevel(int level, const char* what) {
  if (level < 1 || level > 100)
    throw EQvxError(std::string(what) + " must be a compression level from 1 to 100");
  return static_cast<uint8_t>(101 - level);
}

std::array<int8_t, kEqualizerBands> BandsFrom(const std::vector<int>& values, const char* what) {
  if (values.size() != kEqualizerBands) throw EQvxError(std::string(what) + " needs five band values");
  std::array<int8_t, kEqualizerBands> bands{};
  for (int i = 0; i < kEqualizerBands; ++i) {
    if (values[i] < -50 || values[i] > 50)
      throw EQvxError(std::string(what) + " band values run from -50 to 50");
    bands[i] = static_cast<int8_t>(values[i]);
  }
  return bands;
}

// "rect:X1,Y1,X2,Y2", "ellipse:..." or "poly:X,Y,X,Y,..." in pixels.
TSelectionRecord SelectionFrom(const std::string& text, int width, int height) {
  size_t colon = text.find(':');
  std::string kind = text.substr(0, colon);
  std::vector<int> numbers;
  if (colon != std::string::npos) {
    std::string rest = text.substr(colon + 1);
    size_t pos = 0;
    while (pos <= rest.size()) {
      size_t comma = rest.find(',', pos);
      std::string item = rest.substr(pos, comma == std::string::npos ? std::string::npos : comma - pos);
      try {
        size_t used = 0;
        numbers.push_back(std::stoi(item, &used));
        if (used != item.size()) throw std::invalid_argument(item);
      } catch (const std::exception&) {
        throw EQvxError("--select: '" + item + "' is not a whole number");
      }
      if (comma == std::string::npos) break;
      pos = comma + 1;
    }
  }
  TSelectionRecord rec;
  rec.finished = true;
  if ((kind == "rect" || kind == "ellipse") && numbers.size() == 4) {
    rec.shape = kind == "rect" ? kSelRectangle : kSelEllipse;
    rec.start = PixelToUnits(numbers[0], numbers[1], width, height);
    rec.end = PixelToUnits(numbers[2], numbers[3], width, height);
    return rec;
  }
  if (kind == "poly" && numbers.size() >= 6 && numbers.size() % 2 == 0) {
    rec.shape = kSelPolygon;
    for (size_t i = 0; i < numbers.size(); i += 2)
      rec.vertices.push_back(PixelToUnits(numbers[i], numbers[i + 1], width, height));
    rec.start = rec.vertices.front();
    rec.end = rec.vertices.back();
    return rec;
  }
  throw EQvxError("--select takes rect:X1,Y1,X2,Y2, ellipse:X1,Y1,X2,Y2 or poly:X,Y,X,Y,X,Y,...");
}

TColor ColorFrom(const std::string& text, const char* what) {
  std::string hex = !text.empty() && text[0] == '#' ? text.substr(1) : text;
  if (hex.size() != 6 || hex.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
    throw EQvxError(std::string(what) + " takes a colour as RRGGBB");
  unsigned long v = std::stoul(hex, nullptr, 16);
  return RGBColor(static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 8),
                  static_cast<uint8_t>(v));
}

// Named places map to the position box's nine items; "H,V" gives percents.
void PositionFrom(const std::string& text, TOverlay& w) {
  static constexpr std::array<std::string_view, 9> kNames = {
      "top-left", "top", "top-right", "left", "center", "right", "bottom-left", "bottom",
      "bottom-right"};
  for (size_t i = 0; i < kNames.size(); ++i)
    if (text == kNames[i]) {
      w.HPos = static_cast<uint8_t>(50 * (i % 3));
      w.VPos = static_cast<uint8_t>(50 * (i / 3));
      return;
    }
  size_t comma = text.find(',');
  try {
    if (comma != std::string::npos) {
      int h = std::stoi(text.substr(0, comma)), v = std::stoi(text.substr(comma + 1));
      if (h >= 0 && h <= 100 && v >= 0 && v <= 100) {
        w.HPos = static_cast<uint8_t>(h);
        w.VPos = static_cast<uint8_t>(v);
        return;
      }
    }
  } catch (const std::exception&) {
  }
  throw EQvxError("--position takes a place name or H,V percentages from 0 to 100");
}

void ApplyWatermarkOptions(const CompressOptions& o, TJPEGImage& image) {
  bool any = o.watermark_text || o.watermark_image || o.font || o.color || o.position ||
             o.transparent_color || o.size || o.opacity || o.tolerance_level;
  if (!any) return;
  if (!o.watermark_text && !o.watermark_image)
    throw EQvxError("watermark settings need --watermark-text or --watermark-image");
  TOverlay& w = image.AddWatermark();
  if (o.watermark_text) {
    w.Type = kOverlayText;
    std::string text = *o.watermark_text;
    for (size_t p; (p = text.find("\\n")) != std::string::npos;) text.replace(p, 2, "\n");
    w.Lines = SplitOverlayLines(text);
  } else {
    w.Type = kOverlayGraphic;
    w.ImageFileName = *o.watermark_image;
    w.DirtyFlags |= TOverlay::kDirtyPicture;
  }
  if (o.font) w.FontName = *o.font;
  if (o.size) w.FontSize = *o.size;
  if (o.color) w.FontColor = ColorFrom(*o.color, "--color");
  if (o.opacity) w.Opacity = *o.opacity;
  if (o.position) PositionFrom(*o.position, w);
  if (o.transparent_color) {
    w.UseTranspColor = true;
    w.TranspColor = ColorFrom(*o.transparent_color, "--transparent-color");
  }
  if (o.tolerance_level) w.Tolerance = *o.tolerance_level;
  w.DirtyFlags |= TOverlay::kDirtyContent;
}

void ApplyPrefilterOption(const std::string& text, int32_t& kind,
                          std::array<uint8_t, 6>& levels, int32_t& radius) {
  PrefilterOption f = *ParsePrefilterOption(text);
  kind = static_cast<int32_t>(f.kind);
  if (kind >= 1 && kind <= 5) levels[kind] = static_cast<uint8_t>(f.level);
  radius = f.radius;
}

}  // namespace

void AddCompressOptions(CLI::App& app, CompressOptions& o) {
  app.add_option("--profile", o.profile, "Start from a compression profile (.jcp)");
  AddOptional(app, "--luma", o.luma_level, "Luma compression level 1..100 (1 = best quality)")
      ->check(CLI::Range(1, 100));
  AddOptional(app, "--chroma", o.chroma_level, "Chroma compression level 1..100")
      ->check(CLI::Range(1, 100));
  AddOptional(app, "--eq", o.equalizer, "Equalizer bands B1,...,B5 (-50..50)")->delimiter(',');
  app.add_flag("--eq-full", o.equalizer_full, "Equalizer bands set each band's quality directly");
  app.add_flag("--gray", o.gray, "Write a gray-scale JPEG");
  app.add_flag("--progressive", o.progressive, "Write a progressive JPEG");
  AddOptional(app, "--precision", o.precision, "Sampling: normal (4:2:0), high (4:4:4), low")
      ->check(CLI::IsMember({"normal", "high", "low"}));
  AddOptional(app, "--restart", o.restart, "Restart interval in MCUs (0..9999, 0 = none)")
      ->check(CLI::Range(0, 9999));
  AddOptional(app, "--dpi", o.dpi, "Resolution X[,Y] in dots per inch")->delimiter(',');
  app.add_flag("--no-max-optimization", o.no_max_optimization,
               "Standard Huffman tables instead of optimized ones");
  AddOptional(app, "--comment", o.comment, "Comment text to write");
  app.add_flag("--keep-comment", o.keep_comment, "Keep the comment (default)");
  app.add_flag("--strip-comment", o.strip_comment, "Write no comment");
  app.add_flag("--keep-exif", o.keep_exif, "Keep a JPEG source's EXIF data");
  app.add_flag("--strip-exif", o.strip_exif, "Drop EXIF data (default)");
  AddOptional(app, "--ratio", o.ratio, "Hold this compression ratio (0 = off)");
  AddOptional(app, "--max-attempts", o.max_attempts, "Passes allowed to reach the ratio (1..100)");
  AddOptional(app, "--tolerance", o.tolerance, "Ratio tolerance in percent of the target")
      ->check(CLI::Range(0, 100));
  auto filter_check = CLI::Validator(
      [](std::string& s) {
        return ParsePrefilterOption(s) ? std::string()
                                       : "expected KIND:LEVEL[:RADIUS], KIND one of smoothing, "
                                         "unsharp, noise, luma, range";
      },
      "KIND:LEVEL[:RADIUS]");
  AddOptional(app, "--filter", o.filter, "Base-area prefilter KIND:LEVEL[:RADIUS]")
      ->check(filter_check);
  app.add_option("--select", o.selections,
                 "Selected area in pixels: rect|ellipse:X1,Y1,X2,Y2 or poly:X,Y,X,Y,... (repeatable)");
  AddOptional(app, "--sel-levels", o.sel_levels, "Selected-area levels L,C (1..100)")->delimiter(',');
  AddOptional(app, "--sel-eq", o.sel_equalizer, "Selected-area equalizer bands B1,...,B5")
      ->delimiter(',');
  AddOptional(app, "--sel-filter", o.sel_filter, "Selected-area prefilter KIND:LEVEL[:RADIUS]")
      ->check(filter_check);
  AddOptional(app, "--watermark-text", o.watermark_text, "Watermark text (\\n starts a new line)");
  AddOptional(app, "--watermark-image", o.watermark_image, "Watermark picture file");
  AddOptional(app, "--font", o.font, "Watermark font face (default Verdana or its best match)");
  AddOptional(app, "--size", o.size, "Watermark font size in points")->check(CLI::Range(1, 4096));
  AddOptional(app, "--color", o.color, "Watermark text colour RRGGBB (hex)");
  AddOptional(app, "--opacity", o.opacity, "Watermark opacity in percent")->check(CLI::Range(0, 100));
  AddOptional(app, "--position", o.position,
              "Watermark position: top-left, top, top-right, left, center, right, bottom-left, "
              "bottom, bottom-right, or H,V in percent");
  AddOptional(app, "--transparent-color", o.transparent_color,
              "Picture colour RRGGBB to show through");
  AddOptional(app, "--tolerance-level", o.tolerance_level,
              "How far from the transparent colour still shows through (0..250)")
      ->check(CLI::Range(0, 250));
  AddOptional(app, "--threshold", o.threshold, "Area threshold in percent of a block (0..100)")
      ->check(CLI::Range(0, 100));
}

void ApplyCompressOptions(const CompressOptions& o, TJPEGImage& image) {
  TWorkingSettings& s = image.settings;
  if (o.luma_level) s.LumQuality = QualityFromLevel(*o.luma_level, "--luma");
  if (o.chroma_level) s.ChromQuality = QualityFromLevel(*o.chroma_level, "--chroma");
  if (o.equalizer) s.QualityEqualizerBand = BandsFrom(*o.equalizer, "--eq");
  if (o.equalizer_full) s.EqualizerFullControl = true;
  if (o.gray) s.Grayscale = true;
  if (o.progressive) s.ProgressiveEncoding = true;
  if (o.precision) {
    SetPrecision(s, *o.precision == "high" ? 1 : *o.precision == "low" ? 2 : 0);
  }
  if (o.restart) {
    if (*o.restart < 0 || *o.restart > 9999)
      throw EQvxError("--restart takes an interval from 0 to 9999");
    s.RestartInterval = static_cast<uint32_t>(*o.restart);
  }
  if (o.dpi) {
    if (o.dpi->empty() || o.dpi->size() > 2) throw EQvxError("--dpi takes X or X,Y");
    int x = o.dpi->front(), y = o.dpi->back();
    if (x < 1 || x > 65535 || y < 1 || y > 65535)
      throw EQvxError("--dpi values run from 1 to 65535");
    s.DensityUnit = 1;
    s.XDensity = x;
    s.YDensity = y;
  }
  if (o.no_max_optimization) s.MaxOptimization = false;
  if (o.comment) {
    image.MarkerTexts[kCommentMarkerText] = *o.comment;
    s.KeepJPEGDataMask |= kKeepComment;
  }
  if (o.keep_comment) s.KeepJPEGDataMask |= kKeepComment;
  if (o.strip_comment) s.KeepJPEGDataMask &= ~kKeepComment;
  if (o.keep_exif) s.KeepJPEGDataMask |= kKeepExif;
  if (o.strip_exif) s.KeepJPEGDataMask &= ~kKeepExif;
  if (o.ratio) {
    if (*o.ratio < 0) throw EQvxError("--ratio must not be negative");
    s.ComprRatio = static_cast<float>(*o.ratio);
  }
  if (o.filter) ApplyPrefilterOption(*o.filter, s.ActiveFilter, s.FilterLevels, s.FilterRadius);
  // Any selected-area setting switches selective compression on.
  bool selective = !o.selections.empty() || o.sel_levels || o.sel_equalizer || o.sel_filter ||
                   o.threshold;
  if (selective) s.SelectiveCompression = true;
  if (!o.selections.empty()) {
    image.Selections.clear();
    for (const std::string& text : o.selections)
      image.Selections.push_back(SelectionFrom(text, image.Width(), image.Height()));
  }
  if (o.sel_levels) {
    if (o.sel_levels->size() != 2) throw EQvxError("--sel-levels takes L,C");
    s.SelLumQuality = QualityFromLevel((*o.sel_levels)[0], "--sel-levels");
    s.SelChromQuality = QualityFromLevel((*o.sel_levels)[1], "--sel-levels");
  }
  if (o.sel_equalizer) s.SelQualityEqualizerBand = BandsFrom(*o.sel_equalizer, "--sel-eq");
  if (o.sel_filter)
    ApplyPrefilterOption(*o.sel_filter, s.SelActiveFilter, s.SelFilterLevels, s.SelFilterRadius);
  if (o.threshold) s.SelThreshold = static_cast<uint8_t>(*o.threshold);
  ApplyWatermarkOptions(o, image);
  if (o.max_attempts) s.MaxAttempts = std::clamp(*o.max_attempts, 1, 100);
  if (o.tolerance) {
    if (*o.tolerance < 0 || *o.tolerance > 100)
      throw EQvxError("--tolerance runs from 0 to 100 percent");
    s.RatioTolerance = *o.tolerance;
  }
}

}  // namespace qvx::cli
