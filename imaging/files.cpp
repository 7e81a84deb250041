#include "imaging/files.h"

#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <utility>

#include "imaging/errors.h"
#include "imaging/large_memory.h"

namespace qvx {
namespace {

std::string Describe(const std::filesystem::path& path) {
  return path.string() + ": " + std::strerror(errno);
}

// Closes a descriptor on scope exit.
struct FdCloser {
  int fd;
  explicit FdCloser(int descriptor) : fd(descriptor) {}
  FdCloser(FdCloser&& other) noexcept : fd(std::exchange(other.fd, -1)) {}
  FdCloser(const FdCloser&) = delete;
  FdCloser& operator=(const FdCloser&) = delete;
  ~FdCloser() {
    if (fd >= 0) ::close(fd);
  }
};

// Opens a file that must not be a folder for reading and fills `st`.
FdCloser OpenForReading(const std::filesystem::path& path, struct stat& st) {
  FdCloser file{::open(path.c_str(), O_RDONLY | O_CLOEXEC)};
  if (file.fd < 0) throw EFOpenError("Cannot open file " + Describe(path));
  if (::fstat(file.fd, &st) != 0) throw EReadError("Cannot read file " + Describe(path));
  if (S_ISDIR(st.st_mode)) throw EFOpenError("Cannot open file " + path.string() + ": is a folder");
  return file;
}

// The temporary files being written right now, so that a stop signal
// (Ctrl+C, kill, a closed terminal) can remove them before the process
// ends. A signal handler may only touch lock-free atomics and plain memory,
// so this is a fixed table of slots: a writer claims a free slot, fills in
// the path and then marks it ready; the handler unlinks the ready ones.
// This is the one piece of process-wide mutable state here, and it exists
// only because a signal handler cannot be handed anything else.
namespace in_flight {

enum : int { kFree = 0, kFilling = 1, kReady = 2 };
struct Slot {
  std::atomic<int> state{kFree};
  char path[PATH_MAX] = {};
};
static_assert(std::atomic<int>::is_always_lock_free);
// One slot per file a batch can write at once (up to 256 jobs), and some
// spare for the files written beside them (a profile, a copy).
constexpr size_t kSlots = 264;
std::array<Slot, kSlots> slots;
// Set by the handler before it looks at the slots. Other threads run on
// until the signal ends the process, so a writer that would make a file
// after the handler's look must not make it, or must remove it itself.
std::atomic<bool> stopping{false};
static_assert(std::atomic<bool>::is_always_lock_free);

// The process is being ended by a signal: this thread waits for that.
[[noreturn]] void WaitForTheEnd() {
  for (;;) ::pause();
}

// Claims a slot for `path`; -1 when the table is full or the path too long
// (the file is then written all the same, only not removed on a signal).
int Register(const std::string& path) {
  if (path.size() >= PATH_MAX) return -1;
  for (size_t i = 0; i < kSlots; ++i) {
    int expected = kFree;
    if (!slots[i].state.compare_exchange_strong(expected, kFilling)) continue;
    if (stopping.load()) WaitForTheEnd();
    std::memcpy(slots[i].path, path.c_str(), path.size() + 1);
    slots[i].state.store(kReady);
    return static_cast<int>(i);
  }
  return -1;
}

// Called once the file registered as `path` exists: when the handler may
// have looked at the slots before, the file is removed here.
void Created(const std::string& path) {
  if (!stopping.load()) return;  // the handler, if any, looks later and removes it
  ::unlink(path.c_str());
  WaitForTheEnd();
}

// The file is renamed or removed: the handler must leave the name alone.
void Release(int slot) {
  if (slot >= 0) slots[static_cast<size_t>(slot)].state.store(kFree);
}

// Async-signal-safe: atomics, unlink and the signal calls only.
extern "C" void RemoveAndStop(int signal_number) {
  const int saved = errno;
  stopping.store(true);
  for (Slot& slot : slots)
    if (slot.state.load() == kReady) ::unlink(slot.path);
  errno = saved;
  // The handler was reset to the default action on entry (SA_RESETHAND):
  // the signal raised again ends the process with the status it would have
  // had without us (at once, or as this handler returns when the signal is
  // blocked while it runs).
  ::raise(signal_number);
}

}  // namespace in_flight

// A slot of the table held while a temporary file exists.
class InFlightTemporary {
 public:
  InFlightTemporary() = default;
  InFlightTemporary(const InFlightTemporary&) = delete;
  InFlightTemporary& operator=(const InFlightTemporary&) = delete;
  ~InFlightTemporary() { in_flight::Release(slot_); }
  void Hold(const std::string& path) {
    in_flight::Release(slot_);
    slot_ = in_flight::Register(path);
  }
  void Let() { in_flight::Release(std::exchange(slot_, -1)); }
  void Created(const std::string& path) const {
    if (slot_ >= 0) in_flight::Created(path);
  }

