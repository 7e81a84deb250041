// The main window's rules that are not about windows: the queue of files
// waiting to be opened (fed by the command line, by drops and by a second
// start of the program), how "file:" addresses become paths, the message a
// second start hands to the running program, the numbers that name
// documents without a file, the program-wide flags, the temporary files
// removed at exit, and what the 100 ms timer does on each tick. The file
// system and the network enter through interfaces, so every rule runs in
// tests without either.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qvx {

inline constexpr const char* kApplicationTitle = "Quorvex";
inline constexpr const char* kMainCaption = "Quorvex v4.7";

// Shown when a web address could not be turned into a local file.
inline constexpr const char* kNotCachedWarning =
    "Cannot open an image: it is not cached or fully loaded. You can use the Windows clipboard "
    "to copy this image into Quorvex";

// --- The file system as the workspace sees it -----------------------------------------

class WorkspaceFiles {
 public:
  virtual ~WorkspaceFiles() = default;
  // Whether `path` names a regular file (not a folder, device or pipe,
  // which a picture loader would wait on or fail on).
  virtual bool IsFile(const std::string& path) const = 0;
  // Deletes the file; false when it could not.
  virtual bool Remove(const std::string& path) = 0;
};

// The real file system; never throws.
class LocalFiles final : public WorkspaceFiles {
 public:
  bool IsFile(const std::string& path) const override;
  bool Remove(const std::string& path) override;
};

// --- Entries of an open list ---------------------------------------------------------------

// "http:" or "https:" (in any case): fetched by the desktop program, not read here.
bool IsWebAddress(std::string_view entry);
// "file:" in any case.
bool IsFileAddress(std::string_view entry);

// Percent-decoding of an address: "%" and two hexadecimal digits become
// that byte, "%%" becomes "%", and with `plus_is_space` a "+" becomes a
// space. Any other "%" stays as it is.
std::string DecodeAddressText(std::string_view text, bool plus_is_space);

// The local paths a "file:" entry may name, the likelier first: the
// decoded path with "+" kept, then (when the path holds a "+") with "+" as
// a space. "file:///p", "file:/p", "file://localhost/p" and
// "file://<local_host>/p" name the absolute path "/p"; "file:p" names the
// relative path "p". None for another host or a path holding a zero byte.
std::vector<std::string> FileAddressPaths(std::string_view entry, std::string_view local_host);

// A command-line entry as it is to be opened: web and file addresses as
// they are, a relative path joined to the folder the program was started
// in (the running program may be working in another folder).
std::string ResolveCommandLineEntry(std::string_view entry, std::string_view working_folder);

// What a second start hands over: its non-empty parameters, resolved as
// above. Empty: nothing to hand over, the second start goes on by itself.
std::vector<std::string> HandOverEntries(const std::vector<std::string>& parameters,
                                         std::string_view working_folder);

// --- The message a second start hands to the running program -------------------------

// Layout, all integers little-endian:
//   "QVXH"  version (1 byte, 1)  payload length (4 bytes)
//   payload: entry count (4 bytes), then per entry its length (4 bytes) and its bytes.
// The payload length must match the payload exactly.
inline constexpr size_t kHandOverHeaderSize = 9;
inline constexpr uint8_t kHandOverVersion = 1;
inline constexpr size_t kMaxHandOverPayload = 4u << 20;
inline constexpr size_t kMaxHandOverEntries = 65536;
inline constexpr size_t kMaxHandOverEntryBytes = 65536;

// The message for `entries`; none when they exceed the limits or an entry
// holds a zero byte (the second start then opens its own window).
std::optional<std::vector<uint8_t>> EncodeHandOver(const std::vector<std::string>& entries);

// The whole message's size from its first kHandOverHeaderSize bytes; none
// when the header is not ours, of another version, or announces more than
// the limit. A receiver reads this many bytes before decoding.
std::optional<size_t> HandOverMessageSize(std::span<const uint8_t> header);

// The entries of a complete message; none for anything malformed
// (truncated, trailing bytes, counts or lengths beyond the limits, a zero
// byte in an entry).
std::optional<std::vector<std::string>> DecodeHandOver(std::span<const uint8_t> message);

// --- Documents and their sources ------------------------------------------------------------

// Where a document's picture comes from.
enum class TDocumentSource : uint8_t {
  kClipboard = 1,   // Paste as New Image, Crop
  kBitmap = 2,      // a picture in memory
  kResampled = 3,   // the result of a resize
  kDuplicate = 4,   // a copy of another document
  kOpenDialog = 5,  // already loaded by the Open dialog
  kFileList = 6,    // the first name of a list (queue, acquisition)
};

