/*
 * Finds the profile files in the bundled and user folders and merges them into one catalogue
 * ordered by NaturalNameLess. It also turns profile names into menu items and captions.
 * StandardProfileFolders picks the two folders from the executable's folder and the environment
 * values. The ProfileCatalog constructor reads the user folder second into the same map, so a user
 * file replaces a bundled file with the same stem. Find and PathOf scan the entries linearly, and
 * PathOf falls back to a path in the user folder for an unlisted name.
 */
#include "documents/profile_catalog.h"

#include <algorithm>
#include <filesystem>
#include <map>

#include "batch/batch_files.h"

namespace qvx {
namespace fs = std::filesystem;

namespace {

bool IsFolder(const std::string& path) {
  std::error_code error;
  // The error_code overload turns a missing or unreadable path into false instead of an exception.
  return !path.empty() && fs::is_directory(path, error);
}

// The ".jcp" files of `folder` by name; nothing when it cannot be read.
std::map<std::string, std::string> ProfilesIn(const std::string& folder) {
  std::map<std::string, std::string> found;
  if (!IsFolder(folder)) return found;
  std::error_code error;
  // Iteration stops at the first error but keeps the files found before it.
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    const fs::path& path = it->path();
    std::error_code type_error;
    // Only regular files whose extension matches kProfileExtension exactly are listed.
    if (!it->is_regular_file(type_error) || path.extension() != kProfileExtension) continue;
    found.emplace(path.stem().string(), path.string());
  }
  return found;
}

}  // namespace

TProfileFolders StandardProfileFolders(const std::string& executable_folder,
                                       const std::string& xdg_data_home, const std::string& home) {
  TProfileFolders folders;
  const fs::path exe(executable_folder);
  const std::string beside = (exe / "Profiles").string();
  // The data folder of an installed program, and of the build tree, which
  // stages it at the same place relative to the programs.
  const std::string installed =
      (exe / ".." / "share" / "quorvex" / "profiles").lexically_normal().string();
  // The folder beside the executable wins whenever it exists; otherwise the installed path is used
  // even when it is missing.
  folders.Bundled = IsFolder(beside) ? beside : installed;
  // XDG: a relative $XDG_DATA_HOME is invalid and ignored.
  fs::path data = !xdg_data_home.empty() && xdg_data_home.front() == '/'
                      ? fs::path(xdg_data_home)
                      : fs::path(home) / ".local" / "share";
  folders.User = (data / "Tallowmere" / "QVX" / "Profiles").string();
  return folders;
}

ProfileCatalog::ProfileCatalog(const TProfileFolders& folders) : folders_(folders) {
  std::map<std::string, TProfileEntry> by_name;
  for (auto& [name, path] : ProfilesIn(folders.Bundled))
    by_name[name] = TProfileEntry{name, path, true};
  for (auto& [name, path] : ProfilesIn(folders.User))
    by_name[name] = TProfileEntry{name, path, false};
  for (auto& [name, entry] : by_name) entries_.push_back(std::move(entry));
  // The map yields byte order; the stable sort reorders by natural name order and keeps that byte
  // order for names it ranks equal.
  std::stable_sort(entries_.begin(), entries_.end(),
                   [](const TProfileEntry& a, const TProfileEntry& b) {
                     return NaturalNameLess(a.Name, b.Name);
                   });
}

std::vector<std::string> ProfileCatalog::Names() const {
  std::vector<std::string> names;
  for (const TProfileEntry& entry : entries_) names.push_back(entry.Name);
  return names;
}

std::optional<TProfileEntry> ProfileCatalog::Find(const std::string& name) const {
  for (const TProfileEntry& entry : entries_)
    if (entry.Name == name) return entry;
  return std::nullopt;
}

std::string ProfileCatalog::PathOf(const std::string& name) const {
  if (std::optional<TProfileEntry> entry = Find(name)) return entry->Path;
  // Example: an unlisted "web" gives the user folder + "/web.jcp".
  return (fs::path(folders_.User) / (name + kProfileExtension)).string();
}

std::vector<TProfileMenuItem> ProfileMenuItems(const std::vector<std::string>& names,
                                               int startup_setting,
                                               const std::string& default_name) {
  std::vector<TProfileMenuItem> items;
  // Counting down with i-- > 0 yields nothing for an empty list; for {a, b, c} the items are c #3,
  // b #2, a #1.
  for (size_t i = names.size(); i-- > 0;)
    items.push_back(
        {names[i], static_cast<int>(i) + 1, startup_setting != 0 && names[i] == default_name});
  return items;
}

std::string ProfileMenuCaption(const std::string& name) {
  std::string caption;
  caption.reserve(name.size());
  for (char c : name) {
    caption += c;
    // Each "&" is doubled, so "R&D" becomes "R&&D".
    if (c == '&') caption += '&';
  }
  return caption;
}

}  // namespace qvx
