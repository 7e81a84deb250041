#include "shell/ui_dispatcher.h"

#include <QCoreApplication>
#include <QEvent>
#include <QThread>
#include <exception>

#include "imaging/errors.h"

namespace qvx {

UiDispatcher::UiDispatcher(QObject* parent) : QObject(parent) {}

UiDispatcher::~UiDispatcher() { Close(); }

void UiDispatcher::Call(const std::function<void()>& call) {
  if (QThread::currentThread() == thread()) {
    call();
    return;
  }
  if (closed_) throw EAbort();
  std::exception_ptr failure;
  bool ran = false;
  bool posted = QMetaObject::invokeMethod(
      this,
      [&] {
        ran = true;
        try {
          call();
        } catch (...) {
          failure = std::current_exception();
        }
      },
      Qt::BlockingQueuedConnection);
  // A queued call that was dropped unserved (Close) returns without having run.
  if (!posted || !ran) throw EAbort();
  if (failure) std::rethrow_exception(failure);
}

TSyncCall UiDispatcher::AsSyncCall() {
  return [this](const std::function<void()>& call) { Call(call); };
}

void UiDispatcher::Close() {
  closed_ = true;
  // Dropping the posted calls wakes their callers, which then see that the
  // closure never ran.
  QCoreApplication::removePostedEvents(this, QEvent::MetaCall);
}

}  // namespace qvx
