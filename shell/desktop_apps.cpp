/*
 * Finds the desktop applications that can open a MIME type and builds the argument list that opens
 * one file with one of them, all from freedesktop.org key files. XdgFoldersFromEnvironment gathers
 * the config and data folders, the desktop names and the locale. ApplicationsForMimeType reads
 * each mimeapps.list in MimeAppsLists order, then each folder's mimeinfo.cache, and turns ids into
 * DesktopApplication values through FindApplication and ReadDesktopEntry. ExpandExec splits an
 * entry's Exec value into words and replaces its field codes. Every file goes through ReadKeyFile,
 * which gives an empty result for a missing, non-regular or oversized file, so such files add
 * nothing.
 */
#include "shell/desktop_apps.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

namespace qvx {
namespace {

namespace fs = std::filesystem;

// A .desktop file or a mimeapps.list is at most this large; larger files
// are not ours to read.
constexpr std::uintmax_t kMaxKeyFileBytes = 1 << 20;

using Group = std::map<std::string, std::string>;
using KeyFile = std::map<std::string, Group>;

// Strips spaces, tabs and carriage returns from both ends, so " a b\r" becomes "a b"; an empty or
// all-blank input gives an empty string.
std::string Trim(std::string_view s) {
  const size_t first = s.find_first_not_of(" \t\r");
  if (first == std::string_view::npos) return {};
  const size_t last = s.find_last_not_of(" \t\r");
  return std::string(s.substr(first, last - first + 1));
}

// Groups and keys of a freedesktop key file; values as written.
KeyFile ReadKeyFile(const std::string& path) {
  KeyFile groups;
  std::error_code error;
  // If the type check fails, the || skips the size check. If file_size fails, it returns
  // uintmax_t(-1), which also exceeds the limit, so the result stays empty either way.
  if (!fs::is_regular_file(path, error) || fs::file_size(path, error) > kMaxKeyFileBytes)
    return groups;
  std::ifstream in(path);
  std::string line;
  Group* group = nullptr;
  while (std::getline(in, line)) {
    const std::string text = Trim(line);
    // A '#' marks a comment only as the first character after trimming; blank lines are skipped.
    if (text.empty() || text[0] == '#') continue;
    if (text.front() == '[' && text.back() == ']') {
      // operator[] creates the group on first sight, so a header that appears twice carries on
      // filling the same group. Keys before any header are dropped because group is still null.
      group = &groups[text.substr(1, text.size() - 2)];
      continue;
    }
    const size_t equals = text.find('=');
    if (!group || equals == std::string::npos) continue;
    // The text is split at the first '=', so later '=' signs stay in the value. emplace keeps the
    // first value of a repeated key: Name=A then Name=B leaves A.
    group->emplace(Trim(std::string_view(text).substr(0, equals)),
                   Trim(std::string_view(text).substr(equals + 1)));
  }
  return groups;
}

// The escapes of a string value: \s \n \t \r \\.
std::string Unescape(std::string_view value) {
  std::string out;
  for (size_t i = 0; i < value.size(); ++i) {
    // A backslash that ends the value has nothing to escape and is copied as it is.
    if (value[i] != '\\' || i + 1 == value.size()) {
      out += value[i];
      continue;
    }
    switch (value[++i]) {
      case 's': out += ' '; break;
      case 'n': out += '\n'; break;
      case 't': out += '\t'; break;
      case 'r': out += '\r'; break;
      default: out += value[i];
    }
  }
  return out;
}

// A list value: items separated by ";".
std::vector<std::string> SplitList(std::string_view value) {
  std::vector<std::string> items;
  std::string item;
  std::istringstream in{std::string(value)};
  // Items are trimmed, and empty ones are dropped, so "a.desktop;;b.desktop;" gives two items.
  while (std::getline(in, item, ';'))
    if (!Trim(item).empty()) items.push_back(Trim(item));
  return items;
}

// The localised value of `key`: lang_COUNTRY@MODIFIER, lang_COUNTRY,
// lang@MODIFIER, lang, then the plain key.
std::string Localised(const Group& group, const std::string& key, const std::string& locale) {
  // For "sr_YU@Latn" the modifier is "@Latn", lang_country is "sr_YU" and lang is "sr". The keys
  // tried are then Name[sr_YU@Latn], Name[sr_YU], Name[sr@Latn], Name[sr] and finally Name.
  // Without an '@', substr(0, npos) keeps the whole locale.
  const size_t at = locale.find('@');
  const std::string modifier = at == std::string::npos ? "" : locale.substr(at);
  const std::string lang_country = locale.substr(0, at);
  const std::string lang = lang_country.substr(0, lang_country.find('_'));
  std::vector<std::string> candidates;
  // An empty locale tries no bracketed key, only the plain one.
  if (!lang.empty()) {
    if (!modifier.empty()) candidates.push_back(lang_country + modifier);
    candidates.push_back(lang_country);
    if (!modifier.empty()) candidates.push_back(lang + modifier);
    candidates.push_back(lang);
  }
  for (const std::string& c : candidates)
    if (auto it = group.find(key + "[" + c + "]"); it != group.end()) return Unescape(it->second);
  auto it = group.find(key);
  return it == group.end() ? std::string() : Unescape(it->second);
}

// Only the exact texts "true" and "1" count; a missing key or any other text is false.
bool IsTrue(const Group& group, const std::string& key) {
  auto it = group.find(key);
  return it != group.end() && (it->second == "true" || it->second == "1");
}

bool ProgramInstalled(const std::string& program) {
  // A name with a slash is checked as given, so a relative one is checked against the current
  // directory.
  if (program.find('/') != std::string::npos) return ::access(program.c_str(), X_OK) == 0;
  const char* path = std::getenv("PATH");
  std::istringstream in(path ? path : "");
  std::string folder;
  // Each non-empty PATH entry is tried in order; an unset PATH finds nothing.
  while (std::getline(in, folder, ':'))
    if (!folder.empty() && ::access((fs::path(folder) / program).c_str(), X_OK) == 0) return true;
  return false;
}

// Splits a colon-separated variable, falling back to `fallback` when the variable is unset or
// empty; empty entries such as the middle of "a::b" are dropped.
std::vector<std::string> EnvironmentList(const char* name, const std::string& fallback) {
  const char* value = std::getenv(name);
  std::vector<std::string> folders;
  std::istringstream in(value && *value ? value : fallback);
  std::string folder;
  while (std::getline(in, folder, ':'))
    if (!folder.empty()) folders.push_back(folder);
  return folders;
}

// A set, non-empty variable wins; otherwise $HOME plus the suffix is used, so HOME=/home/u gives
// "/home/u/.config". With HOME unset only the suffix is left.
std::string HomeFolder(const char* name, const char* below_home) {
  if (const char* value = std::getenv(name); value && *value) return value;
  const char* home = std::getenv("HOME");
  return std::string(home ? home : "") + below_home;
}

// The .desktop file of an id: "a-b.desktop" is "a-b.desktop" or "a/b.desktop"
// below an applications folder, the first folder that has it winning.
std::optional<DesktopApplication> FindApplication(const std::string& id,
                                                  const XdgFolders& folders) {
  std::string nested = id;
  // Only the first dash becomes a slash, so "org-foo-bar.desktop" is also tried as
  // "org/foo-bar.desktop". An id without a dash is simply tried twice.
  if (size_t dash = nested.find('-'); dash != std::string::npos) nested[dash] = '/';
  for (const std::string& data : folders.data_dirs) {
    for (const std::string& relative : {id, nested}) {
      const std::string file = data + "/applications/" + relative;
      std::error_code error;
      // The first regular file found decides the result. If ReadDesktopEntry rejects it (for
      // example Hidden), no later folder is tried, so that entry hides any others with the same
      // id.
      if (fs::is_regular_file(file, error)) return ReadDesktopEntry(file, id, folders.locale);
    }
  }
  return std::nullopt;
}

// The mimeapps.list files, most important first.
std::vector<std::string> MimeAppsLists(const XdgFolders& folders) {
  std::vector<std::string> names;
  for (const std::string& desktop : folders.desktops) names.push_back(desktop + "-mimeapps.list");
  names.push_back("mimeapps.list");
  std::vector<std::string> files;
  for (const std::string& config : folders.config_dirs)
    for (const std::string& name : names) files.push_back(config + "/" + name);
  for (const std::string& data : folders.data_dirs)
    for (const std::string& name : names) files.push_back(data + "/applications/" + name);
  return files;
}

// Gives the split list under `mime_type` in `group`, or an empty list when the group or the key is
// missing; the items are not unescaped.
std::vector<std::string> Associations(const KeyFile& file, const char* group,
                                      std::string_view mime_type) {
  auto g = file.find(group);
  if (g == file.end()) return {};
  auto entry = g->second.find(std::string(mime_type));
  return entry == g->second.end() ? std::vector<std::string>{} : SplitList(entry->second);
}

// "file://" and the path with every byte but the unreserved ones and "/"
// percent-encoded.
std::string FileUrl(const std::string& path) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string url = "file://";
  for (unsigned char c : path) {
    // Every byte outside this set becomes '%' and two upper-case hex digits, so a space gives %20
    // and each byte of a multi-byte UTF-8 character is encoded on its own.
    if (std::isalnum(c) || c == '/' || c == '-' || c == '.' || c == '_' || c == '~') {
      url += static_cast<char>(c);
    } else {
      url += '%';
      url += kHex[c >> 4];
      url += kHex[c & 15];
    }
  }
  return url;
}

// The words of an Exec value: split at blanks outside double quotes; in
// quotes a backslash keeps the next character. None for an open quote.
std::optional<std::vector<std::string>> ExecWords(std::string_view exec) {
  // Outside quotes a backslash is an ordinary character. Quotes can join parts, so a"b c"d gives
  // the single word "ab cd".
  std::vector<std::string> words;
  std::string word;
  bool in_word = false, quoted = false;
  for (size_t i = 0; i < exec.size(); ++i) {
    const char c = exec[i];
    if (quoted) {
      if (c == '"') {
        quoted = false;
      } else if (c == '\\' && i + 1 < exec.size()) {
        word += exec[++i];
      } else {
        word += c;
      }
    } else if (c == '"') {
      // Setting in_word here keeps a quoted empty string "" as an empty word.
      quoted = in_word = true;
    } else if (c == ' ' || c == '\t' || c == '\n') {
      if (in_word) words.push_back(word);
      word.clear();
      in_word = false;
    } else {
      word += c;
      in_word = true;
    }
  }
  if (quoted) return std::nullopt;
  if (in_word) words.push_back(word);
  return words;
}

}  // namespace

