// Scanning through SANE, the desktop's scanner interface. The library is
// loaded when the program asks for it, so the program runs (and says that
// no scanner interface is installed) on machines without it. SANE keeps
// process-wide state: one Scanner at a time.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "imaging/errors.h"
#include "imaging/limits.h"

namespace qvx {

// A scanner failure, with the driver's own words for it.
class EScanError : public EQvxError {
 public:
  using EQvxError::EQvxError;
};

struct ScanDevice {
  std::string name;  // what opens it, e.g. "test:0"
  std::string vendor, model, type;
};

// What a person may choose before a scan: the device's resolutions and
// colour modes, with the device's current values.
struct ScanChoices {
  std::vector<int> resolutions;  // dots per inch, ascending
  int resolution = 0;            // 0: the device has no resolution setting
  std::vector<std::string> modes;
  std::string mode;  // empty: the device has no mode setting
};

// The choices made; 0 and empty leave the device's value.
struct ScanRequest {
  int resolution = 0;
  std::string mode;
};

class ScanSession;

class Scanner {
 public:
  // Loads libsane and starts it; Available() tells whether that worked.
  Scanner();
  ~Scanner();
  Scanner(const Scanner&) = delete;
  Scanner& operator=(const Scanner&) = delete;

  bool Available() const;
  // The devices the drivers find (local and on the network). Throws
  // EScanError.
  std::vector<ScanDevice> Devices();
  // Opens a device for scanning. Throws EScanError.
  std::unique_ptr<ScanSession> Open(const std::string& device);

  struct Library;

 private:
  std::unique_ptr<Library> library_;
};

// One open device. Scan() may run on a worker thread while Cancel() is
// called from another.
class ScanSession {
 public:
  ScanSession(Scanner::Library& library, void* handle);
  ~ScanSession();
  ScanSession(const ScanSession&) = delete;
  ScanSession& operator=(const ScanSession&) = delete;

  ScanChoices Choices();
  // Sets the mode, then the resolution (a mode can change the resolutions
  // offered). Throws EScanError.
  void Apply(const ScanRequest& request);
  // Scans one picture and returns it as a packed bitmap (io/scan_image.h).
  // `progress` gets 0..100 as data arrives, -1 while the length of the
  // picture is unknown (hand scanners). Throws EAbort when cancelled,
  // EScanError when the device fails, EInvalidGraphic when what it sends is
  // beyond the limits.
  std::vector<uint8_t> Scan(const std::function<void(int percent)>& progress,
                            const ImageLimits& limits = {});
  // Asks the running scan to stop (or the coming one, when it has not
  // begun yet); safe from any thread.
  void Cancel();

 private:
  int FindOption(const char* name);
  int CurrentResolution(int option);

  Scanner::Library& library_;
  void* handle_;
  std::atomic<bool> cancelled_{false};
};

}  // namespace qvx
