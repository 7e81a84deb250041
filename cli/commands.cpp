/*
 * Runs the single-file subcommands (compress, info, decode, resize, prefilter and profile save)
 * and parses their size, method and prefilter arguments. Each command that writes a file first
 * checks the output against the input and refuses with usage status 2 before any pixel is read.
 * Failures while working print "qvx: FILE: message" and return 1. A success returns 0, or
 * kDamagedInputStatus when the decoder warned and --strict is set. Decode, resize and prefilter
 * load through the standard format list into a LoadedPicture and write PNG or BMP as the output's
 * extension says; compress hands its work to TPictureWorkflow.
 */
#include "cli/commands.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <iterator>
#include <string_view>
#include <utility>

#include "batch/workflow.h"
#include "cli/compress_options.h"
#include "cli/info_facts.h"
#include "cli/report.h"
#include "cli/std_streams.h"
#include "engine/codec/jpeg_decoder.h"
#include "engine/jpeg_image.h"
#include "engine/profile_binding.h"
#include "engine/profile_file.h"
#include "imaging/errors.h"
#include "imaging/files.h"
#include "imaging/limits.h"
#include "imaging/quality_metrics.h"
#include "imaging/resample_params.h"
#include "imaging/resampler.h"
#include "io/bmp_file.h"
#include "io/formats/standard_formats.h"
#include "io/jpeg_graphic.h"
#include "io/picture_loader.h"
#include "io/png_file.h"

