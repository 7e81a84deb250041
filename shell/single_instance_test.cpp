#include <QElapsedTimer>
#include <QLocalServer>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QTest>
#include <QUuid>
#include <atomic>
#include <thread>

#include "shell/hand_over.h"
#include "shell/open_entries.h"
#include "shell/shell_test_support.h"
#include "shell/single_instance.h"

namespace qvx::test {
namespace {

QString UniqueName() {
  return QStringLiteral("quorvex-test-") + QUuid::createUuid().toString(QUuid::Id128);
}

class SingleInstanceTest : public QObject {
  Q_OBJECT
 private slots:
  void ASecondStartHandsItsEntriesToTheRunningOne() {
    const QString name = UniqueName();
    SingleInstance running(name);
    QVERIFY(running.Listen());
    QSignalSpy received(&running, &SingleInstance::entriesReceived);
    const QStringList entries{QStringLiteral("/tmp/a picture.png"),
                              QStringLiteral("file:///tmp/b%20c.tif"), QStringLiteral("\u00e9t\u00e9.jpg")};
    std::atomic<bool> taken = false;
    // The second start blocks while it waits; the running one needs its event loop.
    std::thread second([&] { taken = SingleInstance(name).HandOver(entries, 5000); });
    QVERIFY(received.wait(10000));
    second.join();
    QVERIFY(taken);
    QCOMPARE(received.first().first().toStringList(), entries);
  }

  void NoAnswerWithinASecondMeansNobodyTookThem() {
    const QString name = UniqueName();
    QLocalServer deaf;  // accepts connections, never reads or answers
    QVERIFY(deaf.listen(name));
    QElapsedTimer clock;
    clock.start();
    QVERIFY(!SingleInstance(name).HandOver({QStringLiteral("/tmp/x.png")}, 1000));
    QVERIFY(clock.elapsed() < 3000);
    QVERIFY(!SingleInstance(UniqueName()).HandOver({QStringLiteral("/tmp/x.png")}, 1000));
  }

  void AMalformedMessageIsIgnored() {
    const QString name = UniqueName();
    SingleInstance running(name);
    QVERIFY(running.Listen());
    QSignalSpy received(&running, &SingleInstance::entriesReceived);
    std::atomic<bool> dropped = false;
    std::thread sender([&] {
      QLocalSocket socket;
      socket.connectToServer(name);
      if (!socket.waitForConnected(5000)) return;
      socket.write("GET / HTTP/1.0\r\n\r\n");
      socket.waitForBytesWritten(5000);
      dropped = socket.waitForDisconnected(5000);
    });
    QTRY_VERIFY_WITH_TIMEOUT(dropped, 10000);
    sender.join();
    QCOMPARE(received.count(), 0);
  }

  void TheMessageIsLengthChecked_data() {
    QTest::addColumn<QByteArray>("message");
    QTest::addColumn<bool>("valid");
    QByteArray good = EncodeHandOver({QStringLiteral("/a"), QStringLiteral("/b")});
    QTest::newRow("well formed") << good << true;
    QTest::newRow("cut short") << good.left(good.size() - 1) << false;
    QTest::newRow("trailing bytes") << good + "x" << false;
    QByteArray huge = good;
    huge[4] = '\x7f';  // a body length far beyond the limit
    QTest::newRow("oversized length") << huge << false;
    QByteArray bad_utf8 = EncodeHandOver({QStringLiteral("ab")});
    bad_utf8[8] = '\xff';
    QTest::newRow("not UTF-8") << bad_utf8 << false;
    QTest::newRow("foreign header") << QByteArray("HELLO, WORLD") << false;
  }
  void TheMessageIsLengthChecked() {
    QFETCH(QByteArray, message);
    QFETCH(bool, valid);
    std::optional<QStringList> entries = DecodeHandOver(message);
    QCOMPARE(entries.has_value(), valid);
    if (valid) QCOMPARE(*entries, (QStringList{QStringLiteral("/a"), QStringLiteral("/b")}));
  }

  void FileEntriesAreDecoded_data() {
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("path");
    QTest::newRow("escaped space") << "file:///tmp/My%20Pictures/a.png" << "/tmp/My Pictures/a.png";
    QTest::newRow("plus and percent") << "file:/tmp/a+b%%c.png" << "/tmp/a b%c.png";
    QTest::newRow("two slashes") << "file://tmp/a.png" << "/tmp/a.png";
    QTest::newRow("relative") << "file:a.png" << "a.png";
    QTest::newRow("bad escape kept") << "file:///tmp/%zz.png" << "/tmp/%zz.png";
    QTest::newRow("plain path") << "/tmp/a%20b.png" << "/tmp/a%20b.png";
  }
  void FileEntriesAreDecoded() {
    QFETCH(QString, entry);
    QFETCH(QString, path);
    QCOMPARE(QString::fromStdString(DecodeFileEntry(entry.toStdString())), path);
  }
};

}  // namespace

std::unique_ptr<QObject> MakeSingleInstanceTest() { return std::make_unique<SingleInstanceTest>(); }

}  // namespace qvx::test

#include "single_instance_test.moc"
