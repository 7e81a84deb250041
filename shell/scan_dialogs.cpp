/*
 * Builds the scanning windows: a device list that gives back the chosen device's name, a form of
 * resolution and colour mode that gives back a ScanRequest, and a progress window that runs the
 * scan on a worker thread. RunSelectSourceDialog and RunScanDialog run their dialog modally and
 * return no value when it is not accepted. The progress window shares percent_ and done_ with the
 * worker through atomics, and a 50 ms timer reads them on the GUI thread. The window closes only
 * once done_ is set, so the join in Run comes after the worker has finished.
 */
#include "shell/scan_dialogs.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <exception>
#include <thread>

#include "shell/dialog_support.h"

namespace qvx {

QString DeviceCaption(const ScanDevice& device) {
  // Vendor and model are joined by a space and then trimmed, so a vendor "A" with an empty model
  // gives "A". When both are empty the device name is used instead.
  QString caption = QString::fromStdString(device.vendor + " " + device.model).trimmed();
  if (caption.isEmpty()) caption = QString::fromStdString(device.name);
  if (!device.type.empty())
    caption += QStringLiteral(" (%1)").arg(QString::fromStdString(device.type));
  return caption;
}

SelectSourceDialog::SelectSourceDialog(QWidget* parent, const std::vector<ScanDevice>& devices,
                                       const std::string& current)
    : QDialog(parent), devices_(devices) {
  setObjectName(QStringLiteral("SelectSourceDialog"));
  setWindowTitle(QStringLiteral("Select Source"));
  auto* column = new QVBoxLayout(this);
  column->addWidget(new QLabel(QStringLiteral("&Sources:"), this));
  list_ = new QListWidget(this);
  list_->setObjectName(QStringLiteral("SourceList"));
  // Items are added in the order of devices_, so a list row is an index into devices_, and Chosen
  // depends on that.
  for (const ScanDevice& device : devices_) {
    auto* item = new QListWidgetItem(
        QIcon::fromTheme(QStringLiteral("scanner")),
        DeviceCaption(device) + QLatin1Char('\n') + QString::fromStdString(device.name), list_);
    item->setToolTip(QString::fromStdString(device.name));
  }
  // The label was the first widget added to column, so item 0 is that label; as the list's buddy,
  // its & shortcut moves focus to the list.
  static_cast<QLabel*>(column->itemAt(0)->widget())->setBuddy(list_);
  int row = 0;
  // If several devices match current, the last one wins; with no match the first row is selected.
  for (size_t i = 0; i < devices_.size(); ++i)
    if (devices_[i].name == current) row = static_cast<int>(i);
  list_->setCurrentRow(row);
  column->addWidget(list_, 1);
  QDialogButtonBox* buttons =
      MakeDialogButtons(this, QStringLiteral("&Select"), QStringLiteral("Cancel"), false);
  column->addWidget(buttons);
  connect(list_, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
  resize(380, 260);
}

std::string SelectSourceDialog::Chosen() const {
  const int row = list_->currentRow();
  // A row of -1 means nothing is selected, for instance when the list is empty; an empty name then
  // stands for no choice.
  return row >= 0 && row < static_cast<int>(devices_.size())
             ? devices_[static_cast<size_t>(row)].name
             : std::string();
}

std::optional<std::string> RunSelectSourceDialog(QWidget* parent,
                                                 const std::vector<ScanDevice>& devices,
                                                 const std::string& current) {
  SelectSourceDialog dialog(parent, devices, current);
  // An accepted dialog with no device chosen counts the same as Cancel.
  if (dialog.exec() != QDialog::Accepted || dialog.Chosen().empty()) return std::nullopt;
  return dialog.Chosen();
}

ScanDialog::ScanDialog(QWidget* parent, const QString& device_caption, const ScanChoices& choices)
    : QDialog(parent) {
  setObjectName(QStringLiteral("ScanDialog"));
  setWindowTitle(QStringLiteral("Acquire"));
  auto* column = new QVBoxLayout(this);
  auto* device = new QLabel(device_caption, this);
  device->setObjectName(QStringLiteral("DeviceLabel"));
  QFont bold = device->font();
  bold.setBold(true);
  device->setFont(bold);
  column->addWidget(device);
  column->addSpacing(6);
  auto* form = new QFormLayout;
  resolution_ = new QComboBox(this);
  resolution_->setObjectName(QStringLiteral("ResolutionCombo"));
  // Each item keeps its dpi as item data, which Request reads back. If choices.resolution is not
  // in the list, the first item added stays current.
  for (int dpi : choices.resolutions) {
    resolution_->addItem(QStringLiteral("%1 dpi").arg(dpi), dpi);
    if (dpi == choices.resolution) resolution_->setCurrentIndex(resolution_->count() - 1);
  }
  // A single choice is shown but cannot be changed.
  resolution_->setEnabled(resolution_->count() > 1);
  form->addRow(QStringLiteral("&Resolution:"), resolution_);
  mode_ = new QComboBox(this);
  mode_->setObjectName(QStringLiteral("ModeCombo"));
  for (const std::string& mode : choices.modes) {
    mode_->addItem(QString::fromStdString(mode));
    if (mode == choices.mode) mode_->setCurrentIndex(mode_->count() - 1);
  }
  mode_->setEnabled(mode_->count() > 1);
  form->addRow(QStringLiteral("&Colour mode:"), mode_);
  column->addLayout(form);
  column->addStretch(1);
  column->addWidget(
      MakeDialogButtons(this, QStringLiteral("&Scan"), QStringLiteral("Cancel"), false));
  setMinimumWidth(300);
}

ScanRequest ScanDialog::Request() const {
  ScanRequest request;
  // When a combo is empty, the matching request field keeps its default value.
  if (resolution_->count() > 0) request.resolution = resolution_->currentData().toInt();
  if (mode_->count() > 0) request.mode = mode_->currentText().toStdString();
  return request;
}

std::optional<ScanRequest> RunScanDialog(QWidget* parent, const QString& device_caption,
                                         const ScanChoices& choices) {
  ScanDialog dialog(parent, device_caption, choices);
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  return dialog.Request();
}

// --- The scan's progress ---------------------------------------------------------------------

ScanProgressDialog::ScanProgressDialog(QWidget* parent, ScanSession& session)
    : QProgressDialog(QStringLiteral("Scanning..."), QStringLiteral("Cancel"), 0, 100, parent),
      session_(session) {
  setObjectName(QStringLiteral("ScanProgress"));
  setWindowTitle(QStringLiteral("Acquire"));
  setWindowModality(Qt::ApplicationModal);
  // With these off, reaching 100 neither closes nor resets the window; only ShowProgress closes
  // it.
  setAutoClose(false);
  setAutoReset(false);
  setMinimumDuration(0);
  // The bar is set directly: the dialog's own setValue runs the event loop of a modal window.
  bar_ = new QProgressBar(this);
  bar_->setRange(0, 100);
  setBar(bar_);
  // Cancel only asks: the window closes once the scan has ended, not before.
  disconnect(this, &QProgressDialog::canceled, this, nullptr);
  connect(this, &QProgressDialog::canceled, this, &ScanProgressDialog::RequestStop);
  poll_ = new QTimer(this);
  poll_->setInterval(50);
  connect(poll_, &QTimer::timeout, this, &ScanProgressDialog::ShowProgress);
}

std::vector<uint8_t> ScanProgressDialog::Run() {
  std::vector<uint8_t> result;
  std::exception_ptr failure;
  // The worker writes result and failure through references. They are read only after join, and
  // done_ is set last, after both have been written.
  std::thread worker([this, &result, &failure] {
    try {
      result = session_.Scan([this](int p) { percent_ = p; });
    } catch (...) {
      failure = std::current_exception();
    }
    done_ = true;
  });
  poll_->start();
  // Returns only through ShowProgress's done(Accepted), because reject is overridden to ask for a
  // stop.
  exec();
  // The window closed because the worker set its last flag: this join does not wait.
  worker.join();
  poll_->stop();
  if (failure) std::rethrow_exception(failure);
  return result;
}

// Escape and closing the window come here too, so exec keeps running until the scan has ended.
void ScanProgressDialog::reject() { RequestStop(); }

void ScanProgressDialog::RequestStop() {
  // Only the first request calls Cancel on the session; later clicks do nothing.
  if (stopping_) return;
  stopping_ = true;
  session_.Cancel();
}

void ScanProgressDialog::ShowProgress() {
  // done_ is checked before stopping_, so the window still closes after a cancelled scan.
  if (done_) {
    QDialog::done(QDialog::Accepted);
    return;
  }
  if (stopping_) return;
  const int p = percent_;
  // A negative percent switches the bar to an endless busy display.
  if (p < 0)
    bar_->setRange(0, 0);  // a picture of unknown length: just busy
  else
    bar_->setValue(p);
}

}  // namespace qvx
