/*
 * Runs batch jobs end to end against real files. Each test writes small BMP and JPEG sources and a
 * profile text into a scratch folder, builds a TBatchProcess, starts it and serves its owner calls
 * on the test thread until it has ended, then checks the result files, the log, the error count
 * and the options' numbers. The parameterised suite runs every case with one job and with three
 * jobs, so the promise that results, numbering and the log match a run of one file after another
 * is checked both ways. The remaining tests cover progress fields, several runs at once,
 * destroying a run while a report waits or from its end handler, and the thumbnail geometry.
 */
#include "batch/batch_process.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <mutex>

#include "imaging/call_queue_for_test.h"
#include "imaging/files.h"
#include "io/jpeg_graphic.h"
#include "io/test_pictures.h"

namespace qvx {
namespace {
namespace fs = std::filesystem;

// Six bytes written as b.bmp; the load rejects them, so that file fails at the loading step.
const uint8_t kBroken[] = {'B', 'M', 0, 1, 2, 3};
// A minimal profile in CRLF lines; Options writes it as p.jcp, and the tests that need other
// settings build their own text in the same form.
const char kProfile[] = "[ Main ]\r\nMatchMask=65535\r\nLumCompressionLevel=30\r\n";

// Views a NUL-terminated text as its bytes without the terminator, so the written file has exactly
// the text's length.
std::span<const uint8_t> Text(const char* text) {
  return {reinterpret_cast<const uint8_t*>(text), std::char_traits<char>::length(text)};
}

// "r" + number without GCC 12's false -Wrestrict alarm on literal + string.
std::string Named(const char* head, int number, const char* tail = "") {
  // For example Named("f", 3, ".bmp") gives "f3.bmp", and Named("j", 3) names the three-job
  // instance of the suite.
  std::string text = head;
  text += std::to_string(number);
  text += tail;
  return text;
}

// Tests compare the header's width with the width they gave a source to tell which source a result
// came from.
JpegHeaderFacts FactsOf(const fs::path& file) { return ReadJpegHeaderFacts(ReadWholeFile(file)); }

// Starts `run` and serves its calls on this thread until it has ended.
void RunToEnd(TBatchProcess& run, testing::TCallQueue& owner) {
  run.Start();
  // Progress reports, the thumbnail and the profile load all wait for the owner's synchronous
  // call, so the run only moves on while this loop serves the queue.
  owner.RunUntil([&] { return run.HasEnded(); });
}

// A folder of sources, a profile and a destination folder.
class BatchRunTest : public ::testing::TestWithParam<int> {
 protected:
  // Creates any subfolders in the name, so "sub/deeper/b.bmp" keeps its folders relative to the
  // run's source folder.
  std::string Source(const std::string& name, std::span<const uint8_t> bytes) {
    fs::path path = folder_.Path() / "in" / name;
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    return path.string();
  }
  std::string Bmp(const std::string& name, int width = 16, int height = 8) {
    return Source(name, test::MakeBmp(width, height));
  }
  std::string Jpeg(const std::string& name, int width = 16, int height = 8) {
    return Source(name, test::MakeJpeg(width, height, 3));
  }
  // Ends in a slash so tests can append result names directly, as in Dest() + "1.jpg".
  std::string Dest() const { return (folder_.Path() / "out").string() + "/"; }

  // Writes the profile anew on each call; with SourceFolder set to in/, results mirror the
  // sources' subfolders under out/.
  TBatchProcOptions Options(const char* profile = kProfile) {
    TBatchProcOptions o;
    o.ProfileFile = folder_.Write("p.jcp", Text(profile)).string();
    o.SourceFolder = (folder_.Path() / "in").string();
    o.DestFolder = Dest();
    return o;
  }

  // Jobs comes from the suite parameter (1 or 3); a failing file only goes to the log, so the
  // run's outcome itself must not fail.
  std::unique_ptr<TBatchProcess> Run(std::vector<std::string> files, const TBatchProcOptions& o,
                                     TWorkerProgress<TBatchProcess> progress = {}) {
    auto run = std::make_unique<TBatchProcess>(std::move(files), owner_);
    run->Options = o;
    run->Settings.Jobs = GetParam();
    run->Settings.Overwrite = overwrite_;
    run->OnProgress = std::move(progress);
    RunToEnd(*run, owner_);
    EXPECT_FALSE(run->Outcome().Failed()) << run->Outcome().Error;
    return run;
  }

