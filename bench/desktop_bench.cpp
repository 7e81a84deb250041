// The desktop program's GUI thread while a person drags the luma level
// slider on the largest corpus photograph (large-dandelions.bmp, 4640 x 2610,
// 12.1 MP), with the real Qt event loop, the program's UiDispatcher as the
// workers' owner thread, its 100 ms timer rule and its default compression
// delay (TAppSettings::ComprDelay).
//
// One iteration: with the result of the current level shown, 30 level changes
// 30 ms apart (a timer standing in for the slider), each doing what the slider
// handler does; then the program's timer compresses once the delay has passed.
// With the default delay (1500 ms) no compression starts during such a drag,
// so `pause:1` also holds the slider still halfway until the timer has started
// one: the next change then meets a running compression.
// Counters:
// - longest_event_ms: the longest the GUI thread spent in one event from the
//   first change until the final result is in (the worst of the iterations).
//   The application's notify() is overridden and times every top-level
//   dispatch on the GUI thread; a nested event loop run inside a handler
//   (e.g. a wait for a worker) and all the events it dispatches count toward
//   that handler, because the person's input waits for the handler all that
//   time: that is the fault being measured.
// - final_result_ms: from the last change until the final result is shown
//   (the document idle, no change pending, a result), which includes the
//   compression delay; final_pass_ms: from the start of that compression.
// - cold_ms: its peer, a cold compression plus decode of the same picture
//   with the same settings (the kept coefficients and the shown result dropped
//   first, as bench/document_bench.cpp does), measured in the same iteration.
// - final_vs_cold: final_result_ms / cold_ms (the compression delay, a
//   deliberate wait for the person to finish, included); final_pass_vs_cold:
//   final_pass_ms / cold_ms, what the machinery itself costs.
// Run with QT_QPA_PLATFORM=offscreen (the default here); scripts/bench-desktop.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QEventLoop>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "documents/app_settings.h"
#include "documents/image_document.h"
#include "io/formats/standard_formats.h"
#include "shell/ui_dispatcher.h"

namespace qvx {
namespace {

using Clock = std::chrono::steady_clock;

double MsBetween(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double, std::milli>(to - from).count();
}

// --- Every call into the document, for porting to its next API ---------------

TDocumentContext MakeContext(const TFileFormatList& formats, const TAppSettings& settings,
                             TJobs& jobs) {
  return TDocumentContext{
      .formats = formats,
      .overlays = nullptr,
      .settings = settings,
      .jobs = jobs,
      .ticks = [] {  // as TMainForm's clock
        return static_cast<uint32_t>(
            std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now().time_since_epoch())
                .count());
      }};
}

// What the level slider's handler does (ParameterPanel::EditedDocument, then
// the change of the level).
void ChangeLevel(TImageDocument& document, uint8_t level) {
  document.BeginEdit();
  document.ResultJPEG.settings.LumQuality = level;
  document.NoteChange(true);
}

// What TMainForm::Tick does for the active document; true when it started one.
bool TimerRule(TImageDocument& document) {
  if (!document.IsDue()) return false;
  document.StartCompression();
  return true;
}

// The final result is shown: nothing runs, no change waits, a result exists.
bool ResultIsIn(const TImageDocument& document) {
  return !document.Busy() && document.ChangeCount() <= 0 && document.HasResult();
}

// Opens the photo; the new document compresses at once, as TMainForm does.
bool Open(TImageDocument& document, const std::string& path) {
  if (!document.LoadFiles({path})) return false;
  if (document.IsDue()) document.StartCompression();
  return true;
}

// The peer: the kept coefficients and the shown result dropped first.
void StartColdCompression(TImageDocument& document) {
  document.ResultJPEG.Coefficients.Clear();
  document.ResultJPEG.Bitmap() = TBitmap();
  document.StartCompression();
}

// --- Qt-free helpers -------------------------------------------------------

std::string PhotoPath() {
  const char* corpus = std::getenv("QVX_CORPUS");
  return std::string(corpus ? corpus : "../shared/corpus") + "/large-dandelions.bmp";
}

constexpr int kChanges = 30;
constexpr int kChangeIntervalMs = 30;
constexpr int kTimerIntervalMs = 100;  // TMainForm's timer
constexpr int kGiveUpMs = 60'000;

// Every change differs from the one before (51, 52, 51, ...).
uint8_t LevelOfChange(int index) { return static_cast<uint8_t>(51 + index % 2); }

// The longest top-level event dispatch on the GUI thread (see the top).
class TimedApplication final : public QApplication {
 public:
  using QApplication::QApplication;
  bool notify(QObject* receiver, QEvent* event) override {
    if (QThread::currentThread() != thread()) return QApplication::notify(receiver, event);
    if (depth_ > 0) {  // nested: counts toward the outer dispatch
      ++depth_;
      const bool handled = QApplication::notify(receiver, event);
      --depth_;
      return handled;
    }
    const Clock::time_point start = Clock::now();
    depth_ = 1;
    const bool handled = QApplication::notify(receiver, event);
    depth_ = 0;
    longest_ms_ = std::max(longest_ms_, MsBetween(start, Clock::now()));
    return handled;
  }
  void ResetLongest() { longest_ms_ = 0; }
  double LongestMs() const { return longest_ms_; }

