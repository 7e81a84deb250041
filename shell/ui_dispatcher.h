// The GUI thread as worker threads see it: their calls run on the thread that
// owns the dispatcher, and waiting for a worker there keeps serving them.
#pragma once

#include <QObject>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

#include "imaging/thread_support.h"

namespace qvx {

class UiDispatcher : public QObject, public TOwnerThread {
  Q_OBJECT
 public:
  // Serves calls on the thread that creates it; it must outlive every worker
  // that holds it.
  explicit UiDispatcher(QObject* parent = nullptr);
  ~UiDispatcher() override;

  // On the owner's thread: processes events other than user input (so the
  // workers' calls are served and windows repaint, but nothing the user does
  // can start new work meanwhile) until `done` holds. Only the batch's close
  // uses it, for its own worker.
  void WaitUntil(const std::function<bool()>& done) override;
  // A queued call to this object's thread; dropped once closed.
  void Post(std::function<void()> f) override;

  // Refuses further calls and releases the waiting ones with EAbort; for the
  // end of a session, when nothing may serve them any more.
  void Close();

 protected:
  // On the owner's thread the closure runs directly (a call queued to one's
  // own thread would never be served while it waits); from any other thread
  // it is queued like a posted call and waited for. A call that can no
  // longer be served (the dispatcher closed) raises EAbort, the silent stop
  // every worker handles.
  void RunOnOwner(const std::function<void()>& f) override;

 private:
  // A waiting caller's side of a call: whether it ran, once it is done.
  struct Waiter {
    std::mutex mutex;
    std::condition_variable changed;
    bool done = false;
    bool ran = false;
  };
  struct QueuedCall {
    std::function<void()> run;
    std::shared_ptr<Waiter> waiter;  // none for a posted call
  };

  // Queues `call` and one event that will serve the oldest call. The calls
  // are handed over under our own lock, not through Qt's event queue alone,
  // so that the hand-over is visible to thread checkers that do not see
  // inside Qt.
  bool Enqueue(QueuedCall call);
  // On the owner's thread: runs the oldest queued call.
  Q_INVOKABLE void ServeOne();
  static void Finish(Waiter& waiter, bool ran);

  std::mutex mutex_;
  std::deque<QueuedCall> calls_;  // guarded by mutex_
  bool closed_ = false;           // guarded by mutex_
};

}  // namespace qvx