namespace qvx::cli {
namespace {

// Reports a failure the way every subcommand does: "qvx: FILE: message".
int Fail(const std::string& file, const std::exception& e) {
  // Status 1 marks a failed run, kept apart from UsageError's 2.
  std::cerr << "qvx: " << file << ": " << e.what() << "\n";
  return 1;
}

const char* YesNo(bool flag) { return flag ? "yes" : "no"; }

std::string Decimal(double value) {
  char text[32];
  // Three decimals, so a ratio of 2.5 prints as "2.500".
  std::snprintf(text, sizeof text, "%.3f", value);
  return text;
}

// A picture file loaded through the format registry.
struct LoadedPicture {
  TPicture container;
  TImageFileInfo info;
  // Dereferenced without a check, so it is only used once LoadPictureFile has filled the
  // container.
  TGraphic& graphic() { return *container.Graphic(); }
  // The pixels (a JPEG is decoded now); the decoder's warnings are printed.
  const TBitmap& Pixels(const std::string& file, const CommonOptions& common) {
    // Bitmap() is taken before the message list is read, because for a JPEG that call is where
    // decoding, and so any warning, happens.
    const TBitmap& bitmap = graphic().Bitmap();
    if (auto* jpeg = dynamic_cast<TJpegGraphic*>(&graphic())) {
      PrintWarnings(file, jpeg->Image().MessageList, common);
      damaged = !jpeg->Image().MessageList.empty();
    }
    return bitmap;
  }
  // Stays false until Pixels or Pixels24 has run; SuccessStatus reads it.
  bool damaged = false;  // the decoder warned
  // The pixels as a 24-bit bitmap of their own, taken over without a copy
  // when they are 24-bit already.
  TBitmap Pixels24(const std::string& file, const CommonOptions& common) {
    const TBitmap& pixels = Pixels(file, common);
    // For 24-bit pixels the graphic's own bitmap is handed out through TakeBitmap; any other
    // format gets a converted bitmap, and the graphic keeps its own.
    return pixels.PixelFormat() == TPixelFormat::pf24bit ? graphic().TakeBitmap()
                                                         : pixels.To24Bit();
  }
};

std::unique_ptr<LoadedPicture> LoadPicture(const std::string& file) {
  // The refusal is thrown as EFOpenError, so callers report it through Fail with status 1, like an
  // unreadable file.
  if (std::string why = SourceRefusal(file); !why.empty())
    throw EFOpenError("Cannot open file " + file + ": " + why);
  const TFileFormatList formats = MakeStandardFormatList();
  auto loaded = std::make_unique<LoadedPicture>();
  // Fills both the container's graphic and the file facts in info.
  LoadPictureFile(formats, loaded->container, file, loaded->info);
  return loaded;
}

void PrintInfo(const TImageFileInfo& info) {
  // int{} makes the format number print as a number even when its type is character-sized; the
  // number is shown even for an unrecognised format.
  std::cout << "File:              " << info.file_name << "\n"
            << "Format:            "
            << (info.format_recognised ? info.format_description : std::string("not recognised"))
            << " (" << int{info.format_number} << ")\n"
            << "Loaded by content: " << YesNo(info.loaded_by_content) << "\n"
            << "Width:             " << info.width << "\n"
            << "Height:            " << info.height << "\n"
            << "Bits per pixel:    " << info.bits_per_pixel << "\n"
            << "File size:         " << info.file_size << "\n"
            << "Raw size:          " << info.raw_size << "\n"
            << "Raw size 24 bits:  " << info.raw_size_24 << "\n"
            << "Ratio:             " << Decimal(info.ratio) << "\n"
            << "Ratio 24 bits:     " << Decimal(info.ratio_24) << "\n"
            << "File bits/pixel:   " << Decimal(info.file_bits_per_pixel) << "\n"
            << "Created:           " << FormatDateTime(info.created) << "\n"
            << "Modified:          " << FormatDateTime(info.modified) << "\n";
}

// A whole decimal number in 0..max; an empty text reads as 0 when allowed.
std::optional<int32_t> ParseSide(std::string_view text, int32_t max, bool empty_is_zero) {
  if (text.empty()) return empty_is_zero ? std::optional<int32_t>(0) : std::nullopt;
  int32_t value = 0;
  // from_chars accepts no leading '+' or space; the end check refuses trailing text such as
  // "12px", and an overflowing value sets ec, so both are refused along with values below 0 or
  // above max.
  auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || ptr != text.data() + text.size() || value < 0 || value > max)
    return std::nullopt;
  return value;
}

// "WxH" in pixels, each side at most a picture's largest side.
std::optional<ResampleSettings> ParsePixelBox(const std::string& text, bool empty_is_zero) {
  // The first 'x' or 'X' splits the text: "1920x1080" gives 1920 and 1080, and with empty_is_zero
  // "x600" gives 0 and 600; a second 'x' lands in the height text and fails to parse.
  size_t x = text.find_first_of("xX");
  if (x == std::string::npos) return std::nullopt;
  constexpr auto kMaxSide = static_cast<int32_t>(ImageLimits::kMaxSide);
  auto w = ParseSide(std::string_view(text).substr(0, x), kMaxSide, empty_is_zero);
  auto h = ParseSide(std::string_view(text).substr(x + 1), kMaxSide, empty_is_zero);
  if (!w || !h) return std::nullopt;
  ResampleSettings p;
  p.Width = *w;
  p.Height = *h;
  // Units 0 are pixels here; ParseResizeSize's percentage branch sets 1 instead.
  p.WUnits = p.HUnits = 0;
  p.KeepAspect = true;
  p.Method = kResampleBicubicHQ;
  p.Fidelity = kFullFidelity;
  return p;
}

// The pixel files decode, resize and prefilter write, told by the name.
enum class PixelFileKind { kBmp, kPng };

std::optional<PixelFileKind> PixelFileKindOf(const std::string& output) {
  // The extension is lowered, so "OUT.PNG" counts as PNG; no extension at all, as with "-", gives
  // nullopt.
  std::string extension = std::filesystem::path(output).extension().string();
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (extension == ".bmp") return PixelFileKind::kBmp;
  if (extension == ".png") return PixelFileKind::kPng;
  return std::nullopt;
}

void SavePixelFile(const TBitmap& bitmap, const std::string& output, PixelFileKind kind) {
  // Anything other than kPng is written as BMP.
  if (kind == PixelFileKind::kPng)
    SavePngFile(bitmap, output);
  else
    SaveBmpFile(bitmap, output);
}

// Why `output` is no name a pixel file can be written under, or empty.
std::string PixelFileRefusal(const std::string& output) {
  if (PixelFileKindOf(output)) return {};
  return output + ": writes PNG (.png) or BMP (.bmp) files; the name tells which";
}

// Why decode, resize or prefilter may not write `output` from `input`: a
// name that says no pixel file, or (unless `overwrite`) the source itself,
// a read-only file or one that is not the PNG or BMP the name says. The
// line is printed and the status returned; nullopt when the write may go on.
std::optional<int> PixelResultRefused(const std::string& input, const std::string& output,
                                      bool overwrite) {
  const std::optional<PixelFileKind> kind = PixelFileKindOf(output);
  if (!kind) return UsageError(PixelFileRefusal(output));
  const TResultKind content = *kind == PixelFileKind::kPng ? TResultKind::kPng : TResultKind::kBmp;
  // A standard-stream input is checked under an empty name, so no file named like the stream is
  // taken for the source.
  const TResultClash clash =
      ResultClashOf(IsStandardStream(input) ? std::string() : input, output, content);
  // With overwrite, only clashes that OverwriteAllows accepts go on; any other clash is refused
  // either way.
  if (clash == TResultClash::kNone || (overwrite && OverwriteAllows(clash))) return std::nullopt;
  return UsageError(RefusedResultLine(output, clash, content, "name another file"));
}

// The luma metrics of the written result against the picture it was made
// from; none when the source's own bytes were kept.
std::optional<TLumaMetrics> MetricsOfResult(const TPictureWorkflow& flow,
                                            const std::filesystem::path& written) {
  if (flow.KeptSource()) return std::nullopt;
  // The written file is read back and decoded with default options, so the metrics measure the
  // bytes actually on disk against flow.Source().
  const std::vector<uint8_t> bytes = ReadWholeFile(written);
  TJPEGDecoder decoder(bytes);
  return CompareLuma(flow.Source(), decoder.Decode({}));
}

// SSIM values of good results differ only in the fourth decimal and after.
constexpr int kSsimDecimals = 6;

// "PSNR 38.21 dB, SSIM 0.973105"
std::string MetricsText(const TLumaMetrics& metrics) {
  char text[64];
  // An infinite PSNR, where the luma is identical, is written as "inf" with no decimals.
  if (std::isinf(metrics.psnr))
    std::snprintf(text, sizeof text, "PSNR inf dB, SSIM %.*f", kSsimDecimals, metrics.ssim);
  else
    std::snprintf(text, sizeof text, "PSNR %.2f dB, SSIM %.*f", metrics.psnr, kSsimDecimals,
                  metrics.ssim);
  return text;
}

}  // namespace

