/*
 * Loads the SANE library at run time and wraps one opened device in a ScanSession that reads the
 * mode and resolution choices, applies a request and runs a scan. Scanner owns the Library of
 * resolved entry points; each session keeps a reference to it and closes its handle through it, so
 * a session must be destroyed before its Scanner. Scan calls start, get_parameters and read for
 * each frame and feeds ScanImageAssembler until it reports the last frame ended. Cancel sets a
 * flag and asks the driver to stop; Scan checks the flag after every driver call.
 */
#include "io/scanner.h"

#include <dlfcn.h>
#include <sane/sane.h>
#include <sane/saneopts.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "imaging/rounding.h"
#include "io/scan_image.h"

namespace qvx {

// The entry points of the loaded library.
struct Scanner::Library {
  // Null when the library is not loaded or could not be initialised; the destructor tests it to
  // decide whether exit and dlclose are due.
  void* module = nullptr;
  // True only when every entry point resolved and init returned good; Available reports it.
  bool started = false;
  decltype(&sane_init) init = nullptr;
  decltype(&sane_exit) exit = nullptr;
  decltype(&sane_get_devices) get_devices = nullptr;
  decltype(&sane_open) open = nullptr;
  decltype(&sane_close) close = nullptr;
  decltype(&sane_get_option_descriptor) get_option_descriptor = nullptr;
  decltype(&sane_control_option) control_option = nullptr;
  decltype(&sane_get_parameters) get_parameters = nullptr;
  decltype(&sane_start) start = nullptr;
  decltype(&sane_read) read = nullptr;
  decltype(&sane_cancel) cancel = nullptr;
  decltype(&sane_strstatus) strstatus = nullptr;

