// The compression profiles a person can choose by name: the bundled ones in
// the program's data folder (read-only) and the person's own, where profiles
// are saved. A name found in both folders is listed once, from the person's
// folder, so a saved copy replaces a bundled profile of the same name.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace qvx {

inline constexpr const char* kProfileExtension = ".jcp";

struct TProfileEntry {
  std::string Name;  // the file name without folder and extension
  std::string Path;  // the full path of the ".jcp" file
  bool Bundled = false;
};

// Where the two folders are: the bundled profiles beside the executable
// (the build tree) or in the installed data folder, and the person's under
// $XDG_DATA_HOME (default ~/.local/share).
struct TProfileFolders {
  std::string Bundled;
  std::string User;
};

// `executable_folder` is the folder of the running program; the two
// environment values may be empty. The bundled folder is the first of
// "<exe>/Profiles" and "<exe>/../share/quorvex/Profiles" that exists (the
// installed one when neither does).
TProfileFolders StandardProfileFolders(const std::string& executable_folder,
                                       const std::string& xdg_data_home, const std::string& home);

class ProfileCatalog {
 public:
  ProfileCatalog() = default;
  // Lists the ".jcp" files of both folders (a folder that is missing or
  // unreadable lists nothing), in name order.
  explicit ProfileCatalog(const TProfileFolders& folders);

  const std::vector<TProfileEntry>& Entries() const { return entries_; }
  std::vector<std::string> Names() const;
  // The entry with exactly this name, or none.
  std::optional<TProfileEntry> Find(const std::string& name) const;
  // The folder new profiles are saved to and named entries default to.
  const std::string& UserFolder() const { return folders_.User; }

  // The path a name stands for: the catalogue's file when it lists the name,
  // else the person's folder + name + ".jcp".
  std::string PathOf(const std::string& name) const;

 private:
  TProfileFolders folders_;
  std::vector<TProfileEntry> entries_;
};

// One item of the profile menus (the File menu's "Load Profile" submenu
// and the File toolbar's drop-down).
struct TProfileMenuItem {
  std::string Name;
  int Number = 0;          // 1-based place among the names found
  bool IsDefault = false;  // the start-up profile, shown bold
};
// The items for the profile `names` in the order found: the last name is
// the first item, so a newly saved profile is at hand on top. The
// start-up profile is marked when one is used at all (`startup_setting`
// not 0, see InitComprParams).
std::vector<TProfileMenuItem> ProfileMenuItems(const std::vector<std::string>& names,
                                               int startup_setting,
                                               const std::string& default_name);

// A profile's name as a menu item's text: an "&" in a file name is shown,
// not taken as the mark of the item's access key.
std::string ProfileMenuCaption(const std::string& name);

}  // namespace qvx