void PrintWarnings(const std::string& file, const std::vector<std::string>& warnings,
                   const CommonOptions& common) {
  // quiet silences warnings only; failures are still printed.
  if (common.quiet) return;
  for (const std::string& warning : warnings)
    std::cerr << "qvx: warning: " << file << ": " << warning << "\n";
}

int SuccessStatus(bool damaged, const CommonOptions& common) {
  // Damage changes the status only under --strict; otherwise a damaged source that still decoded
  // counts as success.
  return damaged && common.strict ? kDamagedInputStatus : 0;
}

int UsageError(const std::string& problem) {
  std::cerr << "qvx: " << problem << "\n";
  return 2;
}

std::string RefusedResultLine(const std::string& shown, TResultClash clash, TResultKind kind,
                              const std::string& way_past_a_folder) {
  // Where --overwrite cannot help, the caller's own advice is shown; for example a read-only
  // "out.jpg" gives "out.jpg: <clash text> (--overwrite replaces it)".
  std::string hint = !OverwriteAllows(clash)             ? way_past_a_folder
                     : clash == TResultClash::kReadOnly ? "--overwrite replaces it"
                                                        : "--overwrite allows it";
  return shown + ": " + ResultClashText(clash, kind) + " (" + hint + ")";
}

int RunCompress(const std::string& input, const std::string& output, const CompressOptions& options,
                const RunOptions& run, const CommonOptions& common) {
  if (IsStandardStream(output)) {
    // JSON goes to standard output, which here would already carry the picture's bytes.
    if (run.json) return UsageError("--json: standard output takes the picture with -o -");
    if (std::string why = StandardOutputRefusal(); !why.empty()) return UsageError("-o -: " + why);
  }
  std::optional<InputFile> source;
  std::optional<OutputFile> result;
  try {
    // The result is opened first, because the clash check needs result->Path(), which can differ
    // from the text given with -o.
    result.emplace(output);
    // Nothing is read or written before the result is known to be safe; a
    // folder, a pipe or a device is never replaced, the rest only when the
    // user says so.
    const TResultClash clash =
        ResultClashOf(IsStandardStream(input) ? std::string() : input, result->Path());
    // Refused when there is a clash and either --overwrite is missing or the clash is one it
    // cannot override.
    if (clash != TResultClash::kNone && (!run.overwrite || !OverwriteAllows(clash)))
      return UsageError(RefusedResultLine(output, clash, TResultKind::kJpeg, "name a file with -o"));
    source.emplace(input);
  } catch (const std::exception& e) {
    // A throw from either file's constructor is reported under the input's name with status 1.
    return Fail(input, e);
  }
  const TFileFormatList formats = MakeStandardFormatList();
  TPictureWorkflow flow(formats);
  TWorkflowRequest request;
  request.Source = source->Path();
  request.Result = result->Path();
  request.Profile = options.profile;
  request.Save.Overwrite = run.overwrite;
  request.Save.SkipIfLarger = run.skip_if_larger;
  request.Save.KeepSourceTime = run.preserve;
  request.TargetSize = run.target_size;
  request.AutoOrient = !run.no_auto_orient;
  // A JPEG source hands over its markers and encoder settings; a profile
  // and then the options override what they name.
  request.AdjustSettings = [&options](TJPEGImage& image) { ApplyCompressOptions(options, image); };
  flow.Image().KeepCoefficients = false;  // each picture is compressed once
  // Progress is drawn only when it is wanted and standard error is a terminal, so redirected logs
  // get no progress lines.
  ProgressLine progress(!common.quiet && ErrorsGoToTerminal());
  request.DecodeProgress = [&](int percent) { progress.Show("decoding", percent, 0); };
  request.CompressProgress = [&](int percent) {
    const TJPEGImage& image = flow.Image();
    // The attempt count is shown only when a compression ratio is the goal (ComprRatio > 0).
    progress.Show("compressing", percent, image.settings.ComprRatio > 0 ? image.AttemptCount() : 0);
  };
  std::string failure;
  std::optional<TLumaMetrics> metrics;
  // The failure is caught and kept rather than returned, so the progress line is finished and the
  // warnings and JSON are still printed for a failed run.
  try {
    RunPictureWorkflow(flow, request);
    // The metrics are taken before SendToStandardOutput, while result->Path() still names the file
    // just written.
    if (run.metrics) metrics = MetricsOfResult(flow, result->Path());
    result->SendToStandardOutput();
  } catch (const std::exception& e) {
    failure = e.what();
  }
  progress.Finish();
  std::vector<std::string> warnings = flow.Warnings();
  // A target size is a ceiling, reached below the ratio it started from.
  if (failure.empty() && run.target_size == 0)
    if (std::string held = HeldRatioWarning(flow); !held.empty()) warnings.push_back(held);
  PrintWarnings(input, warnings, common);
  if (run.json) {
    // Printed on success and on failure alike, with "error" null on success; -o - was refused with
    // --json, so standard output holds only this line.
    JsonObject facts = CompressionFacts(input, output, flow, failure.empty());
    if (run.target_size > 0) facts.Add("target_bytes", static_cast<int64_t>(run.target_size));
    if (metrics) facts.Add("psnr", metrics->psnr).Add("ssim", metrics->ssim, kSsimDecimals);
    facts.Add("warnings", warnings);
    failure.empty() ? facts.AddNull("error") : facts.Add("error", failure);
    std::cout << facts.Text() << "\n";
  }
  if (!failure.empty()) {
    std::cerr << "qvx: " << input << ": " << failure << "\n";
    return 1;
  }
  if (!common.quiet) {
    const TJPEGImage& image = flow.Image();
    const auto compressed = static_cast<uint64_t>(image.CompressedSize());
    // When the source's bytes were kept, the ratio uses the source file's size, which is what was
    // written.
    const uint64_t written = flow.KeptSource() ? flow.SourceFileSize() : compressed;
    std::cerr << input << " -> " << output << ": " << image.Width() << " x " << image.Height()
              << ", " << SizeChangeText(flow.SourceFileSize(), compressed) << ", "
              << RatioText(image.Width(), image.Height(), written);
    if (run.target_size > 0) {
      // The chroma level is added only when it differs from the luma level.
      const auto [luma, chroma] = LevelsUsed(image);
      std::cerr << ", target " << run.target_size << " bytes, level " << luma;
      if (chroma != luma) std::cerr << " (chroma " << chroma << ")";
    }
    if (metrics) std::cerr << ", " << MetricsText(*metrics);
    if (flow.KeptSource()) std::cerr << "; the source's " << written << " bytes were kept";
    std::cerr << "\n";
  }
  return SuccessStatus(flow.SourceDamaged(), common);
}

