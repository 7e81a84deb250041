// A document host for tests that only need a document to exist: it answers
// every question with yes, keeps nothing, and serves the workers' calls
// from the test's queue while the document waits.
#pragma once

#include <functional>
#include <string>

#include "documents/image_document.h"
#include "imaging/call_queue_for_test.h"

namespace qvx::testing {

class QuietHost final : public TDocumentHost {
 public:
  explicit QuietHost(TCallQueue& queue) : queue_(queue) {}
  void Notify(TDocEvent) override {}
  void Warn(const std::string&) override {}
  TAnswer Ask(const std::string&, bool) override { return TAnswer::kYes; }
  TAnswer AskOnce(const std::string&, const std::string&) override { return TAnswer::kYes; }
  void ProcessEventsUntil(const std::function<bool()>& done) override { queue_.RunUntil(done); }
  void RunSaveCommand() override {}
  void RequestClose() override {}

 private:
  TCallQueue& queue_;
};

}  // namespace qvx::testing