 private:
  int slot_ = -1;
};

// The longest name the folder takes (255 on the usual file systems).
size_t NameMax(const std::filesystem::path& folder) {
  const long most = ::pathconf(folder.c_str(), _PC_NAME_MAX);
  return most > 0 ? static_cast<size_t>(most) : NAME_MAX;
}

// `name` cut to at most `most` bytes, never inside a UTF-8 character.
std::string ShortenedName(const std::string& name, size_t most) {
  if (name.size() <= most) return name;
  size_t end = most;
  while (end > 0 && (static_cast<unsigned char>(name[end]) & 0xC0) == 0x80) --end;
  return name.substr(0, end);
}

// Creates ".qvx-XXXXXX-NAME" (six random letters; NAME shortened so that
// the whole fits the folder's longest name) in `folder` and returns its
// descriptor, or -1 with errno set. The name is in the in-flight table
// before the file exists, so a stop signal never leaves it behind. Unlike
// mkstemp, the file gets the usual 0666 less the umask from the kernel, so
// no thread has to change the process's umask to learn it.
int CreateTemporaryBeside(const std::filesystem::path& folder, const std::string& name,
                          std::string& temp_path, InFlightTemporary& in_flight) {
  static constexpr char kLetters[] =
      "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  static constexpr size_t kMarkSize = sizeof ".qvx-XXXXXX-" - 1;
  thread_local std::mt19937_64 random{std::random_device{}()};
  const size_t most = NameMax(folder);
  const std::string shortened = ShortenedName(name, most > kMarkSize ? most - kMarkSize : 0);
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string temp_name = ".qvx-";
    for (int i = 0; i < 6; ++i) temp_name += kLetters[random() % (sizeof kLetters - 1)];
    temp_name += "-" + shortened;
    temp_path = (folder / temp_name).string();
    in_flight.Hold(temp_path);
    int fd = ::open(temp_path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) {
      in_flight.Created(temp_path);
      return fd;
    }
    const int saved = errno;
    in_flight.Let();  // the name is someone else's file, or none
    errno = saved;
    if (saved != EEXIST) return -1;
  }
  return -1;
}

// Gives the new file the replaced one's owner and group where this process
// may (a user may keep only their own, root any), then every mode bit,
// set-id and sticky bits too, as they were. After the data: writing clears
// the set-id bits, and so does a change of owner.
bool TakeOverOwnerAndMode(int fd, const struct stat& old_file) {
  if (::fchown(fd, old_file.st_uid, old_file.st_gid) != 0 && errno != EPERM) return false;
  return ::fchmod(fd, old_file.st_mode & 07777) == 0;
}

// The file a write of `path` replaces: a symbolic link is followed to the
// file it points to (as far as the chain goes), so the link itself stays a
// link and the file behind it gets the new bytes.
std::filesystem::path FollowSymbolicLinks(const std::filesystem::path& path) {
  namespace fs = std::filesystem;
  fs::path target = path;
  constexpr int kMaxLinks = 40;  // the kernel's own limit on a chain
  for (int i = 0; i < kMaxLinks; ++i) {
    std::error_code error;
    if (!fs::is_symlink(target, error)) break;
    fs::path link = fs::read_symlink(target, error);
    if (error) break;
    target = link.is_absolute() ? link : target.parent_path() / link;
  }
  return target;
}

}  // namespace

