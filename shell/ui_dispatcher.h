// The owner's synchronous call for worker threads: runs a closure on the
// thread that owns the dispatcher (the GUI thread) and waits for it.
#pragma once

#include <QObject>
#include <atomic>
#include <functional>

#include "imaging/thread_support.h"

namespace qvx {

class UiDispatcher : public QObject {
  Q_OBJECT
 public:
  // Serves calls on the thread that creates it.
  explicit UiDispatcher(QObject* parent = nullptr);
  ~UiDispatcher() override;

  // Runs `call` on the owner's thread and returns when it has run. On the
  // owner's thread it is called directly (a blocking queued call to one's own
  // thread would never return). An exception the closure raises is caught
  // there, so none leaves an event handler, and raised again here. A call
  // that can no longer be served (the dispatcher closed) raises EAbort, the
  // silent stop every worker already handles.
  void Call(const std::function<void()>& call);

  // The dispatcher as the core's TSyncCall; it must outlive every worker
  // that holds it.
  TSyncCall AsSyncCall();

  // Refuses further calls and releases the waiting ones with EAbort; for the
  // end of a session, when nothing may serve them any more.
  void Close();

 private:
  std::atomic<bool> closed_{false};
};

}  // namespace qvx
