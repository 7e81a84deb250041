/*
 * Maps help topic numbers to pages of a local HTML manual in the program's data folder and opens
 * them in the desktop's browser. A folder counts as the manual only if it holds index.html, and
 * any topic missing from the table falls back to that page. The Show functions warn when the
 * manual or a browser is missing, and the two attach functions wire dialog Help buttons and the
 * menu's Help Topics items to them.
 */
#include "shell/help.h"

#include <QAction>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <functional>

#include "io/data_folder.h"
#include "shell/info_cbox_form.h"

namespace qvx {
namespace {

constexpr const char* kContentsPage = "index.html";

constexpr THelpTopicPlace kTopicPlaces[] = {
    {kHelpContentsTopic, kContentsPage},
    {kHelpKeywordIndexTopic, "keywords.html"},
    {kToolbarHelpTopic, "main-window.html#toolbars"},
    {kResizeHelpTopic, "dialogs.html#resize"},
    {kIntegrityMarksHelpTopic, "dialogs.html#integrity-marks"},
    {kPreferencesHelpTopic, "preferences.html#preferences"},
    {kProfileEditorHelpTopic, "profiles.html#profile-editor"},
    {kPictureInfoHelpTopic, "dialogs.html#open-dialog"},
    {kBatchOptionsHelpTopic, "batch.html#batch-options"},
    {kCommentHelpTopic, "dialogs.html#comment"},
    {kFaqHelpTopic, "faq.html#faq"},
};

// A linear search over the 11 entries; unknown topics get the contents page.
const char* PlaceOf(int topic) {
  for (const THelpTopicPlace& entry : kTopicPlaces)
    if (entry.topic == topic) return entry.place;
  return kContentsPage;
}

QString ManualFolderPath() {
  const std::filesystem::path data = ProgramDataFolder();
  // With no data folder the path is empty, which ManualIn treats as no manual.
  if (data.empty()) return {};
  return QString::fromStdString((data / kManualFolder).string());
}

}  // namespace

std::span<const THelpTopicPlace> HelpTopicPlaces() { return kTopicPlaces; }

QString ManualFolder() { return ManualIn(ManualFolderPath()); }

QString ManualIn(const QString& folder) {
  // The canonical path resolves links, so the URL points at the real folder.
  if (folder.isEmpty() || !QFileInfo(folder + '/' + kContentsPage).isFile()) return {};
  return QFileInfo(folder).canonicalFilePath();
}

QUrl HelpTopicUrl(const QString& folder, int topic) {
  const QString place = QString::fromLatin1(PlaceOf(topic));
  const qsizetype hash = place.indexOf('#');
  // "dialogs.html#resize" gives the file "dialogs.html" and the fragment "resize"; with no '#',
  // indexOf gives -1 and left(-1) keeps the whole name.
  QUrl url = QUrl::fromLocalFile(folder + '/' + place.left(hash));
  if (hash >= 0) url.setFragment(place.mid(hash + 1));
  return url;
}

void ShowHelp(QWidget* parent, int topic) { ShowHelpIn(parent, ManualFolderPath(), topic); }

void ShowHelpIn(QWidget* parent, const QString& folder, int topic) {
  const QString manual = ManualIn(folder);
  // The warning names the folder that was searched, since no canonical path exists.
  if (manual.isEmpty()) {
    ShowWarning(parent, QStringLiteral("The manual was not found. It is installed with the "
                                       "program, in the folder \"%1\".")
                            .arg(folder));
    return;
  }
  if (!QDesktopServices::openUrl(HelpTopicUrl(manual, topic)))
    ShowWarning(parent, QStringLiteral("No web browser could open the manual. Its pages are "
                                       "in the folder \"%1\".")
                            .arg(manual));
}

QDialogButtonBox* ConnectHelpButton(QDialogButtonBox* buttons, int topic) {
  // The button is found by object name and enabled only if such a child exists.
  if (auto* button = buttons->findChild<QPushButton*>(QStringLiteral("HelpButton")))
    button->setEnabled(true);
  QObject::connect(buttons, &QDialogButtonBox::helpRequested, buttons,
                   [buttons, topic] { ShowHelp(buttons->window(), topic); });
  return buttons;
}

void AttachHelpTopicsEntry(QMenuBar* bar, QObject* context, std::function<void(int)> open_topic) {
  for (QAction* menu_entry : bar->actions()) {
    QMenu* menu = menu_entry->menu();
    if (!menu) continue;
    for (QAction* item : menu->actions()) {
      // Items are matched by their exact text, ampersand included; each match in every top-level
      // menu opens the keyword index.
      if (item->text() != QStringLiteral("Help &Topics...")) continue;
      item->setEnabled(true);
      QObject::connect(item, &QAction::triggered, context,
                       [open_topic] { open_topic(kHelpKeywordIndexTopic); });
    }
  }
}

}  // namespace qvx
