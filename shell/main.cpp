// quorvex: the desktop program. A start with files while another instance
// runs hands them over and ends; otherwise the splash shows while the main
// window is made, and the files open on the first idle pass.
#include <QApplication>
#include <QDir>
#include <QIcon>
#include <QPropertyAnimation>
#include <QScreen>
#include <QSessionManager>
#include <QTimer>
#include <cstdio>
#include <cstring>

#include "documents/app_settings.h"
#include "documents/workspace.h"
#include "io/formats/standard_formats.h"
#include "shell/about_box.h"
#include "shell/info_cbox_form.h"
#include "shell/main_form.h"
#include "shell/qsettings_store.h"
#include "shell/single_instance.h"
#include "shell/ui_dispatcher.h"
#include "program_version.h"

namespace {

constexpr const char* kUsage =
    "Usage: quorvex [FILE|URL]...\n"
    "Compress pictures into small JPEG files, with the source and the result side by side.\n"
    "\n"
    "Each FILE, \"file:\" or \"http:\" address opens in its own document window. When\n"
    "Quorvex already runs, the files are handed to the running program, which opens them.\n"
    "\n"
    "  --help     show this help and end\n"
    "  --version  show the version and end\n"
    "\n"
    "Compressing from scripts: see qvx(1).\n";

// --help and --version answer before Qt starts, so they work without a display
// (man page tools and package checks call them). Returns whether one was given.
bool AnswerInformationOption(int argc, char* argv[]) {
  if (argc != 2) return false;
  if (std::strcmp(argv[1], "--version") == 0) {
    std::printf("quorvex %s\n", qvx::kProgramVersion);
    return true;
  }
  if (std::strcmp(argv[1], "--help") == 0) {
    std::fputs(kUsage, stdout);
    return true;
  }
  return false;
}

}  // namespace

int main(int argc, char* argv[]) {
  if (AnswerInformationOption(argc, argv)) return 0;
  QApplication app(argc, argv);
  QApplication::setOrganizationName(QString::fromLatin1(qvx::kOrganisationName));
  QApplication::setApplicationName(QStringLiteral("quorvex"));
  QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/quorvex.svg")));
  QApplication::setDesktopFileName(QStringLiteral("quorvex"));

  std::vector<std::string> command_line;
  for (const QString& argument : app.arguments().mid(1))
    command_line.push_back(argument.toStdString());
  qvx::SingleInstance instance;
  const std::vector<std::string> handed =
      qvx::HandOverEntries(command_line, QDir::currentPath().toStdString());
  if (!handed.empty() && instance.HandOver(handed)) return 0;
  instance.Listen();

  qvx::UiDispatcher dispatcher;
  qvx::QSettingsStore store;
  qvx::TAppSettings settings;
  settings.Read(store);

  std::unique_ptr<qvx::TAboutBox> splash;
  QScreen* screen = QGuiApplication::primaryScreen();
  if (screen && screen->depth() > 0 && screen->depth() < 15)
    qvx::ShowInfoBox(nullptr, store, qvx::kColourDepthBox);
  if (settings.DisplaySplash) {
    splash = std::make_unique<qvx::TAboutBox>(qvx::TAboutBox::Mode::kSplash);
    if (screen) splash->move(screen->geometry().center() - splash->rect().center());
    // Fades in over 200 ms where the desktop composes windows.
    auto* fade = new QPropertyAnimation(splash.get(), "windowOpacity", splash.get());
    fade->setDuration(200);
    fade->setStartValue(0.0);
    fade->setEndValue(1.0);
    splash->setWindowOpacity(0.0);
    splash->show();
    fade->start();
  }

  const qvx::TFileFormatList formats = qvx::MakeStandardFormatList();
  qvx::TMainForm form(settings, store, formats, command_line, &dispatcher);
  QObject::connect(&instance, &qvx::SingleInstance::entriesReceived, &form,
                   [&form](const QStringList& handed) {
                     form.OpenFileList(handed);
                     form.BringToFront();
                   });
  QObject::connect(&app, &QGuiApplication::commitDataRequest, &form,
                   [&form](QSessionManager&) { form.EndSession(); });
  form.show();
  // The first idle pass: the splash goes, the command line's files open.
  QTimer::singleShot(0, &form, [&] {
    splash.reset();
    form.RunIdlePass();
  });
  int status = app.exec();
  dispatcher.Close();
  store.Sync();
  return status;
}
