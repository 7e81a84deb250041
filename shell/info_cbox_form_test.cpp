#include <QCheckBox>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include "shell/info_cbox_form.h"
#include "shell/qsettings_store.h"
#include "shell/shell_test_support.h"

namespace qvx::test {
namespace {

QByteArray FileText(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class InfoCBoxFormTest : public QObject {
  Q_OBJECT
 private slots:
  void DontShowAgainIsStoredAndSilencesTheBox() {
    QTemporaryDir folder;
    const QString ini = folder.filePath(QStringLiteral("QVX.ini"));
    {
      QSettingsStore store(ini);
      WithNextModal([](QWidget* box) {
        auto* check = box->findChild<QCheckBox*>(QStringLiteral("DontShowCheck"));
        // On the box itself: the label's row may be shorter than the widget.
        QTest::mouseClick(check, Qt::LeftButton, {}, QPoint(6, check->height() / 2));
        QTest::mouseClick(box->findChild<QPushButton*>(QStringLiteral("Button1")), Qt::LeftButton);
      });
      QCOMPARE(ShowInfoBox(nullptr, store, kConfirmOverwriteBox), TBoxAnswer::kYes);
      store.Sync();
    }
    QVERIFY(FileText(ini).contains("ConfirmOverwrite=1"));

    // A new store on the same file: the box is not shown, the answer is neither.
    // (Were it shown, its modal loop would wait for ever and the test time out.)
    QSettingsStore again(ini);
    QCOMPARE(ShowInfoBox(nullptr, again, kConfirmOverwriteBox), TBoxAnswer::kSilenced);
  }

  void EachCallShowsItsButtonsAndStoresAnUncheckedBoxAsZero_data() {
    QTest::addColumn<int>("call");
    QTest::addColumn<QStringList>("captions");
    QTest::newRow("ConfirmOverwrite") << 0 << QStringList{"&Yes", "&No"};
    QTest::newRow("HelpOffer") << 1 << QStringList{"&Yes", "&No"};
    QTest::newRow("ClrMes") << 2 << QStringList{"&OK"};
    QTest::newRow("ConfirmBatchOverwrite") << 3 << QStringList{"&Yes", "&No"};
  }
  void EachCallShowsItsButtonsAndStoresAnUncheckedBoxAsZero() {
    QFETCH(int, call);
    QFETCH(QStringList, captions);
    const TInfoBoxCall* calls[] = {&kConfirmOverwriteBox, &kHelpOfferBox, &kColourDepthBox,
                                   &kConfirmBatchOverwriteBox};
    QTemporaryDir folder;
    QSettingsStore store(folder.filePath(QStringLiteral("QVX.ini")));
    QStringList seen;
    WithNextModal([&seen](QWidget* box) {
      QCOMPARE(box->windowTitle(), QStringLiteral("Quorvex"));
      for (const char* name : {"Button1", "Button2", "Button3"})
        if (auto* b = box->findChild<QPushButton*>(QString::fromLatin1(name))) seen << b->text();
      // The last button: No, or OK when it is the only one.
      QTest::mouseClick(box->findChild<QPushButton*>(seen.size() == 1 ? "Button1" : "Button2"),
                        Qt::LeftButton);
    });
    TBoxAnswer answer = ShowInfoBox(nullptr, store, *calls[call]);
    QCOMPARE(seen, captions);
    QCOMPARE(answer, captions.size() == 1 ? TBoxAnswer::kOk : TBoxAnswer::kNo);
    QCOMPARE(store.Value("", calls[call]->key), std::optional<std::string>("0"));
  }
};

}  // namespace

std::unique_ptr<QObject> MakeInfoCBoxFormTest() { return std::make_unique<InfoCBoxFormTest>(); }

}  // namespace qvx::test

#include "info_cbox_form_test.moc"