// Each list puts the user's home folder ahead of the system folders, which gives the home files
// priority in MimeAppsLists and FindApplication.
XdgFolders XdgFoldersFromEnvironment() {
  XdgFolders folders;
  folders.config_dirs.push_back(HomeFolder("XDG_CONFIG_HOME", "/.config"));
  for (std::string& d : EnvironmentList("XDG_CONFIG_DIRS", "/etc/xdg"))
    folders.config_dirs.push_back(std::move(d));
  folders.data_dirs.push_back(HomeFolder("XDG_DATA_HOME", "/.local/share"));
  for (std::string& d : EnvironmentList("XDG_DATA_DIRS", "/usr/local/share:/usr/share"))
    folders.data_dirs.push_back(std::move(d));
  for (std::string& desktop : EnvironmentList("XDG_CURRENT_DESKTOP", "")) {
    // Lower-casing lets "GNOME" match a file named "gnome-mimeapps.list".
    std::transform(desktop.begin(), desktop.end(), desktop.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    folders.desktops.push_back(desktop);
  }
  // The first of these variables that is set and non-empty decides the locale; the rest are not
  // read.
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(name);
    if (!value || !*value) continue;
    std::string locale = value;
    // The encoding ("de_DE.UTF-8@euro") plays no part in the match.
    if (size_t dot = locale.find('.'); dot != std::string::npos) {
      const size_t at = locale.find('@', dot);
      // "de_DE.UTF-8@euro" becomes "de_DE@euro" and "en_US.UTF-8" becomes "en_US".
      locale = locale.substr(0, dot) + (at == std::string::npos ? "" : locale.substr(at));
    }
    // C and POSIX clear the locale, so Localised then reads only plain keys.
    folders.locale = locale == "C" || locale == "POSIX" ? "" : locale;
    break;
  }
  return folders;
}

