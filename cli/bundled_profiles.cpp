/*
 * Lists the .jcp profiles shipped in the program's data folder and turns a --profile value into a
 * profile file path. ChooseProfile tries the value as a path first and only scans the bundled
 * folder when nothing exists under that name. Whichever file is chosen is then read and checked
 * with ProfileContentProblem before its path is returned. BundledProfiles reads each profile's
 * comment for a one-line description, and RunProfileList prints the list in its case-insensitive
 * order.
 */
#include "cli/bundled_profiles.h"

#include <algorithm>
#include <exception>
#include <iostream>
#include <system_error>

#include "cli/commands.h"
#include "engine/profile.h"
#include "engine/profile_file.h"
#include "imaging/files.h"
#include "imaging/limits.h"
#include "io/data_folder.h"

namespace qvx::cli {
namespace {
namespace fs = std::filesystem;

constexpr std::string_view kProfileExtension = ".jcp";

std::string Lower(std::string text) {
  // The cast to unsigned char keeps std::tolower's argument in range for bytes above 0x7F.
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

bool HasProfileExtension(const fs::path& file) {
  // The extension is lowered first, so "Web.JCP" has a profile extension just as "web.jcp" does.
  return Lower(file.extension().string()) == kProfileExtension;
}

// The comment's first line, safe to print on one line of a terminal.
std::string OneLine(const std::string& text) {
  // With no CR or LF, find_first_of gives npos and substr keeps the whole text; control bytes and
  // DEL then become spaces, so none of them reaches the terminal as a control sequence.
  std::string line = text.substr(0, text.find_first_of("\r\n"));
  for (char& c : line)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
  return line;
}

std::string DescriptionOf(const fs::path& file) {
  try {
    // Loaded over a default TJPEGProfile; only its Comments are used.
    return OneLine(LoadProfile(file, TJPEGProfile{}).Profile.Comments);
  } catch (const std::exception&) {
    return {};  // a profile that cannot be read still has its name
  }
}

// The bundled profile `value` names ("web", "Web.jcp"), or nothing.
const BundledProfile* FindBundled(const std::vector<BundledProfile>& profiles,
                                  const std::string& value) {
  std::string wanted = Lower(value);
  // "Web.jcp" lowers to "web.jcp" and then loses the extension to become "web", the form in which
  // a bundled name (a file stem) is compared.
  if (HasProfileExtension(wanted)) wanted.resize(wanted.size() - kProfileExtension.size());
  auto found = std::find_if(profiles.begin(), profiles.end(),
                            [&](const BundledProfile& p) { return Lower(p.name) == wanted; });
  // Names that differ only in case match alike; the first one in sorted order is returned.
  return found == profiles.end() ? nullptr : &*found;
}

std::string NamesOf(const std::vector<BundledProfile>& profiles) {
  std::string names;
  for (const BundledProfile& p : profiles) names += (names.empty() ? "" : ", ") + p.name;
  return names;
}

}  // namespace

fs::path BundledProfileFolder() {
  const fs::path data = ProgramDataFolder();
  return data.empty() ? fs::path() : data / kBundledProfilesFolder;
}

std::vector<BundledProfile> BundledProfiles(const fs::path& folder) {
  std::vector<BundledProfile> profiles;
  std::error_code error;
  // The error_code forms stop the walk on a missing or unreadable folder instead of throwing, so
  // such a folder yields the entries read so far, or none.
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    const fs::path file = it->path();
    if (!HasProfileExtension(file) || !it->is_regular_file(error)) continue;
    profiles.push_back({file.stem().string(), file, DescriptionOf(file)});
  }
  // Sorted on lowered names; std::sort is not stable, so two names that are equal except for case
  // come in no fixed order.
  std::sort(profiles.begin(), profiles.end(), [](const BundledProfile& a, const BundledProfile& b) {
    return Lower(a.name) < Lower(b.name);
  });
  return profiles;
}

ProfileChoice ChooseProfile(const std::string& value, const fs::path& bundled_folder) {
  if (value.empty()) return {{}, "--profile: takes a profile file or a bundled profile's name"};
  fs::path file = value;
  std::error_code error;
  // An existing path wins over a bundled name; on an error fs::exists reports false, so the
  // bundled names are tried instead.
  if (!fs::exists(file, error)) {
    const std::vector<BundledProfile> bundled = BundledProfiles(bundled_folder);
    const BundledProfile* named =
        value.find('/') == std::string::npos ? FindBundled(bundled, value) : nullptr;
    if (!named)
      return {{},
              "--profile: " + value + ": No such file, nor a bundled profile of that name" +
                  (bundled.empty() ? "" : " (" + NamesOf(bundled) + ")")};
    file = named->file;
  }
  if (fs::is_directory(file, error))
    return {{}, "--profile: " + file.string() + ": is a folder, not a profile"};
  try {
    // A failed read and a content problem both become a "--profile: FILE: ..." line, a usage error
    // rather than a thrown failure.
    const std::vector<uint8_t> bytes = ReadWholeFile(file, kMaxProfileFileBytes);
    if (std::string why = ProfileContentProblem(bytes); !why.empty())
      return {{}, "--profile: " + file.string() + ": " + why};
  } catch (const std::exception& e) {
    return {{}, std::string("--profile: ") + e.what()};
  }
  return {file.string(), {}};
}

int RunProfileList(const CommonOptions&) {
  const fs::path folder = BundledProfileFolder();
  std::error_code error;
  // Checked here because BundledProfiles returns an empty list for a missing folder, which would
  // otherwise print nothing and report success.
  if (!fs::is_directory(folder, error)) {
    std::cerr << "qvx: " << folder.string() << ": No such folder of bundled profiles\n";
    return 1;
  }
  for (const BundledProfile& profile : BundledProfiles(folder)) {
    std::cout << profile.name;
    if (!profile.description.empty()) std::cout << "  " << profile.description;
    std::cout << "\n";
  }
  return 0;
}

}  // namespace qvx::cli
