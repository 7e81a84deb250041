// A document host for tests that only need a document to exist: it answers
// every question with yes and keeps nothing.
#pragma once

#include <functional>
#include <string>

#include "documents/image_document.h"
#include "imaging/call_queue_for_test.h"
#include "io/formats/standard_formats.h"

namespace qvx::testing {

class QuietHost final : public TDocumentHost {
 public:
  void Notify(TDocEvent) override {}
  void Warn(const std::string&) override {}
  TAnswer Ask(const std::string&, bool) override { return TAnswer::kYes; }
  TAnswer AskOnce(const std::string&, const std::string&) override { return TAnswer::kYes; }
  void RunSaveCommand() override {}
  void RequestClose() override {}
};

// One empty document with everything it needs, for a test fixture to derive
// from; the clock stands still at now_ until the test moves it.
struct QuietDocument {
  uint32_t now_ = 1000;
  TAppSettings settings_;
  TFileFormatList formats_ = MakeStandardFormatList();
  TCallQueue queue_;
  TJobs jobs_{queue_};
  QuietHost host_;
  TDocumentContext context_{formats_, nullptr, settings_, jobs_, [this] { return now_; }};
  TImageDocument document_{context_, host_};
};

}  // namespace qvx::testing
