#include "imaging/thread_support.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <algorithm>
#include <future>
#include <iterator>

#include "imaging/errors.h"

namespace qvx {

namespace {

// What a worker keeps when its body raised something that is not an
// exception object; never expected from our own code.
constexpr const char* kUnknownFailure = "Unknown error";

}  // namespace

void TOwnerThread::Call(const std::function<void()>& f) {
  // The owner's side must not throw (a GUI event handler cannot pass an
  // exception on), so the failure travels back in a local.
  std::exception_ptr failure;
  RunOnOwner([&] {
    try {
      f();
    } catch (...) {
      failure = std::current_exception();
    }
  });
  if (failure) std::rethrow_exception(failure);
}

void TDirectOwner::WaitUntil(const std::function<bool()>& done) {
  std::unique_lock lock(wake_->mutex);
  wake_->called.wait(lock, done);
}

void TDirectOwner::RunOnOwner(const std::function<void()>& f) {
  std::shared_ptr<Wake> wake = wake_;  // the owner may be gone once f has run
  f();
  // Taking the lock orders this call's effects before a waiter's next test.
  { std::lock_guard lock(wake->mutex); }
  wake->called.notify_all();
}

TWorkerThread::TWorkerThread(TOwnerThread& owner, std::function<void()> body,
                             std::function<void(const TWorkerOutcome&)> on_end)
    : owner_(owner), body_(std::move(body)), on_end_(std::move(on_end)) {}

TWorkerThread::~TWorkerThread() {
  if (!thread_.joinable()) return;
  const std::thread::id self = std::this_thread::get_id();
  if (end_call_thread_ == self) {
    // Inside the end notification: the thread only returns from that call,
    // touching nothing of ours, so it may run out on its own.
    *destroyed_in_end_call_ = true;
    thread_.detach();
    return;
  }
  if (in_call_thread_ == self) {
    std::fputs("qvx: a worker was destroyed inside its own progress report\n", stderr);
    std::abort();
  }
  if (!ended_) {
    letting_go_ = true;
    terminated_ = true;
    owner_.WaitUntil([this] { return ended_.load(); });
  }
  thread_.join();
}

void TWorkerThread::Start(int priority) {
  if (started_) return;
  priority_ = priority;
  // The thread waits until `thread_` is assigned: a quick run may reach its
  // end call, and a destructor there, before this function has returned.
  std::promise<void> assigned;
  thread_ = std::thread([this, gate = assigned.get_future()] {
    gate.wait();
    ThreadMain();
  });
  started_ = true;
  assigned.set_value();
}

void TWorkerThread::CallOwner(const std::function<void()>& f) {
  owner_.Call([&] {
    if (letting_go_) throw EAbort();
    in_call_thread_ = std::this_thread::get_id();
    try {
      f();
    } catch (...) {
      in_call_thread_ = std::thread::id();
      throw;
    }
    in_call_thread_ = std::thread::id();
  });
}

void TWorkerThread::CheckStop() const {
  if (terminated_) throw EAbort();
}

void TWorkerThread::ThreadMain() noexcept {
  SetCurrentThreadPriority(priority_);
  RunBody();
  // The last touch of this object: the call may destroy it. An exception
  // from the owner's end handler cannot be handed to anyone and ends the
  // program (this function is noexcept).
  TOwnerThread& owner = owner_;
  owner.Call([this] { EndOnOwnerThread(); });
}

void TWorkerThread::RunBody() noexcept {
  try {
    body_();
  } catch (const EAbort&) {
    outcome_.Aborted = true;
  } catch (const std::exception& e) {
    outcome_.Error = e.what();
    if (outcome_.Error.empty()) outcome_.Error = kUnknownFailure;
  } catch (...) {
    outcome_.Error = kUnknownFailure;
  }
}

void TWorkerThread::EndOnOwnerThread() {
  bool destroyed = false;
  destroyed_in_end_call_ = &destroyed;
  end_call_thread_ = std::this_thread::get_id();
  ended_ = true;
  if (!letting_go_ && on_end_) {
    // Copies: the handler may destroy the worker and with it these members.
    std::function<void(const TWorkerOutcome&)> handler = on_end_;
    TWorkerOutcome outcome = outcome_;
    handler(outcome);
  }
  if (destroyed) return;
  end_call_thread_ = std::thread::id();
  destroyed_in_end_call_ = nullptr;
}

// --- Background jobs ----------------------------------------------------------------

void TJobControl::CheckStop() const {
  if (stop_) throw EAbort();
}

void TJobControl::Report(const TJobProgress& progress) {
  {
    std::lock_guard lock(mutex_);
    newest_ = progress;
    if (report_waiting_) return;
    report_waiting_ = true;
  }
  owner_.Post([self = shared_from_this()] { self->ServeReport(); });
}

void TJobControl::ServeReport() {
  TJobProgress progress;
  {
    std::lock_guard lock(mutex_);
    progress = newest_;
    report_waiting_ = false;
  }
  // An owner that stopped the job has lost interest in its progress too.
  if (!stop_ && on_progress_) on_progress_(progress);
}

TJobs::~TJobs() {
  StopAll();
  std::vector<Entry> entries;
  {
    std::lock_guard lock(mutex_);
    entries.swap(entries_);
  }
  for (Entry& entry : entries) entry.thread.join();
}

void TJobs::Launch(int priority, const std::shared_ptr<TJobControl>& control,
                   std::function<void()> body) {
  JoinEnded();
  auto ended = std::make_shared<std::atomic<bool>>(false);
  std::thread thread([this, priority, ended, body = std::move(body)] {
    SetCurrentThreadPriority(priority);
    body();
    std::lock_guard lock(mutex_);
    *ended = true;
    ended_.notify_all();
  });
  std::lock_guard lock(mutex_);
  entries_.push_back(Entry{std::move(thread), ended, control});
}

void TJobs::JoinEnded() {
  std::vector<Entry> finished;
  {
    std::lock_guard lock(mutex_);
    auto first = std::stable_partition(entries_.begin(), entries_.end(),
                                       [](const Entry& entry) { return !*entry.ended; });
    std::move(first, entries_.end(), std::back_inserter(finished));
    entries_.erase(first, entries_.end());
  }
  // An ended job has only its return left to run.
  for (Entry& entry : finished) entry.thread.join();
}

void TJobs::StopAll() {
  std::lock_guard lock(mutex_);
  for (Entry& entry : entries_)
    if (std::shared_ptr<TJobControl> control = entry.control.lock()) control->RequestStop();
}

bool TJobs::WaitAll(std::chrono::milliseconds limit) {
  {
    std::unique_lock lock(mutex_);
    const bool all = ended_.wait_for(lock, limit, [this] {
      return std::all_of(entries_.begin(), entries_.end(),
                         [](const Entry& entry) { return entry.ended->load(); });
    });
    if (!all) return false;
  }
  JoinEnded();
  return true;
}

int TJobs::Running() {
  std::lock_guard lock(mutex_);
  return static_cast<int>(std::count_if(entries_.begin(), entries_.end(),
                                        [](const Entry& entry) { return !*entry.ended; }));
}

void SetCurrentThreadPriority(int level) {
  int nice_value = 0;
  switch (level) {
    case 0: nice_value = 19; break;
    case 1: nice_value = 10; break;
    case 3: nice_value = -5; break;
    case 4: nice_value = -10; break;
    default: nice_value = 0; break;
  }
  // On Linux a thread's nice value is set through its thread id.
  auto tid = static_cast<id_t>(::syscall(SYS_gettid));
  ::setpriority(PRIO_PROCESS, tid, nice_value);
}

}  // namespace qvx
