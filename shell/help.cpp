#include "shell/help.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QUrl>

#include "shell/info_cbox_form.h"

namespace qvx {
namespace {

// The manual's folder: beside the program in a build tree, under share/
// in an installed one, or wherever the desktop keeps program data.
QString ManualFolder() {
  const QDir program(QCoreApplication::applicationDirPath());
  const QStringList candidates = {
      program.filePath(QStringLiteral("manual")),
      program.filePath(QStringLiteral("../share/quorvex/manual")),
      QStandardPaths::locate(QStandardPaths::GenericDataLocation, QStringLiteral("quorvex/manual"),
                             QStandardPaths::LocateDirectory),
  };
  for (const QString& folder : candidates)
    if (!folder.isEmpty() && QFileInfo(folder + QStringLiteral("/index.html")).isFile())
      return QDir(folder).canonicalPath();
  return {};
}

}  // namespace

void ShowHelp(QWidget* parent, int topic) {
  const QString folder = ManualFolder();
  if (folder.isEmpty()) {
    ShowWarning(parent, QStringLiteral("The manual is not installed."));
    return;
  }
  const QString page = folder + QStringLiteral("/topic-%1.html").arg(topic);
  QDesktopServices::openUrl(QUrl::fromLocalFile(
      QFileInfo(page).isFile() ? page : folder + QStringLiteral("/index.html")));
}

}  // namespace qvx
