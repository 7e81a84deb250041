// The two small windows of scanning: choosing the scanner (Select Source)
// and, since SANE devices bring no window of their own, the resolution and
// colour mode of one scan.
#pragma once

#include <QDialog>
#include <QProgressDialog>
#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "io/scanner.h"

class QComboBox;
class QListWidget;
class QProgressBar;
class QTimer;

namespace qvx {

// The device list; OK takes the selected device (a double click too).
class SelectSourceDialog : public QDialog {
  Q_OBJECT
 public:
  SelectSourceDialog(QWidget* parent, const std::vector<ScanDevice>& devices,
                     const std::string& current);
  std::string Chosen() const;

 private:
  QListWidget* list_ = nullptr;
  std::vector<ScanDevice> devices_;
};

// What a device shows in the list: "Vendor Model (type)", and its name below.
QString DeviceCaption(const ScanDevice& device);

std::optional<std::string> RunSelectSourceDialog(QWidget* parent,
                                                 const std::vector<ScanDevice>& devices,
                                                 const std::string& current);

// Resolution and colour mode, started at the device's own values.
class ScanDialog : public QDialog {
  Q_OBJECT
 public:
  ScanDialog(QWidget* parent, const QString& device_caption, const ScanChoices& choices);
  ScanRequest Request() const;

 private:
  QComboBox* resolution_ = nullptr;
  QComboBox* mode_ = nullptr;
};

std::optional<ScanRequest> RunScanDialog(QWidget* parent, const QString& device_caption,
                                         const ScanChoices& choices);

// The progress of one scan, which runs on a worker thread while this modal window shows.
// Cancel (the button, Escape or closing the window) asks the scan to stop; the window stays
// until the scan has ended and then closes itself, so nothing ever waits for the worker.
class ScanProgressDialog : public QProgressDialog {
  Q_OBJECT
 public:
  ScanProgressDialog(QWidget* parent, ScanSession& session);
  // Shows the window for the length of the scan; returns the scanned picture, or throws
  // what the scan threw (EAbort after Cancel).
  std::vector<uint8_t> Run();

  void reject() override;

 private:
  void RequestStop();
  void ShowProgress();

  ScanSession& session_;
  QProgressBar* bar_ = nullptr;
  QTimer* poll_ = nullptr;
  std::atomic<int> percent_{0};
  std::atomic<bool> done_{false};
  bool stopping_ = false;
};

}  // namespace qvx

namespace qvx {

// The texts of the scanning commands.
inline constexpr const char* kNoScannerInterface = "No scanner interface is installed.";
inline constexpr const char* kUnableToAcquire = "Unable to acquire image";
inline constexpr const char* kCannotStoreAcquired =
    "Unable to write a temporary file for acquired image storing.";

}  // namespace qvx
