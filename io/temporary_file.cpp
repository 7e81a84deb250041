/*
 * Finds the system's temporary folder and makes files in it under random names; each name is
 * claimed by an exclusive create, so a name someone else already holds is never taken over but
 * drawn again.
 */
#include "io/temporary_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <random>
#include <string>

#include "imaging/errors.h"

namespace qvx {

std::filesystem::path SystemTemporaryFolder() {
  std::error_code error;
  std::filesystem::path folder = std::filesystem::temp_directory_path(error);
  // When the standard library cannot name a temporary folder, /tmp is used instead of failing.
  return error ? std::filesystem::path("/tmp") : folder;
}

std::filesystem::path CreateUniqueFile(const std::filesystem::path& folder, std::string_view prefix,
                                       std::string_view extension) {
  // One generator per thread, seeded once, so callers on different threads share no state.
  thread_local std::mt19937 random{std::random_device{}()};
  for (int attempt = 0; attempt < 100; ++attempt) {
    // Four hexadecimal digits, as the names of the system's own temporary files.
    char number[8];
    std::snprintf(number, sizeof number, "%04X", static_cast<unsigned>(random() & 0xFFFF));
    std::filesystem::path path = folder / (std::string(prefix) + number + std::string(extension));
    // O_EXCL makes the open fail with EEXIST when anything already has that name, a link included;
    // 0600 keeps the file to its owner.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) {
      ::close(fd);
      return path;
    }
    // Any error other than a taken name, such as a missing folder or no permission, ends the tries
    // at once; 100 taken names in a row also give up.
    if (errno != EEXIST) break;
  }
  throw EFCreateError("Cannot create a file in " + folder.string());
}

}  // namespace qvx
