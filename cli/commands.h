// The subcommands of qvx. Each returns the process exit status:
// 0 success, 1 a file failed, 2 bad usage, 3 a damaged input under --strict.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "batch/workflow.h"
#include "imaging/prefilter.h"
#include "imaging/resample_settings.h"

namespace qvx::cli {

struct CommonOptions {
  bool quiet = false;
  // A damaged input (the decoder warned: cut short, corrupt data) ends with
  // kDamagedInputStatus instead of 0; its result is written all the same.
  bool strict = false;
};

// The exit status of a run that succeeded on a damaged input under --strict.
inline constexpr int kDamagedInputStatus = 3;

// kDamagedInputStatus when `damaged` and --strict was given, else 0.
int SuccessStatus(bool damaged, const CommonOptions& common);

struct CompressOptions;
struct RunOptions;

// Reports bad usage as "qvx: PROBLEM" on standard error; returns 2.
int UsageError(const std::string& problem);

// A refused result as "RESULT: what it would replace (how to get past it)":
// --overwrite where it allows the result, else `way_past_a_folder`.
std::string RefusedResultLine(const std::string& shown, TResultClash clash, TResultKind kind,
                              const std::string& way_past_a_folder);

// The codec's warnings about a file, one line each on standard error:
// "qvx: warning: FILE: TEXT" (nothing when quiet).
void PrintWarnings(const std::string& file, const std::vector<std::string>& warnings,
                   const CommonOptions& common);

// Refuses (status 2, nothing written) a result that would replace its source
// or a file that is not a JPEG, unless run.overwrite.
int RunCompress(const std::string& input, const std::string& output, const CompressOptions& options,
                const RunOptions& run, const CommonOptions& common);
// Writes the profile the options describe (starting from --profile when given).
int RunProfileSave(const std::string& file, const CompressOptions& options,
                   const CommonOptions& common);
int RunInfo(const std::string& file, bool json, const CommonOptions& common);
// decode, resize and prefilter refuse (status 2, nothing written) a result
// that would replace its source, a read-only file or a file that is not the
// PNG or BMP its name says, unless `overwrite`.
int RunDecode(const std::string& input, const std::string& output, bool overwrite,
              const CommonOptions& common);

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
              bool overwrite, const CommonOptions& common);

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
                 bool overwrite, const CommonOptions& common);

}  // namespace qvx::cli
