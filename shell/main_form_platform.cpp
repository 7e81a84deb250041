// Scanning (Select Source, Acquire), the BMP export, Mail Image, the System
// Menu, and the help menu's messages to the maker and its web site.
#include <stdlib.h>

#include <QApplication>
#include <QCursor>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>
#include <QUrl>

#include "io/maker.h"
#include "io/mime_message.h"
#include "io/scan_image.h"
#include "io/scanner.h"
#include "io/temporary_file.h"
#include "shell/desktop_apps.h"
#include "shell/external_programs.h"
#include "shell/image_form.h"
#include "shell/info_cbox_form.h"
#include "shell/mail.h"
#include "shell/main_form.h"
#include "shell/scan_dialogs.h"

namespace qvx {

// Holds what the platform commands share: the scanner, the chosen source, the program launcher and
// the private hand-over folder. BindPlatformCommands creates it, so every accessor below assumes
// it exists.
struct TMainForm::PlatformState {
  // Created by whichever of SelectScanSource and AcquireImage runs first; both check for it.
  std::unique_ptr<Scanner> scanner;  // loaded when a scanning command first runs
  std::string source;                // the device Select Source chose
  QString source_caption;            // and how the person knows it
  // Not deleted by this struct; BindPlatformCommands creates it with the main window passed to its
  // constructor.
  ProgramLauncher* launcher = nullptr;
  // Stays empty until HandOverFolder first creates the folder.
  std::filesystem::path hand_over_folder;

