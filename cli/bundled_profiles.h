// The profiles that come with the program (the data folder's "profiles"
// folder), and what a --profile value names: a profile file, or when no file
// of that name exists, a bundled profile by its name.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace qvx::cli {

struct CommonOptions;

struct BundledProfile {
  std::string name;  // the file name without ".jcp"
  std::filesystem::path file;
  std::string description;  // the profile's comment, first line; may be empty
};

// The running program's folder of bundled profiles.
std::filesystem::path BundledProfileFolder();

// The *.jcp files of `folder`, ordered by name without regard to case.
std::vector<BundledProfile> BundledProfiles(const std::filesystem::path& folder);

// What --profile VALUE stands for: `file` is the profile to read, or
// `problem` says why there is none, as "--profile: ..." (a usage error). A
// file of that name wins; a value without a folder in it may also name a
// bundled profile, ignoring case, with or without ".jcp". The file must be a
// readable compression profile (ProfileContentProblem).
struct ProfileChoice {
  std::string file;
  std::string problem;
};
ProfileChoice ChooseProfile(const std::string& value, const std::filesystem::path& bundled_folder);

// qvx profile list: one line per bundled profile, its name and, when it has
// one, its description.
int RunProfileList(const CommonOptions& common);

}  // namespace qvx::cli
