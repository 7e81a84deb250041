// The two small windows of scanning: choosing the scanner (Select Source)
// and, since SANE devices bring no window of their own, the resolution and
// colour mode of one scan.
#pragma once

#include <QDialog>
#include <optional>
#include <string>
#include <vector>

#include "io/scanner.h"

class QComboBox;
class QListWidget;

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

}  // namespace qvx

namespace qvx {

// The texts of the scanning commands.
inline constexpr const char* kNoScannerInterface = "No scanner interface is installed.";
inline constexpr const char* kUnableToAcquire = "Unable to acquire image";
inline constexpr const char* kCannotStoreAcquired =
    "Unable to write a temporary file for acquired image storing.";

}  // namespace qvx
