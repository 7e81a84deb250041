#include "engine/jpeg_engine.h"

#include "imaging/errors.h"

namespace qvx {

TCompressionResult RunCompressionRequest(const TCompressionRequest& request, TJobControl& control) {
  TCompressionResult result;
  result.generation = request.generation;
  TJPEGImage& image = *request.image;
  bool decoding = false;
  image.StopFlag = &control.StopFlag();
  image.OnProgress = [&](TProgressStage stage, int percent, bool, const TRect&) {
    if (stage == TProgressStage::kRunning) control.CheckStop();
    TJobProgress progress;
    progress.stage = decoding ? TWorkStage::kDecompressing : TWorkStage::kCompressing;
    progress.percent = percent;
    if (!decoding && image.settings.ComprRatio > 0)
      progress.search_percent = image.MapProgress(percent);
    control.Report(progress);
  };
  try {
    image.CompressHeld();
    // The pass and the search take a stop as the end of the request; a stop
    // that came after the last report still skips the decode.
    control.CheckStop();
    decoding = true;
    image.DecodeResult();
    control.CheckStop();
  } catch (const EAbort&) {
    result.stopped = true;
  } catch (...) {
    result.error = std::current_exception();
  }
  image.OnProgress = nullptr;
  image.StopFlag = nullptr;
  result.image = request.image;
  return result;
}

}  // namespace qvx
