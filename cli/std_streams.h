// "-" as a file name: standard input read into a private temporary file for
// the loaders, and a result written to a temporary file first and then
// copied to standard output, so a failure never sends half a file.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace qvx::cli {

// True for the name that stands for a standard stream.
inline bool IsStandardStream(const std::string& name) { return name == "-"; }

// A private folder below the system's temporary folder, removed with
// everything in it when the object goes.
class PrivateTemporaryFolder {
 public:
  PrivateTemporaryFolder();
  ~PrivateTemporaryFolder();
  PrivateTemporaryFolder(const PrivateTemporaryFolder&) = delete;
  PrivateTemporaryFolder& operator=(const PrivateTemporaryFolder&) = delete;
  const std::filesystem::path& Path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// The file a command reads for `name`: the name itself, or for "-" a copy
// of standard input (at most 2 GiB; EOutOfResources beyond). The loaders
// tell its format by content.
class InputFile {
 public:
  explicit InputFile(const std::string& name);
  const std::filesystem::path& Path() const { return path_; }

 private:
  std::optional<PrivateTemporaryFolder> folder_;  // only for standard input
  std::filesystem::path path_;
};

// The file a command writes for `name`: the name itself, or for "-" a
// temporary file whose bytes SendToStandardOutput copies out.
class OutputFile {
 public:
  explicit OutputFile(const std::string& name);
  const std::filesystem::path& Path() const { return path_; }
  // For "-": copies the written file to standard output. Throws EWriteError
  // when that fails; does nothing for a named file.
  void SendToStandardOutput() const;

 private:
  bool to_stdout_;
  std::optional<PrivateTemporaryFolder> folder_;  // only for standard output
  std::filesystem::path path_;
};

// Why standard output cannot take a picture's bytes (it is a terminal), or
// empty.
std::string StandardOutputRefusal();

}  // namespace qvx::cli