std::vector<uint8_t> ReadWholeFile(const std::filesystem::path& path, uint64_t max_bytes) {
  struct stat st {};
  const FdCloser closer = OpenForReading(path, st);
  const int fd = closer.fd;
  if (static_cast<uint64_t>(st.st_size) > max_bytes)
    throw EOutOfResources("File too large: " + path.string());
  // Read straight into the result, sized as the file says; a file that
  // grows or shrinks meanwhile is read to its real end.
  std::vector<uint8_t> bytes;
  bytes.reserve(static_cast<size_t>(st.st_size));
  AdviseHugePages(bytes.data(), bytes.capacity());
  bytes.resize(static_cast<size_t>(st.st_size));
  size_t filled = 0;
  for (;;) {
    if (filled == bytes.size()) {
      if (bytes.size() >= max_bytes) {
        uint8_t probe;
        ssize_t n = ::read(fd, &probe, 1);
        if (n < 0 && errno == EINTR) continue;
        if (n > 0) throw EOutOfResources("File too large: " + path.string());
        if (n < 0) throw EReadError("Cannot read file " + Describe(path));
        break;
      }
      bytes.resize(static_cast<size_t>(
          std::min<uint64_t>(max_bytes, std::max<uint64_t>(bytes.size() * 2, 1 << 16))));
    }
    ssize_t n = ::read(fd, bytes.data() + filled, bytes.size() - filled);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw EReadError("Cannot read file " + Describe(path));
    }
    if (n == 0) break;
    filled += static_cast<size_t>(n);
  }
  bytes.resize(filled);
  return bytes;
}

TReadOnlyFile::TReadOnlyFile(const std::filesystem::path& path) : path_(path) {
  struct stat st {};
  FdCloser file = OpenForReading(path, st);
  size_ = static_cast<uint64_t>(st.st_size);
  fd_ = std::exchange(file.fd, -1);
}

TReadOnlyFile::~TReadOnlyFile() {
  if (fd_ >= 0) ::close(fd_);
}

size_t TReadOnlyFile::ReadAt(uint64_t offset, std::span<uint8_t> into) const {
  size_t filled = 0;
  while (filled < into.size()) {
    const ssize_t n = ::pread(fd_, into.data() + filled, into.size() - filled,
                              static_cast<off_t>(offset + filled));
    if (n < 0) {
      if (errno == EINTR) continue;
      throw EReadError("Cannot read file " + Describe(path_));
    }
    if (n == 0) break;
    filled += static_cast<size_t>(n);
  }
  return filled;
}

std::vector<uint8_t> ReadFileStart(const std::filesystem::path& path, uint64_t max_bytes) {
  const TReadOnlyFile file(path);
  std::vector<uint8_t> bytes(static_cast<size_t>(std::min<uint64_t>(max_bytes, file.Size())));
  bytes.resize(file.ReadAt(0, bytes));  // shorter when the file shrank since it was opened
  return bytes;
}

// A whole file in its temporary file beside its target, its descriptor still open:
// neither synced nor renamed yet.
struct TPendingFile {
  std::filesystem::path target;
  std::string temp;
  InFlightTemporary in_flight;
  int fd = -1;
  dev_t device = 0;
  uint64_t bytes = 0;
  std::function<void()> after_rename;

  TPendingFile() = default;
  TPendingFile(const TPendingFile&) = delete;
  TPendingFile& operator=(const TPendingFile&) = delete;
  ~TPendingFile() { Discard(); }

  void CloseDescriptor() {
    if (fd >= 0) ::close(std::exchange(fd, -1));
  }
  // Removes the temporary file (errno kept for the message that follows).
  void Discard() {
    const int saved = errno;
    CloseDescriptor();
    if (!temp.empty()) ::unlink(std::exchange(temp, {}).c_str());
    in_flight.Let();
    errno = saved;
  }
  // Gives the synced file its target's name; false (errno set, the temporary file
  // removed) when it cannot.
  bool RenameIntoPlace() {
    CloseDescriptor();
    const bool renamed = ::rename(temp.c_str(), target.c_str()) == 0;
    const int saved = errno;
    // Once renamed the name is the target's: no signal may remove it now.
    in_flight.Let();
    if (renamed) temp.clear();
    errno = saved;
    if (!renamed) Discard();
    return renamed;
  }
};

