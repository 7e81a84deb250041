// TCallQueue: an owner thread for tests that behaves like a GUI thread. A
// call from another thread waits in a queue until the test's thread runs it
// in RunUntil (or WaitUntil), as a blocking queued call waits for the event
// loop; a call from the owning thread itself runs at once. A test that
// forgets to serve the queue therefore deadlocks exactly where a GUI would.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <thread>

#include "imaging/thread_support.h"

namespace qvx::testing {

class TCallQueue final : public TOwnerThread {
 public:
  // The constructing thread is the owner's thread.
  TCallQueue() : owner_(std::this_thread::get_id()) {}

  void WaitUntil(const std::function<bool()>& done) override { RunUntil(done); }

  // Queued like a call, but the poster does not wait for it.
  void Post(std::function<void()> f) override {
    std::lock_guard lock(mutex_);
    queue_.push_back(Entry{nullptr, {}, std::move(f)});
    changed_.notify_all();
  }

  // Runs queued calls, oldest first, until `done` holds.
  void RunUntil(const std::function<bool()>& done) {
    while (!done()) RunOne();
  }

  // Blocks until at least `count` calls wait in the queue, without running
  // any of them.
  void WaitForPending(size_t count = 1) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return queue_.size() >= count; });
  }

  size_t Pending() {
    std::lock_guard lock(mutex_);
    return queue_.size();
  }

  int CallsRun() const { return calls_run_; }

 protected:
  void RunOnOwner(const std::function<void()>& f) override {
    if (std::this_thread::get_id() == owner_) {
      f();
      return;
    }
    std::promise<void> ran;
    std::future<void> waited = ran.get_future();
    {
      // Notified under the lock: once the owner can take the call, this
      // thread touches only its own stack (the call may destroy the queue's
      // owner and the queue with it).
      std::lock_guard lock(mutex_);
      queue_.push_back(Entry{&f, std::move(ran), {}});
      changed_.notify_all();
    }
    waited.wait();
  }

 private:
  struct Entry {
    const std::function<void()>* call = nullptr;  // a waiting caller's, or
    std::promise<void> ran;
    std::function<void()> posted;  // a posted one, owned here
  };

  // Runs the oldest queued call, waiting a little for one to arrive (the
  // owner's condition may also change without a call, so the wait is short).
  void RunOne() {
    Entry entry;
    {
      std::unique_lock lock(mutex_);
      if (!changed_.wait_for(lock, std::chrono::milliseconds(20), [&] { return !queue_.empty(); }))
        return;
      entry = std::move(queue_.front());
      queue_.pop_front();
    }
    changed_.notify_all();
    ++calls_run_;
    if (!entry.call) {
      entry.posted();
      return;
    }
    (*entry.call)();
    entry.ran.set_value();  // the caller may return and free `call` now
  }

  const std::thread::id owner_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Entry> queue_;
  int calls_run_ = 0;  // owner's thread only
};

}  // namespace qvx::testing
