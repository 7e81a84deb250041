// The workspace rules. Addresses are taken apart before they are decoded,
// so an encoded "/" or "+" in a file name stays part of the name.
#include "documents/workspace.h"

#include <algorithm>
#include <climits>
#include <filesystem>
#include <system_error>

namespace qvx {
namespace {

// Folds only ASCII A to Z; every other byte, including each byte of a UTF-8 sequence, is compared
// as it is.
char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i)
    if (LowerAscii(text[i]) != LowerAscii(prefix[i])) return false;
  return true;
}

bool EqualNoCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && StartsWithNoCase(a, b);
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  c = LowerAscii(c);
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

constexpr std::string_view kFileScheme = "file:";

// "//host/path" → host; none when the authority is not this machine.
bool IsLocalHost(std::string_view host, std::string_view local_host) {
  return host.empty() || EqualNoCase(host, "localhost") ||
         (!local_host.empty() && EqualNoCase(host, local_host));
}

// Many producers write "file:////p" or "file:/p"; one slash makes the path
// absolute, the rest say nothing more.
std::string_view WithOneLeadingSlash(std::string_view path) {
  while (path.size() > 1 && path[0] == '/' && path[1] == '/') path.remove_prefix(1);
  // Stops at one slash, so "////p" becomes "/p" and "/" stays "/"; a path without a leading slash
  // is left untouched.
  return path;
}

// --- Little-endian framing of the hand-over message -------------------------------

constexpr uint8_t kMagic[4] = {'Q', 'V', 'X', 'H'};

// Lowest byte first: 13 is written as 13, 0, 0, 0.
void PutU32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

uint32_t GetU32(std::span<const uint8_t> bytes, size_t at) {
  uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(bytes[at + i]) << (8 * i);
  return v;
}

// Used by both the encoder and the decoder, so a zero byte is refused in either direction.
bool HasZeroByte(std::string_view text) { return text.find('\0') != std::string_view::npos; }

// Reads the payload: count, then length-prefixed entries, nothing after.
std::optional<std::vector<std::string>> DecodePayload(std::span<const uint8_t> payload) {
  if (payload.size() < 4) return std::nullopt;
  const uint32_t count = GetU32(payload, 0);
  // Every entry takes at least its 4-byte length, so a count the payload
  // cannot hold is refused before anything is reserved.
  if (count > kMaxHandOverEntries || count > (payload.size() - 4) / 4) return std::nullopt;
  std::vector<std::string> entries;
  entries.reserve(count);
  size_t at = 4;
  for (uint32_t i = 0; i < count; ++i) {
    // Each entry's 4-byte length must still fit in what is left.
    if (payload.size() - at < 4) return std::nullopt;
    const uint32_t length = GetU32(payload, at);
    at += 4;
    // Compared with the remaining bytes rather than at + length, so a length near 2^32 cannot wrap
    // the sum.
    if (length > kMaxHandOverEntryBytes || length > payload.size() - at) return std::nullopt;
    std::string entry(reinterpret_cast<const char*>(payload.data() + at), length);
    if (HasZeroByte(entry)) return std::nullopt;
    entries.push_back(std::move(entry));
    at += length;
  }
  // Unread bytes after the counted entries make the payload malformed, which also refuses a count
  // that is too low.
  if (at != payload.size()) return std::nullopt;
  return entries;
}

}  // namespace

// --- Files -----------------------------------------------------------------------------

bool LocalFiles::IsFile(const std::string& path) const {
  if (path.empty()) return false;
  std::error_code error;
  // The error_code overload reports any failure as false instead of throwing; folders and missing
  // paths give false too.
  return std::filesystem::is_regular_file(path, error);
}

bool LocalFiles::Remove(const std::string& path) {
  std::error_code error;
  std::filesystem::remove(path, error);
  // The result of remove is not used: success needs no error and nothing left at the path, so a
  // path already gone counts as removed. symlink_status looks at a link itself, not at its target.
  return !error && !std::filesystem::exists(std::filesystem::symlink_status(path, error));
}

// --- Entries ------------------------------------------------------------------------------

bool IsWebAddress(std::string_view entry) {
  return StartsWithNoCase(entry, "http:") || StartsWithNoCase(entry, "https:");
}

bool IsFileAddress(std::string_view entry) { return StartsWithNoCase(entry, kFileScheme); }

std::string DecodeAddressText(std::string_view text, bool plus_is_space) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '+' && plus_is_space) {
      out += ' ';
    } else if (c == '%' && i + 1 < text.size() && text[i + 1] == '%') {
      out += '%';
      ++i;
    } else if (c == '%' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 &&
               HexValue(text[i + 2]) >= 0) {
      out += static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
      i += 2;
    } else {
      out += c;
    }
  }
  return out;
}

