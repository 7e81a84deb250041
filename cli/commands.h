// The subcommands of qvx. Each returns the process exit status:
// 0 success, 1 a file failed; usage errors (2) are CLI11's.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "imaging/prefilter.h"
#include "imaging/resample_settings.h"

namespace qvx::cli {

struct CommonOptions {
  bool quiet = false;
};

struct CompressOptions;
struct RunOptions;

// Reports bad usage as "qvx: PROBLEM" on standard error; returns 2.
int UsageError(const std::string& problem);

// The codec's warnings about a file, one line each on standard error:
// "qvx: warning: FILE: TEXT" (nothing when quiet).
void PrintWarnings(const std::string& file, const std::vector<std::string>& warnings,
                   const CommonOptions& common);

// What writing `result` from `source` would destroy, told apart because each
// case has its own way out: a folder is never replaced, the others are with
// --overwrite.
enum class ResultClash { kNone, kFolder, kOwnSource, kNotJpeg };
ResultClash ClashOf(const std::string& source, const std::string& result);
// "is a folder", "would replace its own source", "would replace a file that
// is not a JPEG"; empty for kNone.
std::string ClashText(ResultClash clash);

// Refuses (status 2, nothing written) a result that would replace its source
// or a file that is not a JPEG, unless run.overwrite.
int RunCompress(const std::string& input, const std::string& output, const CompressOptions& options,
                const RunOptions& run, const CommonOptions& common);
// Writes the profile the options describe (starting from --profile when given).
int RunProfileSave(const std::string& file, const CompressOptions& options,
                   const CommonOptions& common);
int RunInfo(const std::string& file, bool json, const CommonOptions& common);
int RunDecode(const std::string& input, const std::string& output, const CommonOptions& common);

// The size of `qvx resize`: "--resize WxH" (pixels; an empty or 0 side follows
// the other side and the aspect), "--resize P%" (both sides), or
// "--thumbnail WxH" (fit inside, never enlarge). nullopt when the text is
// not such a size.
std::optional<ResampleSettings> ParseResizeSize(const std::string& text);
std::optional<ResampleSettings> ParseThumbnailSize(const std::string& text);
// "bicubic-hq", "b-spline", "bell", "mitchell" → the stored method number, or nullopt.
std::optional<int> ParseResampleMethod(const std::string& name);

// Writes the picture resized with `params` (Method and Fidelity included) as
// a 24-bit BMP; a picture that needs no resizing is written as it is.
int RunResize(const std::string& input, const std::string& output, const ResampleSettings& params,
              const CommonOptions& common);

// A prefilter as "--filter KIND:LEVEL[:RADIUS]" gives it: KIND one of
// smoothing, unsharp, noise, luma, range; LEVEL 0..100; RADIUS 1..9, the
// profile default 5 when left out. nullopt when the text is not such a filter.
struct PrefilterOption {
  TPrefilterKind kind = TPrefilterKind::pkNone;
  int level = 50;
  int radius = 5;
};
std::optional<PrefilterOption> ParsePrefilterOption(const std::string& text);

// Writes the picture run through the prefilter, band by band as compression
// does, as a 24-bit BMP.
int RunPrefilter(const std::string& input, const std::string& output, const PrefilterOption& filter,
                 const CommonOptions& common);

}  // namespace qvx::cli