std::optional<ResampleSettings> ParseResizeSize(const std::string& text) {
  if (!text.empty() && text.back() == '%') {
    // The resize dialog's percentages go up to 10000.
    auto percent = ParseSide(std::string_view(text).substr(0, text.size() - 1), 10000, false);
    if (!percent || *percent == 0) return std::nullopt;
    ResampleSettings p;
    p.Width = p.Height = *percent;
    p.WUnits = p.HUnits = 1;
    p.KeepAspect = true;
    p.Method = kResampleBicubicHQ;
    p.Fidelity = kFullFidelity;
    return p;
  }
  // Empty sides read as 0 here, so "800x" is accepted as 800 by 0, while "x" or "0x0" sums to 0
  // and is refused.
  auto p = ParsePixelBox(text, true);
  if (!p || p->Width + p->Height == 0) return std::nullopt;
  return p;
}

std::optional<ResampleSettings> ParseThumbnailSize(const std::string& text) {
  // Unlike resize, both sides must be given and nonzero: "160x" and "0x120" are refused.
  auto p = ParsePixelBox(text, false);
  if (!p || p->Width == 0 || p->Height == 0) return std::nullopt;
  // Set only for thumbnails; ParseResizeSize leaves Purpose as it is.
  p->Purpose = 1;
  return p;
}