std::optional<DesktopApplication> ReadDesktopEntry(const std::string& file, const std::string& id,
                                                   const std::string& locale) {
  const KeyFile key_file = ReadKeyFile(file);
  auto entry = key_file.find("Desktop Entry");
  if (entry == key_file.end()) return std::nullopt;
  const Group& g = entry->second;
  auto type = g.find("Type");
  if (type == g.end() || type->second != "Application" || IsTrue(g, "Hidden")) return std::nullopt;
  DesktopApplication app{id, file, Localised(g, "Name", locale), Localised(g, "Icon", locale),
                         Localised(g, "Exec", "")};
  if (app.exec.empty() || app.name.empty()) return std::nullopt;
  // The TryExec value is unescaped before the installed check; a missing TryExec key passes.
  if (auto try_exec = g.find("TryExec");
      try_exec != g.end() && !ProgramInstalled(Unescape(try_exec->second)))
    return std::nullopt;
  return app;
}

std::vector<DesktopApplication> ApplicationsForMimeType(std::string_view mime_type,
                                                        const XdgFolders& folders) {
  std::vector<std::string> order;
  std::set<std::string> removed;
  std::optional<std::string> default_id;
  for (const std::string& list : MimeAppsLists(folders)) {
    const KeyFile file = ReadKeyFile(list);
    // Once a default is found, the default lists of less important files are ignored. A listed
    // default that FindApplication cannot resolve gives way to the next id in the same list.
    if (!default_id) {
      // The first listed default that is installed.
      for (const std::string& id : Associations(file, "Default Applications", mime_type))
        if (FindApplication(id, folders)) {
          default_id = id;
          break;
        }
    }
    // A file's removals apply to what files of less importance add.
    for (const std::string& id : Associations(file, "Added Associations", mime_type))
      if (!removed.count(id)) order.push_back(id);
    // A file's own additions were read before its removals, so they survive those removals. The
    // removals do filter the less important files and every cache.
    for (const std::string& id : Associations(file, "Removed Associations", mime_type))
      removed.insert(id);
  }
  // The caches are read after all the lists, so they come after every added association and are
  // filtered by the full set of removals.
  for (const std::string& data : folders.data_dirs) {
    const KeyFile cache = ReadKeyFile(data + "/applications/mimeinfo.cache");
    for (const std::string& id : Associations(cache, "MIME Cache", mime_type))
      if (!removed.count(id)) order.push_back(id);
  }
  // The default goes first even if a later file removed it; if it also appears later in the list,
  // the seen set drops that repeat.
  if (default_id) order.insert(order.begin(), *default_id);
  std::vector<DesktopApplication> apps;
  std::set<std::string> seen;
  for (const std::string& id : order) {
    // A repeated id keeps its first position; an id whose file cannot be found or is rejected is
    // left out.
    if (!seen.insert(id).second) continue;
    if (std::optional<DesktopApplication> app = FindApplication(id, folders))
      apps.push_back(std::move(*app));
  }
  return apps;
}

