// The desktop's applications for a kind of file, as the freedesktop.org
// standards define them: the MIME associations of mimeapps.list files
// and of the mimeinfo.cache of each applications folder, the .desktop files
// they name, and the command line a .desktop file's Exec key makes for one
// file. Plain C++: the folders come in as a value, so tests use their own.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qvx {

struct XdgFolders {
  std::vector<std::string> config_dirs;  // $XDG_CONFIG_HOME, then $XDG_CONFIG_DIRS
  std::vector<std::string> data_dirs;    // $XDG_DATA_HOME, then $XDG_DATA_DIRS
  std::vector<std::string> desktops;     // $XDG_CURRENT_DESKTOP, lower case
  std::string locale;                    // "de_DE@euro" from LC_ALL, LC_MESSAGES or LANG
};

// The folders as the environment gives them, with the standard
// defaults for unset variables.
XdgFolders XdgFoldersFromEnvironment();

struct DesktopApplication {
  std::string id;    // "org.example.Viewer.desktop"
  std::string file;  // the .desktop file
  std::string name;  // in the user's language when the file has it
  std::string icon;  // a theme name or an absolute path
  std::string exec;
};

// Reads one .desktop file; none for a file that is not a launchable
// application: no [Desktop Entry], Type other than Application, no Exec,
// Hidden (the user deleted it), or a TryExec program that is not installed.
// NoDisplay applications are kept: they exist to open files.
std::optional<DesktopApplication> ReadDesktopEntry(const std::string& file, const std::string& id,
                                                   const std::string& locale);

// The applications that open `mime_type`, the default first, then the
// added associations, then those of the caches; each once, removed
// associations left out.
std::vector<DesktopApplication> ApplicationsForMimeType(std::string_view mime_type,
                                                        const XdgFolders& folders);

// The arguments that open `file` with `app` (the program first), from its
// Exec key: quoting undone, %f %F the path, %u %U its file: URL, %i the
// icon option, %c the name, %k the .desktop file, %% a percent sign,
// deprecated codes dropped; the path is appended when no code takes it.
// Empty for a malformed Exec (an open quote, nothing to run).
std::vector<std::string> ExpandExec(const DesktopApplication& app, const std::string& file);

}  // namespace qvx
