#include "imaging/files.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <thread>

#include <sys/stat.h>
#include <sys/wait.h>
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

// A group's files appear under their names only at Commit, whole, with the mode of
// the files they replace; before that only temporary files exist beside them, and a
// group dropped without Commit leaves the targets as they were and nothing beside them.
TEST(FilesTest, GroupedWritesAppearOnlyAtCommit) {
  fs::path dir = fs::temp_directory_path() / ("qvx_files_group_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir / "sub");
  const auto count = [](const fs::path& folder) {
    return std::distance(fs::directory_iterator(folder), fs::directory_iterator());
  };
  WriteFileAtomically(dir / "old.bin", std::vector<uint8_t>{1});
  ASSERT_EQ(::chmod((dir / "old.bin").c_str(), 0640), 0);
  {
    TGroupedWrites dropped;
    dropped.Write(dir / "old.bin", std::vector<uint8_t>{5, 5});
    dropped.Write(dir / "new.bin", std::vector<uint8_t>{5});
    EXPECT_EQ(count(dir), 4);  // old.bin, sub and two temporary files
  }
  EXPECT_EQ(ReadWholeFile(dir / "old.bin"), std::vector<uint8_t>{1});
  EXPECT_EQ(count(dir), 2);

  TGroupedWrites group;
  int renamed = 0;
  group.Write(dir / "old.bin", std::vector<uint8_t>{2, 3}, [&] {
    ++renamed;
    EXPECT_EQ(ReadWholeFile(dir / "old.bin"), (std::vector<uint8_t>{2, 3}));
  });
  group.Write(dir / "sub" / "new.bin", [](const TChunkWriter& write) {
    write(std::vector<uint8_t>{4});
    write(std::vector<uint8_t>{5, 6});
  });
  EXPECT_THROW(group.Write(dir / "no" / "such" / "x", std::vector<uint8_t>{1}), EFCreateError);
  EXPECT_THROW(group.Write(dir / "stopped.bin",
                           [](const TChunkWriter& write) {
                             write(std::vector<uint8_t>{7});
                             throw EInvalidGraphicOperation("stopped half-way");
                           }),
               EInvalidGraphicOperation);
  EXPECT_EQ(group.Count(), 2u);
  EXPECT_EQ(group.Bytes(), 5u);
  EXPECT_EQ(ReadWholeFile(dir / "old.bin"), std::vector<uint8_t>{1});
  EXPECT_FALSE(fs::exists(dir / "sub" / "new.bin"));

  EXPECT_EQ(group.Commit(), (std::vector<std::string>{"", ""}));
  EXPECT_EQ(renamed, 1);
  EXPECT_EQ(ReadWholeFile(dir / "old.bin"), (std::vector<uint8_t>{2, 3}));
  EXPECT_EQ(ReadWholeFile(dir / "sub" / "new.bin"), (std::vector<uint8_t>{4, 5, 6}));
  struct stat st {};
  ASSERT_EQ(::stat((dir / "old.bin").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(count(dir), 2);
  EXPECT_EQ(count(dir / "sub"), 1);
  EXPECT_EQ(group.Count(), 0u);
  EXPECT_TRUE(group.Commit().empty());

  // A target that cannot take the name (a folder now) fails alone; the others land.
  group.Write(dir / "sub" / "late.bin", std::vector<uint8_t>{8});
  group.Write(dir / "blocked", std::vector<uint8_t>{9});
  group.Write(dir / "sub" / "later.bin", std::vector<uint8_t>{10});
  fs::create_directories(dir / "blocked" / "inside");
  const std::vector<std::string> failures = group.Commit();
  ASSERT_EQ(failures.size(), 3u);
  EXPECT_EQ(failures[0], "");
  EXPECT_EQ(failures[1].rfind("Cannot write file " + (dir / "blocked").string() + ": ", 0), 0u)
      << failures[1];
  EXPECT_EQ(failures[2], "");
  EXPECT_EQ(ReadWholeFile(dir / "sub" / "later.bin"), std::vector<uint8_t>{10});
  EXPECT_EQ(count(dir), 3);  // old.bin, sub, blocked: no temporary left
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

// Every mode bit of a replaced file stays, set-id and sticky bits too
// (writing the data would clear the set-id bits of a file made first).
TEST(FilesTest, ReplaceKeepsEveryModeBit) {
  fs::path dir = fs::temp_directory_path() / ("qvx_files_modes_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  fs::path file = dir / "photo.jpg";
  for (mode_t mode : {0640u, 0444u, 02755u, 02640u, 04755u, 01644u, 06750u}) {
    WriteFileAtomically(file, std::vector<uint8_t>{1});
    ASSERT_EQ(::chmod(file.c_str(), mode), 0);
    WriteFileAtomically(file, std::vector<uint8_t>(1000, 2));
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, mode) << std::oct << mode;
    ASSERT_EQ(::chmod(file.c_str(), 0644), 0);
  }
  fs::remove_all(dir);
}

// Root keeps the replaced file's owner and group (anyone else keeps only
// their own, which needs nothing).
TEST(FilesTest, ReplaceKeepsOwnerAndGroupWhenRoot) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root can give a file to someone else";
  fs::path dir = fs::temp_directory_path() / ("qvx_files_owner_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  fs::path file = dir / "photo.jpg";
  WriteFileAtomically(file, std::vector<uint8_t>{1});
  ASSERT_EQ(::chown(file.c_str(), 4321, 8765), 0);
  ASSERT_EQ(::chmod(file.c_str(), 02750), 0);
  WriteFileAtomically(file, std::vector<uint8_t>{2});
  struct stat st {};
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, 4321u);
  EXPECT_EQ(st.st_gid, 8765u);
  EXPECT_EQ(st.st_mode & 07777, 02750u);
  fs::remove_all(dir);
}

// Names up to the file system's longest (255 bytes) are written: the
// temporary name beside them is shortened to fit, never inside a UTF-8
// character, and nothing is left beside the result.
TEST(FilesTest, LongestNamesAreWritten) {
  fs::path dir = fs::temp_directory_path() / ("qvx_files_long_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  std::string two_byte_letters;
  for (int i = 0; i < 125; ++i) two_byte_letters += "\xc3\xa9";  // é
  for (const std::string& name :
       {std::string(251, 'a') + ".jpg", std::string(248, 'b') + ".jpg",
        two_byte_letters + ".jpeg" /* 255 bytes */}) {
    ASSERT_LE(name.size(), 255u);
    WriteFileAtomically(dir / name, std::vector<uint8_t>{1, 2});
    WriteFileAtomically(dir / name, std::vector<uint8_t>{3});  // and replaced
    EXPECT_EQ(ReadWholeFile(dir / name), std::vector<uint8_t>{3}) << name.size();
  }
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 3);
  fs::remove_all(dir);
}

// A stop signal that comes while files are being written (from several
// threads, as a batch with -j does) removes their temporary files, and the
// process still ends by that signal.
TEST(FilesTest, StopSignalsRemoveTemporaryFiles) {
  for (int signal_number : {SIGINT, SIGTERM, SIGHUP}) {
    fs::path dir = fs::temp_directory_path() /
                   ("qvx_files_signal_" + std::to_string(::getpid()) + "_" +
                    std::to_string(signal_number));
    fs::remove_all(dir);
    fs::create_directories(dir);
    int started[2];
    ASSERT_EQ(::pipe(started), 0);
    constexpr int kWriters = 3;
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::close(started[0]);
      RemoveTemporaryFilesOnStopSignals();
      std::vector<std::thread> writers;
      for (int t = 0; t < kWriters; ++t)
        writers.emplace_back([&dir, t, &started] {
          WriteFileAtomically(dir / ("out" + std::to_string(t) + ".jpg"),
                              [&started](const TChunkWriter& write) {
                                write(std::vector<uint8_t>(4096, 7));
                                const char ready = 'w';
                                if (::write(started[1], &ready, 1) != 1) ::_exit(3);
                                for (;;) ::pause();  // "still writing" until the signal
                              });
        });
      for (std::thread& w : writers) w.join();
      ::_exit(4);
    }
    ::close(started[1]);
    char ready[kWriters];
    size_t got = 0;
    while (got < sizeof ready) {
      ssize_t n = ::read(started[0], ready + got, sizeof ready - got);
      ASSERT_GT(n, 0);
      got += static_cast<size_t>(n);
    }
    ::close(started[0]);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), kWriters);
    ASSERT_EQ(::kill(child, signal_number), 0);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal_number)
        << signal_number << ": status " << status;
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 0)
        << "signal " << signal_number;
    fs::remove_all(dir);
  }
}

}  // namespace
}  // namespace qvx
