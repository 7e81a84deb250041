// Where the programs find their read-only data: the bundled profiles and the
// manual. The data folder sits at a fixed place relative to the folder of the
// running program (share/quorvex beside bin/ in an installed tree); the build
// tree mirrors that place, so both run as they are and no absolute path is
// compiled in.
#pragma once

#include <filesystem>

namespace qvx {

// Subfolders of the data folder.
inline constexpr const char* kBundledProfilesFolder = "profiles";
inline constexpr const char* kManualFolder = "help";

// The data folder of the program whose executable is `executable`.
std::filesystem::path DataFolderBeside(const std::filesystem::path& executable);

// The data folder of the running program, found from its own executable
// (/proc/self/exe); empty when that cannot be read.
std::filesystem::path ProgramDataFolder();

}  // namespace qvx
