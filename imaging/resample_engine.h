// TResampleEngine: one resizing of a document's picture as a value. The
// owner makes the destination picture with the target size and hands it
// over with a shared, read-only handle on the source; the job resamples on
// its own thread, reports progress at most every 100 ms, reads a stop
// request at every report, and hands the destination back in its result.
#pragma once

#include <exception>
#include <memory>

#include "imaging/bitmap.h"
#include "imaging/thread_support.h"

namespace qvx {

struct TResampleRequest {
  std::shared_ptr<const TBitmap> source;
  TBitmap destination;  // already the target size
  int fidelity = 0;
  int method = 0;
};

struct TResampleResult {
  TBitmap picture;       // the resized picture; partly written when stopped or failed
  bool stopped = false;  // ended by a stop request
  std::exception_ptr error;
  bool Succeeded() const { return !stopped && !error; }
};

// Runs on the job's thread; reports carry TWorkStage::kResampling.
TResampleResult RunResampleRequest(TResampleRequest request, TJobControl& control);

}  // namespace qvx
