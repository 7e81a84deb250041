// What qvx tells its user and its scripts about a file: the summary line,
// the JSON object per file, and the progress line on a terminal.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qvx {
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
  JsonObject& Add(std::string_view key, double value);  // non-finite values as null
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

// `text` as a JSON string, quotes included.
std::string JsonString(std::string_view text);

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
// adds "error").
JsonObject CompressionFacts(const std::string& input, const std::string& output,
                            const TPictureWorkflow& flow);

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
