// Whole-file reads with a size cap, and writes that never leave a
// half-written file over a good one (temporary name in the same folder,
// renamed over the target only when complete).
#pragma once

#include <cstdint>
#include <filesystem>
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

// Writes `bytes` to `path` through a temporary file beside it. Throws
// EFCreateError or EWriteError; the target is untouched on failure. A file
// that is replaced keeps its permission bits; when `path` is a symbolic
// link, the file it points to is replaced and the link stays.
void WriteFileAtomically(const std::filesystem::path& path, std::span<const uint8_t> bytes);

}  // namespace qvx
