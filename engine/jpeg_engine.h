// TJPEGEngine: one compression of a document as a value. The owner copies
// what the work needs into a request (its own engine with the working
// settings, selections, watermarks and kept coefficients, and a shared,
// read-only handle on the source picture); the job compresses (the held-ratio
// search included), decodes the result for display, and hands the engine
// back inside one result value. The job reads nothing but its request, so the
// owner may edit the document meanwhile; a result older than the owner's
// newest edit is simply dropped.
#pragma once

#include <cstdint>
#include <exception>
#include <memory>

#include "engine/jpeg_image.h"
#include "imaging/thread_support.h"

namespace qvx {

struct TCompressionRequest {
  uint64_t generation = 0;            // the owner's edit count when it was made
  std::shared_ptr<TJPEGImage> image;  // the job's own engine (TJPEGImage::CopyForWork)
};

struct TCompressionResult {
  uint64_t generation = 0;
  std::shared_ptr<TJPEGImage> image;  // compressed and decoded; null when it failed outright
  bool stopped = false;               // ended by a stop request: nothing to take over
  std::exception_ptr error;           // a failed decode (a failed pass leaves no data instead)
};

// Runs on the job's thread. Reports kCompressing, then kDecompressing; a
// stop request ends the pass at its next block row and skips or ends the
// decode.
TCompressionResult RunCompressionRequest(const TCompressionRequest& request, TJobControl& control);

}  // namespace qvx
