/*
 * Declares and runs the optimize subcommand, which rewrites JPEG files without loss into a --dest
 * folder or over the sources. RunOptimize checks the options, plans each result path and refuses
 * the run when results collide, land on another source or meet a clash. Only after that does it
 * create the destination folder and call RunFiles. RunFiles spreads files over worker threads that
 * take indices from a shared atomic counter and store FileReports under a mutex. The calling
 * thread waits on a condition variable for each file in order and passes it to a callback, which
 * prints the lines and adds up the sizes.
 */
#include "cli/optimize_command.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <iostream>
#include <map>
#include <mutex>
#include <system_error>
#include <thread>

#include "batch/optimize_file.h"
#include "cli/commands.h"
#include "cli/compress_options.h"
#include "cli/report.h"
#include "cli/std_streams.h"

namespace qvx::cli {
namespace fs = std::filesystem;

namespace {

// What a file became, filled in by the worker that ran it.
struct FileReport {
  // Tested under the mutex by RunFiles' waiting loop; the outcome counts only when failure is
  // empty.
  bool done = false;
  std::string failure;
  TOptimizeOutcome outcome;
};

TLosslessSettings SettingsOf(const OptimizeCommandOptions& o) {
  TLosslessSettings settings;
  // --progressive and --baseline exclude each other; with neither, the source's own scans are
  // kept.
  settings.scans = o.progressive ? TTranscodeScans::kProgressive
                   : o.baseline  ? TTranscodeScans::kSequential
                                 : TTranscodeScans::kAsSource;
  // Set only when --restart was given, otherwise the settings' own default stands.
  if (o.restart) settings.restart_interval = static_cast<unsigned>(*o.restart);
  // Aggregate order: strip, then keep EXIF, keep ICC, keep comment.
  settings.markers = {o.strip, o.keep_exif, o.keep_icc, o.keep_comment};
  return settings;
}

// The result of each file: the file itself in place, else its name in --dest.
std::vector<fs::path> PlannedResults(const OptimizeCommandOptions& o) {
  std::vector<fs::path> results;
  for (const std::string& file : o.files)
    results.push_back(o.in_place ? fs::path(file) : fs::path(o.dest) / fs::path(file).filename());
  return results;
}

// The same file for two names, whether or not it exists yet.
fs::path Identity(const fs::path& file) {
  std::error_code error;
  fs::path canonical = fs::weakly_canonical(file, error);
  // weakly_canonical handles paths that do not exist yet; on error, absolute gives an identity
  // that leaves links unresolved.
  return error ? fs::absolute(file) : canonical;
}

// "RESULT: why (what to do)" for a result that may not be written.
std::string ClashLine(const fs::path& result, TResultClash clash, bool in_place) {
  std::string hint;
  switch (clash) {
    case TResultClash::kOwnSource: hint = "--in-place replaces the sources"; break;
    case TResultClash::kReadOnly:
      hint = in_place ? "make it writable to optimize it in place"
                      : "make it writable or name another --dest";
      break;
    default: hint = in_place ? "name a JPEG file" : "name another --dest"; break;
  }
  return result.string() + ": " + ResultClashText(clash) + " (" + hint + ")";
}

// Why the run may not start: results that land on each other or on another
// source, or that would replace what they may not. Empty when it may.
std::string RunRefusal(const OptimizeCommandOptions& o, const std::vector<fs::path>& results) {
  // For a file given twice, emplace keeps the first index in sources.
  std::map<fs::path, size_t> sources, taken;
  for (size_t i = 0; i < o.files.size(); ++i) sources.emplace(Identity(o.files[i]), i);
  for (size_t i = 0; i < results.size(); ++i) {
    const std::string& file = o.files[i];
    const fs::path identity = Identity(results[i]);
    // In place results equal their sources, so a repeated identity can only mean the same file was
    // named twice.
    if (auto [at, fresh] = taken.emplace(identity, i); !fresh)
      return o.in_place ? file + ": given more than once (give each file once)"
                        : results[i].string() + ": the results of " + o.files[at->second] +
                              " and " + file +
                              " would land on the same file (optimize them into separate --dest "
                              "folders)";
    // Only with --dest. A result on its own source (other->second == i) is left to
    // OptimizeResultClash, which reports it as kOwnSource.
    if (auto other = sources.find(identity); other != sources.end() && other->second != i &&
                                             !o.in_place)
      return results[i].string() + ": the result of " + file +
             " would replace another source of this run (name another --dest)";
    // A missing source or a folder given as one fails on its own later.
    if (o.in_place && !SourceRefusal(file).empty()) continue;
    if (const TResultClash clash = OptimizeResultClash(file, results[i], o.in_place);
        clash != TResultClash::kNone)
      return ClashLine(results[i], clash, o.in_place);
  }
  return {};
}

// Why `dest` cannot take the results: it is something else than a folder.
std::string DestinationProblem(const std::string& dest) {
  std::error_code error;
  // With the error_code overloads a failed check counts as false, leaving any problem to
  // create_directories.
  if (fs::exists(dest, error) && !fs::is_directory(dest, error))
    return dest + ": is not a folder (--dest names the folder the results go to)";
  return {};
}

// Makes the destination folder when it is missing; the problem or empty.
std::string MakeDestination(const std::string& dest) {
  std::error_code error;
  // An existing folder is not an error for create_directories.
  fs::create_directories(dest, error);
  if (error) return dest + ": cannot create the folder: " + error.message();
  return {};
}

std::string Bytes(uint64_t bytes) { return std::to_string(bytes) + " bytes"; }

// The summary line of a file that did not fail.
std::string SummaryLine(const std::string& file, const fs::path& result, bool in_place,
                        const TOptimizeOutcome& outcome) {
  const std::string head = in_place ? file : file + " -> " + result.string();
  switch (outcome.verdict) {
    case TOptimizeVerdict::kWritten:
      return head + ": " + SizeChangeText(outcome.source_bytes, outcome.optimized_bytes);
    case TOptimizeVerdict::kNotSmaller:
      return head + ": kept (optimized file not smaller: " + std::to_string(outcome.source_bytes) +
             " -> " + Bytes(outcome.optimized_bytes) + ")" +
             (outcome.copied_source ? "; the source's bytes copied" : "");
    case TOptimizeVerdict::kTrailingData:
      return head + ": kept (" + Bytes(outcome.trailing_bytes) +
             " after the picture, such as further pictures, would be lost)" +
             (outcome.copied_source ? "; the source's bytes copied" : "");
  }
  return head;
}

// Runs every file on up to `jobs` threads and hands each report, in the
// files' order, to `report` on this thread as soon as it and all before
// it are done.
void RunFiles(const OptimizeCommandOptions& o, const std::vector<fs::path>& results,
              const std::function<void(size_t, const FileReport&)>& report) {
  const TLosslessSettings settings = SettingsOf(o);
  std::vector<FileReport> reports(o.files.size());
  std::mutex mutex;
  std::condition_variable finished;
  std::atomic<size_t> next{0};
  auto work = [&] {
    // Each atomic next++ hands out one index, so every file runs on exactly one worker; a worker
    // stops once the counter passes the file count.
    for (size_t i; (i = next++) < reports.size();) {
      FileReport r;
      // An exception from one file becomes that file's failure, and the worker goes on to the next
      // index.
      try {
        r.outcome = OptimizeJpegFile(o.files[i], results[i], settings, o.in_place);
      } catch (const std::exception& e) {
        r.failure = e.what();
      }
      r.done = true;
      {
        std::lock_guard lock(mutex);
        reports[i] = std::move(r);
      }
      // Waiters re-check done under the mutex, so notifying after the lock is released loses no
      // wake-up.
      finished.notify_all();
    }
  };
  const int cores = std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
  // Never more threads than files; with zero files no thread starts and both loops do nothing.
  const size_t threads =
      std::min(reports.size(), static_cast<size_t>(o.jobs > 0 ? o.jobs : cores));
  std::vector<std::thread> workers;
  // If thread creation throws after some workers started, they still take every file, because each
  // loops until the counter runs out; with none started, this thread does the work.
  try {
    for (size_t t = 0; t < threads; ++t) workers.emplace_back(work);
  } catch (const std::system_error&) {
    // Fewer threads than asked still get through the files.
    if (workers.empty()) work();
  }
  for (size_t i = 0; i < reports.size(); ++i) {
    FileReport r;
    {
      std::unique_lock lock(mutex);
      // Waits for file i even if later files are done; the copy is taken under the lock, and the
      // callback runs outside it so workers are not held up.
      finished.wait(lock, [&] { return reports[i].done; });
      r = reports[i];
    }
    report(i, r);
  }
  // Joined only after every report has been handed out.
  for (std::thread& worker : workers) worker.join();
}

}  // namespace

CLI::App* AddOptimizeCommand(CLI::App& app, OptimizeCommandOptions& o) {
  CLI::App* command = app.add_subcommand(
      "optimize",
      "Make JPEG files smaller without loss: every pixel stays, Huffman tables are optimized");
  command->add_option("FILES", o.files, "JPEG files")->required();
  CLI::Option* dest =
      command->add_option("--dest", o.dest, "Write the results into this folder (made when missing), "
                                           "under their sources' names")
          ->type_name("DIR")
          ->check(CLI::Validator(
              [](std::string& text) {
                // An empty string from the validator means the value is accepted.
                return text.empty() ? "takes a folder, not an empty text" : std::string();
              },
              ""));
  command->add_flag("--in-place", o.in_place, "Replace each source with its smaller rewrite")
      ->excludes(dest);
  CLI::Option* progressive =
      command->add_flag("--progressive", o.progressive, "Write progressive scans");
  command->add_flag("--baseline", o.baseline,
                    "Write one sequential scan, even for a progressive source (default: the "
                    "source's scans)")
      ->excludes(progressive);
  AddDecimalOption(*command, "--restart", o.restart,
                   "Restart interval in MCUs, 0..9999 (0: none; default: the source's)", 0, 9999);
  command->add_flag("--strip", o.strip,
                    "Drop the source's comments and APPn data (EXIF, XMP, IPTC, ICC profile...) "
                    "but the kinds kept below; by default all are kept");
  command->add_flag("--keep-exif", o.keep_exif,
                    "With --strip: keep the picture metadata (EXIF, XMP, IPTC)");
  command->add_flag("--keep-icc", o.keep_icc, "With --strip: keep the ICC colour profile");
  command->add_flag("--keep-comment", o.keep_comment, "With --strip: keep the comments");
  AddDecimalOption(*command, "-j,--jobs", o.jobs,
                   "Files optimized at once, 1..256 (default: one per core)", 1, 256);
  return command;
}

std::string OptimizeOptionsProblem(const OptimizeCommandOptions& o) {
  // --dest and --in-place exclude each other, so exactly one of them remains allowed.
  if (o.dest.empty() && !o.in_place)
    return "--dest or --in-place: one of them is required (--dest DIR writes the results into "
           "DIR, --in-place replaces the sources)";
  // Each --keep-* flag only narrows --strip, so it is refused alone.
  for (const auto& [given, name] : {std::pair{o.keep_exif, "--keep-exif"},
                                    std::pair{o.keep_icc, "--keep-icc"},
                                    std::pair{o.keep_comment, "--keep-comment"}})
    if (given && !o.strip)
      return std::string(name) + ": goes with --strip (without it every marker is kept)";
  for (const std::string& file : o.files)
    if (IsStandardStream(file)) return "-: optimize rewrites files; name them";
  return {};
}

int RunOptimize(const OptimizeCommandOptions& o, const CommonOptions& common) {
  if (std::string problem = OptimizeOptionsProblem(o); !problem.empty()) return UsageError(problem);
  const std::vector<fs::path> results = PlannedResults(o);
  // The folder is checked before RunRefusal but created only after it passes, so a refused run
  // makes no folder.
  if (!o.in_place)
    if (std::string problem = DestinationProblem(o.dest); !problem.empty())
      return UsageError(problem);
  if (std::string refusal = RunRefusal(o, results); !refusal.empty()) return UsageError(refusal);
  if (!o.in_place)
    if (std::string problem = MakeDestination(o.dest); !problem.empty()) {
      std::cerr << "qvx: " << problem << "\n";
      return 1;
    }
  int failures = 0;
  uint64_t before = 0, after = 0;
  RunFiles(o, results, [&](size_t i, const FileReport& r) {
    if (!r.failure.empty()) {
      std::cerr << "qvx: " << o.files[i] << ": " << r.failure << "\n";
      ++failures;
      return;
    }
    before += r.outcome.source_bytes;
    // A kept file counts its source bytes on both sides, so the total reflects what is on disk.
    after += r.outcome.verdict == TOptimizeVerdict::kWritten ? r.outcome.optimized_bytes
                                                             : r.outcome.source_bytes;
    if (!common.quiet) std::cerr << SummaryLine(o.files[i], results[i], o.in_place, r.outcome) << "\n";
  });
  const int files = static_cast<int>(o.files.size());
  // With any failure, the size total is not printed and the exit status is 1.
  if (failures > 0) {
    std::cerr << "qvx: " << failures << " of " << Counted(files, "file", "files") << " failed\n";
    return 1;
  }
  // A single file already has its own summary line, so the total appears only for two or more.
  if (!common.quiet && files > 1)
    std::cerr << "qvx: " << Counted(files, "file", "files") << ", " << SizeChangeText(before, after)
              << "\n";
  return 0;
}

}  // namespace qvx::cli
