#include "cli/compress_options.h"

#include <CLI/CLI.hpp>

#include <algorithm>

#include "imaging/errors.h"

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
}

void ApplyCompressOptions(const CompressOptions& o, TJPEGImage& engine) {
  TWorkingSettings& s = engine.settings;
  if (o.luma_level) s.LumQuality = QualityFromLevel(*o.luma_level, "--luma");
  if (o.chroma_level) s.ChromQuality = QualityFromLevel(*o.chroma_level, "--chroma");
  if (o.equalizer) {
    if (o.equalizer->size() != kEqualizerBands)
      throw EQvxError("--eq needs five band values");
    for (int i = 0; i < kEqualizerBands; ++i) {
      int b = (*o.equalizer)[i];
      if (b < -50 || b > 50) throw EQvxError("--eq band values run from -50 to 50");
      s.QualityEqualizerBand[i] = static_cast<int8_t>(b);
    }
  }
  if (o.equalizer_full) s.EqualizerFullControl = true;
  if (o.gray) s.Grayscale = true;
  if (o.progressive) s.ProgressiveEncoding = true;
  if (o.precision) {
    if (*o.precision == "normal") s.Sampling = {{{2, 2}, {1, 1}, {1, 1}}};
    if (*o.precision == "high") s.Sampling = {{{1, 1}, {1, 1}, {1, 1}}};
    if (*o.precision == "low") s.Sampling = {{{1, 1}, {2, 2}, {2, 2}}};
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
    engine.MarkerTexts[kCommentMarkerText] = *o.comment;
    s.KeepJPEGDataMask |= 1u << kCommentMarkerText;
  }
  if (o.keep_comment) s.KeepJPEGDataMask |= 1u << kCommentMarkerText;
  if (o.strip_comment) s.KeepJPEGDataMask &= ~(1u << kCommentMarkerText);
  if (o.keep_exif) s.KeepJPEGDataMask |= 2u;
  if (o.strip_exif) s.KeepJPEGDataMask &= ~2u;
  if (o.ratio) {
    if (*o.ratio < 0) throw EQvxError("--ratio must not be negative");
    s.ComprRatio = static_cast<float>(*o.ratio);
  }
  if (o.max_attempts) s.MaxAttempts = std::clamp(*o.max_attempts, 1, 100);
  if (o.tolerance) {
    if (*o.tolerance < 0 || *o.tolerance > 100)
      throw EQvxError("--tolerance runs from 0 to 100 percent");
    s.RatioTolerance = *o.tolerance;
  }
}

}  // namespace qvx::cli
