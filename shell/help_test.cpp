#include <QAction>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <map>
#include <memory>

#include "io/formats/standard_formats.h"
#include "shell/comment_dialog.h"
#include "shell/help.h"
#include "shell/main_form.h"
#include "shell/qsettings_store.h"
#include "shell/shell_test_support.h"

namespace qvx::test {
namespace {

QString ReadText(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

QStringList Captures(const QString& text, const QString& pattern) {
  QStringList found;
  QRegularExpressionMatchIterator it = QRegularExpression(pattern).globalMatch(text);
  while (it.hasNext()) found << it.next().captured(1);
  return found;
}

// The ids of a page, read once per page.
class PageIds {
 public:
  explicit PageIds(QString folder) : folder_(std::move(folder)) {}
  bool Exists(const QString& page) { return QFileInfo(folder_ + '/' + page).isFile(); }
  bool Has(const QString& page, const QString& id) {
    auto found = ids_.find(page);
    if (found == ids_.end()) {
      const QStringList ids =
          Captures(ReadText(folder_ + '/' + page), QStringLiteral("\\bid=\"([^\"]+)\""));
      found = ids_.emplace(page, QSet<QString>(ids.begin(), ids.end())).first;
    }
    return found->second.contains(id);
  }

 private:
  QString folder_;
  std::map<QString, QSet<QString>> ids_;
};

// Catches the file addresses the program hands to the desktop.
class UrlCatcher : public QObject {
  Q_OBJECT
 public:
  UrlCatcher() { QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "Open"); }
  ~UrlCatcher() override { QDesktopServices::unsetUrlHandler(QStringLiteral("file")); }
  QList<QUrl> opened;
 public slots:
  void Open(const QUrl& url) { opened << url; }
};

class HelpTest : public QObject {
  Q_OBJECT
 private:
  QString manual_;

 private slots:
  void initTestCase() {
    // The test program runs from the build tree, which stages the manual
    // where an installed program finds it.
    manual_ = ManualFolder();
    QVERIFY2(!manual_.isEmpty(), "the build tree's data folder holds no manual");
  }

  // Every topic the program opens has its page, and its anchor on that page.
  void EveryTopicHasItsPageAndAnchor() {
    PageIds pages(manual_);
    QSet<int> topics;
    for (const THelpTopicPlace& entry : HelpTopicPlaces()) {
      QVERIFY2(!topics.contains(entry.topic), qPrintable(QString::number(entry.topic)));
      topics << entry.topic;
      const QUrl url = HelpTopicUrl(manual_, entry.topic);
      const QString page = QFileInfo(url.toLocalFile()).fileName();
      QVERIFY2(pages.Exists(page), entry.place);
      if (url.hasFragment()) QVERIFY2(pages.Has(page, url.fragment()), entry.place);
    }
    QCOMPARE(HelpTopicUrl(manual_, 12345), HelpTopicUrl(manual_, kHelpContentsTopic));
    QUrl faq = QUrl::fromLocalFile(manual_ + QStringLiteral("/faq.html"));
    faq.setFragment(QStringLiteral("faq"));
    QCOMPARE(HelpTopicUrl(manual_, kFaqHelpTopic), faq);
  }