std::vector<std::string> ExpandExec(const DesktopApplication& app, const std::string& file) {
  const std::optional<std::vector<std::string>> words = ExecWords(app.exec);
  // The program itself comes from no field code.
  if (!words || words->empty() || (*words)[0].empty() || (*words)[0].find('%') != std::string::npos)
    return {};
  std::vector<std::string> args;
  bool file_taken = false;
  for (const std::string& word : *words) {
    // Codes that stand alone may give no word (%i without an icon, the
    // deprecated ones) or a word of their own.
    if (word == "%i") {
      if (!app.icon.empty()) args.insert(args.end(), {"--icon", app.icon});
      continue;
    }
    std::string out;
    bool only_codes = true;
    for (size_t i = 0; i < word.size(); ++i) {
      // A '%' at the very end of a word stays literal.
      if (word[i] != '%' || i + 1 == word.size()) {
        out += word[i];
        only_codes = false;
        continue;
      }
      switch (word[++i]) {
        case 'f':
        case 'F':
          out += file;
          file_taken = true;
          break;
        case 'u':
        case 'U':
          out += FileUrl(file);
          file_taken = true;
          break;
        case 'c': out += app.name; break;
        case 'k': out += app.file; break;
        case '%':
          out += '%';
          only_codes = false;
          break;
        default: break;  // %d %D %n %N %v %m and unknown codes: dropped
      }
    }
    // A word made only of codes that gave nothing, such as "%d", is dropped. So is a quoted empty
    // word, because it holds no literal character. "%%" or any literal character keeps the word.
    if (!out.empty() || !only_codes) args.push_back(out);
  }
  // Only %f %F %u %U count here. For Exec "viewer --new" and "/tmp/a.jpg", the result is viewer,
  // --new, /tmp/a.jpg.
  if (!file_taken) args.push_back(file);
  return args;
}

}  // namespace qvx