std::vector<std::string> FileAddressPaths(std::string_view entry, std::string_view local_host) {
  if (!IsFileAddress(entry)) return {};
  std::string_view path = entry.substr(kFileScheme.size());
  // Only an authority after "//" carries a host; "file:/p" and "file:p" skip this step.
  if (path.starts_with("//")) {
    const size_t slash = path.find('/', 2);
    if (slash == std::string_view::npos) return {};  // a host without a path
    const std::string host = DecodeAddressText(path.substr(2, slash - 2), false);
    if (!IsLocalHost(host, local_host)) return {};
    // Keeps the slash that ends the host, so "//host/a.jpg" leaves the absolute "/a.jpg".
    path = path.substr(slash);
  }
  path = WithOneLeadingSlash(path);
  if (path.empty()) return {};

  std::vector<std::string> paths{DecodeAddressText(path, false)};
  // One check suffices: the second decoding differs only in turning "+" into spaces, so either
  // both candidates hold a zero byte or neither does.
  if (HasZeroByte(paths.front())) return {};
  // Tested on the raw text, so an encoded "%2B" adds no second candidate.
  if (path.find('+') != std::string_view::npos) paths.push_back(DecodeAddressText(path, true));
  return paths;
}

std::string ResolveCommandLineEntry(std::string_view entry, std::string_view working_folder) {
  if (entry.empty() || IsWebAddress(entry) || IsFileAddress(entry) || entry.front() == '/' ||
      working_folder.empty())
    return std::string(entry);
  // operator/ adds a separator only when the folder lacks one and keeps ".." as written; "/w" and
  // "a.jpg" give "/w/a.jpg".
  return (std::filesystem::path(working_folder) / std::filesystem::path(entry)).string();
}

std::vector<std::string> HandOverEntries(const std::vector<std::string>& parameters,
                                         std::string_view working_folder) {
  std::vector<std::string> entries;
  for (const std::string& p : parameters)
    if (!p.empty()) entries.push_back(ResolveCommandLineEntry(p, working_folder));
  return entries;
}

// --- Hand-over message ----------------------------------------------------------------------

std::optional<std::vector<uint8_t>> EncodeHandOver(const std::vector<std::string>& entries) {
  // Every limit is checked before any byte is written, so a refused list yields no partial
  // message.
  if (entries.size() > kMaxHandOverEntries) return std::nullopt;
  size_t payload_size = 4;
  for (const std::string& e : entries) {
    if (e.size() > kMaxHandOverEntryBytes || HasZeroByte(e)) return std::nullopt;
    // Each entry costs its 4-byte length plus its bytes; {"/a.jp"} gives 4 + 4 + 5 = 13.
    payload_size += 4 + e.size();
  }
  // HandOverMessageSize applies the same limit, so any message built here passes the receiver's
  // size check.
  if (payload_size > kMaxHandOverPayload) return std::nullopt;

  std::vector<uint8_t> message(std::begin(kMagic), std::end(kMagic));
  message.reserve(kHandOverHeaderSize + payload_size);
  message.push_back(kHandOverVersion);
  PutU32(message, static_cast<uint32_t>(payload_size));
  PutU32(message, static_cast<uint32_t>(entries.size()));
  for (const std::string& e : entries) {
    PutU32(message, static_cast<uint32_t>(e.size()));
    message.insert(message.end(), e.begin(), e.end());
  }
  return message;
}

std::optional<size_t> HandOverMessageSize(std::span<const uint8_t> header) {
  if (header.size() < kHandOverHeaderSize) return std::nullopt;
  if (!std::equal(std::begin(kMagic), std::end(kMagic), header.begin())) return std::nullopt;
  if (header[4] != kHandOverVersion) return std::nullopt;
  const uint32_t payload_size = GetU32(header, 5);
  if (payload_size > kMaxHandOverPayload) return std::nullopt;
  return kHandOverHeaderSize + payload_size;
}

std::optional<std::vector<std::string>> DecodeHandOver(std::span<const uint8_t> message) {
  const std::optional<size_t> size = HandOverMessageSize(message);
  // The announced size must equal the span's size exactly, which refuses truncated messages and
  // trailing bytes before the payload is parsed.
  if (!size || *size != message.size()) return std::nullopt;
  return DecodePayload(message.subspan(kHandOverHeaderSize));
}

// --- Documents ---------------------------------------------------------------------------------

std::string NoNameFileName(int number) { return "NoName" + std::to_string(number); }

std::string ResampledFileName(std::string_view path) {
  const size_t slash = path.rfind('/');
  const size_t name_start = slash == std::string_view::npos ? 0 : slash + 1;
  // Searching from one past the name's first character keeps a leading dot, so ".hidden.png" is
  // cut at its second dot; with no dot, npos makes substr return the whole path.
  const size_t dot = path.find('.', name_start + 1);
  return std::string(path.substr(0, dot));
}

// --- Timer
// ----------------------------------------------------------------------------------------

