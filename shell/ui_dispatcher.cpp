#include "shell/ui_dispatcher.h"

#include <QCoreApplication>
#include <QEvent>
#include <QThread>
#include <QTimer>
#include <exception>

#include "imaging/errors.h"

namespace qvx {

UiDispatcher::UiDispatcher(QObject* parent) : QObject(parent) {}

UiDispatcher::~UiDispatcher() { Close(); }

void UiDispatcher::RunOnOwner(const std::function<void()>& f) {
  if (QThread::currentThread() == thread()) {
    f();
    return;
  }
  if (closed_) throw EAbort();
  bool ran = false;
  bool posted = QMetaObject::invokeMethod(
      this,
      [&] {
        ran = true;
        f();
      },
      Qt::BlockingQueuedConnection);
  // A queued call that was dropped unserved (Close) returns without having run.
  if (!posted || !ran) throw EAbort();
}

void UiDispatcher::Post(std::function<void()> f) {
  if (closed_) return;
  QMetaObject::invokeMethod(this, std::move(f), Qt::QueuedConnection);
}

void UiDispatcher::WaitUntil(const std::function<bool()>& done) {
  // A worker's calls arrive as posted events and wake the loop; the timer
  // wakes it too, so a condition that turns true without an event is seen.
  QTimer wake;
  wake.start(20);
  while (!done())
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents |
                                    QEventLoop::WaitForMoreEvents);
}

void UiDispatcher::Close() {
  closed_ = true;
  // Dropping the posted calls wakes their callers, which then see that the
  // closure never ran.
  QCoreApplication::removePostedEvents(this, QEvent::MetaCall);
}

}  // namespace qvx