namespace {

// Fills a temporary file beside the target of `requested` (a symbolic link is
// followed) with what `produce` writes, and gives it the replaced file's owner and
// mode. Throws EFCreateError or EWriteError, or what `produce` throws, and then leaves
// no file behind.
void FillTemporary(const std::filesystem::path& requested,
                   const std::function<void(const TChunkWriter& write)>& produce,
                   TPendingFile& pending) {
  pending.target = FollowSymbolicLinks(requested);
  const std::filesystem::path& path = pending.target;
  // A file being replaced keeps its permission bits; a new one gets the
  // usual 0666 less the umask.
  struct stat old_file {};
  const bool replacing = ::stat(path.c_str(), &old_file) == 0 && S_ISREG(old_file.st_mode);
  std::filesystem::path folder = path.has_parent_path() ? path.parent_path() : ".";
  pending.fd =
      CreateTemporaryBeside(folder, path.filename().string(), pending.temp, pending.in_flight);
  if (pending.fd < 0) {
    pending.temp.clear();
    pending.Discard();
    throw EFCreateError("Cannot create file " + Describe(path));
  }
  const int fd = pending.fd;
  bool ok = true;
  try {
    auto write = [fd, &ok, &pending](std::span<const uint8_t> piece) {
      size_t done = 0;
      while (ok && done < piece.size()) {
        ssize_t n = ::write(fd, piece.data() + done, piece.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0)
          ok = false;
        else
          done += static_cast<size_t>(n);
      }
      pending.bytes += done;
    };
    if (ok) produce(write);
    if (ok && replacing) ok = TakeOverOwnerAndMode(fd, old_file);
    struct stat written {};
    if (ok) ok = ::fstat(fd, &written) == 0;
    pending.device = written.st_dev;
  } catch (...) {
    pending.Discard();
    throw;
  }
  if (!ok) {
    pending.Discard();
    throw EWriteError("Cannot write file " + Describe(path));
  }
}

std::function<void(const TChunkWriter& write)> ProduceBytes(std::span<const uint8_t> bytes) {
  return [bytes](const TChunkWriter& write) { write(bytes); };
}

}  // namespace

void WriteFileAtomically(const std::filesystem::path& requested, std::span<const uint8_t> bytes) {
  WriteFileAtomically(requested, ProduceBytes(bytes));
}

void WriteFileAtomically(const std::filesystem::path& requested,
                         const std::function<void(const TChunkWriter& write)>& produce) {
  TPendingFile pending;
  FillTemporary(requested, produce, pending);
  if (::fsync(pending.fd) != 0) {
    pending.Discard();
    throw EWriteError("Cannot write file " + Describe(pending.target));
  }
  if (!pending.RenameIntoPlace())
    throw EWriteError("Cannot write file " + Describe(pending.target));
}

TGroupedWrites::TGroupedWrites() = default;
TGroupedWrites::~TGroupedWrites() = default;

void TGroupedWrites::Write(const std::filesystem::path& path,
                           const std::function<void(const TChunkWriter& write)>& produce,
                           std::function<void()> after_rename) {
  auto pending = std::make_unique<TPendingFile>();
  FillTemporary(path, produce, *pending);
  pending->after_rename = std::move(after_rename);
  bytes_ += pending->bytes;
  files_.push_back(std::move(pending));
}

void TGroupedWrites::Write(const std::filesystem::path& path, std::span<const uint8_t> bytes,
                           std::function<void()> after_rename) {
  Write(path, ProduceBytes(bytes), std::move(after_rename));
}

std::vector<std::string> TGroupedWrites::Commit() {
  // One syncfs per file system writes out every file of the group on it; where it
  // fails, each file is synced on its own, so that a failure names only its files.
  std::vector<dev_t> synced, refused;
  auto seen = [](const std::vector<dev_t>& devices, dev_t device) {
    return std::find(devices.begin(), devices.end(), device) != devices.end();
  };
  for (const auto& file : files_)
    if (!seen(synced, file->device) && !seen(refused, file->device))
      (::syncfs(file->fd) == 0 ? synced : refused).push_back(file->device);
  std::vector<std::string> failures(files_.size());
  for (size_t i = 0; i < files_.size(); ++i) {
    TPendingFile& file = *files_[i];
    if (!seen(synced, file.device) && ::fsync(file.fd) != 0) {
      failures[i] = "Cannot write file " + Describe(file.target);
      file.Discard();
      continue;
    }
    if (!file.RenameIntoPlace()) {
      failures[i] = "Cannot write file " + Describe(file.target);
      continue;
    }
    if (file.after_rename) file.after_rename();
  }
  files_.clear();
  bytes_ = 0;
  return failures;
}

void RemoveTemporaryFilesOnStopSignals() {
  for (int signal_number : {SIGINT, SIGTERM, SIGHUP}) {
    struct sigaction current {};
    // A signal the caller ignores (nohup's SIGHUP) stays ignored.
    if (::sigaction(signal_number, nullptr, &current) != 0 || current.sa_handler == SIG_IGN)
      continue;
    struct sigaction action {};
    action.sa_handler = in_flight::RemoveAndStop;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESETHAND;
    ::sigaction(signal_number, &action, nullptr);
  }
}

}  // namespace qvx