TimerTickResult MainTimerRule::Tick(TimerDocument* active, bool automatic_mode) {
  TimerTickResult result;
  // A tick entered while another is still on the stack returns at once, marked skipped.
  if (in_tick_) {
    result.skipped = true;
    return result;
  }
  if (!active) return result;
  in_tick_ = true;
  // The destructor clears in_tick_ on every exit, including an exception from the document, so one
  // failed tick does not block later ones.
  struct Leave {
    bool& flag;
    ~Leave() { flag = false; }
  } leave{in_tick_};
  // In manual mode the && keeps IsDue from being called at all.
  if (automatic_mode && active->IsDue()) {
    active->StartCompression();
    result.compression_started = true;
  }
  if (active->ZoomToolActive()) {
    active->ZoomToolStep();
    result.zoom_stepped = true;
  }
  return result;
}

// --- Workspace ----------------------------------------------------------------------------------

Workspace::Workspace(WorkspaceFiles& files, Fetcher fetch, std::vector<std::string> command_line,
                     std::string working_folder, std::string local_host)
    : files_(files),
      fetch_(std::move(fetch)),
      command_line_(std::move(command_line)),
      working_folder_(std::move(working_folder)),
      local_host_(std::move(local_host)),
      command_line_pending_(!command_line_.empty()) {}

// Queues at most one path, the first candidate that is a regular file; an exception from IsFile
// goes up to OpenFileList.
void Workspace::QueueFirstExisting(const std::vector<std::string>& candidates) {
  for (const std::string& path : candidates) {
    if (files_.IsFile(path)) {
      open_queue_.push_back(path);
      return;
    }
  }
}

void Workspace::OpenEntry(const std::string& entry) {
  if (entry.empty()) return;
  if (IsWebAddress(entry)) {
    if (fetch_) fetch_(entry);
  } else if (IsFileAddress(entry)) {
    // A foreign host or a path holding a zero byte gives no candidates, so nothing is queued.
    QueueFirstExisting(FileAddressPaths(entry, local_host_));
  } else {
    QueueFirstExisting({entry});
  }
}

void Workspace::OpenFileList(const std::vector<std::string>& entries) {
  // Only std::exception and its subclasses are caught; any other thrown type reaches the caller.
  try {
    for (const std::string& entry : entries) OpenEntry(entry);
  } catch (const std::exception&) {
    // A failing file system or fetcher ends this list; what was queued stays.
  }
}

bool Workspace::ReceiveHandOver(std::span<const uint8_t> message) {
  std::optional<std::vector<std::string>> entries = DecodeHandOver(message);
  if (!entries) return false;
  OpenFileList(*entries);
  return true;
}

std::optional<std::string> Workspace::FetchFinished(const std::optional<std::string>& local_file) {
  bool exists = false;
  try {
    // An empty optional stops before IsFile is called; an exception from IsFile leaves exists
    // false, so the warning is returned.
    exists = local_file && files_.IsFile(*local_file);
  } catch (const std::exception&) {
  }
  if (!exists) return std::string(kNotCachedWarning);
  open_queue_.push_back(*local_file);
  // Kept for deletion at exit; a repeated path is recorded once.
  AddTemporaryFile(*local_file);
  return std::nullopt;
}

IdleWork Workspace::IdlePass() {
  IdleWork work;
  work.first_pass = first_idle_;
  first_idle_ = false;
  // Set at construction from the moved-in command_line_, which works because that member is
  // declared before this flag. It is cleared before opening, so the command line is read once even
  // if its list ends early.
  if (command_line_pending_) {
    command_line_pending_ = false;
    std::vector<std::string> entries;
    for (const std::string& p : command_line_)
      entries.push_back(ResolveCommandLineEntry(p, working_folder_));
    OpenFileList(entries);
  }
  // Includes what the command line just queued; anything queued after this waits for the next
  // pass.
  work.open_now.assign(open_queue_.begin(), open_queue_.end());
  open_queue_.clear();
  return work;
}

int Workspace::TakeDocumentNumber(TDocumentSource source) {
  const int number = next_number_;
  // Starting from 1, kOpenDialog returns 1 and leaves 1, then kClipboard returns 1 and moves the
  // counter to 2.
  const bool advances =
      source != TDocumentSource::kOpenDialog && source != TDocumentSource::kDuplicate;
  // Stops at INT_MAX so the increment never overflows int.
  if (advances && next_number_ < INT_MAX) ++next_number_;
  return number;
}

void Workspace::AddTemporaryFile(const std::string& path) {
  if (path.empty()) return;
  // A path already listed keeps its first place and is not added again.
  if (std::find(temporary_files_.begin(), temporary_files_.end(), path) != temporary_files_.end())
    return;
  temporary_files_.push_back(path);
}

std::vector<std::string> Workspace::DeleteTemporaryFiles() {
  std::vector<std::string> failed;
  for (const std::string& path : temporary_files_) {
    bool removed = false;
    try {
      // An exception from Remove counts as a failure, and the loop goes on with the next path.
      removed = files_.Remove(path);
    } catch (const std::exception&) {
    }
    if (!removed) failed.push_back(path);
  }
  // Cleared whatever the outcome, so a failed path is reported once and not tried again by a later
  // call.
  temporary_files_.clear();
  return failed;
}

}  // namespace qvx