  // Uses strstatus, so it is only reachable once the library started; the message joins the step
  // with the driver's status text.
  [[noreturn]] void Fail(const std::string& what, SANE_Status status) const {
    throw EScanError(what + ": " + strstatus(status));
  }
};

namespace {

// Casts dlsym's untyped result to the field's own pointer type; false when the symbol is missing.
template <typename F>
bool Resolve(void* module, const char* name, F& function) {
  function = reinterpret_cast<F>(::dlsym(module, name));
  return function != nullptr;
}

// Resolutions offered for a range: the usual steps inside it.
constexpr int kUsualResolutions[] = {50, 75, 100, 150, 200, 240, 300, 400, 600, 1200, 2400, 4800};

// Fixed words carry 16 fraction bits, so 300 dpi arrives as 19660800 and becomes 300 after
// rounding; integer words pass through.
int WordToDpi(SANE_Value_Type type, SANE_Word word) {
  return type == SANE_TYPE_FIXED ? RoundToInt(SANE_UNFIX(word)) : word;
}

}  // namespace

Scanner::Scanner() : library_(std::make_unique<Library>()) {
  Library& l = *library_;
  // A missing library leaves module null, so Available is false instead of the constructor
  // throwing.
  l.module = ::dlopen("libsane.so.1", RTLD_NOW | RTLD_LOCAL);
  if (!l.module) return;
  // The && chain stops at the first missing symbol, and init runs only when all twelve resolved.
  const bool complete =
      Resolve(l.module, "sane_init", l.init) && Resolve(l.module, "sane_exit", l.exit) &&
      Resolve(l.module, "sane_get_devices", l.get_devices) &&
      Resolve(l.module, "sane_open", l.open) && Resolve(l.module, "sane_close", l.close) &&
      Resolve(l.module, "sane_get_option_descriptor", l.get_option_descriptor) &&
      Resolve(l.module, "sane_control_option", l.control_option) &&
      Resolve(l.module, "sane_get_parameters", l.get_parameters) &&
      Resolve(l.module, "sane_start", l.start) && Resolve(l.module, "sane_read", l.read) &&
      Resolve(l.module, "sane_cancel", l.cancel) &&
      Resolve(l.module, "sane_strstatus", l.strstatus);
  SANE_Int version = 0;
  l.started = complete && l.init(&version, nullptr) == SANE_STATUS_GOOD;
  // On any failure the library is unloaded and module cleared, so the destructor never calls exit
  // on an uninitialised library.
  if (!l.started) {
    ::dlclose(l.module);
    l.module = nullptr;
  }
}

Scanner::~Scanner() {
  if (!library_->module) return;
  library_->exit();
  ::dlclose(library_->module);
}

bool Scanner::Available() const { return library_->started; }

std::vector<ScanDevice> Scanner::Devices() {
  if (!Available()) throw EScanError("No scanner interface is installed.");
  const SANE_Device** list = nullptr;
  // SANE_FALSE as local_only asks for network devices as well as local ones.
  if (SANE_Status s = library_->get_devices(&list, SANE_FALSE); s != SANE_STATUS_GOOD)
    library_->Fail("Cannot list the scanners", s);
  std::vector<ScanDevice> devices;
  // The list ends at a null entry; a null list gives no devices.
  for (; list && *list; ++list) {
    const SANE_Device& d = **list;
    auto text = [](const char* s) { return std::string(s ? s : ""); };
    devices.push_back({text(d.name), text(d.vendor), text(d.model), text(d.type)});
  }
  return devices;
}

std::unique_ptr<ScanSession> Scanner::Open(const std::string& device) {
  if (!Available()) throw EScanError("No scanner interface is installed.");
  SANE_Handle handle = nullptr;
  if (SANE_Status s = library_->open(device.c_str(), &handle); s != SANE_STATUS_GOOD)
    library_->Fail("Cannot open the scanner " + device, s);
  // The session borrows the library; its destructor closes the handle.
  return std::make_unique<ScanSession>(*library_, handle);
}

// --- One device ----------------------------------------------------------------------------

ScanSession::ScanSession(Scanner::Library& library, void* handle)
    : library_(library), handle_(handle) {}

ScanSession::~ScanSession() { library_.close(handle_); }

int ScanSession::FindOption(const char* name) {
  // Option 0 holds the option count, so the search starts at 1 and ends at the first null
  // descriptor; only an active, settable option with the name matches, else -1.
  for (int i = 1;; ++i) {
    const SANE_Option_Descriptor* d = library_.get_option_descriptor(handle_, i);
    if (!d) return -1;
    if (d->name && std::strcmp(d->name, name) == 0 && SANE_OPTION_IS_ACTIVE(d->cap) &&
        SANE_OPTION_IS_SETTABLE(d->cap))
      return i;
  }
}

int ScanSession::CurrentResolution(int option) {
  const SANE_Option_Descriptor* d = library_.get_option_descriptor(handle_, option);
  SANE_Word word = 0;
  // A value smaller than a word, or a failed read, gives 0, which callers treat as unknown.
  if (d->size < static_cast<SANE_Int>(sizeof word) ||
      library_.control_option(handle_, option, SANE_ACTION_GET_VALUE, &word, nullptr) !=
          SANE_STATUS_GOOD)
    return 0;
  return WordToDpi(d->type, word);
}

ScanChoices ScanSession::Choices() {
  ScanChoices choices;
  if (const int option = FindOption(SANE_NAME_SCAN_MODE); option > 0) {
    const SANE_Option_Descriptor* d = library_.get_option_descriptor(handle_, option);
    if (d->type == SANE_TYPE_STRING && d->constraint_type == SANE_CONSTRAINT_STRING_LIST &&
        d->size > 0) {
      for (const SANE_String_Const* s = d->constraint.string_list; *s; ++s)
        choices.modes.emplace_back(*s);
      // One byte beyond the option size keeps the string terminated even if the driver fills it
      // completely.
      std::vector<char> value(static_cast<size_t>(d->size) + 1, 0);
      if (library_.control_option(handle_, option, SANE_ACTION_GET_VALUE, value.data(), nullptr) ==
          SANE_STATUS_GOOD)
        choices.mode = value.data();
    }
  }
  if (const int option = FindOption(SANE_NAME_SCAN_RESOLUTION); option > 0) {
    const SANE_Option_Descriptor* d = library_.get_option_descriptor(handle_, option);
    if (d->type == SANE_TYPE_INT || d->type == SANE_TYPE_FIXED) {
      choices.resolution = CurrentResolution(option);
      if (d->constraint_type == SANE_CONSTRAINT_WORD_LIST) {
        const SANE_Word* list = d->constraint.word_list;
        // The first word is the count; at most 1000 entries are read.
        for (SANE_Word i = 1; i <= std::min<SANE_Word>(list[0], 1000); ++i)
          choices.resolutions.push_back(WordToDpi(d->type, list[i]));
      } else if (d->constraint_type == SANE_CONSTRAINT_RANGE) {
        const int low = WordToDpi(d->type, d->constraint.range->min);
        const int high = WordToDpi(d->type, d->constraint.range->max);
        // For a range of 75 to 1200 this offers 75, 100, 150, 200, 240, 300, 400, 600 and 1200.
        for (int dpi : kUsualResolutions)
          if (dpi >= low && dpi <= high) choices.resolutions.push_back(dpi);
      }
      // The current value is added even when it is off the list; sorting and unique then drop the
      // duplicate.
      if (choices.resolution > 0) choices.resolutions.push_back(choices.resolution);
      std::sort(choices.resolutions.begin(), choices.resolutions.end());
      choices.resolutions.erase(std::unique(choices.resolutions.begin(), choices.resolutions.end()),
                                choices.resolutions.end());
    }
  }
  return choices;
}

void ScanSession::Apply(const ScanRequest& request) {
  if (!request.mode.empty()) {
    if (const int option = FindOption(SANE_NAME_SCAN_MODE); option > 0) {
      const SANE_Option_Descriptor* d = library_.get_option_descriptor(handle_, option);
      // At least the option's size and zero-filled, so the driver can read d->size bytes and the
      // string stays terminated.
      std::vector<char> value(
          std::max<size_t>(static_cast<size_t>(d->size), request.mode.size() + 1), 0);
      std::memcpy(value.data(), request.mode.c_str(), request.mode.size());
      if (SANE_Status s = library_.control_option(handle_, option, SANE_ACTION_SET_VALUE,
                                                  value.data(), nullptr);
          s != SANE_STATUS_GOOD)
        library_.Fail("Cannot set the colour mode", s);
    }
  }
  if (request.resolution > 0) {
    // Found again: setting the mode may have changed the options.
    if (const int option = FindOption(SANE_NAME_SCAN_RESOLUTION); option > 0) {
      const SANE_Option_Descriptor* d = library_.get_option_descriptor(handle_, option);
      // Fixed options take the value shifted by 16 bits, the inverse of WordToDpi.
      SANE_Word word =
          d->type == SANE_TYPE_FIXED ? SANE_FIX(request.resolution) : request.resolution;
      if (SANE_Status s =
              library_.control_option(handle_, option, SANE_ACTION_SET_VALUE, &word, nullptr);
          s != SANE_STATUS_GOOD)
        library_.Fail("Cannot set the resolution", s);
    }
  }
}

void ScanSession::Cancel() {
  // The flag is set before the driver call, so a read that returns because of it is taken as an
  // abort.
  cancelled_ = true;
  library_.cancel(handle_);
}

std::vector<uint8_t> ScanSession::Scan(const std::function<void(int percent)>& progress,
                                       const ImageLimits& limits) {
  // A cancel that came before the scan began stops it too.
  if (cancelled_.exchange(false)) throw EAbort();
  // Read before the scan starts and passed to the bitmap as its resolution; 0 when the device has
  // no resolution option.
  const int option = FindOption(SANE_NAME_SCAN_RESOLUTION);
  const int dpi = option > 0 ? CurrentResolution(option) : 0;
  ScanImageAssembler assembler(limits);
  // Every way out of here ends the device's scan, as the interface asks.
  struct EndScan {
    ScanSession& s;
    // Cancel also runs after a successful scan, and the flag is cleared so the next Scan starts
    // afresh.
    ~EndScan() {
      s.library_.cancel(s.handle_);
      s.cancelled_ = false;
    }
  } end_scan{*this};
  std::vector<uint8_t> buffer(64 * 1024);
  // Differs from -1 (unknown) and 0 to 100, so the first read always reports.
  int reported = -2;  // no report yet
  // One start per frame: a scan sent as red, green and blue frames goes round three times.
  while (!assembler.Complete()) {
    SANE_Status status = library_.start(handle_);
    if (status == SANE_STATUS_CANCELLED || cancelled_) throw EAbort();
    if (status != SANE_STATUS_GOOD) library_.Fail("The scanner cannot start", status);
    SANE_Parameters p{};
    if (status = library_.get_parameters(handle_, &p); status != SANE_STATUS_GOOD)
      library_.Fail("The scanner sent no picture size", status);
    // SANE's gray, rgb, red, green and blue frame codes run in the same order as ScanFrameFormat,
    // which the cast relies on.
    if (p.format > SANE_FRAME_BLUE)
      throw EScanError("The scanner sends pictures in a form this program does not read.");
    assembler.BeginFrame({static_cast<ScanFrameFormat>(p.format), p.last_frame == SANE_TRUE,
                          p.bytes_per_line, p.pixels_per_line, p.lines, p.depth});
    for (;;) {
      SANE_Int length = 0;
      status = library_.read(handle_, buffer.data(), static_cast<SANE_Int>(buffer.size()), &length);
      // Drivers end a cancelled read in their own ways (cancelled, an I/O
      // error, an early end of the frame).
      if (status == SANE_STATUS_CANCELLED || cancelled_) throw EAbort();
      if (status == SANE_STATUS_EOF) break;
      if (status != SANE_STATUS_GOOD) library_.Fail("Scanning failed", status);
      // The length is clamped to the buffer, so a driver reporting a negative or oversized count
      // cannot read outside it.
      assembler.Append(std::span<const uint8_t>(
          buffer.data(), static_cast<size_t>(std::clamp<SANE_Int>(
                             length, 0, static_cast<SANE_Int>(buffer.size())))));
      if (!progress) continue;
      const uint64_t expected = assembler.ExpectedBytes();
      // -1 when the total is unknown, as for frames of unknown length; 30000 of 120000 bytes gives
      // 25.
      const int percent = expected == 0 ? -1
                                        : static_cast<int>(std::min<uint64_t>(
                                              100, assembler.ReceivedBytes() * 100 / expected));
      // Only a changed percentage is passed on.
      if (percent != reported) progress(reported = percent);
    }
    assembler.EndFrame();
  }
  // Catches a cancel that came after the last frame ended.
  if (cancelled_) throw EAbort();
  return assembler.TakePackedBitmap(dpi);
}

}  // namespace qvx
