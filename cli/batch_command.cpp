#include "cli/batch_command.h"

#include <sys/stat.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <cstdio>
#include <filesystem>
#include <atomic>
#include <algorithm>
#include <cctype>
#include <iostream>
#include <map>
#include <mutex>
#include <system_error>
#include <thread>

#include "batch/batch_files.h"
#include "batch/batch_log.h"
#include "batch/batch_process.h"
#include "batch/batch_progress.h"
#include "batch/workflow.h"
#include "cli/commands.h"
#include "cli/report.h"

namespace qvx::cli {
namespace {
namespace fs = std::filesystem;

bool IsFolder(const std::string& path) {
  std::error_code error;
  return fs::is_directory(path, error);
}

// The failed files as the log window lists them (where, then why, an empty
// line between two), with LF line ends.
std::string FailureList(const std::vector<TBatchLogRecord>& log) {
  std::string text;
  for (const TBatchLogRecord& record : log) {
    if (record.Kind != TBatchLogKind::kFailure) continue;
    if (!text.empty()) text += "\n";
    text += LogEntryHeading(record) + "\n" + record.Message + "\n";
  }
  return text;
}

std::string JoinFolder(const std::string& folder, const std::string& name) {
  return folder.empty() ? name : WithTrailingSlash(folder) + name;
}

// One line that redraws itself: bar, percent, files done, times, file.
// `shown` is the percent drawn last: with files side by side the file in
// work changes, and the bar must not run backwards.
void DrawProgressBar(const TBatchProgress& p, int finished, int& shown) {
  constexpr int kWidth = 30;
  const int percent = std::max(shown, FinishedFilesPercent(finished, p.FileCount, p.FileProgress));
  shown = percent;
  int filled = percent * kWidth / 100;
  std::string bar(static_cast<size_t>(filled), '#');
  bar.append(static_cast<size_t>(kWidth - filled), '.');
  std::string estimate = p.Index > 0 && p.EstimatedSeconds > 0 ? FormatBatchTime(p.EstimatedSeconds)
                                                               : std::string("?");
  std::string stage = StageText(p.Stage, p.StagePercent);
  std::fprintf(stderr, "\r[%s] %3d%%  %s  %s / %s  %-13s %.30s\033[K", bar.c_str(), percent,
               ProcessedCountText(p.Index, p.FileCount).c_str(),
               FormatBatchTime(p.ElapsedSeconds).c_str(), estimate.c_str(),
               stage.empty() ? "" : (stage + "...").c_str(), p.SourceName.c_str());
  std::fflush(stderr);
}

// Without a terminal: one line per file saved.
void PrintSavedLine(const TBatchProgress& p) {
  if (p.Stage != TWorkStage::kSaving || p.StagePercent != 100) return;
  std::cerr << JoinFolder(p.SourceFolder, p.SourceName) << " -> "
            << JoinFolder(p.ResultFolder, p.ResultName) << "\n";
}

}  // namespace

void AddBatchOptions(CLI::App& app, BatchCommandOptions& o) {
  app.add_option("FILES", o.inputs, "Picture files or folders")->required();
  app.add_option("--profile", o.profile,
                 "Compression profile applied to every file: a .jcp file, or a bundled "
                 "profile's name (qvx profile list)")
      ->required();
  app.add_option("--dest", o.dest, "Destination folder (default: next to each source)")
      ->check(CLI::Validator(
          [](std::string& text) {
            return text.empty() ? std::string("takes a folder, not an empty text") : std::string();
          },
          ""));
  CLI::Option_group* prefix = app.add_option_group("prefix", "In front of the name (one of)");
  prefix->add_option("--prefix", o.prefix, "Text in front of each result's name");
  AddDecimalOption(*prefix, "--prefix-number", o.prefix_number,
                   "Number the results from N, 0..32767, in front", 0, 32767);
  prefix->require_option(0, 1);
  CLI::Option_group* suffix = app.add_option_group("suffix", "After the name (one of)");
  suffix->add_option("--suffix", o.suffix, "Text after each result's name");
  AddDecimalOption(*suffix, "--suffix-number", o.suffix_number,
                   "Number the results from N, 0..32767, after", 0, 32767);
  suffix->require_option(0, 1);
  AddDecimalOption(app, "--digits", o.digits, "Pad numbers with leading zeros to N digits, 2..8", 2,
                   8);
  app.add_flag("--no-original-name", o.no_original_name,
               "Leave the source's name out of the result's name");
  app.add_flag("-r,--recursive", o.recursive, "Take the files of sub-folders of a folder too");
  app.add_flag_callback(
      "--no-keep-time", [&o] { o.keep_time = false; },
      "Do not give results the source's modification time");
  app.add_flag("--keep-icc", o.keep_icc,
               "Keep a JPEG source's ICC colour profile, whatever the profile says");
  app.add_flag("--efficient", o.efficient,
               "Efficient encoding (smaller files at the same levels; slower), whatever the "
               "profile says");
  AddDecimalOption(app, "-j,--jobs", o.jobs,
                   "Files processed at once, 1..256 (default: one per core)", 1, 256);
  AddDecimalOption(app, "--tolerance", o.tolerance,
                   "Ratio tolerance in percent of the target, 0..100 (default 5)", 0, 100);
  AddDecimalOption(app, "--max-attempts", o.max_attempts,
                   "Passes allowed to reach a profile's ratio, 1..100 (default 10)", 1, 100);
}

std::vector<std::string> ExpandBatchInputs(const std::vector<std::string>& inputs, bool recursive,
                                           const std::string& dest) {
  std::vector<std::string> sources;
  for (const std::string& input : inputs) {
    if (!IsFolder(input)) {
      sources.push_back(input);
      continue;
    }
    std::vector<std::string> found =
        SelectAllFiles(input, AllSupportedPatterns(), true, recursive, dest);
    sources.insert(sources.end(), found.begin(), found.end());
  }
  return sources;
}

TBatchProcOptions MakeBatchProcOptions(const BatchCommandOptions& o,
                                       const std::vector<std::string>& sources) {
  TBatchProcOptions options;
  options.ProfileFile = o.profile;
  options.DestFolder = WithTrailingSlash(o.dest);
  if (!o.inputs.empty() && IsFolder(o.inputs.front()))
    options.SourceFolder = WithTrailingSlash(o.inputs.front());
  else if (!sources.empty())
    options.SourceFolder = fs::path(sources.front()).parent_path().string();
  options.KeepOriginalName = !o.no_original_name;
  if (o.prefix) {
    options.PrefixKind = kNamePartText;
    options.PrefixText = *o.prefix;
  } else if (o.prefix_number) {
    options.PrefixKind = kNamePartNumber;
    options.PrefixNumber = *o.prefix_number;
  }
  if (o.suffix) {
    options.SuffixKind = kNamePartText;
    options.SuffixText = *o.suffix;
  } else if (o.suffix_number) {
    options.SuffixKind = kNamePartNumber;
    options.SuffixNumber = *o.suffix_number;
  }
  if (o.digits) {
    options.LeadingZeros = true;
    options.DigitCount = *o.digits;
  }
  return options;
}

namespace {

bool IsJpegExtension(std::string extension) {
  for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return extension == ".jpg" || extension == ".jpeg" || extension == ".jpe" || extension == ".jfif";
}

// What one file of the run gave, filled in by the worker that ran it.
struct FileOutcome {
  bool done = false;
  bool damaged = false;  // the source's decode gave warnings
  std::string json;
  std::string held_ratio_warning;
};

// The result each source would get when every file loads, by its
// extension, in source order.
std::vector<std::string> PlannedResults(const std::vector<std::string>& sources,
                                        TBatchProcOptions options) {
  std::vector<std::string> results;
  results.reserve(sources.size());
  for (size_t i = 0; i < sources.size(); ++i) {
    const std::string extension = fs::path(sources[i]).extension().string();
    options.ForceJpegExtension = !IsJpegExtension(extension);
    options.PrefixNumber += i > 0 ? 1 : 0;
    options.SuffixNumber += i > 0 ? 1 : 0;
    results.push_back(BuildResultFileName(sources[i], options));
  }
  return results;
}

// The first planned result that is another source of the run, as
// "RESULT: why". Such a result could be written before that source is
// read, so no option allows it; files are told by identity, so that links
// and other spellings of a path count too.
std::string FirstResultOverAnotherSource(const std::vector<std::string>& sources,
                                         const std::vector<std::string>& results) {
  std::map<std::pair<dev_t, ino_t>, size_t> source_of;
  struct stat st {};
  for (size_t i = 0; i < sources.size(); ++i)
    if (::stat(sources[i].c_str(), &st) == 0) source_of.emplace(std::pair(st.st_dev, st.st_ino), i);
  for (size_t i = 0; i < results.size(); ++i) {
    if (::stat(results[i].c_str(), &st) != 0) continue;
    const auto found = source_of.find({st.st_dev, st.st_ino});
    if (found == source_of.end() || found->second == i) continue;
    // Two spellings of one source are one source.
    if (::stat(sources[i].c_str(), &st) == 0 &&
        std::pair(st.st_dev, st.st_ino) == found->first)
      continue;
    return results[i] + ": the result of " + sources[i] +
           " would replace another source of this run (give --dest, another prefix or another "
           "suffix)";
  }
  return {};
}

// The first planned result refused for replacing what is not the user's to
// lose (a folder always, the rest without --overwrite), as
// "RESULT: why (what to do)".
std::string FirstRefusedResult(const std::vector<std::string>& sources,
                               const std::vector<std::string>& results,
                               const BatchCommandOptions& o) {
  for (size_t i = 0; i < sources.size(); ++i) {
    const TResultClash clash = ResultClashOf(sources[i], results[i]);
    if (clash == TResultClash::kNone || (o.run.overwrite && OverwriteAllows(clash))) continue;
    // The way out names what is not given yet, or asks for another of it.
    const bool named = o.prefix || o.prefix_number || o.suffix || o.suffix_number;
    const std::string other = std::string(o.dest.empty() ? "--dest" : "another --dest") + ", " +
                              (named ? "another prefix or suffix" : "a prefix or a suffix");
    std::string hint = clash == TResultClash::kFolder ? "a folder is never replaced; give " + other
                       : !OverwriteAllows(clash)        ? "it is never replaced; give " + other
                       : clash == TResultClash::kReadOnly ? "--overwrite replaces it"
                                                          : "give " + other + ", or --overwrite to allow it";
    if (clash == TResultClash::kOwnSource && !o.dest.empty())
      hint = "--dest is where the sources are; " + hint;
    return results[i] + ": " + ResultClashText(clash) + " (" + hint + ")";
  }
  return {};
}

// A refusal of the run's options, in the terms of the options that caused it.
std::string BatchOptionsProblem(const TBatchOptionsCheck& check) {
  switch (check.verdict) {
    case TBatchOptionsVerdict::kNamesWillNotDiffer:
      return "--no-original-name: the results' names would not differ; give --prefix-number or "
             "--suffix-number too";
    case TBatchOptionsVerdict::kNoDestination: return "--dest: takes a folder, not an empty text";
    default: return "batch: " + check.message;
  }
}

}  // namespace

int RunBatch(const BatchCommandOptions& o, const CommonOptions& common) {
  std::vector<std::string> sources = ExpandBatchInputs(o.inputs, o.recursive, o.dest);
  if (sources.empty()) {
    // Files named on the command line are sources whatever they are, so
    // only folders can leave the run without any.
    for (const std::string& input : o.inputs)
      std::cerr << "qvx: " << input << ": no picture files found\n";
    return 1;
  }
  TBatchProcOptions options = MakeBatchProcOptions(o, sources);
  TBatchOptionsCheck check = CheckBatchOptions(options, !o.dest.empty(), sources.front());
  if (check.Refused()) return UsageError(BatchOptionsProblem(check));
  // Nothing is written when a result would replace another source of the
  // run, whatever the options; nor when results would replace folders, or
  // their sources, read-only files or files that are not JPEGs unless the
  // user said so.
  const std::vector<std::string> results = PlannedResults(sources, options);
  if (std::string why = FirstResultOverAnotherSource(sources, results); !why.empty())
    return UsageError(why);
  if (std::string why = FirstRefusedResult(sources, results, o); !why.empty())
    return UsageError(why);

  const bool terminal = ErrorsGoToTerminal();
  std::atomic<int> finished{0};
  int shown = 0;  // drawn under the run's notification lock
  // No event loop here: the run's reports are drawn on its own threads.
  TDirectOwner owner;
  TBatchProcess run(sources, owner);
  if (!common.quiet)
    run.OnProgress = [terminal, &finished, &shown](TBatchProcess& r, TWorkStage, int) {
      terminal ? DrawProgressBar(r.Progress(), finished.load(), shown)
               : PrintSavedLine(r.Progress());
    };
  run.Options = options;
  run.Settings.KeepOrigDatetime = o.keep_time;
  run.Settings.Jobs =
      o.jobs > 0 ? o.jobs : std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
  if (o.tolerance) run.Settings.RatioTolerance = *o.tolerance;
  if (o.max_attempts) run.Settings.MaxAttempts = *o.max_attempts;
  run.Settings.Overwrite = o.run.overwrite;
  run.Settings.SkipIfLarger = o.run.skip_if_larger;
  run.Settings.AutoOrient = !o.run.no_auto_orient;
  if (o.keep_icc || o.efficient)
    run.AdjustSettings = [keep_icc = o.keep_icc, efficient = o.efficient](TJPEGImage& image) {
      if (keep_icc) image.settings.KeepJPEGDataMask |= kKeepIcc;
      if (efficient) image.settings.EfficientEncoding = true;
    };
  // Each index is written by the one worker that ran the file.
  std::vector<FileOutcome> outcomes(sources.size());
  run.OnFileDone = [&](int index, const TPictureWorkflow& flow, const std::string& result,
                       const std::string& failure) {
    FileOutcome& outcome = outcomes[static_cast<size_t>(index)];
    outcome.done = true;
    outcome.damaged = flow.SourceDamaged();
    if (failure.empty()) outcome.held_ratio_warning = HeldRatioWarning(flow);
    if (o.run.json) {
      JsonObject facts =
          CompressionFacts(sources[static_cast<size_t>(index)], result, flow, failure.empty());
      std::vector<std::string> warnings = flow.Warnings();
      if (!outcome.held_ratio_warning.empty()) warnings.push_back(outcome.held_ratio_warning);
      facts.Add("warnings", warnings);
      failure.empty() ? facts.AddNull("error") : facts.Add("error", failure);
      outcome.json = facts.Text();
    }
    ++finished;
  };
  run.Start();
  owner.WaitUntil([&] { return run.HasEnded(); });
  if (terminal && !common.quiet) {
    DrawProgressBar(run.Progress(), finished.load(), shown);  // the full bar, once all is done
    std::cerr << "\n";
  }
  if (run.Outcome().Failed()) {
    std::cerr << "qvx: batch: " << run.Outcome().Error << "\n";
    return 1;
  }

  for (const TBatchLogRecord& record : run.Log())
    if (record.Kind == TBatchLogKind::kWarning)
      PrintWarnings(record.File, {record.Message}, common);
  for (size_t i = 0; i < outcomes.size(); ++i) {
    if (!outcomes[i].held_ratio_warning.empty())
      PrintWarnings(sources[i], {outcomes[i].held_ratio_warning}, common);
    if (o.run.json && outcomes[i].done) std::cout << outcomes[i].json << "\n";
  }
  if (run.ErrorCount() > 0) {
    std::cerr << BatchFailureSummary(run.ErrorCount(), run.FileCount()) << "\n\n"
              << FailureList(run.Log());
    return 1;
  }
  if (!common.quiet)
    std::cerr << "qvx: " << Counted(run.FileCount(), "file", "files") << " processed in "
              << FormatBatchTime(run.Progress().ElapsedSeconds) << "\n";
  const bool any_damaged = std::any_of(outcomes.begin(), outcomes.end(),
                                       [](const FileOutcome& outcome) { return outcome.damaged; });
  return SuccessStatus(any_damaged, common);
}

}  // namespace qvx::cli
