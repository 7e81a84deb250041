// What qvx tells its user and its scripts about a file: the summary line,
// the JSON object per file, and the progress line on a terminal.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qvx {
class TJPEGImage;
class TPictureWorkflow;
}

namespace qvx::cli {

// One JSON object built field by field, in the order the fields are added.
class JsonObject {
 public:
  JsonObject& Add(std::string_view key, std::string_view value);
  JsonObject& Add(std::string_view key, const char* value) {
    return Add(key, std::string_view(value));
  }
  JsonObject& Add(std::string_view key, int64_t value);
  JsonObject& Add(std::string_view key, int value) { return Add(key, static_cast<int64_t>(value)); }
  // Non-finite values as null; `decimals` places after the point.
  JsonObject& Add(std::string_view key, double value, int decimals = 3);
  // A file name: its bytes as JsonFileNameString writes them.
  JsonObject& AddFileName(std::string_view key, std::string_view name);
  JsonObject& Add(std::string_view key, bool value);
  JsonObject& AddNull(std::string_view key);
  JsonObject& Add(std::string_view key, const std::vector<std::string>& values);
  // An object already written as JSON text.
  JsonObject& AddRaw(std::string_view key, std::string_view json);
  std::string Text() const {
    std::string text(1, '{');
    text.append(fields_).push_back('}');
    return text;
  }

 private:
  void Key(std::string_view key);
  std::string fields_;
};

// `text` as a JSON string, quotes included. Marker texts need not be
// UTF-8: a byte outside a well-formed sequence is read as Latin-1.
std::string JsonString(std::string_view text);

// A file name (any bytes but NUL) as a JSON string, quotes included, that
// gives back the very bytes: well-formed UTF-8 stays as it is, every other
// byte B (0x80..0xFF) becomes the lone surrogate escape "\udcBB", as
// Python's "surrogateescape" error handler reads such names
// (`name.encode("utf-8", "surrogateescape")` returns the bytes).
std::string JsonFileNameString(std::string_view name);

// "1 pass", "2 passes": the count and the word that goes with it.
std::string Counted(int64_t count, std::string_view one, std::string_view many);

// The end of a batch run with failures: how many failed, how many of the
// files were processed.
std::string BatchFailureSummary(int error_count, int file_count);

// "1234567 -> 345678 bytes (-72.0 %)"; a result larger than its input adds
// ", larger than the input".
std::string SizeChangeText(uint64_t input_bytes, uint64_t output_bytes);

// "ratio 1:35.0": the 24-bit picture's size over the compressed size.
std::string RatioText(int width, int height, uint64_t compressed_bytes);

// The warning of a held ratio that ended outside its tolerance, or empty:
// "ratio 1:20 held within 5 %: reached 1:14.2 after 10 passes".
std::string HeldRatioWarning(const TPictureWorkflow& flow);

// The facts of one compressed file for --json (no error yet: the caller
// adds "error"). `written`: the result file was written; when not,
// "output_bytes" is null. The ratio and the change are those of the bytes
// written, the source's own when they were kept.
JsonObject CompressionFacts(const std::string& input, const std::string& output,
                            const TPictureWorkflow& flow, bool written);

// The levels the result was written with, as the user sees them (1..100):
// those the ratio search settled on when a ratio was held, else the settings'.
std::pair<int, int> LevelsUsed(const TJPEGImage& image);

// A line on standard error that redraws itself, shown only once a step has
// run for about a second; it is cleared again by Finish.
class ProgressLine {
 public:
  explicit ProgressLine(bool enabled);
  ~ProgressLine() { Finish(); }
  ProgressLine(const ProgressLine&) = delete;
  ProgressLine& operator=(const ProgressLine&) = delete;
  // `pass` 0 means no ratio is held.
  void Show(std::string_view stage, int percent, int pass);
  void Finish();

 private:
  bool enabled_;
  bool drawn_ = false;
  std::chrono::steady_clock::time_point start_;
};

// True when standard error is a terminal.
bool ErrorsGoToTerminal();

}  // namespace qvx::cli
