#include "io/data_folder.h"

#include <system_error>

namespace qvx {

std::filesystem::path DataFolderBeside(const std::filesystem::path& executable) {
  // QVX_DATA_FROM_PROGRAMS is the install layout's path from the programs'
  // folder to the data folder ("../share/quorvex" for the usual prefix layout).
  return (executable.parent_path() / QVX_DATA_FROM_PROGRAMS).lexically_normal();
}

std::filesystem::path ProgramDataFolder() {
  std::error_code error;
  const std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return {};
  return DataFolderBeside(executable);
}

}  // namespace qvx
