/*
 * Runs one resampling job: any exception from Resample is caught, a stop as `stopped` and anything
 * else as `error`, and the destination is moved into the result in every case.
 */
#include "imaging/resample_engine.h"

#include <chrono>
#include <optional>

#include "imaging/errors.h"
#include "imaging/resampler.h"
#include "imaging/rounding.h"

namespace qvx {

TResampleResult RunResampleRequest(TResampleRequest request, TJobControl& control) {
  using Clock = std::chrono::steady_clock;
  TResampleResult result;
  std::optional<Clock::time_point> last_report;
  auto progress = [&](float fraction) {
    control.CheckStop();
    const Clock::time_point now = Clock::now();
    // CheckStop runs first, so a stop is seen even when the report is skipped; the first call
    // always reports because last_report starts empty.
    if (last_report && now - *last_report <= std::chrono::milliseconds(100)) return;
    last_report = now;
    control.Report({TWorkStage::kResampling, RoundToInt(static_cast<double>(fraction) * 100)});
  };
  try {
    Resample(*request.source, request.destination, request.method, progress, request.fidelity);
  } catch (const EAbort&) {
    result.stopped = true;
  } catch (...) {
    result.error = std::current_exception();
  }
  result.picture = std::move(request.destination);
  return result;
}

}  // namespace qvx
