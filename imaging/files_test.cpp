#include "imaging/files.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "imaging/errors.h"

namespace qvx {
namespace {

namespace fs = std::filesystem;

TEST(FilesTest, WriteThenReadAndReplace) {
  fs::path dir = fs::temp_directory_path() / ("qvx_files_test_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  fs::path file = dir / "a.bin";
  std::vector<uint8_t> one{1, 2, 3};
  WriteFileAtomically(file, one);
  EXPECT_EQ(ReadWholeFile(file), one);
  std::vector<uint8_t> two{9};
  WriteFileAtomically(file, two);
  EXPECT_EQ(ReadWholeFile(file), two);
  EXPECT_THROW(ReadWholeFile(file, 0), EOutOfResources);
  // Only the target remains: no temporary files left behind.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
  EXPECT_THROW(ReadWholeFile(dir / "missing"), EFOpenError);
  EXPECT_THROW(WriteFileAtomically(dir / "no" / "such" / "x", one), EFCreateError);
  fs::remove_all(dir);
}

}  // namespace
}  // namespace qvx
