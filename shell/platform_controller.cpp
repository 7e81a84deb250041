/*
 * Connects five commands of the main window to scanning, bitmap export, mail and a menu of desktop
 * programs. The constructor binds the commands; the Scanner is made only when first needed, and
 * the chosen source, its caption and a private hand-over folder are kept between calls. Acquiring
 * depends on a source having been chosen: without one, it runs the source selection instead. Files
 * handed to mail or to other programs go into the hand-over folder and are registered with the
 * workspace rules as temporary; the destructor removes the folder and everything left in it.
 */
#include "shell/platform_controller.h"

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
#include "shell/main_window_link.h"
#include "shell/document_windows.h"
#include "shell/scan_dialogs.h"

namespace qvx {

namespace {

QString FromPath(const std::filesystem::path& path) {
  return QString::fromStdString(path.string());
}

// An icon value beginning with '/' is read as a file path; any other value is a theme name, with
// the generic executable icon when the theme has no such name.
QIcon ApplicationIcon(const DesktopApplication& app) {
  const QString icon = QString::fromStdString(app.icon);
  if (icon.startsWith(QLatin1Char('/'))) return QIcon(icon);
  return QIcon::fromTheme(icon, QIcon::fromTheme(QStringLiteral("application-x-executable")));
}

// A menu entry that is no command, found by its caption in the menu bar.
QAction* MenuItemCaptioned(QMenuBar* bar, const QString& caption) {
  // Searches one level of submenus and returns the first item whose caption matches exactly,
  // including its '&'.
  for (QAction* top : bar->actions())
    if (QMenu* menu = top->menu())
      for (QAction* item : menu->actions())
        if (item->text() == caption) return item;
  return nullptr;
}

}  // namespace

PlatformController::PlatformController(QWidget& owner, CommandActions& commands,
                                       MainWindowLink& window, DocumentWindows& documents,
                                       TAppSettings& settings)
    : owner_(owner), window_(window), documents_(documents), settings_(settings) {
  launcher_ = new ProgramLauncher(this);
  commands.Bind(TCommand::FileSelSourceAction, [this] { SelectScanSource(); });
  commands.Bind(TCommand::FileAcquireAction, [this] { AcquireImage(); });
  commands.Bind(TCommand::FileExportBMPAction, [this] { ExportBitmap(); });
  commands.Bind(TCommand::FileMailAction, [this] { MailActiveImage(); });
  commands.Bind(TCommand::FileSysMenuAction, [this] { ShowSystemMenu(); });
}

PlatformController::~PlatformController() {
  std::error_code ignored;
  // Removal errors go into `ignored`, so the destructor never throws; an empty path means the
  // folder was never made and nothing is removed.
  if (!hand_over_folder_.empty()) std::filesystem::remove_all(hand_over_folder_, ignored);
}

std::filesystem::path PlatformController::HandOverFolder() {
  if (hand_over_folder_.empty()) {
    // A folder of our own: the files keep their plain names (the mail
    // program shows them) without anyone else being able to claim them.
    std::string pattern = (SystemTemporaryFolder() / "quorvex-XXXXXX").string();
    // mkdtemp replaces the trailing XXXXXX in place and makes the folder for this user alone; the
    // path is kept only if that succeeds.
    if (::mkdtemp(pattern.data())) hand_over_folder_ = pattern;
  }
  // When mkdtemp fails the shared temporary folder is used, and the next call tries to make a
  // folder again.
  return hand_over_folder_.empty() ? SystemTemporaryFolder() : hand_over_folder_;
}

// --- Scanning ------------------------------------------------------------------------------

void PlatformController::SelectScanSource() {
  if (!scanner_) scanner_ = std::make_unique<Scanner>();
  std::vector<ScanDevice> devices;
  try {
    if (scanner_->Available()) {
      QApplication::setOverrideCursor(Qt::WaitCursor);  // drivers probe their ports
      devices = scanner_->Devices();
      // The wait cursor is only put back on the normal path here; the catch below does the same
      // when Devices throws.
      QApplication::restoreOverrideCursor();
    }
  } catch (const EScanError& error) {
    QApplication::restoreOverrideCursor();
    ShowWarning(&owner_, QString::fromUtf8(error.what()));
    return;
  }
  // An empty list covers both a missing scanner interface and one that found no device.
  if (devices.empty()) {
    ShowWarning(&owner_, QString::fromUtf8(kNoScannerInterface));
    return;
  }
  if (std::optional<std::string> chosen = RunSelectSourceDialog(&owner_, devices, source_)) {
    source_ = *chosen;
    // Only the chosen name is returned, so the caption is taken from the device with that name.
    for (const ScanDevice& device : devices)
      if (device.name == *chosen) source_caption_ = DeviceCaption(device);
    // Setting this flag lets AcquireImage go on to scanning instead of asking for a source.
    documents_.WorkspaceRules().flags().twain_source_chosen = true;
  }
}

void PlatformController::AcquireImage() {
  if (!scanner_) scanner_ = std::make_unique<Scanner>();
  if (!scanner_->Available()) {
    ShowWarning(&owner_, QString::fromUtf8(kNoScannerInterface));
    return;
  }
  if (!documents_.WorkspaceRules().flags().twain_source_chosen) {
    // With no source chosen yet, this call only runs the selection, so Acquire has to be chosen
    // again to scan.
    SelectScanSource();
    return;
  }
  std::vector<uint8_t> packed;
  try {
    std::unique_ptr<ScanSession> session = scanner_->Open(source_);
    const std::optional<ScanRequest> request =
        RunScanDialog(&owner_, source_caption_, session->Choices());
    // A cancelled scan dialog ends here quietly, with the session still closed by its unique_ptr.
    if (!request) return;
    session->Apply(*request);
    // The progress window is modal: the main window takes no input meanwhile.
    ScanProgressDialog progress(&owner_, *session);
    packed = progress.Run();
  } catch (const EAbort&) {
    return;  // the person cancelled: nothing to say
  } catch (const std::exception& error) {
    ShowWarning(&owner_, QString::fromUtf8(kUnableToAcquire) + QLatin1Char('\n') +
                             QString::fromUtf8(error.what()));
    return;
  }
  window_.BringToFront();
  OpenAcquiredImage(packed);
}

// The scan goes through a BMP file, as a picture from any file does, and
// the file is gone again once the document holds the picture.
void PlatformController::OpenAcquiredImage(std::vector<uint8_t>& packed_bitmap) {
  std::filesystem::path file;
  try {
    file = CreateUniqueFile(SystemTemporaryFolder(), "TLW", ".BMP");
    WriteNativeImageToFile(packed_bitmap, file);
    // Swapping with an empty vector frees the scan's memory as soon as the file holds it, before
    // the document loads a second copy.
    std::vector<uint8_t>().swap(packed_bitmap);
    documents_.OpenDocument(file.string());
  } catch (const std::exception&) {
    // When CreateUniqueFile itself throws, `file` is still empty and the message ends with an
    // empty path.
    ShowWarning(&owner_,
                QString::fromUtf8(kCannotStoreAcquired) + QStringLiteral("\r\n") + FromPath(file));
  }
  std::error_code ignored;
  // The file is removed on success and on failure alike; the document already holds the picture.
  if (!file.empty()) std::filesystem::remove(file, ignored);
}

// --- Export, mail, the System Menu ----------------------------------------------------------

void PlatformController::ExportBitmap() {
  TImageForm* form = documents_.ActiveDocument();
  if (!form) return;
  QFileDialog dialog(&owner_, QStringLiteral("Export To..."),
                     QString::fromStdString(settings_.ExportDir),
                     QStringLiteral("Windows Bitmap (*.bmp)"));
  dialog.setObjectName(QStringLiteral("ExportDialog"));
  // Qt's own dialog, found by its object name "ExportDialog", so that it behaves the same on every
  // desktop.
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  // A typed name without an ending gets ".bmp" added.
  dialog.setDefaultSuffix(QStringLiteral("bmp"));
  // Only the base name is proposed: "photo.jpg" becomes "photo", and the default suffix then makes
  // it "photo.bmp".
  dialog.selectFile(QFileInfo(QString::fromStdString(form->Path())).completeBaseName());
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
  const QString file = dialog.selectedFiles().front();
  // The folder is remembered before the export runs, so it is kept even if the export fails.
  settings_.ExportDir = QFileInfo(file).absolutePath().toStdString();
  form->Document().ExportBitmap(file.toStdString());
}

void PlatformController::MailActiveImage() {
  TImageForm* form = documents_.ActiveDocument();
  // A busy document is skipped quietly, with no message.
  if (!form || form->Document().Busy()) return;
  // The callback registers every file the mail code writes as temporary with the workspace rules.
  const MailContext context{&owner_, Launcher(), HandOverFolder(), [this](const std::string& path) {
                              documents_.WorkspaceRules().AddTemporaryFile(path);
                            }};
  MailImage(context, form->Document(), settings_.EmailMethod);
}

void PlatformController::ShowSystemMenu() {
  TImageForm* form = documents_.ActiveDocument();
  if (!form || form->Document().Busy()) return;
  const std::filesystem::path file = HandOverFolder() / AttachmentName(form->Path());
  // On failure the document shows its own message, so none is added here.
  if (!form->Document().Save(file.string(), true)) return;  // the document said why
  documents_.WorkspaceRules().AddTemporaryFile(file.string());
  const std::vector<DesktopApplication> apps =
      ApplicationsForMimeType("image/jpeg", XdgFoldersFromEnvironment());
  QMenu menu(&owner_);
  menu.setObjectName(QStringLiteral("SystemMenu"));
  for (size_t i = 0; i < apps.size(); ++i)
    menu.addAction(ApplicationIcon(apps[i]),
                   QStringLiteral("Open with %1").arg(QString::fromStdString(apps[i].name)))
        ->setData(static_cast<int>(i));
  if (apps.empty())
    menu.addAction(QStringLiteral("No application for JPEG pictures was found"))->setEnabled(false);
  QAction* chosen = menu.exec(QCursor::pos());
  if (!chosen || !chosen->data().isValid()) return;
  const DesktopApplication& app = apps[static_cast<size_t>(chosen->data().toInt())];
  QStringList arguments;
  for (const std::string& argument : ExpandExec(app, file.string()))
    arguments << QString::fromStdString(argument);
  const QString name = QString::fromStdString(app.name);
  // An empty command line is treated like a program that is not installed.
  switch (arguments.isEmpty() ? LaunchResult::kMissing : Launcher().Start(arguments)) {
    case LaunchResult::kStarted: return;
    case LaunchResult::kMissing:
      ShowWarning(&owner_, QStringLiteral("Cannot start %1: its program \"%2\" is not installed.")
                               .arg(name, arguments.value(0)));
      return;
    case LaunchResult::kNotStarted:
      ShowWarning(&owner_, QStringLiteral("Cannot start %1.").arg(name));
      return;
  }
}

// --- The maker's addresses ------------------------------------------------------------------

void PlatformController::BindMakerMenuItems(QMenuBar* bar) {
  // The caption is kept as UTF-8 text to match menu captions, and the address is kept as
  // ready-made URL text.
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
  for (const Item& item : items) {
    QAction* action = MenuItemCaptioned(bar, QString::fromUtf8(item.caption));
    // Items that this menu bar does not have are skipped.
    if (!action) continue;
    action->setEnabled(true);
    // Each handler captures its own copy of the address, so the loop's item is not referenced
    // after the loop ends.
    connect(action, &QAction::triggered, this, [this, address = item.address] {
      // openUrl returns false when no program handles the URL, for example a mailto: link with no
      // mail program, and a warning naming the address is shown.
      if (!QDesktopServices::openUrl(QUrl(address)))
        ShowWarning(&owner_, QStringLiteral("No program to open %1 was found.").arg(address));
    });
  }
}

}  // namespace qvx
