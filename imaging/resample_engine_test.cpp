/*
 * Tests RunResampleRequest on the calling thread: RequestRun builds the request and records each
 * progress report through a TJobControl on a TDirectOwner, optionally asking for a stop inside the
 * first report. The tests compare the output with a direct Resample call, check that a stop ends
 * the run without an error, and that bad input comes back as an error with no reports.
 */
#include "imaging/resample_engine.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "imaging/resampler.h"

namespace qvx {
namespace {

TBitmap Pattern(int w, int h) {
  TBitmap bmp(w, h, TPixelFormat::pf24bit);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < 3 * w; ++x) bmp.ScanLine(y)[x] = static_cast<uint8_t>(x * 7 + y * 13);
  return bmp;
}

// A resampling request run on this thread, its reports served at once.
struct RequestRun {
  TDirectOwner owner;
  std::vector<TJobProgress> reports;
  bool stop_at_first_report = false;
  // The callback captures this, so a RequestRun must stay where it was built; control is declared
  // after reports and stop_at_first_report, so both exist when it is made.
  std::shared_ptr<TJobControl> control =
      std::make_shared<TJobControl>(owner, [this](const TJobProgress& p) {
        reports.push_back(p);
        if (stop_at_first_report) control->RequestStop();
      });

  TResampleResult Run(TBitmap source, int width, int height, int method, int fidelity = 256) {
    TResampleRequest request{std::make_shared<const TBitmap>(std::move(source)),
                             TBitmap(width, height, TPixelFormat::pf24bit), fidelity, method};
    return RunResampleRequest(std::move(request), *control);
  }
};

TEST(TResampleEngineTest, ResizesLikeResampleAndReportsProgress) {
  RequestRun run;
  TResampleResult result = run.Run(Pattern(64, 48), 40, 30, kResampleBell, 200);
  EXPECT_TRUE(result.Succeeded());
  TBitmap expected(40, 30, TPixelFormat::pf24bit);
  Resample(Pattern(64, 48), expected, kResampleBell, {}, 200);
  ASSERT_EQ(result.picture.Width(), 40);
  for (int y = 0; y < 30; ++y)
    ASSERT_EQ(0, std::memcmp(result.picture.ScanLine(y), expected.ScanLine(y), 3 * 40)) << y;
  ASSERT_FALSE(run.reports.empty());  // the first report always goes through
  for (const TJobProgress& report : run.reports) {
    EXPECT_EQ(report.stage, TWorkStage::kResampling);
    EXPECT_GE(report.percent, 0);
    EXPECT_LE(report.percent, 100);
  }
}

TEST(TResampleEngineTest, AStopRequestEndsTheRunAtTheNextProgressCheck) {
  RequestRun run;
  run.stop_at_first_report = true;
  TResampleResult result = run.Run(Pattern(64, 48), 100, 80, kResampleMitchell);
  // The stop is requested inside the first report and acted on at the next progress check, so no
  // second report arrives.
  EXPECT_EQ(run.reports.size(), 1u);
  EXPECT_TRUE(result.stopped);
  EXPECT_FALSE(result.error) << "a stop is not an error";
  EXPECT_FALSE(result.Succeeded());
}

TEST(TResampleEngineTest, ErrorsAreCarriedBackWithoutReports) {
  struct Case {
    TBitmap source;
    int method;
  };
  // An empty source fails Resample's first check, and methods 4 and −1 fall outside the accepted
  // range; each throws before any progress call.
  Case cases[] = {{TBitmap(), 0}, {Pattern(8, 8), 4}, {Pattern(8, 8), -1}};
  for (Case& c : cases) {
    RequestRun run;
    TResampleResult result = run.Run(std::move(c.source), 4, 4, c.method);
    EXPECT_TRUE(result.error) << c.method;
    EXPECT_FALSE(result.stopped);
    EXPECT_TRUE(run.reports.empty());
  }
}

}  // namespace
}  // namespace qvx
