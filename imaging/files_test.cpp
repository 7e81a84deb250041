#include "imaging/files.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <thread>

#include <sys/stat.h>
#include <unistd.h>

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

// A file written in pieces is the pieces in order; a writer that fails
// half-way leaves the old file as it was and nothing beside it.
TEST(FilesTest, PiecesWriteTheWholeFileOrNothing) {
  fs::path dir = fs::temp_directory_path() / ("qvx_files_pieces_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  fs::path file = dir / "a.bin";
  WriteFileAtomically(file, [](const TChunkWriter& write) {
    write(std::vector<uint8_t>{1, 2});
    write(std::vector<uint8_t>{});
    write(std::vector<uint8_t>{3});
  });
  EXPECT_EQ(ReadWholeFile(file), (std::vector<uint8_t>{1, 2, 3}));
  EXPECT_THROW(WriteFileAtomically(file,
                                   [](const TChunkWriter& write) {
                                     write(std::vector<uint8_t>{7, 7});
                                     throw EInvalidGraphicOperation("stopped half-way");
                                   }),
               EInvalidGraphicOperation);
  EXPECT_EQ(ReadWholeFile(file), (std::vector<uint8_t>{1, 2, 3}));
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
  // Reading at an offset stops where the file ends.
  const TReadOnlyFile reader(file);
  std::vector<uint8_t> tail(4, 0);
  EXPECT_EQ(reader.ReadAt(1, tail), 2u);
  EXPECT_EQ(tail[0], 2);
  EXPECT_EQ(tail[1], 3);
  fs::remove_all(dir);
}

// A file whose size the system does not know in advance (a pipe) is read to
// its end, and the size limit holds for it too.
TEST(FilesTest, ReadsAStreamOfUnknownSizeWithinTheLimit) {
  fs::path dir = fs::temp_directory_path() / ("qvx_files_fifo_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  const fs::path fifo = dir / "stream";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  std::vector<uint8_t> sent(300000);
  for (size_t i = 0; i < sent.size(); ++i) sent[i] = static_cast<uint8_t>(i * 31);
  auto write_all = [&] {
    FILE* out = std::fopen(fifo.c_str(), "wb");
    if (!out) return;
    std::fwrite(sent.data(), 1, sent.size(), out);
    std::fclose(out);
  };
  std::thread writer(write_all);
  EXPECT_EQ(ReadWholeFile(fifo), sent);
  writer.join();
  // The reader gives up early: the writer's last write fails instead of
  // ending the test with SIGPIPE.
  void (*previous)(int) = std::signal(SIGPIPE, SIG_IGN);
  std::thread again(write_all);
  EXPECT_THROW(ReadWholeFile(fifo, 100000), EOutOfResources);
  again.join();
  std::signal(SIGPIPE, previous);
  fs::remove_all(dir);
}

// Replacing a file keeps its permission bits; a symbolic link is written
// through to its file (also along a relative chain of two links) and stays a link.
TEST(FilesTest, ReplaceKeepsModeAndWritesThroughLinks) {
  fs::path dir = fs::temp_directory_path() / ("qvx_files_links_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir / "real");
  fs::path file = dir / "real" / "photo.jpg";
  WriteFileAtomically(file, std::vector<uint8_t>{1});
  ASSERT_EQ(::chmod(file.c_str(), 0640), 0);
  WriteFileAtomically(file, std::vector<uint8_t>{2});
  struct stat st {};
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);

  fs::create_symlink("real/photo.jpg", dir / "link1");
  fs::create_symlink("link1", dir / "link2");
  WriteFileAtomically(dir / "link2", std::vector<uint8_t>{3, 4});
  EXPECT_TRUE(fs::is_symlink(dir / "link1"));
  EXPECT_TRUE(fs::is_symlink(dir / "link2"));
  EXPECT_EQ(ReadWholeFile(file), (std::vector<uint8_t>{3, 4}));
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  // Nothing but the file and the links: no temporary left anywhere.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir / "real"), fs::directory_iterator()), 1);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 3);
  fs::remove_all(dir);
}

// Files written from several threads at once get the usual permissions and
// leave the process's umask as it was.
TEST(FilesTest, ParallelWritesKeepTheUmask) {
  fs::path dir = fs::temp_directory_path() / ("qvx_files_umask_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  mode_t mask = ::umask(022);
  std::vector<std::thread> writers;
  for (int t = 0; t < 4; ++t)
    writers.emplace_back([&dir, t] {
      std::vector<uint8_t> bytes(100, static_cast<uint8_t>(t));
      for (int i = 0; i < 50; ++i) WriteFileAtomically(dir / std::to_string(t), bytes);
    });
  for (std::thread& w : writers) w.join();
  EXPECT_EQ(::umask(mask), 022);
  for (int t = 0; t < 4; ++t)
    EXPECT_EQ(fs::status(dir / std::to_string(t)).permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                  fs::perms::others_read);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 4);
  fs::remove_all(dir);
}

}  // namespace
}  // namespace qvx
