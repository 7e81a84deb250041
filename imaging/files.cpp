#include "imaging/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "imaging/errors.h"

namespace qvx {
namespace {

std::string Describe(const std::filesystem::path& path) {
  return path.string() + ": " + std::strerror(errno);
}

// Closes a descriptor on scope exit.
struct FdCloser {
  int fd;
  ~FdCloser() {
    if (fd >= 0) ::close(fd);
  }
};

}  // namespace

std::vector<uint8_t> ReadWholeFile(const std::filesystem::path& path, uint64_t max_bytes) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw EFOpenError("Cannot open file " + Describe(path));
  FdCloser closer{fd};
  struct stat st {};
  if (::fstat(fd, &st) != 0) throw EReadError("Cannot read file " + Describe(path));
  if (S_ISDIR(st.st_mode)) throw EFOpenError("Cannot open file " + path.string() + ": is a folder");
  if (static_cast<uint64_t>(st.st_size) > max_bytes)
    throw EOutOfResources("File too large: " + path.string());
  std::vector<uint8_t> bytes;
  bytes.reserve(static_cast<size_t>(st.st_size));
  uint8_t chunk[1 << 16];
  for (;;) {
    ssize_t n = ::read(fd, chunk, sizeof chunk);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw EReadError("Cannot read file " + Describe(path));
    }
    if (n == 0) break;
    if (bytes.size() + static_cast<uint64_t>(n) > max_bytes)
      throw EOutOfResources("File too large: " + path.string());
    bytes.insert(bytes.end(), chunk, chunk + n);
  }
  return bytes;
}

void WriteFileAtomically(const std::filesystem::path& path, std::span<const uint8_t> bytes) {
  std::filesystem::path folder = path.has_parent_path() ? path.parent_path() : ".";
  std::string temp_name(1, '.');
  temp_name += path.filename().string();
  temp_name += ".XXXXXX";
  std::string pattern = (folder / temp_name).string();
  int fd = ::mkstemp(pattern.data());
  if (fd < 0) throw EFCreateError("Cannot create file " + Describe(path));
  bool ok = true;
  {
    FdCloser closer{fd};
    size_t done = 0;
    while (ok && done < bytes.size()) {
      ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) ok = false;
      else done += static_cast<size_t>(n);
    }
    // New files get the usual permissions, not mkstemp's private 0600.
    mode_t mask = ::umask(0);
    ::umask(mask);
    if (ok) ok = ::fchmod(fd, 0666 & ~mask) == 0 && ::fsync(fd) == 0;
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