  // Removes the folder and everything in it through the error_code overload, so a failed removal
  // neither throws out of a destructor nor stops the rest of the teardown.
  ~PlatformState() {
    std::error_code ignored;
    if (!hand_over_folder.empty()) std::filesystem::remove_all(hand_over_folder, ignored);
  }
};

// Defined here, where PlatformState is a complete type, so the owning pointer in the header can
// name a type declared there only.
void TMainForm::PlatformStateDeleter::operator()(PlatformState* state) const { delete state; }

namespace {

QString FromPath(const std::filesystem::path& path) {
  return QString::fromStdString(path.string());
}

// An icon beginning with '/' is an absolute file path. Anything else is a theme name, and the
// generic executable icon is used when the theme lacks it.
QIcon ApplicationIcon(const DesktopApplication& app) {
  const QString icon = QString::fromStdString(app.icon);
  if (icon.startsWith(QLatin1Char('/'))) return QIcon(icon);
  return QIcon::fromTheme(icon, QIcon::fromTheme(QStringLiteral("application-x-executable")));
}

// A menu entry that is no command, found by its caption in the menu bar.
QAction* MenuItemCaptioned(QMenuBar* bar, const QString& caption) {
  // Looks one level deep only, at the direct items of each top menu, and not at submenus. Captions
  // must match exactly, '&' marker included, and the first match wins.
  for (QAction* top : bar->actions())
    if (QMenu* menu = top->menu())
      for (QAction* item : menu->actions())
        if (item->text() == caption) return item;
  return nullptr;
}

}  // namespace

// Must run before any accessor below. reset deletes an earlier state, and with it that state's
// folder.
void TMainForm::BindPlatformCommands() {
  platform_.reset(new PlatformState);
  platform_->launcher = new ProgramLauncher(this);
  commands_->Bind(TCommand::FileSelSourceAction, [this] { SelectScanSource(); });
  commands_->Bind(TCommand::FileAcquireAction, [this] { AcquireImage(); });
  commands_->Bind(TCommand::FileExportBMPAction, [this] { ExportBitmap(); });
  commands_->Bind(TCommand::FileMailAction, [this] { MailActiveImage(); });
  commands_->Bind(TCommand::FileSysMenuAction, [this] { ShowSystemMenu(); });
  BindMakerMenuItems();
}

ProgramLauncher& TMainForm::Launcher() { return *platform_->launcher; }

std::string TMainForm::ScanSource() const { return platform_->source; }

// Created on the first call. mkdtemp rewrites the XXXXXX in place, which is why a mutable string's
// data() is passed. If it fails, the field stays empty, this call falls back to the shared
// temporary folder, and the next call tries again.
std::filesystem::path TMainForm::HandOverFolder() {
  if (platform_->hand_over_folder.empty()) {
    // A folder of our own: the files keep their plain names (the mail
    // program shows them) without anyone else being able to claim them.
    std::string pattern = (SystemTemporaryFolder() / "quorvex-XXXXXX").string();
    if (::mkdtemp(pattern.data())) platform_->hand_over_folder = pattern;
  }
  return platform_->hand_over_folder.empty() ? SystemTemporaryFolder()
                                             : platform_->hand_over_folder;
}

// --- Scanning ------------------------------------------------------------------------------

void TMainForm::SelectScanSource() {
  if (!platform_->scanner) platform_->scanner = std::make_unique<Scanner>();
  std::vector<ScanDevice> devices;
  try {
    if (platform_->scanner->Available()) {
      // The override cursor must be restored on the normal path and in the catch, or the wait
      // cursor would stay after an error.
      QApplication::setOverrideCursor(Qt::WaitCursor);  // drivers probe their ports
      devices = platform_->scanner->Devices();
      QApplication::restoreOverrideCursor();
    }
  } catch (const EScanError& error) {
    QApplication::restoreOverrideCursor();
    ShowWarning(this, QString::fromUtf8(error.what()));
    return;
  }
  // An unavailable scanner and a scanner with no devices both end here with the same warning.
  if (devices.empty()) {
    ShowWarning(this, QString::fromUtf8(kNoScannerInterface));
    return;
  }
  // The current source is offered as the preselection. An empty result means the dialog was
  // cancelled, and the source stays as it was.
  if (std::optional<std::string> chosen = RunSelectSourceDialog(this, devices, platform_->source)) {
    platform_->source = *chosen;
    // The caption comes from the device whose name matches. If none matches, the previous caption
    // stays.
    for (const ScanDevice& device : devices)
      if (device.name == *chosen) platform_->source_caption = DeviceCaption(device);
    // Kept in the workspace flags; AcquireImage reads it to decide whether a source still has to
    // be chosen.
    workspace_->flags().twain_source_chosen = true;
  }
}

void TMainForm::AcquireImage() {
  if (!platform_->scanner) platform_->scanner = std::make_unique<Scanner>();
  if (!platform_->scanner->Available()) {
    ShowWarning(this, QString::fromUtf8(kNoScannerInterface));
    return;
  }
  // Without a chosen source, Acquire only runs Select Source; the person then chooses Acquire
  // again.
  if (!workspace_->flags().twain_source_chosen) {
    SelectScanSource();
    return;
  }
  std::vector<uint8_t> packed;
  try {
    // The session lives only inside the try block, so it has ended before the picture is opened.
    std::unique_ptr<ScanSession> session = platform_->scanner->Open(platform_->source);
    const std::optional<ScanRequest> request =
        RunScanDialog(this, platform_->source_caption, session->Choices());
    // A cancelled scan dialog ends quietly, like EAbort below.
    if (!request) return;
    session->Apply(*request);
    packed = ScanWithProgress(*session);
  } catch (const EAbort&) {
    return;  // the person cancelled: nothing to say
  } catch (const std::exception& error) {
    ShowWarning(this, QString::fromUtf8(kUnableToAcquire) + QLatin1Char('\n') +
                          QString::fromUtf8(error.what()));
    return;
  }
  BringToFront();
  OpenAcquiredImage(packed);
}

// Scans on a worker thread while a progress window offers Cancel; the
// window is modal, so the main window takes no input meanwhile.
std::vector<uint8_t> TMainForm::ScanWithProgress(ScanSession& session) {
  ScanProgressDialog progress(this, session);
  return progress.Run();
}

// The scan goes through a BMP file, as a picture from any file does, and
// the file is gone again once the document holds the picture.
void TMainForm::OpenAcquiredImage(std::vector<uint8_t>& packed_bitmap) {
  std::filesystem::path file;
  try {
    // A fresh name in the system temporary folder with the "TLW" prefix and the ".BMP" suffix.
    file = CreateUniqueFile(SystemTemporaryFolder(), "TLW", ".BMP");
    WriteNativeImageToFile(packed_bitmap, file);
    // Swapping with an empty vector releases the buffer's memory, which clear would keep, before
    // the document loads its own copy. The caller's vector is left empty.
    std::vector<uint8_t>().swap(packed_bitmap);
    OpenDocument(file.string());
  } catch (const std::exception&) {
    // If CreateUniqueFile itself threw, file is still empty and the message ends without a path.
    ShowWarning(this,
                QString::fromUtf8(kCannotStoreAcquired) + QStringLiteral("\r\n") + FromPath(file));
  }
  // Runs after success too, since the document has already read the file. The error_code form
  // ignores a file that is already gone.
  std::error_code ignored;
  if (!file.empty()) std::filesystem::remove(file, ignored);
}

// --- Export, mail, the System Menu ----------------------------------------------------------

void TMainForm::ExportBitmap() {
  TImageForm* form = ActiveDocument();
  if (!form) return;
  // Starts in the folder of the last export.
  QFileDialog dialog(this, QStringLiteral("Export To..."),
                     QString::fromStdString(settings_.ExportDir),
                     QStringLiteral("Windows Bitmap (*.bmp)"));
  dialog.setObjectName(QStringLiteral("ExportDialog"));
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  // Appended when the typed name has no suffix.
  dialog.setDefaultSuffix(QStringLiteral("bmp"));
  // Proposes the document's name without its last suffix: "a.b.jpg" becomes "a.b".
  dialog.selectFile(QFileInfo(QString::fromStdString(form->Path())).completeBaseName());
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
  const QString file = dialog.selectedFiles().front();
  // The folder is remembered as soon as it is chosen, before the export itself runs.
  settings_.ExportDir = QFileInfo(file).absolutePath().toStdString();
  form->Document().ExportBitmap(file.toStdString());
}

void TMainForm::MailActiveImage() {
  TImageForm* form = ActiveDocument();
  // A busy document makes the command do nothing, without a message.
  if (!form || form->Document().Busy()) return;
  // The callback lets the mail code register each file it writes with the workspace's list of
  // temporary files.
  const MailContext context{this, Launcher(), HandOverFolder(), [this](const std::string& path) {
                              workspace_->AddTemporaryFile(path);
                            }};
  MailImage(context, form->Document(), settings_.EmailMethod);
}

void TMainForm::ShowSystemMenu() {
  TImageForm* form = ActiveDocument();
  if (!form || form->Document().Busy()) return;
  const std::filesystem::path file = HandOverFolder() / AttachmentName(form->Path());
  if (!form->Document().Save(file.string(), true)) return;  // the document said why
  workspace_->AddTemporaryFile(file.string());
  const std::vector<DesktopApplication> apps =
      ApplicationsForMimeType("image/jpeg", XdgFoldersFromEnvironment());
  QMenu menu(this);
  menu.setObjectName(QStringLiteral("SystemMenu"));
  // Each entry carries its index into apps as data, so the chosen action maps back to its
  // application. The disabled placeholder carries none.
  for (size_t i = 0; i < apps.size(); ++i)
    menu.addAction(ApplicationIcon(apps[i]),
                   QStringLiteral("Open with %1").arg(QString::fromStdString(apps[i].name)))
        ->setData(static_cast<int>(i));
  if (apps.empty())
    menu.addAction(QStringLiteral("No application for JPEG pictures was found"))->setEnabled(false);
  QAction* chosen = menu.exec(QCursor::pos());
  // Null when the menu is dismissed; no data means the placeholder or a foreign action.
  if (!chosen || !chosen->data().isValid()) return;
  const DesktopApplication& app = apps[static_cast<size_t>(chosen->data().toInt())];
  QStringList arguments;
  for (const std::string& argument : ExpandExec(app, file.string()))
    arguments << QString::fromStdString(argument);
  const QString name = QString::fromStdString(app.name);
  // An empty expansion is treated like a missing program; arguments.value(0) then yields an empty
  // name in the message.
  switch (arguments.isEmpty() ? LaunchResult::kMissing : Launcher().Start(arguments)) {
    case LaunchResult::kStarted: return;
    case LaunchResult::kMissing:
      ShowWarning(this, QStringLiteral("Cannot start %1: its program \"%2\" is not installed.")
                            .arg(name, arguments.value(0)));
      return;
    case LaunchResult::kNotStarted:
      ShowWarning(this, QStringLiteral("Cannot start %1.").arg(name));
      return;
  }
}

// --- The maker's addresses ------------------------------------------------------------------

void TMainForm::BindMakerMenuItems() {
  struct Item {
    const char* caption;
    QString address;
  };
  const Item items[] = {
      {"&Support...", QStringLiteral("mailto:") + QString::fromUtf8(maker::kSupportAddress)},
      {"&Feedback...", QStringLiteral("mailto:") + QString::fromUtf8(maker::kFeedbackAddress)},
      {"T&ell My Friends...", QStringLiteral("mailto:")},
      {"&Web Site...", QString::fromUtf8(maker::kWebSite)},
  };
  // Captions that are not found are skipped. The ones that are found are enabled here, since no
  // command table drives them.
  for (const Item& item : items) {
    QAction* action = MenuItemCaptioned(menuBar(), QString::fromUtf8(item.caption));
    if (!action) continue;
    action->setEnabled(true);
    // The address is captured by value, because items ends with this function while the connection
    // lasts.
    connect(action, &QAction::triggered, this, [this, address = item.address] {
      // openUrl reports false when no program handles the address, mailto included.
      if (!QDesktopServices::openUrl(QUrl(address)))
        ShowWarning(this, QStringLiteral("No program to open %1 was found.").arg(address));
    });
  }
}

}  // namespace qvx