 private:
  int depth_ = 0;
  double longest_ms_ = 0;
};

// No windows: answers yes.
class BenchHost final : public TDocumentHost {
 public:
  std::function<void()> on_state_changed;
  void Notify(TDocEvent event) override {
    if (event == TDocEvent::kStateChanged && on_state_changed) on_state_changed();
  }
  void Warn(const std::string&) override {}
  TAnswer Ask(const std::string&, bool) override { return TAnswer::kYes; }
  TAnswer AskOnce(const std::string&, const std::string&) override { return TAnswer::kYes; }
  void RunSaveCommand() override {}
  void RequestClose() override {}
};

// The program around one document, in the order it is torn down backwards.
struct Desktop {
  UiDispatcher dispatcher;
  TAppSettings settings;  // the defaults: ComprDelay 1500 ms
  TFileFormatList formats = MakeStandardFormatList();
  BenchHost host;
  TJobs jobs{dispatcher};
  TDocumentContext context = MakeContext(formats, settings, jobs);
  std::unique_ptr<TImageDocument> document;
  QTimer timer;
  std::optional<Clock::time_point> last_pass_start;

  bool Open() {
    document = std::make_unique<TImageDocument>(context, host);
    if (!qvx::Open(*document, PhotoPath())) return false;
    QObject::connect(&timer, &QTimer::timeout, [this] {
      if (TimerRule(*document)) last_pass_start = Clock::now();
    });
    timer.start(kTimerIntervalMs);
    dispatcher.WaitUntil([this] { return ResultIsIn(*document); });
    return true;
  }
};

struct DragFigures {
  bool done = false;
  double longest_event_ms = 0, final_result_ms = 0, final_pass_ms = 0;
};

// The drag and the wait for the final result, in an event loop of its own.
// With `pause`, the person holds the slider still halfway until the timer has
// started a compression, then drags on: the next change meets a running worker.
DragFigures Drag(Desktop& desk, TimedApplication& app, bool pause) {
  QEventLoop loop;
  QTimer slider;
  slider.setTimerType(Qt::PreciseTimer);
  int changes = 0;
  Clock::time_point last_change;
  DragFigures figures;
  QObject::connect(&slider, &QTimer::timeout, [&] {
    if (pause && changes == kChanges / 2 && !desk.last_pass_start) return;
    ChangeLevel(*desk.document, LevelOfChange(changes));
    last_change = Clock::now();
    if (++changes == kChanges) slider.stop();
  });
  desk.host.on_state_changed = [&] {
    if (changes < kChanges || figures.done || !ResultIsIn(*desk.document)) return;
    const Clock::time_point now = Clock::now();
    figures = {true, 0, MsBetween(last_change, now),
               desk.last_pass_start ? MsBetween(*desk.last_pass_start, now) : 0};
    loop.quit();
  };
  QTimer::singleShot(kGiveUpMs, &loop, &QEventLoop::quit);
  desk.last_pass_start.reset();
  app.ResetLongest();
  slider.start(kChangeIntervalMs);
  loop.exec();
  desk.host.on_state_changed = nullptr;
  figures.longest_event_ms = app.LongestMs();
  return figures;
}

double ColdCompressionMs(Desktop& desk) {
  const Clock::time_point start = Clock::now();
  StartColdCompression(*desk.document);
  desk.dispatcher.WaitUntil([&] { return !desk.document->Busy(); });
  return desk.document->HasResult() ? MsBetween(start, Clock::now()) : -1;
}

void BM_DesktopLevelDrag(benchmark::State& state) {
  const bool pause = state.range(0) != 0;
  auto& app = *static_cast<TimedApplication*>(QCoreApplication::instance());
  Desktop desk;
  if (!desk.Open()) return state.SkipWithError("set QVX_CORPUS to the corpus folder");
  double longest = 0, final_sum = 0, pass_sum = 0, cold_sum = 0;
  for (auto _ : state) {
    const DragFigures drag = Drag(desk, app, pause);
    if (!drag.done) return state.SkipWithError("no final result within a minute");
    const double cold = ColdCompressionMs(desk);
    if (cold < 0) return state.SkipWithError("the cold compression failed");
    state.SetIterationTime(drag.final_result_ms / 1000);
    longest = std::max(longest, drag.longest_event_ms);
    final_sum += drag.final_result_ms;
    pass_sum += drag.final_pass_ms;
    cold_sum += cold;
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["longest_event_ms"] = longest;
  state.counters["final_result_ms"] = final_sum / n;
  state.counters["final_pass_ms"] = pass_sum / n;
  state.counters["cold_ms"] = cold_sum / n;
  state.counters["final_vs_cold"] = final_sum / cold_sum;
  state.counters["final_pass_vs_cold"] = pass_sum / cold_sum;
  state.counters["compr_delay_ms"] = desk.settings.ComprDelay;
  state.SetLabel(pause ? "30 changes, a pause halfway until a compression starts"
                       : "30 changes, 30 ms apart");
}
BENCHMARK(BM_DesktopLevelDrag)
    ->ArgName("pause")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(3);

}  // namespace
}  // namespace qvx

int main(int argc, char** argv) {
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  qvx::TimedApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