  test::ScratchFolder folder_;
  testing::TCallQueue owner_;
  // Copied into Settings.Overwrite by Run; set between the two runs over a source.
  bool overwrite_ = false;
};

TEST_P(BatchRunTest, AFileThatFailsToLoadTakesNoNumber) {
  TBatchProcOptions o = Options();
  // Results are named by number alone: 1.jpg, 2.jpg and so on.
  o.KeepOriginalName = false;
  o.PrefixKind = kNamePartNumber;
  std::vector<std::string> files = {Bmp("a.bmp"), Source("b.bmp", kBroken), Jpeg("c.jpg"),
                                    Bmp("d.bmp")};
  auto run = Run(files, o);
  EXPECT_EQ(run->ErrorCount(), 1);
  ASSERT_EQ(run->Log().size(), 1u);
  const TBatchLogRecord& entry = run->Log()[0];
  EXPECT_EQ(entry.Kind, TBatchLogKind::kFailure);
  EXPECT_EQ(entry.Step, TBatchStep::kLoading);
  // The broken file is shown with the name it would have had, 2.jpg, yet uses no number: c and d
  // become 2.jpg and 3.jpg, and no 4.jpg exists.
  EXPECT_EQ(LogEntryHeading(entry), files[1] + "  [ --> " + Dest() + "2.jpg]");
  EXPECT_FALSE(entry.Message.empty());
  EXPECT_TRUE(fs::exists(Dest() + "1.jpg"));
  EXPECT_TRUE(fs::exists(Dest() + "2.jpg"));
  EXPECT_TRUE(fs::exists(Dest() + "3.jpg"));
  EXPECT_FALSE(fs::exists(Dest() + "4.jpg"));
  // Execute adds the three files that loaded, so the number goes from 1 to 4.
  EXPECT_EQ(run->Options.PrefixNumber, 4);
}

TEST_P(BatchRunTest, ExtensionsAndSubFolders) {
  // The JPEG source keeps its .jpeg extension, while the BMP and the file without an extension end
  // in .jpg; the BMP's subfolders are recreated under out/.
  std::vector<std::string> files = {Jpeg("a.jpeg"), Bmp("sub/deeper/b.bmp"), Jpeg("noext")};
  auto run = Run(files, Options());
  EXPECT_EQ(run->ErrorCount(), 0) << BatchLogText(run->Log());
  EXPECT_EQ(FactsOf(Dest() + "a.jpeg").width, 16);
  EXPECT_EQ(FactsOf(Dest() + "sub/deeper/b.jpg").width, 16);
  EXPECT_TRUE(fs::exists(Dest() + "noext.jpg"));
}

// Results are written in groups that share one sync; a file is reported done only once
// its result has its name, whole, and every file exactly once, groups cut mid-run or not.
TEST_P(BatchRunTest, ManySmallFilesAreReportedOnceTheirResultsHaveTheirNames) {
  std::vector<std::string> files;
  // Widths 8 to 44 tell each result apart. With one or three jobs a group holds at most 16 files,
  // so 37 files leave a last partial group that only the worker's final CommitResults writes.
  for (int i = 0; i < 37; ++i) files.push_back(Bmp(Named("f", i, ".bmp"), 8 + i, 8));
  TBatchProcess run(files, owner_);
  run.Options = Options();
  run.Settings.Jobs = GetParam();
  std::mutex lock;
  std::vector<int> reports(files.size(), 0);
  run.OnFileDone = [&](int index, const TPictureWorkflow&, const std::string& result,
                       const std::string& failure) {
    EXPECT_EQ(failure, "");
    EXPECT_EQ(FactsOf(result).width, 8 + index);
    std::lock_guard hold(lock);
    ++reports[static_cast<size_t>(index)];
  };
  RunToEnd(run, owner_);
  EXPECT_EQ(run.ErrorCount(), 0) << BatchLogText(run.Log());
  EXPECT_EQ(reports, std::vector<int>(files.size(), 1));
  // The results and nothing else: no temporary file left.
  EXPECT_EQ(std::distance(fs::directory_iterator(Dest()), fs::directory_iterator()), 37);
}

TEST_P(BatchRunTest, TheLaterOfTwoSourcesWithOneResultFails) {
  TBatchProcOptions o = Options();
  // The run's source folder is in/one, so both x.bmp files map to out/x.jpg.
  o.SourceFolder = (folder_.Path() / "in" / "one").string();
  // The second file lies outside the run's folder, so both map to out/x.jpg.
  std::vector<std::string> files = {Bmp("one/x.bmp", 64, 8), Bmp("two/x.bmp", 24, 8)};
  // Claims are settled in list order, so even with three jobs the second file is the one that
  // fails, its message names the first, and the result keeps the first file's width of 64.
  auto run = Run(files, o);
  EXPECT_EQ(run->ErrorCount(), 1);
  ASSERT_EQ(run->Log().size(), 1u);
  EXPECT_EQ(run->Log()[0].File, files[1]);
  EXPECT_NE(run->Log()[0].Message.find(files[0]), std::string::npos) << run->Log()[0].Message;
  EXPECT_EQ(FactsOf(Dest() + "x.jpg").width, 64);
}

TEST_P(BatchRunTest, AMissingProfileFailsEveryFile) {
  TBatchProcOptions o = Options();
  fs::remove(o.ProfileFile);
  // The profile is read again for every file, so each of the two fails at the profile step.
  auto run = Run({Bmp("a.bmp"), Bmp("b.bmp")}, o);
  EXPECT_EQ(run->ErrorCount(), 2);
  ASSERT_EQ(run->Log().size(), 2u);
  EXPECT_EQ(run->Log()[1].Step, TBatchStep::kProfile);
  // A profile failure's heading is the profile path; since nothing was saved, out/ is never
  // created.
  EXPECT_EQ(LogEntryHeading(run->Log()[1]), o.ProfileFile);
  EXPECT_FALSE(fs::exists(Dest()));
}

// Without a profile file the caller's settings alone make the result; a
// size ceiling (bytes, or percent of each source file) is held file by file,
// and a file the lowest levels cannot bring under it fails and writes nothing.
TEST_P(BatchRunTest, NoProfileAndASizeCeiling) {
  TBatchProcOptions o = Options();
  // An empty profile path skips the profile step, and AdjustSettings alone sets the quality.
  o.ProfileFile.clear();
  const std::string big = Jpeg("big.jpg", 64, 48);
  const std::string plain = Bmp("plain.bmp", 64, 48);
  auto run_with = [&](std::vector<std::string> files, uint64_t bytes, int percent) {
    auto run = std::make_unique<TBatchProcess>(std::move(files), owner_);
    run->Options = o;
    run->Settings.Jobs = GetParam();
    run->Settings.MaxSizeBytes = bytes;
    run->Settings.MaxSizePercent = percent;
    run->AdjustSettings = [](TJPEGImage& image) {
      image.settings.LumQuality = image.settings.ChromQuality = 100;  // level 1
    };
    RunToEnd(*run, owner_);
    EXPECT_FALSE(run->Outcome().Failed()) << run->Outcome().Error;
    return run;
  };
  auto run = run_with({big, plain}, 0, 0);
  EXPECT_EQ(run->ErrorCount(), 0) << BatchLogText(run->Log());
  // The largest result at full quality; half of it becomes a byte ceiling for both files in the
  // next run.
  const uintmax_t unlimited = fs::file_size(Dest() + "plain.jpg");
  run = run_with({big, plain}, unlimited / 2, 0);
  EXPECT_EQ(run->ErrorCount(), 0) << BatchLogText(run->Log());
  EXPECT_LE(fs::file_size(Dest() + "plain.jpg"), unlimited / 2);
  EXPECT_LE(fs::file_size(Dest() + "big.jpg"), unlimited / 2);
  // A percent ceiling: SizeCeilingOf gives the source's size times 50 / 100, per file.
  run = run_with({big}, 0, 50);
  EXPECT_EQ(run->ErrorCount(), 0) << BatchLogText(run->Log());
  EXPECT_LE(fs::file_size(Dest() + "big.jpg"), fs::file_size(big) / 2);
  fs::remove_all(Dest());
  // Ten bytes cannot be reached, so the file fails; out/ was removed first, so an absent result
  // proves nothing was written.
  run = run_with({plain}, 10, 0);
  EXPECT_EQ(run->ErrorCount(), 1);
  EXPECT_FALSE(fs::exists(Dest() + "plain.jpg"));
}

TEST_P(BatchRunTest, ProfileResizing) {
  const char* thumbnail =
      "[ Main ]\r\nMatchMask=65535\r\nResamplingPurpose=1\r\nResamplingWidth=8\r\n"
      "ResamplingHeight=8\r\nResamplingMethod=3\r\n";
  double resampling_weight = 0;
  // The profile fits the picture into 8 × 8, so 32 × 16 becomes 8 × 4. Once a resize has been
  // timed, AddTiming gives resampling a weight above zero.
  auto run = Run({Bmp("a.bmp", 32, 16), Bmp("b.bmp", 32, 16)}, Options(thumbnail),
                 [&](TBatchProcess& p, TWorkStage, int) {
                   resampling_weight = p.Progress().ResamplingWeight;
                 });
  EXPECT_EQ(run->ErrorCount(), 0) << BatchLogText(run->Log());
  JpegHeaderFacts facts = FactsOf(Dest() + "a.jpg");
  EXPECT_EQ(facts.width, 8);
  EXPECT_EQ(facts.height, 4);
  EXPECT_GT(resampling_weight, 0);
}

TEST_P(BatchRunTest, AStopDropsTheFileInWorkAndAllAfterIt) {
  std::vector<std::string> files;
  for (char c = 'a'; c <= 'e'; ++c) files.push_back(Bmp(std::string(1, c) + ".bmp", 64, 64));
  TBatchProcess run(files, owner_);
  run.OnProgress = [&](TBatchProcess& p, TWorkStage stage, int) {
    // With one job, Index 3 means c is the file in work: it is dropped, and d and e never start.
    if (p.Progress().Index == 3 && stage == TWorkStage::kCompressing) p.Terminate();
  };
  TWorkerOutcome outcome;
  run.OnEnd = [&](TBatchProcess&, const TWorkerOutcome& o) { outcome = o; };
  run.Options = Options();
  run.Settings.Jobs = 1;  // "file 3 in work" needs one file at a time
  RunToEnd(run, owner_);
  // The stop throws EAbort, which logs nothing and counts no error; Execute's final check marks
  // the run aborted.
  EXPECT_TRUE(outcome.Aborted);
  EXPECT_FALSE(outcome.Failed()) << "a stop is not an error";
  EXPECT_EQ(run.ErrorCount(), 0);
  EXPECT_TRUE(run.Log().empty());
  EXPECT_TRUE(fs::exists(Dest() + "a.jpg"));
  EXPECT_TRUE(fs::exists(Dest() + "b.jpg"));
  for (const char* name : {"c.jpg", "d.jpg", "e.jpg"}) EXPECT_FALSE(fs::exists(Dest() + name));
}

TEST_P(BatchRunTest, AStoppedSaveLeavesTheOldFile) {
  // The result replaces its own source; a stop at the last moment keeps it.
  std::string source = Jpeg("keep.jpg");
  std::vector<uint8_t> before = ReadWholeFile(source);
  TBatchProcOptions o = Options();
  // No destination folder, so the result path is the source itself.
  o.DestFolder.clear();
  TBatchProcess run(std::vector{source}, owner_);
  run.OnProgress = [&](TBatchProcess& p, TWorkStage stage, int) {
    // The check after the saving report throws before Save, so the source stays untouched and no
    // temporary file is left beside it.
    if (stage == TWorkStage::kSaving) p.Terminate();
  };
  run.Options = o;
  RunToEnd(run, owner_);
  EXPECT_EQ(ReadWholeFile(source), before);
  EXPECT_EQ(std::distance(fs::directory_iterator(fs::path(source).parent_path()),
                          fs::directory_iterator()),
            1);
}

TEST_P(BatchRunTest, AResultOverItsSourceIsWrittenWhole) {
  std::string source = Jpeg("same.jpg", 40, 8);
  // Forty-eight hours old, so keeping the source's time can be told apart from the time of
  // writing.
  fs::last_write_time(source, fs::file_time_type::clock::now() - std::chrono::hours(48));
  TBatchProcOptions o = Options();
  o.DestFolder.clear();
  std::vector<uint8_t> before = ReadWholeFile(source);
  // Unless the user allowed it, the source is refused as a result.
  auto refused = Run({source}, o);
  EXPECT_EQ(refused->ErrorCount(), 1);
  EXPECT_EQ(ReadWholeFile(source), before);
  overwrite_ = true;
  auto run = Run({source}, o);
  EXPECT_EQ(run->ErrorCount(), 0);
  EXPECT_NE(ReadWholeFile(source), before);
  EXPECT_EQ(FactsOf(source).width, 40);
  // KeepOrigDatetime defaults to true, so the rewritten file still carries the old time.
  EXPECT_LT(fs::last_write_time(source), fs::file_time_type::clock::now() - std::chrono::hours(47));
  EXPECT_EQ(std::distance(fs::directory_iterator(fs::path(source).parent_path()),
                          fs::directory_iterator()),
            1);
}

TEST_P(BatchRunTest, AFailedSaveIsLoggedAndDestroysNothing) {
  std::string source = Bmp("x.bmp");
  // A folder stands at the result path, so the save fails at the saving step.
  fs::create_directories(Dest() + "x.jpg/inside");  // a folder where the result goes
  auto run = Run({source, Bmp("y.bmp")}, Options());
  EXPECT_EQ(run->ErrorCount(), 1);
  ASSERT_EQ(run->Log().size(), 1u);
  EXPECT_EQ(run->Log()[0].Step, TBatchStep::kSaving);
  // A save failure's heading has a different form from a load failure's.
  EXPECT_EQ(LogEntryHeading(run->Log()[0]), "[" + source + " --> ]  " + Dest() + "x.jpg");
  // The folder and its content survive, and the next file is still saved.
  EXPECT_TRUE(fs::is_directory(Dest() + "x.jpg/inside"));
  EXPECT_TRUE(fs::exists(Dest() + "y.jpg"));
}

TEST_P(BatchRunTest, DecoderWarningsAreLoggedAndTheFileGoesThrough) {
  std::vector<uint8_t> jpeg = test::MakeJpeg(128, 128, 3);
  // Cut half-way through the image data after the scan header.
  size_t scan = 0;
  // Finds the last start-of-scan marker; half of the bytes after it are cut off.
  for (size_t i = 0; i + 1 < jpeg.size(); ++i)
    if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xDA) scan = i;
  ASSERT_GT(scan, 0u);
  jpeg.resize(scan + (jpeg.size() - scan) / 2);
  std::vector<std::string> files = {Bmp("a.bmp"), Source("cut.jpg", jpeg)};
  auto run = Run(files, Options());
  EXPECT_EQ(run->ErrorCount(), 0);
  ASSERT_FALSE(run->Log().empty());
  EXPECT_EQ(run->Log()[0].Message, "Premature end of JPEG file");
  // Only the cut JPEG logs anything, and all its warnings came before decode_warnings was taken,
  // so each is logged as a decoding warning.
  for (const TBatchLogRecord& warning : run->Log()) {
    EXPECT_EQ(warning.Kind, TBatchLogKind::kWarning);
    EXPECT_EQ(warning.File, files[1]);
    EXPECT_EQ(warning.Step, TBatchStep::kDecoding);
  }
  EXPECT_TRUE(fs::exists(Dest() + "cut.jpg"));
}

TEST_P(BatchRunTest, AFileResultDoesNotDependOnTheFilesBeforeIt) {
  // A held ratio searches from the profile's levels for every file.
  const char* held = "[ Main ]\r\nMatchMask=65535\r\nComprRatio=12\r\n";
  std::string first = Bmp("a.bmp", 96, 64), second = Bmp("b.bmp", 40, 48);
  TBatchProcOptions both = Options(held);
  Run({first, second}, both);
  std::vector<uint8_t> after_another = ReadWholeFile(Dest() + "b.jpg");
  fs::remove_all(Dest());
  Run({second}, both);
  // A fresh engine per file gives b the same bytes after a as when run alone.
  EXPECT_EQ(ReadWholeFile(Dest() + "b.jpg"), after_another);
}

TEST_P(BatchRunTest, AProfileWithAPictureWatermarkLoadsThePicture) {
  std::string mark = Bmp("mark.bmp", 4, 4);
  // The watermark names a BMP path; applying the profile on the owner's thread has to load that
  // picture for the file to succeed.
  std::string profile =
      "[ Main ]\r\nMatchMask=65535\r\nNumOverlays=1\r\nOverlayType1=1\r\n"
      "OverlayOpacity1=50\r\nOverlayImageFileName1=" +
      mark + "\r\n";
  auto run = Run({Bmp("a.bmp", 32, 16)}, Options(profile.c_str()));
  EXPECT_EQ(run->ErrorCount(), 0) << BatchLogText(run->Log());
  EXPECT_TRUE(fs::exists(Dest() + "a.jpg"));
}

// Instances are named j1 and j3.
INSTANTIATE_TEST_SUITE_P(Jobs, BatchRunTest, ::testing::Values(1, 3),
                         [](const auto& info) { return Named("j", info.param); });

TEST(BatchProcess, ProgressFollowsTheStages) {
  test::ScratchFolder folder;
  std::string profile = folder.Write("p.jcp", Text(kProfile)).string();
  std::vector<std::string> files = {folder.Write("a.bmp", test::MakeBmp(8, 8)).string(),
                                    folder.Write("b.bmp", test::MakeBmp(8, 8)).string()};
  std::vector<std::pair<TWorkStage, int>> seen;
  std::vector<int> overall;
  testing::TCallQueue owner;
  TBatchProcess run(files, owner);
  // The notification's stage and percent must equal the published fields, which UpdateProgress
  // writes before calling OnProgress.
  run.OnProgress = [&](TBatchProcess& p, TWorkStage stage, int percent) {
    EXPECT_EQ(stage, p.Progress().Stage);
    EXPECT_EQ(percent, p.Progress().StagePercent);
    seen.emplace_back(stage, percent);
    overall.push_back(p.Progress().OverallPercent);
  };
  int errors_at_end = -1;
  run.OnEnd = [&](TBatchProcess& p, const TWorkerOutcome&) { errors_at_end = p.ErrorCount(); };
  run.Options.ProfileFile = profile;
  run.Options.DestFolder = (folder.Path() / "out").string();
  RunToEnd(run, owner);
  EXPECT_EQ(errors_at_end, 0);
  ASSERT_EQ(run.ErrorCount(), 0) << BatchLogText(run.Log());
  EXPECT_EQ(seen.front(), std::make_pair(TWorkStage::kLoading, 0));
  EXPECT_EQ(seen.back(), std::make_pair(TWorkStage::kSaving, 100));
  // Overall progress never goes back and ends at 100.
  EXPECT_TRUE(std::is_sorted(overall.begin(), overall.end()));
  EXPECT_EQ(overall.back(), 100);
  // The constructor read both sizes; the two sources are equal, so the total is twice one.
  EXPECT_EQ(run.TotalBytes(), 2 * static_cast<int64_t>(fs::file_size(files[0])));
}

TEST(BatchProcess, SeveralRunsAtOnce) {
  test::ScratchFolder folder;
  std::string profile = folder.Write("p.jcp", Text(kProfile)).string();
  // Three runs share one owner and one profile, each with its own destination folder.
  TDirectOwner owner;
  std::vector<std::unique_ptr<TBatchProcess>> runs;
  for (int r = 0; r < 3; ++r) {
    std::vector<std::string> files;
    for (int f = 0; f < 3; ++f)
      files.push_back(
          folder.Write(Named("r", r) + Named("f", f, ".bmp"), test::MakeBmp(16 + r, 8)).string());
    runs.push_back(std::make_unique<TBatchProcess>(files, owner));
    runs.back()->Options.ProfileFile = profile;
    runs.back()->Options.DestFolder = (folder.Path() / Named("out", r)).string();
  }
  for (auto& run : runs) run->Start();
  owner.WaitUntil([&] {
    return std::all_of(runs.begin(), runs.end(), [](auto& run) { return run->HasEnded(); });
  });
  for (int r = 0; r < 3; ++r) {
    EXPECT_EQ(runs[r]->ErrorCount(), 0);
    // Widths 16 + r tell each run's results apart.
    EXPECT_EQ(FactsOf(folder.Path() / Named("out", r) / Named("r", r, "f2.jpg")).width, 16 + r);
  }
}

TEST(BatchProcess, StopThenDestroyWithAReportWaiting) {
  // The owner's thread stops the run and destroys it while the run waits for
  // that thread to take a report: the destructor serves it, and the file in
  // work and all after it are dropped.
  test::ScratchFolder folder;
  std::string profile = folder.Write("p.jcp", Text(kProfile)).string();
  std::vector<std::string> files = {folder.Write("a.bmp", test::MakeBmp(8, 8)).string(),
                                    folder.Write("b.bmp", test::MakeBmp(8, 8)).string()};
  testing::TCallQueue owner;
  int reports = 0, ends = 0;
  {
    TBatchProcess run(files, owner);
    run.OnProgress = [&](TBatchProcess&, TWorkStage, int) { ++reports; };
    run.OnEnd = [&](TBatchProcess&, const TWorkerOutcome&) { ++ends; };
    run.Options.ProfileFile = profile;
    run.Options.DestFolder = (folder.Path() / "out").string();
    run.Start();
    owner.WaitForPending();
    run.Terminate();
  }
  // The waiting report never reached OnProgress, the end handler never ran, and no folder was
  // created.
  EXPECT_EQ(reports, 0);
  EXPECT_EQ(ends, 0);
  EXPECT_FALSE(fs::exists(folder.Path() / "out"));
}

TEST(BatchProcess, TheEndHandlerMayDestroyTheRun) {
  test::ScratchFolder folder;
  std::string profile = folder.Write("p.jcp", Text(kProfile)).string();
  testing::TCallQueue owner;
  auto run = std::make_unique<TBatchProcess>(
      std::vector{folder.Write("a.bmp", test::MakeBmp(8, 8)).string()}, owner);
  run->Options.ProfileFile = profile;
  run->Options.DestFolder = (folder.Path() / "out").string();
  int errors = -1;
  // The error count is read before the handler destroys the run that called it.
  run->OnEnd = [&](TBatchProcess& p, const TWorkerOutcome&) {
    errors = p.ErrorCount();
    run.reset();
  };
  run->Start();
  // The loop ends only once the end handler has reset the pointer.
  owner.RunUntil([&] { return run == nullptr; });
  EXPECT_EQ(errors, 0);
  EXPECT_TRUE(fs::exists(folder.Path() / "out" / "a.jpg"));
}

TEST(DrawBatchThumbnail, FitsAndFrames) {
  struct Case {
    int w, h;
    TRect rect;
  };
  // For 100 × 50 the box is 28 wide, the scale is min(0.28, 0.56) = 0.28, giving 28 × 14 at left 0
  // / 2 + 1 = 1 and top 14 / 2 + 1 = 8. 1000 × 500 first goes through the one-sixteenth shrink,
  // since 1000 > 16 × 28, and lands on the same rectangle. 10 × 20 gives 14 × 28, and 1 × 1 fills
  // the whole box.
  for (Case c : {Case{100, 50, {1, 8, 29, 22}}, Case{1000, 500, {1, 8, 29, 22}},
                 Case{10, 20, {8, 1, 22, 29}}, Case{1, 1, {1, 1, 29, 29}}}) {
    TBitmap picture(c.w, c.h, TPixelFormat::pf24bit);
    picture.Fill(RGBColor(255, 0, 0));
    TBitmap thumbnail(kBatchThumbnailSize, kBatchThumbnailSize, TPixelFormat::pf24bit);
    TRect rect = DrawBatchThumbnail(picture, thumbnail);
    EXPECT_EQ(rect, c.rect) << c.w << " x " << c.h;
    EXPECT_EQ(thumbnail.PixelColor(rect.left, rect.top), RGBColor(255, 0, 0));
    EXPECT_EQ(thumbnail.PixelColor(rect.right - 1, rect.bottom - 1), RGBColor(255, 0, 0));
    // The white frame lies one pixel outside the picture's top-left corner.
    EXPECT_EQ(thumbnail.PixelColor(rect.left - 1, rect.top - 1), RGBColor(255, 255, 255));
  }
}

}  // namespace
}  // namespace qvx