std::optional<int> ParseResampleMethod(const std::string& name) {
  // Only these exact lower-case names are accepted; anything else, such as "Bell", gives nullopt.
  if (name == "bicubic-hq") return kResampleBicubicHQ;
  if (name == "b-spline") return kResampleBSpline;
  if (name == "bell") return kResampleBell;
  if (name == "mitchell") return kResampleMitchell;
  return std::nullopt;
}

int RunProfileSave(const std::string& file, const CompressOptions& options,
                   const CommonOptions& common) {
  try {
    // Selections are drawn on a picture, and a saved profile is made without one.
    if (!options.selections.empty())
      throw EQvxError("--select needs a picture; draw selections with qvx compress instead");
    TJPEGImage image;
    // The profile file goes first and the options then override it, the same order compress uses.
    if (!options.profile.empty()) ApplyProfileFile(image, options.profile);
    ApplyCompressOptions(options, image);
    TJPEGProfile profile = CaptureProfile(image);
    // A gray engine counts as normal precision, but the profile keeps the
    // sampling the user chose, which counts again wherever it is not gray.
    profile.Precision = SamplingPrecision(image.settings);
    // The name stored in the profile comes from the file name it is saved under.
    profile.ProfileName = ProfileNameOf(file);
    SaveProfile(profile, file);
    if (!common.quiet) std::cerr << file << ": profile written\n";
    return 0;
  } catch (const std::exception& e) {
    return Fail(file, e);
  }
}

