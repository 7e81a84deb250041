#include "imaging/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <random>
#include <string>
#include <utility>

#include "imaging/errors.h"
#include "imaging/large_memory.h"

namespace qvx {
namespace {

std::string Describe(const std::filesystem::path& path) {
  return path.string() + ": " + std::strerror(errno);
}

// Closes a descriptor on scope exit.
struct FdCloser {
  int fd;
  explicit FdCloser(int descriptor) : fd(descriptor) {}
  FdCloser(FdCloser&& other) noexcept : fd(std::exchange(other.fd, -1)) {}
  FdCloser(const FdCloser&) = delete;
  FdCloser& operator=(const FdCloser&) = delete;
  ~FdCloser() {
    if (fd >= 0) ::close(fd);
  }
};

// Opens a file that must not be a folder for reading and fills `st`.
FdCloser OpenForReading(const std::filesystem::path& path, struct stat& st) {
  FdCloser file{::open(path.c_str(), O_RDONLY | O_CLOEXEC)};
  if (file.fd < 0) throw EFOpenError("Cannot open file " + Describe(path));
  if (::fstat(file.fd, &st) != 0) throw EReadError("Cannot read file " + Describe(path));
  if (S_ISDIR(st.st_mode)) throw EFOpenError("Cannot open file " + path.string() + ": is a folder");
  return file;
}

// Creates ".NAME.XXXXXX" (six random letters) in `folder` and returns its
// descriptor, or -1 with errno set. Unlike mkstemp, the file gets the usual
// 0666 less the umask from the kernel, so no thread has to change the
// process's umask to learn it.
int CreateTemporaryBeside(const std::filesystem::path& folder, const std::string& name,
                          std::string& temp_path) {
  static constexpr char kLetters[] =
      "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  thread_local std::mt19937_64 random{std::random_device{}()};
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string temp_name = "." + name + ".";
    for (int i = 0; i < 6; ++i) temp_name += kLetters[random() % (sizeof kLetters - 1)];
    temp_path = (folder / temp_name).string();
    int fd = ::open(temp_path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

// The file a write of `path` replaces: a symbolic link is followed to the
// file it points to (as far as the chain goes), so the link itself stays a
// link and the file behind it gets the new bytes.
std::filesystem::path FollowSymbolicLinks(const std::filesystem::path& path) {
  namespace fs = std::filesystem;
  fs::path target = path;
  constexpr int kMaxLinks = 40;  // the kernel's own limit on a chain
  for (int i = 0; i < kMaxLinks; ++i) {
    std::error_code error;
    if (!fs::is_symlink(target, error)) break;
    fs::path link = fs::read_symlink(target, error);
    if (error) break;
    target = link.is_absolute() ? link : target.parent_path() / link;
  }
  return target;
}

}  // namespace

std::vector<uint8_t> ReadWholeFile(const std::filesystem::path& path, uint64_t max_bytes) {
  struct stat st {};
  const FdCloser closer = OpenForReading(path, st);
  const int fd = closer.fd;
  if (static_cast<uint64_t>(st.st_size) > max_bytes)
    throw EOutOfResources("File too large: " + path.string());
  // Read straight into the result, sized as the file says; a file that
  // grows or shrinks meanwhile is read to its real end.
  std::vector<uint8_t> bytes;
  bytes.reserve(static_cast<size_t>(st.st_size));
  AdviseHugePages(bytes.data(), bytes.capacity());
  bytes.resize(static_cast<size_t>(st.st_size));
  size_t filled = 0;
  for (;;) {
    if (filled == bytes.size()) {
      if (bytes.size() >= max_bytes) {
        uint8_t probe;
        ssize_t n = ::read(fd, &probe, 1);
        if (n < 0 && errno == EINTR) continue;
        if (n > 0) throw EOutOfResources("File too large: " + path.string());
        if (n < 0) throw EReadError("Cannot read file " + Describe(path));
        break;
      }
      bytes.resize(static_cast<size_t>(
          std::min<uint64_t>(max_bytes, std::max<uint64_t>(bytes.size() * 2, 1 << 16))));
    }
    ssize_t n = ::read(fd, bytes.data() + filled, bytes.size() - filled);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw EReadError("Cannot read file " + Describe(path));
    }
    if (n == 0) break;
    filled += static_cast<size_t>(n);
  }
  bytes.resize(filled);
  return bytes;
}

TReadOnlyFile::TReadOnlyFile(const std::filesystem::path& path) : path_(path) {
  struct stat st {};
  FdCloser file = OpenForReading(path, st);
  size_ = static_cast<uint64_t>(st.st_size);
  fd_ = std::exchange(file.fd, -1);
}

TReadOnlyFile::~TReadOnlyFile() {
  if (fd_ >= 0) ::close(fd_);
}

size_t TReadOnlyFile::ReadAt(uint64_t offset, std::span<uint8_t> into) const {
  size_t filled = 0;
  while (filled < into.size()) {
    const ssize_t n = ::pread(fd_, into.data() + filled, into.size() - filled,
                              static_cast<off_t>(offset + filled));
    if (n < 0) {
      if (errno == EINTR) continue;
      throw EReadError("Cannot read file " + Describe(path_));
    }
    if (n == 0) break;
    filled += static_cast<size_t>(n);
  }
  return filled;
}

std::vector<uint8_t> ReadFileStart(const std::filesystem::path& path, uint64_t max_bytes) {
  const TReadOnlyFile file(path);
  std::vector<uint8_t> bytes(static_cast<size_t>(std::min<uint64_t>(max_bytes, file.Size())));
  bytes.resize(file.ReadAt(0, bytes));  // shorter when the file shrank since it was opened
  return bytes;
}

void WriteFileAtomically(const std::filesystem::path& requested, std::span<const uint8_t> bytes) {
  WriteFileAtomically(requested, [bytes](const TChunkWriter& write) { write(bytes); });
}

void WriteFileAtomically(const std::filesystem::path& requested,
                         const std::function<void(const TChunkWriter& write)>& produce) {
  const std::filesystem::path path = FollowSymbolicLinks(requested);
  // A file being replaced keeps its permission bits; a new one gets the
  // usual 0666 less the umask.
  struct stat old_file {};
  const bool replacing = ::stat(path.c_str(), &old_file) == 0 && S_ISREG(old_file.st_mode);
  std::filesystem::path folder = path.has_parent_path() ? path.parent_path() : ".";
  std::string pattern;
  int fd = CreateTemporaryBeside(folder, path.filename().string(), pattern);
  if (fd < 0) throw EFCreateError("Cannot create file " + Describe(path));
  bool ok = true;
  try {
    FdCloser closer{fd};
    // The read and write bits only: a picture has no use for set-id bits.
    if (replacing) ok = ::fchmod(fd, old_file.st_mode & 0777) == 0;
    auto write = [fd, &ok](std::span<const uint8_t> piece) {
      size_t done = 0;
      while (ok && done < piece.size()) {
        ssize_t n = ::write(fd, piece.data() + done, piece.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0)
          ok = false;
        else
          done += static_cast<size_t>(n);
      }
    };
    if (ok) produce(write);
    if (ok) ok = ::fsync(fd) == 0;
  } catch (...) {
    ::unlink(pattern.c_str());
    throw;
  }
  if (!ok) {
    int saved = errno;
    ::unlink(pattern.c_str());
    errno = saved;
    throw EWriteError("Cannot write file " + Describe(path));
  }
  if (::rename(pattern.c_str(), path.c_str()) != 0) {
    int saved = errno;
    ::unlink(pattern.c_str());
    errno = saved;
    throw EWriteError("Cannot write file " + Describe(path));
  }
}

}  // namespace qvx
