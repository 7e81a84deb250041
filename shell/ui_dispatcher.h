// The GUI thread as worker threads see it: their calls run on the thread that
// owns the dispatcher, and waiting for a worker there keeps serving them.
#pragma once

#include <QObject>
#include <atomic>
#include <functional>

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
  // can start new work meanwhile) until `done` holds.
  void WaitUntil(const std::function<bool()>& done) override;
  // A queued call to this object's thread; dropped once closed.
  void Post(std::function<void()> f) override;

  // Refuses further calls and releases the waiting ones with EAbort; for the
  // end of a session, when nothing may serve them any more.
  void Close();

 protected:
  // On the owner's thread the closure runs directly (a blocking queued call
  // to one's own thread would never return); from any other thread it is a
  // blocking queued call. A call that can no longer be served (the
  // dispatcher closed) raises EAbort, the silent stop every worker handles.
  void RunOnOwner(const std::function<void()>& f) override;

 private:
  std::atomic<bool> closed_{false};
};

}  // namespace qvx
