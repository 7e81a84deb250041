/*
 * Tests SingleInstance on a fresh socket name for each case. One case hands over entries with
 * spaces, percent escapes and non-ASCII text and gets them back unchanged. Another shows that a
 * server that never answers, or no server at all, yields false within the time given. A third
 * shows that bytes which are not a hand-over message end the connection without a signal.
 */
#include <QElapsedTimer>
#include <QLocalServer>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QTest>
#include <QUuid>
#include <atomic>
#include <thread>

#include "shell/shell_test_support.h"
#include "shell/single_instance.h"

namespace qvx::test {
namespace {

QString UniqueName() {
  // A new UUID in each name keeps runs and cases from meeting on the same socket.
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
    const std::vector<std::string> entries{"/tmp/a picture.png", "file:///tmp/b%20c.tif",
                                           "\u00e9t\u00e9.jpg"};
    std::atomic<bool> taken = false;
    // The second start blocks while it waits; the running one needs its event loop.
    std::thread second([&] { taken = SingleInstance(name).HandOver(entries, 5000); });
    QVERIFY(received.wait(10000));
    second.join();
    QVERIFY(taken);
    QStringList expected;
    for (const std::string& entry : entries) expected << QString::fromStdString(entry);
    // Entries arrive in order, with their text unchanged.
    QCOMPARE(received.first().first().toStringList(), expected);
  }

  void NoAnswerWithinASecondMeansNobodyTookThem() {
    const QString name = UniqueName();
    QLocalServer deaf;  // accepts connections, never reads or answers
    QVERIFY(deaf.listen(name));
    QElapsedTimer clock;
    clock.start();
    QVERIFY(!SingleInstance(name).HandOver({"/tmp/x.png"}, 1000));
    // The bound leaves slack above the one-second timeout without letting the call wait for long.
    QVERIFY(clock.elapsed() < 3000);
    // With nobody listening, the call fails at connecting.
    QVERIFY(!SingleInstance(UniqueName()).HandOver({"/tmp/x.png"}, 1000));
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
      // An HTTP request is not a hand-over message, so the receiver drops the connection, either
      // at once or when the receive timeout runs out.
      socket.write("GET / HTTP/1.0\r\n\r\n");
      socket.waitForBytesWritten(5000);
      dropped = socket.waitForDisconnected(5000);
    });
    QTRY_VERIFY_WITH_TIMEOUT(dropped, 10000);
    sender.join();
    QCOMPARE(received.count(), 0);
  }
};

}  // namespace

std::unique_ptr<QObject> MakeSingleInstanceTest() { return std::make_unique<SingleInstanceTest>(); }

}  // namespace qvx::test

#include "single_instance_test.moc"
