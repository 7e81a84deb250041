/*
 * Compresses several sources in one run, writing each result into --dest under its source's name
 * or over the JPEG source itself with --in-place. RunCompressMany first plans every result name
 * with PlannedResults. It refuses the whole run if two results share a name or a result would
 * replace something it may not, and with --dest also if a result lands on another source. Only
 * then does it configure and start a TBatchProcess. Workers call OnFileDone concurrently; each
 * builds a FileReport and stores it under a mutex, and reports are printed in source order once
 * all earlier ones are done. When the run ends, the reports are summed into one total line and the
 * exit status.
 */
#include "cli/many_files.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <iostream>
#include <map>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>

#include "batch/batch_options.h"
#include "batch/batch_process.h"
#include "batch/workflow.h"
#include "cli/batch_command.h"
#include "cli/commands.h"
#include "cli/compress_options.h"
#include "cli/report.h"
#include "cli/std_streams.h"

namespace qvx::cli {
namespace {
namespace fs = std::filesystem;

// Looks at the extension only, case-insensitively; the file is not opened. Example: "Photo.JPEG"
// lowers to ".jpeg" and passes, while "x.png" or a name with no extension gives false.
bool HasJpegExtension(const std::string& file) {
  std::string extension = fs::path(file).extension().string();
  // The cast to unsigned char keeps std::tolower defined for bytes above 127.
  for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return extension == ".jpg" || extension == ".jpeg" || extension == ".jpe" || extension == ".jfif";
}

// The run's naming: the source's own name in the folder (a JPEG keeps its
// extension, any other picture gets .jpg), or the source itself in place.
TBatchProcOptions NamingOf(const ManyFilesOptions& many) {
  TBatchProcOptions naming;
  naming.DestFolder = many.in_place ? std::string() : WithTrailingSlash(many.dest);
  return naming;  // no run folder: the results lie side by side in --dest
}

std::vector<std::string> PlannedResults(const std::vector<std::string>& sources,
                                        const TBatchProcOptions& naming) {
  std::vector<std::string> results;
  results.reserve(sources.size());
  for (const std::string& source : sources) {
    TBatchProcOptions options = naming;
    // Each source works on its own copy of the shared naming, so one source's ForceJpegExtension
    // never carries over to the next.
    options.ForceJpegExtension = !HasJpegExtension(source);
    results.push_back(BuildResultFileName(source, options));
  }
  return results;
}

// Two sources whose results would have one name, as "RESULT: why (what to
// do)"; the later one would replace the earlier one's result.
std::string FirstSharedResult(const std::vector<std::string>& sources,
                              const std::vector<std::string>& results) {
  // Maps each normalized result name to the index of the first source that claimed it.
  std::map<std::string, size_t> first_of;
  for (size_t i = 0; i < results.size(); ++i) {
    std::error_code error;
    // weakly_canonical resolves the part of the path that exists, so "d/./a.jpg" and "d/a.jpg" get
    // one key. On error the fallback is lexical normalization, which drops "." and ".." without
    // asking the filesystem.
    fs::path normal = fs::weakly_canonical(results[i], error);
    const std::string key = error ? fs::path(results[i]).lexically_normal().string()
                                  : normal.string();
    // emplace keeps the earlier entry on a duplicate, so found names the first claimant. Example:
    // a.png and a.jpg both giving a.jpg collide at i = 1, and the message names sources[0] and
    // sources[1]; only the first collision is reported.
    const auto [found, fresh] = first_of.emplace(key, i);
    if (fresh) continue;
    return results[i] + ": the result of both " + sources[found->second] + " and " + sources[i] +
           " (compress them into different folders, or rename one)";
  }
  return {};
}

// What replacing `source` by a JPEG would destroy. Telling a JPEG means
// reading its first bytes; the file's access time is put back afterwards,
// so that --preserve gives the result the time the source had.
TResultClash ClashLeavingAccessTime(const std::string& source) {
  struct stat before {};
  // When this first stat fails, known is false and the access time is never written back.
  const bool known = ::stat(source.c_str(), &before) == 0;
  const TResultClash clash = ResultClashOf({}, source);
  struct stat after {};
  // The access time is written back only when reading actually changed it.
  if (known && ::stat(source.c_str(), &after) == 0 &&
      (after.st_atim.tv_sec != before.st_atim.tv_sec ||
       after.st_atim.tv_nsec != before.st_atim.tv_nsec)) {
    // UTIME_OMIT in the second entry leaves the modification time as it is, so only the access
    // time is restored.
    const std::timespec times[2] = {before.st_atim, {0, UTIME_OMIT}};
    (void)::utimensat(AT_FDCWD, source.c_str(), times, 0);  // a courtesy: nothing fails on it
  }
  return clash;
}

// In place, a source must be a JPEG this process may replace: anything
// else is refused before any file is written. A missing source fails on
// its own when its turn comes.
std::string InPlaceRefusal(const std::string& source, bool overwrite) {
  if (!SourceRefusal(source).empty()) return {};
  const TResultClash clash = ClashLeavingAccessTime(source);
  // kNone passes, and kReadOnly passes only with --overwrite. kOtherContent gets the --dest hint,
  // and every other clash is described by ResultClashText.
  switch (clash) {
    case TResultClash::kNone: return {};
    case TResultClash::kReadOnly:
      return overwrite ? std::string()
                       : source + ": is read-only (--overwrite replaces it)";
    case TResultClash::kOtherContent:
      return source + ": is not a JPEG; --in-place replaces JPEG files only (give --dest DIR "
                      "to write a JPEG beside it in a folder)";
    default:
      return source + ": " + ResultClashText(clash) + " (give --dest DIR)";
  }
}

// A result in --dest that would replace what is not the user's to lose.
std::string DestRefusal(const std::string& source, const std::string& result, bool overwrite) {
  const TResultClash clash = ResultClashOf(source, result);
  // With --overwrite, a clash passes only if OverwriteAllows accepts it; every other clash is
  // refused.
  if (clash == TResultClash::kNone || (overwrite && OverwriteAllows(clash))) return {};
  // kOwnSource gets its own hint, because here the result is the source itself, as when --dest is
  // the source's folder.
  if (clash == TResultClash::kOwnSource)
    return result + ": " + ResultClashText(clash) +
           " (--dest is the source's folder: give --in-place to replace JPEG sources, another "
           "--dest, or --overwrite)";
  return RefusedResultLine(result, clash, TResultKind::kJpeg, "give another --dest");
}

// What one file gave, kept until the files before it are told.
struct FileReport {
  // Marks the slot as filled; the printing loop stops at the first slot still false.
  bool done = false;
  bool failed = false;
  bool damaged = false;
  // Both stay 0 for a failed file, so the run's total counts only files that succeeded.
  uint64_t source_bytes = 0, written_bytes = 0;
  std::string text;  // warnings, then the summary or the failure, line by line
  // One JSON object per file, empty unless --json was given.
  std::string json;
};

std::string SummaryLine(const std::string& source, const std::string& result,
                        const TPictureWorkflow& flow) {
  const TJPEGImage& image = flow.Image();
  const auto compressed = static_cast<uint64_t>(image.CompressedSize());
  // When the source was kept, the bytes on disk are the source's. The size change still shows the
  // compressed size, while the ratio and the trailing note use the written size. Example: a
  // 500000-byte source kept against a 520000-byte result shows growth to 520000 but a ratio over
  // 500000.
  const uint64_t written = flow.KeptSource() ? flow.SourceFileSize() : compressed;
  std::string line = source + " -> " + result + ": " + std::to_string(image.Width()) + " x " +
                     std::to_string(image.Height()) + ", " +
                     SizeChangeText(flow.SourceFileSize(), compressed) + ", " +
                     RatioText(image.Width(), image.Height(), written);
  // Only a run with a size target reports the level reached; chroma appears only when its level
  // differs from luma's.
  if (image.SizeLimit > 0) {
    const auto [luma, chroma] = LevelsUsed(image);
    line += ", target " + std::to_string(image.SizeLimit) + " bytes, level " +
            std::to_string(luma);
    if (chroma != luma) line += " (chroma " + std::to_string(chroma) + ")";
  }
  if (flow.KeptSource())
    line += "; the source's " + std::to_string(written) + " bytes were kept";
  return line;
}

}  // namespace

// --dest refuses an empty folder name and excludes --output. --in-place excludes both --dest and
// --output, --force needs --in-place, and -j is limited to 1..256.
void AddManyFilesOptions(CLI::App& compress, ManyFilesOptions& o, RunOptions& run) {
  CLI::Option* dest =
      compress
          .add_option("--dest", o.dest,
                      "Write each result into this folder under its source's name (a JPEG "
                      "keeps its extension, other pictures get .jpg); takes several inputs")
          ->check(CLI::Validator(
              [](std::string& text) {
                // An empty string from the validator means the value is accepted.
                return text.empty() ? std::string("takes a folder, not an empty text")
                                    : std::string();
              },
              ""))
          ->excludes("--output");
  CLI::Option* in_place =
      compress
          .add_flag("--in-place", o.in_place,
                    "Replace each JPEG source by its result, only when the result is smaller; "
                    "takes several inputs")
          ->excludes(dest)
          ->excludes("--output");
  compress
      .add_flag("--force", o.force,
                "With --in-place: replace the source even when the result is not smaller")
      ->needs(in_place);
  AddDecimalOption(compress, "-j,--jobs", o.jobs,
                   "With --dest or --in-place: files compressed at once, 1..256 (default: one "
                   "per core)",
                   1, 256);
  compress.add_flag("--preserve", run.preserve,
                    "Give the result its source's modification and access times");
}

std::string ResultPlaceProblem(const std::vector<std::string>& inputs, bool output_given,
                               const ManyFilesOptions& o, const RunOptions& run) {
  // Without --dest or --in-place only one input may be given, and it then needs -o.
  if (!WritesManyFiles(o)) {
    if (inputs.size() > 1)
      return output_given ? "--output: names one result; for several inputs give --dest DIR "
                            "or --in-place"
                          : "compress: several inputs need --dest DIR (results in a folder) or "
                            "--in-place (JPEG sources replaced)";
    if (!output_given) return "--output: is required";
    return {};
  }
  const char* place = o.in_place ? "--in-place" : "--dest";
  // --metrics and standard input each take a single picture with -o, so both are refused once
  // results go to many files.
  if (run.metrics) return std::string("--metrics: takes one input with -o, not ") + place;
  for (const std::string& input : inputs)
    if (IsStandardStream(input))
      return std::string("-: standard input is one picture; give it with -o, not ") + place;
  return {};
}

int RunCompressMany(const std::vector<std::string>& sources, const CompressOptions& options,
                    const RunOptions& run_options, const ManyFilesOptions& many,
                    const CommonOptions& common) {
  const TBatchProcOptions naming = NamingOf(many);
  const std::vector<std::string> results = PlannedResults(sources, naming);
  // Every result is checked before any file is written.
  if (std::string why = FirstSharedResult(sources, results); !why.empty()) return UsageError(why);
  for (size_t i = 0; i < sources.size(); ++i) {
    const std::string why = many.in_place
                                ? InPlaceRefusal(sources[i], run_options.overwrite)
                                : DestRefusal(sources[i], results[i], run_options.overwrite);
    if (!why.empty()) return UsageError(why);
  }
  // Only with --dest: in place, each result is its own source.
  if (!many.in_place)
    if (std::string why = FirstResultOverAnotherSource(sources, results); !why.empty())
      return UsageError(why);

  TDirectOwner owner;
  TBatchProcess run(sources, owner);
  run.Options = naming;
  run.Options.ProfileFile = options.profile;
  run.Settings.KeepOrigDatetime = run_options.preserve;
  // A jobs value of 0 falls back to the core count, and hardware_concurrency may report 0, hence
  // the floor of 1.
  run.Settings.Jobs = many.jobs > 0
                          ? many.jobs
                          : std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
  // In place the source is the result the user asked to replace; it stays
  // unless the result is smaller, or --force says so.
  run.Settings.Overwrite = many.in_place || run_options.overwrite;
  // In place the result is skipped when larger unless --force is given; with --dest the user's
  // --skip-if-larger decides.
  run.Settings.SkipIfLarger = many.in_place ? !many.force : run_options.skip_if_larger;
  run.Settings.AutoOrient = !run_options.no_auto_orient;
  run.Settings.MaxSizeBytes = run_options.target_size;
  run.AdjustSettings = [&options](TJPEGImage& image) { ApplyCompressOptions(options, image); };

  // Files are told in the order given, each as soon as those before it are.
  std::vector<FileReport> reports(sources.size());
  std::mutex report_lock;
  size_t next_told = 0;
  // Called only while report_lock is held; advances next_told past every done report in a row.
  // Example: with three files, if file 2 finishes first nothing is printed; file 0 then prints
  // alone, and file 1 prints itself and file 2.
  auto tell_finished = [&] {
    for (; next_told < reports.size() && reports[next_told].done; ++next_told) {
      std::cerr << reports[next_told].text;
      if (!reports[next_told].json.empty()) std::cout << reports[next_told].json << "\n";
    }
    std::cout.flush();
  };
  run.OnFileDone = [&](int index, const TPictureWorkflow& flow, const std::string& result,
                       const std::string& failure) {
    // The batch's index is taken as a position in sources, which is the order the batch was given
    // them.
    const std::string& source = sources[static_cast<size_t>(index)];
    FileReport report;
    report.done = true;
    report.failed = !failure.empty();
    report.damaged = flow.SourceDamaged();
    std::vector<std::string> warnings = flow.Warnings();
    // The held-ratio warning is added only for successes without a size target.
    if (failure.empty() && run_options.target_size == 0)
      if (std::string held = HeldRatioWarning(flow); !held.empty()) warnings.push_back(held);
    if (!common.quiet)
      for (const std::string& warning : warnings)
        report.text += "qvx: warning: " + source + ": " + warning + "\n";
    if (report.failed) {
      report.text += "qvx: " + source + ": " + failure + "\n";
    } else {
      report.source_bytes = flow.SourceFileSize();
      // Uses the same rule as SummaryLine's written size, so each line agrees with the total.
      report.written_bytes = flow.KeptSource()
                                 ? flow.SourceFileSize()
                                 : static_cast<uint64_t>(flow.Image().CompressedSize());
      if (!common.quiet) report.text += SummaryLine(source, result, flow) + "\n";
    }
    if (run_options.json) {
      JsonObject facts = CompressionFacts(source, result, flow, failure.empty());
      facts.Add("warnings", warnings);
      // A success writes a null error, and a failure writes its text.
      failure.empty() ? facts.AddNull("error") : facts.Add("error", failure);
      report.json = facts.Text();
    }
    // The report is built outside the lock; only storing and printing hold it, so lines from
    // concurrent files never interleave.
    std::lock_guard lock(report_lock);
    reports[static_cast<size_t>(index)] = std::move(report);
    tell_finished();
  };
  run.Start();
  // Blocks this thread until the batch says it has ended.
  owner.WaitUntil([&] { return run.HasEnded(); });
  // A failure of the run as a whole skips the per-file totals and exits with 1.
  if (run.Outcome().Failed()) {
    std::cerr << "qvx: compress: " << run.Outcome().Error << "\n";
    return 1;
  }
  uint64_t source_bytes = 0, written_bytes = 0;
  int failed = 0;
  bool damaged = false;
  for (const FileReport& report : reports) {
    source_bytes += report.source_bytes;
    written_bytes += report.written_bytes;
    failed += report.failed ? 1 : 0;
    damaged = damaged || report.damaged;
  }
  const int good = static_cast<int>(sources.size()) - failed;
  // The total is printed unless --quiet, and always when a file failed. Example: with 5 sources
  // and 2 failures it reads "3 files compressed, ...; 2 of 5 failed".
  if (!common.quiet || failed > 0) {
    std::cerr << "qvx: " << Counted(good, "file", "files") << " compressed, "
              << SizeChangeText(source_bytes, written_bytes);
    if (failed > 0) std::cerr << "; " << failed << " of " << sources.size() << " failed";
    std::cerr << "\n";
  }
  // Any failed file gives 1; otherwise SuccessStatus decides, told whether any source was damaged.
  return failed > 0 ? 1 : SuccessStatus(damaged, common);
}

}  // namespace qvx::cli
