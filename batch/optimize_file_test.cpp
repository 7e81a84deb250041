/*
 * Runs OptimizeJpegFile and OptimizeResultClash on files in a scratch folder and checks what each
 * leaves on disk: the result's bytes, permissions and modification time, an untouched source after
 * a refusal, and no stray temporary files. Pictures come from the test generators. Damaged and
 * non-JPEG sources are made by cutting a generated JPEG and by saving a BMP under a .jpg name.
 */
#include "batch/optimize_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "engine/test_pictures.h"
#include "imaging/errors.h"
#include "imaging/files.h"
#include "io/test_pictures.h"

namespace qvx {
namespace {
namespace fs = std::filesystem;

using testing::MakeJpeg;

// The names in the folder, the temporary files of a write included.
std::vector<std::string> NamesIn(const fs::path& folder) {
  // The names are sorted so the comparisons do not depend on the directory's listing order. A
  // leftover temporary file from an atomic write would show up here as an extra name.
  std::vector<std::string> names;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(OptimizeFile, InPlaceReplacesTheSourceWithTheSmallerRewriteAndLeavesNothingElse) {
  test::ScratchFolder folder;
  const std::vector<uint8_t> source = MakeJpeg({.width = 64, .height = 48});
  const fs::path file = folder.Write("a.jpg", source);
  ::chmod(file.c_str(), 0640);
  const TOptimizeOutcome outcome = OptimizeJpegFile(file, file, {}, true);
  EXPECT_EQ(outcome.verdict, TOptimizeVerdict::kWritten);
  EXPECT_EQ(outcome.source_bytes, source.size());
  EXPECT_LT(outcome.optimized_bytes, source.size());
  EXPECT_EQ(ReadWholeFile(file).size(), outcome.optimized_bytes);
  EXPECT_EQ(NamesIn(folder.Path()), std::vector<std::string>{"a.jpg"});
  EXPECT_EQ(fs::status(file).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

TEST(OptimizeFile, ARewriteThatIsNotSmallerIsNotWritten) {
  // Optimized tables already: the rewrite cannot gain.
  test::ScratchFolder folder;
  const std::vector<uint8_t> source = MakeJpeg({.optimize = true});
  const fs::path file = folder.Write("a.jpg", source);
  // The modification time is moved an hour back, so an unchanged time proves the in-place file was
  // not rewritten.
  const auto time = fs::last_write_time(file) - std::chrono::hours(1);
  fs::last_write_time(file, time);
  TOptimizeOutcome in_place = OptimizeJpegFile(file, file, {}, true);
  EXPECT_EQ(in_place.verdict, TOptimizeVerdict::kNotSmaller);
  EXPECT_FALSE(in_place.copied_source);
  EXPECT_EQ(ReadWholeFile(file), source);
  EXPECT_EQ(fs::last_write_time(file), time);  // not even rewritten
  // Into a destination, the source's own bytes stand for it.
  fs::create_directory(folder.Path() / "out");
  const fs::path result = folder.Path() / "out" / "a.jpg";
  TOptimizeOutcome copied = OptimizeJpegFile(file, result, {}, false);
  EXPECT_EQ(copied.verdict, TOptimizeVerdict::kNotSmaller);
  EXPECT_TRUE(copied.copied_source);
  EXPECT_EQ(ReadWholeFile(result), source);
  // Data after the picture would be lost: kept, however small the rewrite.
  std::vector<uint8_t> two = MakeJpeg({.width = 64, .height = 48});
  const size_t one = two.size();
  // The picture is appended to itself, so everything after the first picture, one copy's size, is
  // trailing data.
  two.insert(two.end(), two.begin(), two.end());
  const fs::path mpo = folder.Write("two.jpg", two);
  TOptimizeOutcome trailing = OptimizeJpegFile(mpo, mpo, {}, true);
  EXPECT_EQ(trailing.verdict, TOptimizeVerdict::kTrailingData);
  EXPECT_EQ(trailing.trailing_bytes, one);
  EXPECT_EQ(ReadWholeFile(mpo), two);
}

TEST(OptimizeFile, AFileThatCannotBeRewrittenIsLeftAsItIs) {
  test::ScratchFolder folder;
  // Cut inside its scan: the library reads it with warnings and fills in the rest.
  const std::vector<uint8_t> whole = MakeJpeg({.width = 128, .height = 128});
  const std::vector<uint8_t> cut(whole.begin(), whole.begin() + static_cast<long>(whole.size() * 3 / 4));
  const fs::path damaged = folder.Write("cut.jpg", cut);
  const fs::path bmp = folder.Write("b.jpg", test::MakeBmp(4, 4));
  fs::create_directory(folder.Path() / "out");
  struct Case {
    fs::path source;
    bool in_place;
    std::string says;
  };
  const std::string kDamaged = "Premature end of JPEG file: the file is damaged and is left as it is";
  // The damaged file is tried both in place and into out/, since the warning check comes before
  // either write path.
  for (const Case& c : {Case{damaged, true, kDamaged}, Case{damaged, false, kDamaged},
                        Case{bmp, true, "Not a JPEG file"}}) {
    SCOPED_TRACE(c.source.string() + (c.in_place ? " in place" : " to out/"));
    const std::vector<uint8_t> before = ReadWholeFile(c.source);
    // In place, the result is the source itself. Otherwise it goes under out/ with the same name,
    // and out/ must stay empty after every refusal.
    const fs::path result = c.in_place ? c.source : folder.Path() / "out" / c.source.filename();
    try {
      OptimizeJpegFile(c.source, result, {}, c.in_place);
      ADD_FAILURE() << "rewritten";
    } catch (const EQvxError& e) {
      EXPECT_TRUE(std::string(e.what()).starts_with(c.says)) << e.what();
    }
    EXPECT_EQ(ReadWholeFile(c.source), before);
    EXPECT_EQ(NamesIn(folder.Path() / "out"), std::vector<std::string>{});
  }
}

TEST(OptimizeFile, RefusesResultsItMayNotReplace) {
  test::ScratchFolder folder;
  const std::vector<uint8_t> jpeg = MakeJpeg({});
  const fs::path source = folder.Write("a.jpg", jpeg);
  const fs::path read_only = folder.Write("ro.jpg", jpeg);
  ::chmod(read_only.c_str(), 0444);
  const fs::path other = folder.Write("notes.jpg", std::vector<uint8_t>{'h', 'i'});
  // Without in-place, the source cannot be its own result. With it, the writable source is
  // accepted.
  EXPECT_EQ(OptimizeResultClash(source, source, false), TResultClash::kOwnSource);
  EXPECT_EQ(OptimizeResultClash(source, source, true), TResultClash::kNone);
  // A read-only file is refused whether it is the in-place source or another file's result.
  EXPECT_EQ(OptimizeResultClash(read_only, read_only, true), TResultClash::kReadOnly);
  EXPECT_EQ(OptimizeResultClash(source, read_only, false), TResultClash::kReadOnly);
  // A two-byte text file counts as kOtherContent, and the folder itself counts as kFolder.
  EXPECT_EQ(OptimizeResultClash(source, other, false), TResultClash::kOtherContent);
  EXPECT_EQ(OptimizeResultClash(source, folder.Path(), false), TResultClash::kFolder);
  EXPECT_THROW(OptimizeJpegFile(read_only, read_only, {}, true), EFCreateError);
  EXPECT_THROW(OptimizeJpegFile(source, source, {}, false), EFCreateError);
  EXPECT_THROW(OptimizeJpegFile(source, other, {}, false), EFCreateError);
  // After each throw, the three files still hold their original bytes.
  EXPECT_EQ(ReadWholeFile(source), jpeg);
  EXPECT_EQ(ReadWholeFile(read_only), jpeg);
  EXPECT_EQ(ReadWholeFile(other).size(), 2u);
}

}  // namespace
}  // namespace qvx