int RunInfo(const std::string& file, bool json, const CommonOptions&) {
  try {
    const InputFile source(file);
    const std::string path = source.Path().string();
    // The check runs on the resolved path, so standard input is checked as whatever InputFile
    // resolved it to.
    if (std::string why = SourceRefusal(path); !why.empty())
      throw EFOpenError("Cannot open file " + file + ": " + why);
    const TFileFormatList formats = MakeStandardFormatList();
    TImageFileInfo info;
    ReadPictureFileFacts(formats, path, info);
    // Only the shown name changes; the facts were read from the resolved path.
    if (IsStandardStream(file)) info.file_name = "standard input";
    // The JPEG facts are printed only when this yields a value.
    const std::optional<JpegFacts> jpeg = ReadJpegFacts(path);
    if (json) {
      std::cout << InfoJson(info, jpeg).Text() << "\n";
      return 0;
    }
    PrintInfo(info);
    if (jpeg) PrintJpegFacts(*jpeg);
    return 0;
  } catch (const std::exception& e) {
    // A JSON caller still gets one line on standard output with the error, besides Fail's line on
    // standard error.
    if (json)
      std::cout << JsonObject().AddFileName("file", file).Add("error", e.what()).Text() << "\n";
    return Fail(file, e);
  }
}

int RunDecode(const std::string& input, const std::string& output, bool overwrite,
              const CommonOptions& common) {
  // Standard output takes a PNG, written whole before any byte goes out.
  const bool to_stdout = IsStandardStream(output);
  if (to_stdout) {
    if (std::string why = StandardOutputRefusal(); !why.empty()) return UsageError("-: " + why);
  } else if (std::optional<int> refused = PixelResultRefused(input, output, overwrite)) {
    return *refused;
  }
  // The dereference holds because PixelResultRefused returns nullopt only when the name gave a
  // kind.
  const PixelFileKind kind = to_stdout ? PixelFileKind::kPng : *PixelFileKindOf(output);
  try {
    const InputFile source(input);
    const OutputFile result(output);
    std::unique_ptr<LoadedPicture> loaded = LoadPicture(source.Path());
    TBitmap picture = loaded->Pixels24(input, common);
    SavePixelFile(picture, result.Path(), kind);
    // The PNG has been saved whole before anything is sent on, as the comment above requires.
    result.SendToStandardOutput();
    if (!common.quiet)
      std::cerr << input << " -> " << output << " (" << picture.Width() << " x " << picture.Height()
                << ", 24 bits)\n";
    return SuccessStatus(loaded->damaged, common);
  } catch (const std::exception& e) {
    return Fail(input, e);
  }
}

