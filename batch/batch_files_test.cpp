#include "batch/batch_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "io/test_pictures.h"

namespace qvx {
namespace {
namespace fs = std::filesystem;

TEST(SelectAllFiles, PatternByPatternWithSubFoldersDepthFirst) {
  test::ScratchFolder folder;
  const uint8_t byte[] = {0};
  for (const char* name : {"a.jpg", "b.BMP", "c.txt", "sub/d.jpg", "sub/deep/e.bmp"}) {
    fs::create_directories((folder.Path() / name).parent_path());
    folder.Write(name, byte);
  }
  fs::create_directory_symlink(folder.Path(), folder.Path() / "sub" / "loop");
  std::string base = folder.Path().string();
  auto files = SelectAllFiles(base, {"*.jpg", "*.bmp"}, true, true);
  std::vector<std::string> expected = {base + "/a.jpg", base + "/sub/d.jpg", base + "/b.BMP",
                                       base + "/sub/deep/e.bmp"};
  EXPECT_EQ(files, expected);

  EXPECT_EQ(SelectAllFiles(base + "/", {"*.jpg"}, true, false),
            std::vector<std::string>{base + "/a.jpg"});
  EXPECT_EQ(SelectAllFiles(base, {"*.jpg"}, false, true),
            std::vector<std::string>{base + "/sub/d.jpg"});
  EXPECT_EQ(SelectAllFiles(base, {"*.*"}, true, false).size(), 3u);
}

TEST(AllSupportedPatterns, FirstFilterEntry) {
  std::vector<std::string> patterns = AllSupportedPatterns();
  ASSERT_GT(patterns.size(), 3u);
  EXPECT_EQ(patterns[0], "*.bmp");
  EXPECT_EQ(patterns[1], "*.jpg");
  EXPECT_EQ(patterns.back(), "*.icb");
}

}  // namespace
}  // namespace qvx