  // Every link and picture between the manual's pages resolves, anchors
  // included; the pages load nothing from outside and run no scripts; and
  // every picture in images/ is shown somewhere (a stale one is dead weight).
  void EveryLinkAndPictureResolves() {
    PageIds pages(manual_);
    const QStringList files =
        QDir(manual_).entryList({QStringLiteral("*.html")}, QDir::Files, QDir::Name);
    QVERIFY(files.size() > 5);
    QSet<QString> shown;
    for (const QString& file : files) {
      const QString text = ReadText(manual_ + '/' + file);
      QVERIFY2(!text.contains(QStringLiteral("<script"), Qt::CaseInsensitive), qPrintable(file));
      const QStringList sources = Captures(text, QStringLiteral("\\bsrc=\"([^\"]*)\""));
      for (const QString& source : sources) {
        const QString where = file + QStringLiteral(": ") + source;
        QVERIFY2(QUrl(source).isRelative(), qPrintable(where));
        QVERIFY2(QFileInfo(manual_ + '/' + source).isFile(), qPrintable(where));
        shown << QDir::cleanPath(source);
      }
      for (const QString& sheet : Captures(text, QStringLiteral("<link[^>]*href=\"([^\"]*)\""))) {
        QVERIFY2(QUrl(sheet).isRelative(), qPrintable(file));
        QVERIFY2(QFileInfo(manual_ + '/' + sheet).isFile(), qPrintable(file + ": " + sheet));
      }
      for (const QString& link : Captures(text, QStringLiteral("<a\\s[^>]*href=\"([^\"]*)\""))) {
        const QUrl url(link);
        if (!url.isRelative()) continue;  // a web address, opened by the browser
        const QString page = url.path().isEmpty() ? file : url.path();
        const QString where = file + QStringLiteral(": ") + link;
        QVERIFY2(pages.Exists(page), qPrintable(where));
        if (url.hasFragment()) QVERIFY2(pages.Has(page, url.fragment()), qPrintable(where));
      }
    }
    for (const QString& image : QDir(manual_ + QStringLiteral("/images")).entryList(QDir::Files))
      QVERIFY2(shown.contains(QStringLiteral("images/") + image), qPrintable(image));
  }

  // A dialog's Help button opens its topic's page in the browser.
  void ADialogsHelpButtonOpensItsTopic() {
    UrlCatcher catcher;
    CommentDialog dialog(nullptr, TCommentValues{});
    auto* help = dialog.findChild<QPushButton*>(QStringLiteral("HelpButton"));
    QVERIFY(help);
    QVERIFY(help->isEnabled());
    QTest::mouseClick(help, Qt::LeftButton);
    QCOMPARE(catcher.opened, QList<QUrl>{HelpTopicUrl(manual_, kCommentHelpTopic)});
  }

  // Without the manual, help says where it was looked for instead of
  // opening a browser on nothing.
  void AMissingManualIsReported() {
    UrlCatcher catcher;
    QTemporaryDir empty;
    QString text;
    WithNextModal([&text](QWidget* box) {
      text = static_cast<QMessageBox*>(box)->text();
      box->close();
    });
    ShowHelpIn(nullptr, empty.path(), kFaqHelpTopic);
    QVERIFY(catcher.opened.isEmpty());
    QCOMPARE(text, QStringLiteral("The manual was not found. It is installed with the program, "
                                  "in the folder \"%1\".")
                       .arg(empty.path()));
  }

  // F1 opens the contents; Help Topics the keyword index.
  void TheHelpMenuOpensContentsAndKeywordIndex() {
    QTemporaryDir folder;
    QSettingsStore store(folder.filePath(QStringLiteral("QVX.ini")));
    store.SetValue(kAppSettingsGroup, kHelpOfferKey, "1");  // no question at the close
    TAppSettings settings;
    settings.Read(store);
    const TFileFormatList formats = MakeStandardFormatList();
    TMainForm form(settings, store, formats);
    std::vector<int> topics;
    form.SetHelpViewer([&](int topic) { topics.push_back(topic); });
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QTest::keyClick(&form, Qt::Key_F1);
    QAction* index = nullptr;
    for (QAction* menu : form.menuBar()->actions())
      if (menu->menu())
        for (QAction* item : menu->menu()->actions())
          if (item->text() == QStringLiteral("Help &Topics...")) index = item;
    QVERIFY(index);
    QVERIFY(index->isEnabled());
    index->trigger();
    QCOMPARE(topics, (std::vector<int>{kHelpContentsTopic, kHelpKeywordIndexTopic}));
    form.close();
  }
};

}  // namespace

std::unique_ptr<QObject> MakeHelpTest() { return std::make_unique<HelpTest>(); }

}  // namespace qvx::test

#include "help_test.moc"
