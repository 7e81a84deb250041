/*
 * Declares the compress, run and compress-only options on a CLI11 app, and turns the parsed values
 * into a TJPEGImage's working settings. Each option stores into a field of CompressOptions or
 * RunOptions through a callback. Most text options carry a validator that runs the same parser as
 * the callback, and CLI11 checks validators before it calls the callback, so the callbacks
 * dereference parser results directly. After parsing, CompressOptionsProblem and
 * ProfileSaveProblem report combinations that no single option can see. ApplyCompressOptions
 * copies only the options that were given over the image's existing settings and sets MatchMask
 * bits for the groups the user named.
 */
#include "cli/compress_options.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>

#include "cli/commands.h"
#include "engine/profile_binding.h"
#include "engine/selective.h"
#include "imaging/errors.h"
#include "imaging/overlay.h"
#include "imaging/resampler.h"

namespace qvx::cli {
namespace {

// CLI11 2.1 has no std::optional binding: the parsed values go through
// callbacks into the optionals.
template <typename T>
CLI::Option* AddOptional(CLI::App& app, const std::string& name, std::optional<T>& target,
                         const std::string& help) {
  // The callback holds a reference to `target`, so the options struct must outlive parsing.
  return app.add_option_function<T>(
      name, [&target](const T& v) { target = v; }, help);
}

// Whole decimal numbers separated by commas; nullopt for anything else.
std::optional<std::vector<int>> ParseIntList(const std::string& text) {
  // "5,-3,0" gives {5,-3,0}. An empty item, as in "5,,3" or a trailing comma, and any item with
  // blanks or a '+' sign gives nullopt, because from_chars accepts only an optional '-' followed
  // by digits.
  std::vector<int> numbers;
  size_t pos = 0;
  for (;;) {
    size_t comma = text.find(',', pos);
    std::string_view item = std::string_view(text).substr(
        pos, comma == std::string::npos ? std::string::npos : comma - pos);
    int value = 0;
    auto [end, error] = std::from_chars(item.data(), item.data() + item.size(), value);
    if (item.empty() || error != std::errc() || end != item.data() + item.size())
      return std::nullopt;
    numbers.push_back(value);
    if (comma == std::string::npos) return numbers;
    pos = comma + 1;
  }
}

// A list of `min_count`..`max_count` whole numbers, each in low..high.
std::optional<std::vector<int>> ParseBoundedList(const std::string& text, size_t min_count,
                                                 size_t max_count, int low, int high) {
  auto numbers = ParseIntList(text);
  // The count is checked before the ranges, so "300,300,300" for a list of at most two is refused
  // even though each number is in range.
  if (!numbers || numbers->size() < min_count || numbers->size() > max_count) return std::nullopt;
  for (int n : *numbers)
    if (n < low || n > high) return std::nullopt;
  return numbers;
}

// An option taking such a list: checked while parsing, stored as numbers.
CLI::Option* AddIntList(CLI::App& app, const std::string& name,
                        std::optional<std::vector<int>>& target, const std::string& help,
                        size_t min_count, size_t max_count, int low, int high,
                        const std::string& form) {
  return app
      .add_option_function<std::string>(
          name,
          [&target, min_count, max_count, low, high](const std::string& text) {
            // The validator has already accepted the text, so this parse succeeds, and the
            // optional then holds the numbers.
            target = ParseBoundedList(text, min_count, max_count, low, high);
          },
          help)
      ->check(CLI::Validator(
          [=](std::string& text) {
            // An empty string tells CLI11 that the text is accepted; any other string is the error
            // message shown.
            return ParseBoundedList(text, min_count, max_count, low, high)
                       ? std::string()
                       : "takes " + form + ", each from " + std::to_string(low) + " to " +
                             std::to_string(high) + ", not '" + text + "'";
          },
          form));
}

// The ratio to hold: 0 (off) or 1..kMaxRatio, a finite number.
constexpr double kMaxRatio = 10000;
std::optional<double> ParseRatio(const std::string& text) {
  // Decimal digits with at most one point; strtod alone would take hex
  // numbers, exponents and leading blanks.
  const size_t digits = text.find_first_not_of("0123456789.");
  // Accepts only digits with at most one point: "1.5" and "2." pass, while "1e3", " 2", "0x10" and
  // a lone "." are refused before strtod sees them.
  if (text.empty() || digits != std::string::npos ||
      std::count(text.begin(), text.end(), '.') > 1 || text == ".")
    return std::nullopt;
  char* end = nullptr;
  double value = std::strtod(text.c_str(), &end);
  if (text.empty() || end != text.c_str() + text.size() || !std::isfinite(value))
    return std::nullopt;
  // 0 is kept as "off", 0.5 is refused, and 1 and 10000 are both accepted.
  if (value != 0 && (value < 1 || value > kMaxRatio)) return std::nullopt;
  return value;
}

// Refuses a level outside kMinLevel..kMaxLevel with an error naming the option in `what`;
// otherwise QualityOfLevel converts the level to the stored quality.
uint8_t QualityFromLevel(int level, const char* what) {
  if (level < kMinLevel || level > kMaxLevel)
    throw EQvxError(std::string(what) +
                    " must be a compression level from 1 to 100 (--quality takes cjpeg's scale)");
  return QualityOfLevel(level);
}

// A whole-number option checked while parsing; `hint` follows the refusal.
CLI::Option* AddDecimal(CLI::App& app, const std::string& name, std::function<void(int)> store,
                        const std::string& help, int low, int high, const std::string& hint = {});

// What a refused level says: people used to cjpeg type its quality there.
const std::string kLevelHint = " (--quality takes cjpeg's quality scale, higher is better)";

// --quality: cjpeg's scale for both levels, so it cannot go with either.
void AddIjgQualityOption(CLI::App& app, CompressOptions& o, CLI::Option* luma,
                         CLI::Option* chroma) {
  // Excluding --luma and --chroma lets CLI11 refuse such combinations while parsing, because
  // --quality sets both levels itself.
  AddDecimal(
      app, "--quality", [&o](int v) { o.ijg_quality = v; },
      "Quality 1..100 on the familiar scale of cjpeg, ImageMagick and libvips (higher is "
      "better): sets --luma and --chroma to the level whose tables match cjpeg's (75 = level "
      "20, 80 = 16, 90 = 8; below 20 all give level 100). Our base tables are slightly finer "
      "than the IJG ones, so files come out a little larger than cjpeg's at the same quality",
      1, 100)
      ->excludes(luma)
      ->excludes(chroma);
}

// Exactly kEqualizerBands values are needed, each from -50 to 50, a range that int8_t holds
// without loss.
std::array<int8_t, kEqualizerBands> BandsFrom(const std::vector<int>& values, const char* what) {
  if (values.size() != kEqualizerBands)
    throw EQvxError(std::string(what) + " needs five band values");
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
  // Without a colon the whole text becomes the kind and no numbers are read, so it then fails both
  // shape checks below.
  size_t colon = text.find(':');
  std::string kind = text.substr(0, colon);
  std::vector<int> numbers;
  if (colon != std::string::npos) {
    std::string rest = text.substr(colon + 1);
    size_t pos = 0;
    // The "<=" bound lets a trailing comma produce an empty last item, which stoi rejects.
    while (pos <= rest.size()) {
      size_t comma = rest.find(',', pos);
      std::string item =
          rest.substr(pos, comma == std::string::npos ? std::string::npos : comma - pos);
      try {
        size_t used = 0;
        numbers.push_back(std::stoi(item, &used));
        // stoi stops at the first character that is not part of a number, so "12px" reads as 12
        // and is refused only through this length check; an out-of-range number throws and lands
        // in the same catch.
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
    // The corners are converted by PixelToUnits against the picture's width and height, so the
    // same pixel text gives different units on different picture sizes.
    rec.start = PixelToUnits(numbers[0], numbers[1], width, height);
    rec.end = PixelToUnits(numbers[2], numbers[3], width, height);
    return rec;
  }
  // A polygon needs at least three points, which is six numbers, and an even count so that every X
  // has its Y.
  if (kind == "poly" && numbers.size() >= 6 && numbers.size() % 2 == 0) {
    rec.shape = kSelPolygon;
    for (size_t i = 0; i < numbers.size(); i += 2)
      rec.vertices.push_back(PixelToUnits(numbers[i], numbers[i + 1], width, height));
    // The start and end of a polygon are set to its first and last vertex.
    rec.start = rec.vertices.front();
    rec.end = rec.vertices.back();
    return rec;
  }
  throw EQvxError("--select takes rect:X1,Y1,X2,Y2, ellipse:X1,Y1,X2,Y2 or poly:X,Y,X,Y,X,Y,...");
}

TColor ColorFrom(const std::string& text, const char* what) {
  // One leading '#' is optional. "#FF8000" gives R 255, G 128 (the low byte of 0xFF80) and B 0.
  std::string hex = !text.empty() && text[0] == '#' ? text.substr(1) : text;
  if (hex.size() != 6 || hex.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
    throw EQvxError(std::string(what) + " takes a colour as RRGGBB");
  // The hex check above means stoul cannot fail here, and six hex digits always fit.
  unsigned long v = std::stoul(hex, nullptr, 16);
  return RGBColor(static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 8),
                  static_cast<uint8_t>(v));
}

// Named places map to the position box's nine items; "H,V" gives percents.
std::optional<std::pair<int, int>> ParsePosition(const std::string& text) {
  // Item i maps to H = 50*(i%3) and V = 50*(i/3): "left" (i=3) gives 0,50 and "bottom-right" (i=8)
  // gives 100,100.
  static constexpr std::array<std::string_view, 9> kNames = {
      "top-left", "top",         "top-right", "left",        "center",
      "right",    "bottom-left", "bottom",    "bottom-right"};
  const std::string name = text == "centre" ? "center" : text;
  for (size_t i = 0; i < kNames.size(); ++i)
    if (name == kNames[i])
      return std::pair(static_cast<int>(50 * (i % 3)), static_cast<int>(50 * (i / 3)));
  // Anything that is not a name must be exactly two percentages, such as "25,75".
  if (auto percents = ParseBoundedList(text, 2, 2, 0, 100))
    return std::pair((*percents)[0], (*percents)[1]);
  return std::nullopt;
}

void PositionFrom(const std::string& text, TOverlay& w) {
  auto position = ParsePosition(text);
  if (!position) throw EQvxError("--position takes a place name or H,V percentages from 0 to 100");
  w.HPos = static_cast<uint8_t>(position->first);
  w.VPos = static_cast<uint8_t>(position->second);
}

void ApplyWatermarkOptions(const CompressOptions& o, TJPEGImage& image) {
  // Any watermark option makes a watermark, but only --watermark-text or --watermark-image can say
  // what it shows.
  bool any = o.watermark_text || o.watermark_image || o.font || o.color || o.position ||
             o.transparent_color || o.size || o.opacity || o.tolerance_level;
  if (!any) return;
  if (!o.watermark_text && !o.watermark_image)
    throw EQvxError("watermark settings need --watermark-text or --watermark-image");
  TOverlay& w = image.AddWatermark();
  if (o.watermark_text) {
    w.Type = kOverlayText;
    std::string text = *o.watermark_text;
    // Each two-character sequence "\n" typed on the command line becomes a real line break before
    // the text is split into lines.
    for (size_t p; (p = text.find("\\n")) != std::string::npos;) text.replace(p, 2, "\n");
    w.Lines = SplitOverlayLines(text);
  } else {
    w.Type = kOverlayGraphic;
    // A profile may be used from another folder: keep where the picture is.
    std::error_code error;
    // The absolute, normalized path keeps a saved profile pointing at the same picture from any
    // working folder. If the path cannot be made absolute, the name is kept as given.
    std::filesystem::path absolute = std::filesystem::absolute(*o.watermark_image, error);
    w.ImageFileName = error ? *o.watermark_image : absolute.lexically_normal().string();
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
  // The content is marked dirty on every path that reaches here, after all settings have been set.
  w.DirtyFlags |= TOverlay::kDirtyContent;
}

void ApplyResizeOptions(const CompressOptions& o, TWorkingSettings& s) {
  // --resize and --thumbnail exclude each other, and each one replaces the whole Resample.
  // --method and --fidelity are applied afterwards, so they override what the parsed size set.
  if (o.resize) s.Resample = *ParseResizeSize(*o.resize);
  if (o.thumbnail) s.Resample = *ParseThumbnailSize(*o.thumbnail);
  if (o.method) s.Resample.Method = *ParseResampleMethod(*o.method);
  if (o.fidelity) s.Resample.Fidelity = *o.fidelity;
  // Any resize option marks the resampling group as named by the user.
  if (o.resize || o.thumbnail || o.method || o.fidelity) s.MatchMask |= kMatchResampling;
}

void ApplyPrefilterOption(const std::string& text, int32_t& kind, std::array<uint8_t, 6>& levels,
                          int32_t& radius) {
  PrefilterOption f = *ParsePrefilterOption(text);
  kind = static_cast<int32_t>(f.kind);
  // The kind's number indexes its level slot; a kind outside 1..5 sets no level but still sets the
  // kind and radius.
  if (kind >= 1 && kind <= 5) levels[kind] = static_cast<uint8_t>(f.level);
  radius = f.radius;
}

// A check that `parse` accepts the text; `expected` says what it takes.
template <typename Parse>
CLI::Validator Accepts(Parse parse, std::string expected) {
  return CLI::Validator(
      [parse, expected](std::string& text) {
        // An empty result means the text is accepted. The empty description adds nothing to the
        // option's help.
        return parse(text) ? std::string() : "takes " + expected + ", not '" + text + "'";
      },
      "");
}

bool SelectionSyntaxOk(const std::string& text) {
  try {
    // Only the syntax matters while parsing, so any size will do here; the picture's real size is
    // used in ApplyCompressOptions.
    SelectionFrom(text, 1, 1);
    return true;
  } catch (const EQvxError&) {
    return false;
  }
}

bool ColorOk(const std::string& text) {
  try {
    // The message is thrown away, so `what` can be empty.
    ColorFrom(text, "");
    return true;
  } catch (const EQvxError&) {
    return false;
  }
}

bool PositionOk(const std::string& text) { return ParsePosition(text).has_value(); }

}  // namespace

void AddCompressOptions(CLI::App& app, CompressOptions& o) {
  app.add_option("--profile", o.profile,
                 "Start from a compression profile: a .jcp file, or a bundled profile's name "
                 "(qvx profile list)");
  // The luma and chroma option pointers are kept so that --quality and --eq-full can exclude them.
  CLI::Option* luma = AddDecimal(
      app, "--luma", [&o](int v) { o.luma_level = v; },
      "Luma compression level 1..100 (1 = best quality; default 51)", 1, 100, kLevelHint);
  CLI::Option* chroma = AddDecimal(
      app, "--chroma", [&o](int v) { o.chroma_level = v; },
      "Chroma compression level 1..100 (default 51)", 1, 100, kLevelHint);
  AddIjgQualityOption(app, o, luma, chroma);
  AddIntList(app, "--eq", o.equalizer, "Equalizer bands B1,...,B5, -50..50 (default 0,0,0,0,0)", 5,
             5, -50, 50, "five bands B1,B2,B3,B4,B5");
  // --quality was added above; CLI11 looks an option up by name when excluding it, so it has to
  // exist already.
  app.add_flag("--eq-full", o.equalizer_full,
               "Equalizer bands set each band's quality directly (the levels then do not count)")
      ->excludes(luma)
      ->excludes("--quality");
  app.add_flag("--gray", o.gray, "Write a gray-scale JPEG");
  CLI::Option* progressive =
      app.add_flag("--progressive", o.progressive, "Write a progressive JPEG");
  app.add_flag("--baseline", o.baseline,
               "Write a baseline (not progressive) JPEG, even from a progressive source")
      ->excludes(progressive);
  app.add_flag("--efficient", o.efficient,
               "Efficient encoding: smaller files at the same levels (quantized values chosen "
               "for size and fidelity together; for a progressive file the smallest scan "
               "order); slower");
  AddOptional(app, "--precision", o.precision,
              "Sampling precision: normal (the default; colour at half the resolution of "
              "brightness, 4:2:0), high (colour at full resolution, 4:4:4: sharper colour "
              "edges, larger files), low (brightness at half the resolution of colour)")
      ->check(CLI::IsMember({"normal", "high", "low"}));
  AddDecimalOption(app, "--restart", o.restart,
                   "Restart interval in MCUs, 0..9999 (default 0: none)", 0, kMaxRestartInterval);
  // One number or two. With one number, front and back are the same, so X is also used for Y.
  AddIntList(app, "--dpi", o.dpi, "Resolution X[,Y] in dots per inch, 1..65535 (default 96)", 1, 2,
             kMinDpi, kMaxJfifDensity, "X or X,Y");
  app.add_flag("--no-max-optimization", o.no_max_optimization,
               "Standard Huffman tables instead of optimized ones");
  AddOptional(app, "--comment", o.comment, "Comment text to write");
  CLI::Option* keep_comment =
      app.add_flag("--keep-comment", o.keep_comment, "Keep the comment (default)");
  app.add_flag("--strip-comment", o.strip_comment, "Write no comment")->excludes(keep_comment);
  CLI::Option* keep_exif =
      app.add_flag("--keep-exif", o.keep_exif,
                   "Keep a JPEG source's EXIF, XMP and IPTC data, in the source's order");
  app.add_flag("--strip-exif", o.strip_exif, "Drop EXIF, XMP and IPTC data (default)")
      ->excludes(keep_exif);
  CLI::Option* keep_icc = app.add_flag(
      "--keep-icc", o.keep_icc,
      "Keep a JPEG source's ICC colour profile (dropping one that is not sRGB warns: colours "
      "shift; one made for another colour space than the result's is dropped with a warning)");
  app.add_flag("--strip-icc", o.strip_icc, "Drop the ICC profile (default)")->excludes(keep_icc);
  // --ratio is stored through ParseRatio rather than as a plain double, so hex numbers and
  // exponents are refused.
  app.add_option_function<std::string>(
         "--ratio", [&o](const std::string& text) { o.ratio = ParseRatio(text); },
         "Hold this compression ratio, 1..10000 (default 0: off)")
      ->check(Accepts(ParseRatio, "0 (off) or a ratio from 1 to 10000"));
  AddDecimalOption(app, "--max-attempts", o.max_attempts,
                   "Passes allowed to reach the ratio, 1..100 (default 10)", 1, 100);
  AddDecimalOption(app, "--tolerance", o.tolerance,
                   "Ratio tolerance in percent of the target, 0..100 (default 5)", 0, 100);
  // One validator serves both --filter and --sel-filter.
  auto filter_check = Accepts(ParsePrefilterOption,
                              "KIND:LEVEL[:RADIUS], KIND one of smoothing, unsharp, noise, luma, "
                              "range, LEVEL 0..100, RADIUS 1..9");
  AddOptional(app, "--filter", o.filter,
              "Base-area prefilter KIND:LEVEL[:RADIUS]; KIND smoothing, unsharp, noise, luma or "
              "range, LEVEL 0..100 (default 50), RADIUS 1..9 (default 5)")
      ->check(filter_check);
  // Each --select given adds one entry to the list.
  app.add_option(
         "--select", o.selections,
         "Selected area in pixels: rect|ellipse:X1,Y1,X2,Y2 or poly:X,Y,X,Y,... (repeatable)")
      ->check(Accepts(SelectionSyntaxOk,
                      "rect:X1,Y1,X2,Y2, ellipse:X1,Y1,X2,Y2 or poly:X,Y,X,Y,X,Y,..."));
  AddIntList(app, "--sel-levels", o.sel_levels, "Selected-area levels L,C, 1..100 (default 51,51)",
             2, 2, 1, 100, "L,C");
  AddIntList(app, "--sel-eq", o.sel_equalizer,
             "Selected-area equalizer bands B1,...,B5, -50..50 (default 0,0,0,0,0)", 5, 5, -50, 50,
             "five bands B1,B2,B3,B4,B5");
  AddOptional(app, "--sel-filter", o.sel_filter, "Selected-area prefilter KIND:LEVEL[:RADIUS]")
      ->check(filter_check);
  // Text-only settings (font, size, colour) exclude --watermark-image, and picture-only settings
  // (transparent colour, tolerance level) exclude --watermark-text.
  CLI::Option* text = AddOptional(app, "--watermark-text", o.watermark_text,
                                  "Watermark text (\\n starts a new line)");
  CLI::Option* image = AddOptional(app, "--watermark-image", o.watermark_image,
                                   "Watermark picture file (kept with its absolute path)")
                           ->excludes(text);
  AddOptional(app, "--font", o.font, "Watermark font face (default Verdana or its best match)")
      ->excludes(image);
  AddDecimalOption(app, "--size", o.size, "Watermark font size in points, 1..4096 (default 96)", 1,
                   4096)
      ->excludes(image);
  AddOptional(app, "--color", o.color, "Watermark text colour RRGGBB in hex (default 000000)")
      ->check(Accepts(ColorOk, "a colour RRGGBB in hex"))
      ->excludes(image);
  AddDecimalOption(app, "--opacity", o.opacity,
                   "Watermark opacity in percent, 0..100 (default 100)", 0, 100);
  AddOptional(app, "--position", o.position,
              "Watermark position: top-left, top, top-right, left, center (or centre), right, "
              "bottom-left, bottom, bottom-right, or H,V in percent 0..100")
      ->check(Accepts(PositionOk, "a place name or H,V percentages from 0 to 100"));
  AddOptional(app, "--transparent-color", o.transparent_color,
              "Picture colour RRGGBB to show through")
      ->check(Accepts(ColorOk, "a colour RRGGBB in hex"))
      ->excludes(text);
  AddDecimalOption(app, "--tolerance-level", o.tolerance_level,
                   "How far from the transparent colour still shows through, 0..250 (default 0)", 0,
                   250)
      ->excludes(text);
  AddDecimalOption(app, "--threshold", o.threshold,
                   "Area threshold in percent of a block, 0..100 (default 50)", 0, 100);
  // Kept so that --thumbnail can exclude it.
  CLI::Option* resize =
      AddOptional(app, "--resize", o.resize,
                  "Resize first: WxH in pixels (0 or empty keeps the aspect), or P%")
          ->check(Accepts(ParseResizeSize, "WxH or P%"));
  AddOptional(app, "--thumbnail", o.thumbnail, "Resize first to fit inside WxH, never enlarging")
      ->check(Accepts(ParseThumbnailSize, "WxH"))
      ->excludes(resize);
  AddOptional(app, "--method", o.method,
              "Resampling method: bicubic-hq (default), b-spline, bell, mitchell")
      ->check(CLI::IsMember({"bicubic-hq", "b-spline", "bell", "mitchell"}));
  AddDecimalOption(app, "--fidelity", o.fidelity,
                   "Resampling fidelity 0..256 (default 256: the computed samples)", 0,
                   kFullFidelity);
}

void AddRunOptions(CLI::App& app, RunOptions& o) {
  app.add_flag("--overwrite", o.overwrite,
               "Let a result replace its own source, a read-only file or a file that is not a "
               "JPEG (never another source of a batch)");
  app.add_flag("--skip-if-larger", o.skip_if_larger,
               "Keep a JPEG source's bytes when the result would be larger");
  app.add_flag("--json", o.json,
               "Write one JSON object per file to standard output (non-UTF-8 bytes of file "
               "names as \\udcXX)");
  app.add_flag("--no-auto-orient", o.no_auto_orient,
               "Leave a JPEG source's pixels as stored even when its EXIF orientation says to "
               "turn them (they are turned only when the EXIF is not kept)");
}

std::optional<int> ParseDecimal(std::string_view text, int low, int high) {
  int value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // "007" gives 7, while "+5", " 5" and "5x" give nullopt; a negative number passes only when
  // `low` allows it.
  if (text.empty() || error != std::errc() || end != text.data() + text.size() || value < low ||
      value > high)
    return std::nullopt;
  return value;
}

namespace {

CLI::Option* AddDecimal(CLI::App& app, const std::string& name, std::function<void(int)> store,
                        const std::string& help, int low, int high, const std::string& hint) {
  return app
      .add_option_function<std::string>(
          name,
          [store, low, high](const std::string& text) { store(*ParseDecimal(text, low, high)); },
          help)
      ->type_name("INT")
      ->check(CLI::Validator(
          [low, high, hint](std::string& text) {
            return ParseDecimal(text, low, high)
                       ? std::string()
                       : "takes a whole number from " + std::to_string(low) + " to " +
                             std::to_string(high) + ", not '" + text + "'" + hint;
          },
          ""));
}

}  // namespace

CLI::Option* AddDecimalOption(CLI::App& app, const std::string& name, std::optional<int>& target,
                              const std::string& help, int low, int high) {
  return AddDecimal(
      app, name, [&target](int v) { target = v; }, help, low, high);
}

CLI::Option* AddDecimalOption(CLI::App& app, const std::string& name, int& target,
                              const std::string& help, int low, int high) {
  return AddDecimal(
      app, name, [&target](int v) { target = v; }, help, low, high);
}

std::optional<uint64_t> ParseFileSize(const std::string& text) {
  // 200K gives 204800 and 2m gives 2097152. The value is compared with kLargest / unit before the
  // multiplication, so it cannot overflow: 1048577M is refused because it exceeds 2^40 / 2^20 =
  // 1048576. Zero is refused.
  constexpr uint64_t kLargest = uint64_t{1} << 40;
  uint64_t unit = 1;
  std::string_view digits = text;
  if (!digits.empty()) {
    const char last = digits.back();
    if (last == 'K' || last == 'k') unit = 1024;
    if (last == 'M' || last == 'm') unit = 1024 * 1024;
    if (unit != 1) digits.remove_suffix(1);
  }
  uint64_t value = 0;
  auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (digits.empty() || error != std::errc() || end != digits.data() + digits.size())
    return std::nullopt;
  if (value == 0 || value > kLargest / unit) return std::nullopt;
  return value * unit;
}

// Must be called after AddCompressOptions on the same app, because excluding "--ratio" by name
// needs that option to exist already.
void AddCompressOnlyOptions(CLI::App& app, RunOptions& o) {
  app.add_option_function<std::string>(
         "--target-size", [&o](const std::string& text) { o.target_size = *ParseFileSize(text); },
         "The most bytes the result may have: bytes, or K or M after the number (200K = 204800 "
         "bytes); fails, writing nothing, when even the lowest levels give more")
      ->check(Accepts(ParseFileSize, "a size in bytes, or with K or M after the number"))
      ->excludes("--ratio");
  app.add_flag("--metrics", o.metrics,
               "Add PSNR and SSIM of the result's luma against the source to the summary and "
               "the JSON");
}

// Returns the first problem found, as "OPTION: what is wrong", or an empty string when none is
// found.
std::string CompressOptionsProblem(const CompressOptions& o) {
  const std::pair<bool, const char*> watermark_settings[] = {
      {o.font.has_value(), "--font"},
      {o.size.has_value(), "--size"},
      {o.color.has_value(), "--color"},
      {o.opacity.has_value(), "--opacity"},
      {o.position.has_value(), "--position"},
      {o.transparent_color.has_value(), "--transparent-color"},
      {o.tolerance_level.has_value(), "--tolerance-level"}};
  // A watermark setting without a watermark source is refused, naming the first such option in the
  // order listed.
  if (!o.watermark_text && !o.watermark_image)
    for (const auto& [given, name] : watermark_settings)
      if (given)
        return std::string(name) +
               ": a watermark setting; give --watermark-text or --watermark-image too";
  if (o.watermark_text && o.watermark_text->empty()) return "--watermark-text: takes a text";
  if (o.watermark_image && o.watermark_image->empty())
    return "--watermark-image: takes a picture file";
  return {};
}

std::string ProfileSaveProblem(const CompressOptions& o) {
  // Options that a profile file has no field for are refused when saving one.
  const std::string program_setting = ": a program setting, not a profile field; give it to ";
  if (!o.selections.empty()) return "--select: needs a picture; give it to compress";
  if (o.tolerance) return "--tolerance" + program_setting + "compress or batch";
  if (o.max_attempts) return "--max-attempts" + program_setting + "compress or batch";
  if (o.no_max_optimization) return "--no-max-optimization" + program_setting + "compress";
  // The profile's dpi limit can be lower than the JFIF limit that --dpi accepts, so each value is
  // checked again here.
  if (o.dpi)
    for (int dpi : *o.dpi)
      if (dpi > kMaxProfileDpi)
        return "--dpi: a profile holds 1 to " + std::to_string(kMaxProfileDpi) + " dpi, not " +
               std::to_string(dpi);
  if (o.comment && !o.comment->empty()) {
    // Any byte up to and including the space counts, so spaces, tabs and line breaks are refused
    // at either end.
    const auto blank = [](unsigned char c) { return c <= ' '; };
    if (blank(static_cast<unsigned char>(o.comment->front())) ||
        blank(static_cast<unsigned char>(o.comment->back())))
      return "--comment: a profile keeps no blanks or control characters at either end of its "
             "comment";
  }
  return {};
}

void ApplyCompressOptions(const CompressOptions& o, TJPEGImage& image) {
  TWorkingSettings& s = image.settings;
  if (o.luma_level) s.LumQuality = QualityFromLevel(*o.luma_level, "--luma");
  if (o.chroma_level) s.ChromQuality = QualityFromLevel(*o.chroma_level, "--chroma");
  // --quality excludes --luma and --chroma while parsing. It converts to a level through
  // LevelOfIjgQuality and sets both qualities to that level's value.
  if (o.ijg_quality) {
    const uint8_t quality = QualityOfLevel(LevelOfIjgQuality(*o.ijg_quality));
    s.LumQuality = s.ChromQuality = quality;
  }
  if (o.equalizer) s.QualityEqualizerBand = BandsFrom(*o.equalizer, "--eq");
  if (o.equalizer_full) s.EqualizerFullControl = true;
  if (o.gray) s.Grayscale = true;
  if (o.progressive) s.ProgressiveEncoding = true;
  // Both --baseline and --efficient mark the progressive group as named, so a saved profile
  // carries it.
  if (o.baseline) {
    s.ProgressiveEncoding = false;
    s.MatchMask |= kMatchProgressive;
  }
  if (o.efficient) {
    s.EfficientEncoding = true;
    s.MatchMask |= kMatchProgressive;
  }
  if (o.precision) {
    // "normal" maps to 0, "high" to 1 and "low" to 2.
    SetPrecision(s, *o.precision == "high" ? 1 : *o.precision == "low" ? 2 : 0);
  }
  // A group the user names is carried by a profile saved from the settings.
  if (o.restart) {
    // The range is checked here as well as while parsing.
    if (*o.restart < 0 || *o.restart > kMaxRestartInterval)
      throw EQvxError("--restart takes an interval from 0 to 9999");
    s.RestartInterval = static_cast<uint32_t>(*o.restart);
    s.MatchMask |= kMatchIntegrityMarks;
  }
  if (o.dpi) {
    if (o.dpi->empty() || o.dpi->size() > 2) throw EQvxError("--dpi takes X or X,Y");
    int x = o.dpi->front(), y = o.dpi->back();
    if (x < kMinDpi || x > kMaxJfifDensity || y < kMinDpi || y > kMaxJfifDensity)
      throw EQvxError("--dpi values run from 1 to 65535");
    // Unit 1 means dots per inch, matching what --dpi takes.
    s.DensityUnit = 1;
    s.XDensity = x;
    s.YDensity = y;
    s.MatchMask |= kMatchResolution;
  }
  if (o.no_max_optimization) s.MaxOptimization = false;
  if (o.comment) {
    // Writing the given comment also sets it to be kept; a later --strip-comment clears that bit.
    image.MarkerTexts[kCommentMarkerText] = *o.comment;
    s.KeepJPEGDataMask |= kKeepComment;
    s.MatchMask |= kMatchComment;
  }
  if (o.keep_comment) s.KeepJPEGDataMask |= kKeepComment;
  if (o.strip_comment) s.KeepJPEGDataMask &= ~kKeepComment;
  if (o.keep_exif) s.KeepJPEGDataMask |= kKeepExif;
  if (o.strip_exif) s.KeepJPEGDataMask &= ~kKeepExif;
  if (o.keep_icc) s.KeepJPEGDataMask |= kKeepIcc;
  if (o.strip_icc) s.KeepJPEGDataMask &= ~kKeepIcc;
  if (o.ratio) {
    if (!std::isfinite(*o.ratio) || (*o.ratio != 0 && (*o.ratio < 1 || *o.ratio > kMaxRatio)))
      throw EQvxError("--ratio takes 0 (off) or a ratio from 1 to 10000");
    s.ComprRatio = static_cast<float>(*o.ratio);
  }
  ApplyResizeOptions(o, s);
  if (o.filter) ApplyPrefilterOption(*o.filter, s.ActiveFilter, s.FilterLevels, s.FilterRadius);
  // Any selected-area setting switches selective compression on.
  bool selective =
      !o.selections.empty() || o.sel_levels || o.sel_equalizer || o.sel_filter || o.threshold;
  if (selective) s.SelectiveCompression = true;
  if (!o.selections.empty()) {
    // Selections given on the command line replace any selections already on the image.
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
  // The attempt count is clamped to 1..100 rather than refused, because the option's range is the
  // same.
  if (o.max_attempts) s.MaxAttempts = std::clamp(*o.max_attempts, 1, 100);
  if (o.tolerance) {
    if (*o.tolerance < 0 || *o.tolerance > 100)
      throw EQvxError("--tolerance runs from 0 to 100 percent");
    s.RatioTolerance = *o.tolerance;
  }
}

}  // namespace qvx::cli
