/*
 * Tests SelectAllFiles and NaturalNameLess on small trees of one-byte files written into a scratch
 * folder, and AllSupportedPatterns on the open dialog's filter. Each test compares the whole
 * returned list with an expected one, so it checks both which files are chosen and their order.
 */
#include "batch/batch_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "io/test_pictures.h"

namespace qvx {
namespace {
namespace fs = std::filesystem;

TEST(SelectAllFiles, EveryPatternAtOnceWithSubFoldersDepthFirst) {
  test::ScratchFolder folder;
  const uint8_t byte[] = {0};
  for (const char* name : {"a.jpg", "b.BMP", "c.txt", "sub/d.jpg", "sub/deep/e.bmp"}) {
    fs::create_directories((folder.Path() / name).parent_path());
    folder.Write(name, byte);
  }
  // A link from sub back to the top folder would trap the walk if it were followed. The expected
  // list has no path through sub/loop, so a link to a folder is not entered.
  fs::create_directory_symlink(folder.Path(), folder.Path() / "sub" / "loop");
  std::string base = folder.Path().string();
  // b.BMP is found by "*.bmp" because suffix patterns ignore case. c.txt matches neither pattern.
  auto files = SelectAllFiles(base, {"*.jpg", "*.bmp"}, true, true);
  // A folder's own files come before its sub-folders: a and b at the top, then sub, then sub/deep.
  std::vector<std::string> expected = {base + "/a.jpg", base + "/b.BMP", base + "/sub/d.jpg",
                                       base + "/sub/deep/e.bmp"};
  EXPECT_EQ(files, expected);

  // A trailing slash on the folder gives the same paths with no doubled "/". Without subfolders,
  // sub/d.jpg is never reached.
  EXPECT_EQ(SelectAllFiles(base + "/", {"*.jpg"}, true, false),
            std::vector<std::string>{base + "/a.jpg"});
  // With this_folder false, only the top folder's own files are skipped. Sub-folders are still
  // searched, and their files are taken.
  EXPECT_EQ(SelectAllFiles(base, {"*.jpg"}, false, true),
            std::vector<std::string>{base + "/sub/d.jpg"});
  // "*.*" matches all three top-level files, c.txt included. The folder sub is not counted.
  EXPECT_EQ(SelectAllFiles(base, {"*.*"}, true, false).size(), 3u);
}

TEST(NaturalNameLess, DigitRunsByValueTheRestByteWise) {
  // Each list in its natural order.
  const std::vector<std::vector<std::string>> orders = {
      {"IMG_1", "IMG_2", "IMG_10", "IMG_100"},
      {"IMG_02.jpg", "IMG_2.jpg", "IMG_3.jpg"},  // equal values: more leading zeros first
      {"B.jpg", "a.jpg", "b.jpg"},               // bytes, not letters
      {"a", "a0", "a1b", "a01c", "a1c"},
      {"x99999999999999999999999", "x100000000000000000000000"},  // longer than any integer
      {"", "0", "00", "1"},
  };
  // Every ordered pair is checked, so a name compared with itself must give false, and any
  // reversed pair must give false too.
  for (const auto& order : orders)
    for (size_t i = 0; i < order.size(); ++i)
      for (size_t k = 0; k < order.size(); ++k)
        EXPECT_EQ(NaturalNameLess(order[i], order[k]), i < k) << order[i] << " vs " << order[k];
}

TEST(SelectAllFiles, NaturalOrderInEveryFolder) {
  test::ScratchFolder folder;
  const uint8_t byte[] = {0};
  // Created out of order, so the file system's own order does not help.
  for (const char* name :
       {"s10/IMG_1.jpg", "IMG_10.jpg", "s9/IMG_1.jpg", "IMG_2.jpg", "IMG_1.jpg", "img_3.jpg"}) {
    fs::create_directories((folder.Path() / name).parent_path());
    folder.Write(name, byte);
  }
  std::string base = folder.Path().string();
  // IMG_10 follows IMG_2 by value. img_3 follows all the IMG_ names because 'I' is a smaller byte
  // than 'i'. s9 is searched before s10 by the same rule applied to folder names.
  EXPECT_EQ(SelectAllFiles(base, {"*.jpg"}, true, true),
            (std::vector<std::string>{base + "/IMG_1.jpg", base + "/IMG_2.jpg",
                                      base + "/IMG_10.jpg", base + "/img_3.jpg",
                                      base + "/s9/IMG_1.jpg", base + "/s10/IMG_1.jpg"}));
}

TEST(AllSupportedPatterns, FirstFilterEntry) {
  std::vector<std::string> patterns = AllSupportedPatterns();
  // These pin the dialog filter's first patterns field, which runs from *.bmp and *.jpg to *.icb
  // last.
  ASSERT_GT(patterns.size(), 3u);
  EXPECT_EQ(patterns[0], "*.bmp");
  EXPECT_EQ(patterns[1], "*.jpg");
  EXPECT_EQ(patterns.back(), "*.icb");
}

// A folder of several formats keeps its natural order, whatever pattern
// each file matched, and a file two patterns match is listed once.
TEST(SelectAllFiles, NaturalOrderAcrossFormats) {
  test::ScratchFolder folder;
  const uint8_t byte[] = {0};
  for (const char* name : {"IMG_10.jpg", "IMG_2.png", "IMG_1.JPG", "IMG_3.bmp", "s/IMG_2.jpg",
                           "s/IMG_1.png", "notes.txt"})
  {
    fs::create_directories((folder.Path() / name).parent_path());
    folder.Write(name, byte);
  }
  const std::string base = folder.Path().string();
  // IMG_1.JPG matches "*.jpg", "*.JPG" and "IMG_1?*", yet it is listed once. Each entry is tested
  // once, and Matches stops at its first hit.
  EXPECT_EQ(SelectAllFiles(base, {"*.bmp", "*.jpg", "*.png", "*.JPG", "IMG_1?*"}, true, true),
            (std::vector<std::string>{base + "/IMG_1.JPG", base + "/IMG_2.png",
                                      base + "/IMG_3.bmp", base + "/IMG_10.jpg",
                                      base + "/s/IMG_1.png", base + "/s/IMG_2.jpg"}));
}

// The folder left out (where a run's results go) is not searched, however
// its path is written; the rest of the tree is.
TEST(SelectAllFiles, LeavesOutTheFolderItIsTold) {
  test::ScratchFolder folder;
  const uint8_t byte[] = {0};
  for (const char* name : {"a.jpg", "out/a.jpg", "sub/b.jpg", "sub/out/c.jpg"}) {
    fs::create_directories((folder.Path() / name).parent_path());
    folder.Write(name, byte);
  }
  const std::string base = folder.Path().string();
  // All three spellings stat to the same device and inode, so out is skipped each time. sub/out is
  // a different folder that only shares the name, and it is still searched.
  for (const std::string& left_out : {base + "/out", base + "/out/", base + "/sub/../out"})
    EXPECT_EQ(SelectAllFiles(base, {"*.jpg"}, true, true, left_out),
              (std::vector<std::string>{base + "/a.jpg", base + "/sub/b.jpg",
                                        base + "/sub/out/c.jpg"}))
        << left_out;
  // A left-out folder that does not exist gives an unknown FolderId, so nothing is skipped.
  EXPECT_EQ(SelectAllFiles(base, {"*.jpg"}, true, true, base + "/missing").size(), 4u);
}

}  // namespace
}  // namespace qvx