int RunResize(const std::string& input, const std::string& output, const ResampleSettings& params,
              bool overwrite, const CommonOptions& common) {
  // Output "-" has no extension, so it is refused here; resize writes only named files.
  if (std::optional<int> refused = PixelResultRefused(input, output, overwrite)) return *refused;
  const PixelFileKind kind = *PixelFileKindOf(output);
  try {
    const InputFile source_file(input);
    std::unique_ptr<LoadedPicture> source = LoadPicture(source_file.Path());
    // Pixels rather than Pixels24: Resample reads the bitmap in its own format, and only the
    // no-resize path converts to 24 bits.
    const TBitmap& picture = source->Pixels(input, common);
    const int w = picture.Width(), h = picture.Height();
    // In that case a 24-bit copy of the unchanged pixels is written under the requested name.
    if (ResampleNotNeeded(params, w, h)) {
      SavePixelFile(picture.To24Bit(), output, kind);
      if (!common.quiet)
        std::cerr << input << " -> " << output << " (" << w << " x " << h
                  << ", no resizing needed)\n";
      return SuccessStatus(source->damaged, common);
    }
    // The target's size is worked out from params and the source's w by h.
    TBitmap target = CreateTargetBitmap(params, w, h);
    Resample(picture, target, params.Method, {}, params.Fidelity);
    SavePixelFile(target, output, kind);
    if (!common.quiet)
      std::cerr << input << " -> " << output << " (" << target.Width() << " x " << target.Height()
                << ", " << ResampleMethodName(params.Method) << ")\n";
    return SuccessStatus(source->damaged, common);
  } catch (const std::exception& e) {
    return Fail(input, e);
  }
}

std::optional<PrefilterOption> ParsePrefilterOption(const std::string& text) {
  static constexpr std::pair<std::string_view, TPrefilterKind> kKinds[] = {
      {"smoothing", TPrefilterKind::pkSmoothing},
      {"unsharp", TPrefilterKind::pkUnsharpMasking},
      {"noise", TPrefilterKind::pkNoiseRemoving},
      {"luma", TPrefilterKind::pkLumaEqualizing},
      {"range", TPrefilterKind::pkRangeEqualizing}};
  // The text is "kind:level[:radius]": "unsharp:40:3" gives level 40 and radius 3; "noise:20"
  // leaves the radius at PrefilterOption's own value.
  const size_t colon = text.find(':');
  if (colon == std::string::npos) return std::nullopt;
  PrefilterOption option;
  const std::string_view name = std::string_view(text).substr(0, colon);
  const auto kind = std::find_if(std::begin(kKinds), std::end(kKinds),
                                 [&](const auto& k) { return k.first == name; });
  if (kind == std::end(kKinds)) return std::nullopt;
  option.kind = kind->second;
  std::string_view rest = std::string_view(text).substr(colon + 1);
  // With no second colon, substr(0, npos) takes all of rest as the level.
  const size_t second = rest.find(':');
  auto number = [](std::string_view digits, int low, int high) -> std::optional<int> {
    int value = 0;
    auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (digits.empty() || error != std::errc() || end != digits.data() + digits.size() ||
        value < low || value > high)
      return std::nullopt;
    return value;
  };
  // The level must be a whole number in 0..100 and the radius in 1..9; any sign, space or trailing
  // text is refused.
  std::optional<int> level = number(rest.substr(0, second), 0, 100);
  if (!level) return std::nullopt;
  option.level = *level;
  if (second != std::string_view::npos) {
    std::optional<int> radius = number(rest.substr(second + 1), 1, 9);
    if (!radius) return std::nullopt;
    option.radius = *radius;
  }
  return option;
}

int RunPrefilter(const std::string& input, const std::string& output, const PrefilterOption& filter,
                 bool overwrite, const CommonOptions& common) {
  if (std::optional<int> refused = PixelResultRefused(input, output, overwrite)) return *refused;
  const PixelFileKind kind = *PixelFileKindOf(output);
  try {
    const InputFile source(input);
    std::unique_ptr<LoadedPicture> loaded = LoadPicture(source.Path());
    TBitmap picture = loaded->Pixels24(input, common);
    // The filter returns a new bitmap; the loaded picture is left as it was.
    TBitmap filtered = PrefilterBitmap(picture, filter.kind, filter.level, filter.radius);
    SavePixelFile(filtered, output, kind);
    if (!common.quiet)
      std::cerr << input << " -> " << output << " (" << filtered.Width() << " x "
                << filtered.Height() << ", level " << filter.level << ", radius " << filter.radius
                << ")\n";
    return SuccessStatus(loaded->damaged, common);
  } catch (const std::exception& e) {
    return Fail(input, e);
  }
}

}  // namespace qvx::cli