// The file name a document without a file gets: "NoName" + number.
std::string NoNameFileName(int number);

// The file name of a resized copy: the other document's path with its file
// name cut at the first "." (folders keep their dots, and the dot that
// starts a hidden file's name is part of the name).
std::string ResampledFileName(std::string_view path);

// --- Program-wide flags -----------------------------------------------------------------------

struct TGlobalFlags {
  bool automatic_mode = true;        // compress on every change; else only by command
  bool twain_source_chosen = false;  // Select Source chose a device in this run
};

// --- The 100 ms timer
// -----------------------------------------------------------------------------

inline constexpr int kTimerIntervalMs = 100;

// The active document as the timer sees it.
class TimerDocument {
 public:
  virtual ~TimerDocument() = default;
  virtual bool IsDue() = 0;
  virtual void StartCompression() = 0;
  virtual bool ZoomToolActive() const = 0;
  virtual void ZoomToolStep() = 0;
};

struct TimerTickResult {
  bool skipped = false;              // a tick was still running (a box of it awaits a person)
  bool compression_started = false;  // the commands are to be updated
  bool zoom_stepped = false;
};

// One tick: only the active document is asked, and only in automatic mode,
// whether it is due; a document that is not active keeps its changes until
// it is. The zoom tool steps whatever the mode. A tick that arrives while
// an earlier one has not returned (a warning of the earlier one runs its
// own event loop) does nothing, as ticks of a blocked timer thread would.
class MainTimerRule {
 public:
  TimerTickResult Tick(TimerDocument* active, bool automatic_mode);

 private:
  bool in_tick_ = false;
};

// --- The workspace -----------------------------------------------------------------------------

// What an idle pass of the main window does besides updating the commands.
struct IdleWork {
  bool first_pass = false;  // accept drops from now on, close the splash
  // Documents to create now, in this order (source kFileList each); files
  // queued while they open wait for the next pass.
  std::vector<std::string> open_now;
};

class Workspace {
 public:
  // Hands a web address to the desktop program's fetcher, which later
  // calls FetchFinished.
  using Fetcher = std::function<void(const std::string& address)>;

  // `command_line`: the program's parameters, opened on the first idle pass;
  // `working_folder`: the folder the program was started in; `local_host`:
  // this machine's name, for "file://host/…" addresses.
  Workspace(WorkspaceFiles& files, Fetcher fetch, std::vector<std::string> command_line,
            std::string working_folder, std::string local_host = {});

  TGlobalFlags& flags() { return flags_; }
  const TGlobalFlags& flags() const { return flags_; }

  // Appends the existing files among `entries` to the open queue, in order:
  // file addresses are decoded, web addresses go to the fetcher, names of
  // files that do not exist are dropped without a word. An error of the
  // file system ends the list silently.
  void OpenFileList(const std::vector<std::string>& entries);

  // A message from a second start: its entries are opened as OpenFileList
  // does. False for a malformed message, which is ignored; true tells the
  // caller to bring the main window to the front.
  bool ReceiveHandOver(std::span<const uint8_t> message);

  // The fetcher's answer for one address: the local file it wrote, or none.
  // An existing file is queued and becomes a temporary file; otherwise the
  // warning to show is returned.
  std::optional<std::string> FetchFinished(const std::optional<std::string>& local_file);

  const std::deque<std::string>& open_queue() const { return open_queue_; }

  // The first pass clears the first-pass flag; the first pass also queues
  // the command line. Every pass takes the entries queued so far.
  IdleWork IdlePass();

  // The number of a document created from `source`: the counter (from 1)
  // that names clipboard and bitmap documents; it advances for every
  // source but the Open dialog and a duplicate.
  int TakeDocumentNumber(TDocumentSource source);
  int next_document_number() const { return next_number_; }

  // Temporary files written for mailing, the system menu and fetched
  // addresses, deleted at exit. Each path is kept once.
  void AddTemporaryFile(const std::string& path);
  const std::vector<std::string>& temporary_files() const { return temporary_files_; }
  // Deletes every temporary file, going on past failures, and empties the
  // list; the paths that could not be deleted are returned (for a log).
  std::vector<std::string> DeleteTemporaryFiles();

 private:
  void OpenEntry(const std::string& entry);
  void QueueFirstExisting(const std::vector<std::string>& candidates);

  WorkspaceFiles& files_;
  Fetcher fetch_;
  std::vector<std::string> command_line_;
  std::string working_folder_;
  std::string local_host_;
  TGlobalFlags flags_;
  bool first_idle_ = true;
  bool command_line_pending_;
  std::deque<std::string> open_queue_;
  int next_number_ = 1;
  std::vector<std::string> temporary_files_;
};

}  // namespace qvx
