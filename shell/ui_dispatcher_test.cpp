/*
 * Qt tests of UiDispatcher, each building the dispatcher on the test's own thread so that thread
 * is its owner. They check that a worker's call runs on that thread and returns only once it has
 * run, that a call on the owner runs in place, that an exception reaches the worker, that
 * WaitUntil keeps serving calls, and that a closed dispatcher ends a call with EAbort.
 */
#include <QTest>
#include <QThread>
#include <atomic>
#include <thread>

#include "imaging/errors.h"
#include "shell/shell_test_support.h"
#include "shell/ui_dispatcher.h"

namespace qvx::test {
namespace {

class UiDispatcherTest : public QObject {
  Q_OBJECT
 private slots:
  void RunsAWorkersCallOnTheGuiThreadAndWaits() {
    UiDispatcher dispatcher;
    std::atomic<bool> returned = false;
    QThread* ran_on = nullptr;
    int value = 0;
    std::thread worker([&] {
      dispatcher.Call([&] {
        ran_on = QThread::currentThread();
        value = 42;
      });
      // The call has run completely before it returns to the worker.
      QCOMPARE(value, 42);
      returned = true;
    });
    // QTRY_VERIFY_WITH_TIMEOUT processes events while it polls, for up to 10000 ms, and that is
    // what serves the worker's queued call.
    QTRY_VERIFY_WITH_TIMEOUT(returned, 10000);
    worker.join();
    // ran_on is written by the call itself, so equality with this thread shows the call ran here
    // and not on the worker.
    QCOMPARE(ran_on, QThread::currentThread());
  }

  void CallsDirectlyOnTheGuiThread() {
    UiDispatcher dispatcher;
    int value = 0;
    // A blocking queued call to one's own thread would never return.
    dispatcher.Call([&] { value = 7; });
    QCOMPARE(value, 7);
  }

  void HandsAnExceptionBackToTheWorker() {
    UiDispatcher dispatcher;
    std::atomic<bool> done = false;
    std::string caught;
    std::thread worker([&] {
      try {
        // The test expects the exception thrown inside the call, with its message, to be caught on
        // the worker.
        dispatcher.Call([] { throw EInvalidGraphic("refused on the GUI thread"); });
      } catch (const EInvalidGraphic& e) {
        caught = e.what();
      }
      done = true;
    });
    QTRY_VERIFY_WITH_TIMEOUT(done, 10000);
    worker.join();
    QCOMPARE(QString::fromStdString(caught), QStringLiteral("refused on the GUI thread"));
  }

  void WaitingServesTheWorkersCallsUntilItHasEnded() {
    UiDispatcher dispatcher;
    std::atomic<bool> ended = false;
    int reports = 0;
    std::thread worker([&] {
      // The four calls go one after another, each holding the worker until WaitUntil's event
      // processing serves it.
      for (int i = 0; i < 3; ++i) dispatcher.Call([&] { ++reports; });
      dispatcher.Call([&] { ended = true; });
    });
    // Joining here instead would deadlock: the worker waits for this thread.
    dispatcher.WaitUntil([&] { return ended.load(); });
    worker.join();
    // reports is read only after the join, once the worker has finished every call.
    QCOMPARE(reports, 3);
  }

  void AClosedDispatcherStopsTheWorkerSilently() {
    UiDispatcher dispatcher;
    // The dispatcher is closed before the worker starts, so the call comes to a closed dispatcher.
    dispatcher.Close();
    bool ran = false, aborted = false;
    std::thread worker([&] {
      try {
        dispatcher.Call([&] { ran = true; });
      } catch (const EAbort&) {
        aborted = true;
      }
    });
    // The join serves no events, so the test passes only if the refused call returns to the worker
    // without waiting for this thread.
    worker.join();
    QVERIFY(aborted);
    QVERIFY(!ran);
  }
};

}  // namespace

// Hands the test object to the runner as a plain QObject.
std::unique_ptr<QObject> MakeUiDispatcherTest() { return std::make_unique<UiDispatcherTest>(); }

}  // namespace qvx::test

#include "ui_dispatcher_test.moc"
