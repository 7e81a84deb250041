#include "cli/batch_command.h"

#include <unistd.h>

#include <CLI/CLI.hpp>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <system_error>
#include <thread>

#include "batch/batch_files.h"
#include "batch/batch_log.h"
#include "batch/batch_process.h"
#include "batch/batch_progress.h"
#include "cli/commands.h"

namespace qvx::cli {
namespace {
namespace fs = std::filesystem;

bool IsFolder(const std::string& path) {
  std::error_code error;
  return fs::is_directory(path, error);
}

// The summary text uses CR LF line ends; a terminal wants LF.
std::string WithUnixLineEnds(std::string text) {
  for (size_t pos = 0; (pos = text.find("\r\n", pos)) != std::string::npos;) text.erase(pos, 1);
  return text;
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
void DrawProgressBar(const TBatchProgress& p) {
  constexpr int kWidth = 30;
  int filled = std::clamp(p.OverallPercent, 0, 100) * kWidth / 100;
  std::string bar(static_cast<size_t>(filled), '#');
  bar.append(static_cast<size_t>(kWidth - filled), '.');
  std::string estimate = p.Index > 0 && p.EstimatedSeconds > 0 ? FormatBatchTime(p.EstimatedSeconds)
                                                               : std::string("?");
  std::string stage = StageText(p.Stage, p.StagePercent);
  std::fprintf(stderr, "\r[%s] %3d%%  %s  %s / %s  %-13s %.30s\033[K", bar.c_str(),
               p.OverallPercent, ProcessedCountText(p.Index, p.FileCount).c_str(),
               FormatBatchTime(p.ElapsedSeconds).c_str(), estimate.c_str(),
               stage.empty() ? "" : (stage + "...").c_str(), p.SourceName.c_str());
  std::fflush(stderr);
}

// Without a terminal: one line per file saved.
void PrintSavedLine(const TBatchProgress& p) {
  if (p.Stage != TBatchStage::kSaving || p.StagePercent != 100) return;
  std::cerr << JoinFolder(p.SourceFolder, p.SourceName) << " -> "
            << JoinFolder(p.ResultFolder, p.ResultName) << "\n";
}

}  // namespace

void AddBatchOptions(CLI::App& app, BatchCommandOptions& o) {
  app.add_option("FILES", o.inputs, "Picture files or folders")->required();
  app.add_option("--profile", o.profile, "Compression profile (.jcp) applied to every file")
      ->required();
  app.add_option("--dest", o.dest, "Destination folder (default: next to each source)");
  CLI::Option_group* prefix = app.add_option_group("prefix", "In front of the name (one of)");
  prefix->add_option("--prefix", o.prefix, "Text in front of each result's name");
  prefix->add_option("--prefix-number", o.prefix_number, "Number the results from N, in front")
      ->check(CLI::Range(0, 32767));
  prefix->require_option(0, 1);
  CLI::Option_group* suffix = app.add_option_group("suffix", "After the name (one of)");
  suffix->add_option("--suffix", o.suffix, "Text after each result's name");
  suffix->add_option("--suffix-number", o.suffix_number, "Number the results from N, after")
      ->check(CLI::Range(0, 32767));
  suffix->require_option(0, 1);
  app.add_option("--digits", o.digits, "Pad numbers with leading zeros to N digits")
      ->check(CLI::Range(2, 8));
  app.add_flag("--no-original-name", o.no_original_name,
               "Leave the source's name out of the result's name");
  app.add_flag("-r,--recursive", o.recursive, "Take the files of sub-folders of a folder too");
  app.add_flag("!--no-keep-time", o.keep_time,
               "Do not give results the source's modification time");
  app.add_option("-j,--jobs", o.jobs, "Files processed at once (default: one per core)")
      ->check(CLI::Range(1, 256));
}

std::vector<std::string> ExpandBatchInputs(const std::vector<std::string>& inputs, bool recursive) {
  std::vector<std::string> sources;
  for (const std::string& input : inputs) {
    if (!IsFolder(input)) {
      sources.push_back(input);
      continue;
    }
    std::vector<std::string> found = SelectAllFiles(input, AllSupportedPatterns(), true, recursive);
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

int RunBatch(const BatchCommandOptions& o, const CommonOptions& common) {
  std::vector<std::string> sources = ExpandBatchInputs(o.inputs, o.recursive);
  if (sources.empty()) {
    std::cerr << "qvx: batch: no picture files found\n";
    return 1;
  }
  TBatchProcOptions options = MakeBatchProcOptions(o, sources);
  TBatchOptionsCheck check = CheckBatchOptions(options, !o.dest.empty(), sources.front());
  if (check.Refused()) {
    std::cerr << "qvx: batch: " << check.message << "\n";
    return 2;
  }
  // Results are written whole before they replace anything, so replacing
  // the sources is allowed; say so once.
  if (check.verdict == TBatchOptionsVerdict::kConfirmOverwrite && !common.quiet)
    std::cerr << "qvx: warning: results may replace their source files\n";

  const bool terminal = ::isatty(STDERR_FILENO) == 1;
  TBatchProcess::TNotify notify;
  if (!common.quiet)
    notify = [terminal](const TBatchProcess& run) {
      terminal ? DrawProgressBar(run.Progress()) : PrintSavedLine(run.Progress());
    };
  TBatchProcess run(sources, DirectCall, notify);
  run.Options = options;
  run.Settings.KeepOrigDatetime = o.keep_time;
  run.Settings.Jobs =
      o.jobs > 0 ? o.jobs : std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
  run.Execute();
  if (terminal && !common.quiet) std::cerr << "\n";

  for (const TBatchLogRecord& record : run.Log())
    if (record.Kind == TBatchLogKind::kWarning) PrintWarnings(record.File, {record.Message}, common);
  if (run.ErrorCount() > 0) {
    std::cerr << WithUnixLineEnds(LogSummaryText(run.ErrorCount(), run.FileCount())) << "\n\n"
              << FailureList(run.Log());
    return 1;
  }
  if (!common.quiet)
    std::cerr << "qvx: " << run.FileCount() << " file(s) processed in "
              << FormatBatchTime(run.Progress().ElapsedSeconds) << "\n";
  return 0;
}

}  // namespace qvx::cli
