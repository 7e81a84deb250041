// The encoder options qvx accepts, and how they override an engine's
// working settings (after a profile, when one is given, has been applied).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/jpeg_image.h"

namespace CLI {
class App;
class Option;
}  // namespace CLI

namespace qvx::cli {

struct CompressOptions {
  std::string profile;                          // .jcp file to start from
  std::optional<int> luma_level, chroma_level;  // 1..100 as the user sees them
  std::optional<int> ijg_quality;               // cjpeg's 1..100 scale, for both levels
  std::optional<std::vector<int>> equalizer;    // five bands −50..50
  bool equalizer_full = false;
  bool gray = false, progressive = false, no_max_optimization = false;
  bool baseline = false;                 // never progressive, whatever a JPEG source hands over
  bool efficient = false;                // trellis quantization and scan search: smaller files
  std::optional<std::string> precision;  // normal, high, low
  std::optional<int> restart;
  std::optional<std::vector<int>> dpi;  // X or X,Y
  std::optional<std::string> comment;
  bool keep_comment = false, strip_comment = false;
  bool keep_exif = false, strip_exif = false;
  bool keep_icc = false, strip_icc = false;
  std::optional<double> ratio;
  std::optional<int> max_attempts;
  std::optional<int> tolerance;
  // Prefilters and selective compression.
  std::optional<std::string> filter, sel_filter;  // KIND:LEVEL[:RADIUS]
  std::vector<std::string> selections;            // rect|ellipse:X1,Y1,X2,Y2 or poly:X,Y,...
  std::optional<std::vector<int>> sel_levels;     // luma,chroma levels
  std::optional<std::vector<int>> sel_equalizer;
  std::optional<int> threshold;
  // One watermark: a text or a picture.
  std::optional<std::string> watermark_text, watermark_image;
  std::optional<std::string> font, color, position, transparent_color;
  std::optional<int> size, opacity, tolerance_level;
  // Resizing before compression.
  std::optional<std::string> resize, thumbnail, method;  // WxH|P%, WxH, method name
  std::optional<int> fidelity;

  friend bool operator==(const CompressOptions&, const CompressOptions&) = default;
};

// What happens around the compression of one file (qvx compress and batch).
struct RunOptions {
  bool overwrite = false;       // a result may replace its source or a file that is not a JPEG
  bool skip_if_larger = false;  // keep the source's bytes when the result is larger
  bool json = false;            // one JSON object per file on standard output
  uint64_t target_size = 0;     // bytes the result should have (0: none)
  bool no_auto_orient = false;  // leave a JPEG source's pixels as stored
  bool metrics = false;         // PSNR and SSIM of the result's luma (compress only)
  bool preserve = false;        // the result keeps the source's times (compress --preserve)
};

// Declares the options on a CLI11 subcommand, storing into `options`. Every
// value is checked while parsing; contradictory options exclude each other.
void AddCompressOptions(CLI::App& app, CompressOptions& options);
// Declares --overwrite, --skip-if-larger and --json.
void AddRunOptions(CLI::App& app, RunOptions& options);

// Declares the options of compress alone: --target-size (the ratio that
// gives a file of that size is held; excludes --ratio, so declare it after
// AddCompressOptions) and --metrics.
void AddCompressOnlyOptions(CLI::App& app, RunOptions& options);

// A whole decimal number from `low` to `high`: digits after an optional
// minus sign and nothing else, so "0x10", "1e2", " 5" and "+5" are refused
// rather than read another way. Nullopt for anything else.
std::optional<int> ParseDecimal(std::string_view text, int low, int high);

// Declares an option taking such a number; the value goes to `target`.
CLI::Option* AddDecimalOption(CLI::App& app, const std::string& name, std::optional<int>& target,
                              const std::string& help, int low, int high);
CLI::Option* AddDecimalOption(CLI::App& app, const std::string& name, int& target,
                              const std::string& help, int low, int high);

// A file size: whole bytes, or with K (1024 bytes) or M (1024 K) after the
// number; at least one byte and at most 1 T. Nullopt for anything else.
std::optional<uint64_t> ParseFileSize(const std::string& text);

// The usage problem of a parsed set of options that CLI11 cannot see (a
// watermark setting without a watermark, a ratio out of range), as
// "--option: why"; empty when there is none.
std::string CompressOptionsProblem(const CompressOptions& options);

// The usage problem of options that profile save cannot keep in a profile
// (program settings, selections that need a picture, values beyond what a
// profile file holds), as "--option: why"; empty when there is none.
std::string ProfileSaveProblem(const CompressOptions& options);

// Applies the options given on the command line over the engine's settings.
// Throws EQvxError with a message for values out of range.
void ApplyCompressOptions(const CompressOptions& options, TJPEGImage& image);

}  // namespace qvx::cli
