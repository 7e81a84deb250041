#include "shell/ui_dispatcher.h"

#include <QCoreApplication>
#include <QEvent>
#include <QThread>
#include <QTimer>

#include "imaging/errors.h"

namespace qvx {

UiDispatcher::UiDispatcher(QObject* parent) : QObject(parent) {}

UiDispatcher::~UiDispatcher() { Close(); }

bool UiDispatcher::Enqueue(QueuedCall call) {
  std::lock_guard lock(mutex_);
  if (closed_) return false;
  calls_.push_back(std::move(call));
  // One event per call, each serving the oldest: a call that runs an event
  // loop of its own (a question box) leaves the later ones to that loop. The
  // call itself is handed over under our lock, which thread checkers can see;
  // the event is Qt's own, made and read only inside Qt.
  QMetaObject::invokeMethod(this, "ServeOne", Qt::QueuedConnection);
  return true;
}

void UiDispatcher::ServeOne() {
  QueuedCall call;
  {
    std::lock_guard lock(mutex_);
    if (calls_.empty()) return;
    call = std::move(calls_.front());
    calls_.pop_front();
  }
  call.run();
  if (call.waiter) Finish(*call.waiter, true);
}

void UiDispatcher::Finish(Waiter& waiter, bool ran) {
  std::lock_guard lock(waiter.mutex);
  waiter.done = true;
  waiter.ran = ran;
  waiter.changed.notify_all();
}

void UiDispatcher::Post(std::function<void()> f) { Enqueue(QueuedCall{std::move(f), nullptr}); }

void UiDispatcher::RunOnOwner(const std::function<void()>& f) {
  if (QThread::currentThread() == thread()) {
    f();
    return;
  }
  auto waiter = std::make_shared<Waiter>();
  if (!Enqueue(QueuedCall{[&f] { f(); }, waiter})) throw EAbort();
  std::unique_lock lock(waiter->mutex);
  waiter->changed.wait(lock, [&] { return waiter->done; });
  // A call dropped unserved (Close) returns without having run.
  if (!waiter->ran) throw EAbort();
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
  std::deque<QueuedCall> dropped;
  {
    std::lock_guard lock(mutex_);
    closed_ = true;
    dropped.swap(calls_);
  }
  QCoreApplication::removePostedEvents(this, QEvent::MetaCall);
  // Their callers wake and see that the closure never ran.
  for (QueuedCall& call : dropped)
    if (call.waiter) Finish(*call.waiter, false);
}

}  // namespace qvx
