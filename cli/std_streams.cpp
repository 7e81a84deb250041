/*
 * Gives the file name "-" its meaning by way of temporary files in a private folder made with
 * mkdtemp. InputFile copies standard input into its folder when constructed; OutputFile only names
 * a file there, which the command writes before calling SendToStandardOutput. Each object owns its
 * folder, so the copies vanish when it is destroyed.
 */
#include "cli/std_streams.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <system_error>
#include <vector>

#include "imaging/errors.h"

namespace qvx::cli {
namespace fs = std::filesystem;

namespace {

// Standard input is read in pieces and never held beyond this size, as a
// picture file read from disk.
constexpr uint64_t kMaxStandardInputBytes = 1ull << 31;

void CopyStandardInputTo(const fs::path& file) {
  std::ofstream out(file, std::ios::binary);
  if (!out) throw EFCreateError("Cannot create a temporary file for standard input");
  std::vector<char> buffer(1 << 16);
  uint64_t total = 0;
  size_t got = 0;
  // Read in 64 KiB pieces; the total is checked before a piece is written, so the piece that
  // passes 2 GiB never reaches the disk.
  while ((got = std::fread(buffer.data(), 1, buffer.size(), stdin)) > 0) {
    total += got;
    if (total > kMaxStandardInputBytes)
      throw EOutOfResources("Standard input is larger than 2 GiB");
    out.write(buffer.data(), static_cast<std::streamsize>(got));
  }
  // fread gives 0 both at the end of input and on failure; ferror tells the two apart.
  if (std::ferror(stdin)) throw EReadError("Cannot read standard input");
  if (total == 0) throw EReadError("Standard input is empty");
  // Closing flushes the stream, and a write failure may only show then, hence the check after it.
  out.close();
  if (!out) throw EWriteError("Cannot write the temporary copy of standard input");
}

}  // namespace

PrivateTemporaryFolder::PrivateTemporaryFolder() {
  std::string pattern = (fs::temp_directory_path() / "qvx-XXXXXX").string();
  // mkdtemp replaces the XXXXXX in place with a unique name and creates the folder for its owner
  // alone, so pattern then holds the folder's path.
  if (!mkdtemp(pattern.data())) throw EFCreateError("Cannot create a temporary folder");
  path_ = pattern;
}

PrivateTemporaryFolder::~PrivateTemporaryFolder() {
  std::error_code ignored;  // nothing more can be done about a leftover
  // The error_code form of remove_all reports instead of throwing, and a destructor must not
  // throw.
  fs::remove_all(path_, ignored);
}

InputFile::InputFile(const std::string& name) {
  if (!IsStandardStream(name)) {
    path_ = name;
    return;
  }
  // The folder lives in folder_, so the copy exists exactly as long as this InputFile.
  path_ = folder_.emplace().Path() / "stdin";
  CopyStandardInputTo(path_);
}

OutputFile::OutputFile(const std::string& name) : to_stdout_(IsStandardStream(name)) {
  path_ = to_stdout_ ? folder_.emplace().Path() / "stdout" : fs::path(name);
}

void OutputFile::SendToStandardOutput() const {
  if (!to_stdout_) return;
  std::ifstream in(path_, std::ios::binary);
  if (!in) throw EFOpenError("Cannot read the result back for standard output");
  // Text already sent through std::cout is flushed first, so it comes out before the raw bytes
  // written with stdio.
  std::cout.flush();
  std::vector<char> buffer(1 << 16);
  // The last read usually fails short of a full buffer yet has gcount bytes, which this condition
  // still copies.
  while (in.read(buffer.data(), static_cast<std::streamsize>(buffer.size())) || in.gcount() > 0) {
    const auto got = static_cast<size_t>(in.gcount());
    if (std::fwrite(buffer.data(), 1, got, stdout) != got)
      throw EWriteError("Cannot write to standard output");
  }
  // fwrite may leave bytes buffered; only the flush shows whether all of them reached standard
  // output.
  if (std::fflush(stdout) != 0) throw EWriteError("Cannot write to standard output");
}

std::string StandardOutputRefusal() {
  if (isatty(STDOUT_FILENO)) return "standard output is a terminal; redirect it or name a file";
  return {};
}

}  // namespace qvx::cli
