// Whole-file reads with a size cap, and writes that never leave a
// half-written file over a good one (temporary name in the same folder,
// renamed over the target only when complete).
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <vector>

namespace qvx {

// Reads the whole file. Throws EFOpenError when it cannot be opened,
// EReadError when reading fails, EOutOfResources above `max_bytes`.
std::vector<uint8_t> ReadWholeFile(const std::filesystem::path& path,
                                   uint64_t max_bytes = 1ull << 31);

// Reads at most the first `max_bytes` of the file (all of a smaller one).
// Throws EFOpenError when it cannot be opened, EReadError when reading fails.
std::vector<uint8_t> ReadFileStart(const std::filesystem::path& path, uint64_t max_bytes);

// A file opened for reading at any offset, for readers that place large
// parts of it straight where they belong instead of holding the whole file.
class TReadOnlyFile {
 public:
  // Throws EFOpenError when it cannot be opened (or is a folder).
  explicit TReadOnlyFile(const std::filesystem::path& path);
  ~TReadOnlyFile();
  TReadOnlyFile(const TReadOnlyFile&) = delete;
  TReadOnlyFile& operator=(const TReadOnlyFile&) = delete;

  // The size when opened.
  uint64_t Size() const { return size_; }
  // Fills `into` from `offset` on; fewer bytes only where the file ends.
  // Throws EReadError when reading fails.
  size_t ReadAt(uint64_t offset, std::span<uint8_t> into) const;

 private:
  std::filesystem::path path_;
  int fd_ = -1;
  uint64_t size_ = 0;
};

// Appends bytes to a file being written.
using TChunkWriter = std::function<void(std::span<const uint8_t> bytes)>;

// Writes `bytes` to `path` through a temporary file beside it
// (".qvx-XXXXXX-NAME", the name shortened to fit the folder's longest
// name). Throws EFCreateError or EWriteError; the target is untouched on
// failure. A file that is replaced keeps all its mode bits (set-id and
// sticky bits too) and, where the process may give them, its owner and
// group; when `path` is a symbolic link, the file it points to is replaced
// and the link stays.
void WriteFileAtomically(const std::filesystem::path& path, std::span<const uint8_t> bytes);
// The same for a file written piece by piece: `produce` hands every piece
// to the writer it gets. Whatever `produce` throws leaves no file behind
// and reaches the caller.
void WriteFileAtomically(const std::filesystem::path& path,
                         const std::function<void(const TChunkWriter& write)>& produce);

// Makes SIGINT, SIGTERM and SIGHUP remove the temporary files being
// written at that moment before the process ends as the signal says (a
// signal the process ignores stays ignored). For a program that writes
// files and has no handlers of its own for these signals; call it once,
// early.
void RemoveTemporaryFilesOnStopSignals();

}  // namespace qvx
