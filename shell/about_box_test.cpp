#include <QTest>

#include "documents/workspace.h"
#include "program_version.h"
#include "shell/about_box.h"
#include "shell/shell_test_support.h"

namespace qvx::test {
namespace {

class AboutBoxTest : public QObject {
  Q_OBJECT
 private slots:
  // The credits, qvx --version and the main caption show the one version
  // the build sets; a version typed into any of them would drift.
  void ShowsTheBuildsVersion() {
    TAboutBox box(TAboutBox::Mode::kAbout);
    QStringList rows;
    for (const CreditLine& line : box.Credits()->Lines()) rows << line.caption;
    const QString credits = rows.join(' ');
    const QString version = QString::fromLatin1(kProgramVersion);
    QVERIFY2(credits.startsWith(QStringLiteral("Quorvex ") + version + ','), qPrintable(credits));
    QCOMPARE(QString::fromLatin1(kMainCaption), QStringLiteral("Quorvex v") + version);
  }

  // The credits leave the panel at the top and come back from its bottom.
  void CreditsScrollInALoop() {
    TAboutBox box(TAboutBox::Mode::kAbout);
    CreditsPanel* credits = box.Credits();
    const int first_top = credits->Lines().front().top;
    credits->Step();
    QVERIFY(credits->Lines().front().top != first_top);
    for (int step = 0; step < 2000 && credits->Lines().front().top != credits->height(); ++step)
      credits->Step();
    QCOMPARE(credits->Lines().front().top, credits->height());
  }
};

}  // namespace

std::unique_ptr<QObject> MakeAboutBoxTest() { return std::make_unique<AboutBoxTest>(); }

}  // namespace qvx::test

#include "about_box_test.moc"
