// Whole-file reads with a size cap, and writes that never leave a
// half-written file over a good one (temporary name in the same folder,
// renamed over the target only when complete).
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <span>
#include <string>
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

struct TPendingFile;

// Files written as a group, for runs that write many: Write puts each whole file in
// its temporary file beside its target (nothing appears under the target's name), and
// Commit makes all their data durable with one sync per file system (syncfs) before it
// renames each over its target, in the order written. One fsync per file costs a small
// file far more than writing it. A crash at any moment leaves each target as it was or
// whole, never half-written. Destroying a group removes the files it still holds. Not
// for use by several threads at once.
class TGroupedWrites {
 public:
  TGroupedWrites();
  ~TGroupedWrites();
  TGroupedWrites(const TGroupedWrites&) = delete;
  TGroupedWrites& operator=(const TGroupedWrites&) = delete;

  // As WriteFileAtomically (the same failures, the same owner and mode), except that
  // the file gets its name only at Commit, which then runs `after_rename` (may be
  // empty).
  void Write(const std::filesystem::path& path,
             const std::function<void(const TChunkWriter& write)>& produce,
             std::function<void()> after_rename = {});
  void Write(const std::filesystem::path& path, std::span<const uint8_t> bytes,
             std::function<void()> after_rename = {});

  // Files and bytes written since the last Commit.
  size_t Count() const { return files_.size(); }
  uint64_t Bytes() const { return bytes_; }

  // Syncs and renames every file held and empties the group. Per file, in the order
  // written: empty when it has its name now, else the failure message ("Cannot write
  // file NAME: reason"; the target is then untouched).
  std::vector<std::string> Commit();

 private:
  std::vector<std::unique_ptr<TPendingFile>> files_;
  uint64_t bytes_ = 0;
};

// Makes SIGINT, SIGTERM and SIGHUP remove the temporary files being
// written at that moment before the process ends as the signal says (a
// signal the process ignores stays ignored). For a program that writes
// files and has no handlers of its own for these signals; call it once,
// early.
void RemoveTemporaryFilesOnStopSignals();

}  // namespace qvx
