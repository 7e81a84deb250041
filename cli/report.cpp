/*
 * Turns one file's outcome into text: JSON strings and objects for scripts, size and ratio lines
 * and warnings for people, and a progress line on standard error. JsonObject gathers
 * comma-separated "key":value pairs in fields_, each adder first writing its key through Key, and
 * Text wraps them in braces. Strings pass through JsonStringWith, which copies well-formed UTF-8
 * as it is and hands each stray byte to the caller's escaper, so marker text and file names differ
 * only in that escape. CompressionFacts and HeldRatioWarning read a TPictureWorkflow and its image
 * after a compression.
 */
#include "cli/report.h"

#include <unistd.h>

#include <cmath>
#include <cstdio>

#include "batch/workflow.h"
#include "engine/jpeg_image.h"

namespace qvx::cli {

namespace {

// "\u" and four hex digits.
std::string UnicodeEscape(unsigned code) {
  char escaped[8];
  std::snprintf(escaped, sizeof escaped, "\\u%04x", code & 0xFFFF);
  return escaped;
}

// The length of the well-formed UTF-8 sequence at `at`, or 0.
size_t Utf8SequenceLength(std::string_view text, size_t at) {
  const auto lead = static_cast<unsigned char>(text[at]);
  // Lead bytes 0xC0 and 0xC1 could only start overlong two-byte forms and 0xF5 upward would pass
  // U+10FFFF, so they give 0, as does a continuation byte (0x80..0xBF) found where a lead should
  // be.
  const size_t length = lead < 0x80                   ? 1
                        : lead >= 0xC2 && lead < 0xE0 ? 2
                        : lead >= 0xE0 && lead < 0xF0 ? 3
                        : lead >= 0xF0 && lead < 0xF5 ? 4
                                                      : 0;
  // A sequence cut off by the end of the text counts as malformed, so its bytes are escaped singly
  // instead of being read past the end.
  if (length == 0 || at + length > text.size()) return 0;
  for (size_t i = 1; i < length; ++i)
    if ((static_cast<unsigned char>(text[at + i]) & 0xC0) != 0x80) return 0;
  // Overlong forms, UTF-16 surrogates and code points above U+10FFFF are
  // not UTF-8 (RFC 3629); their bytes are escaped one by one.
  if (length > 2) {
    // Only the second byte tells whether a form at the edge of the range is allowed: after E0 it
    // must be A0..BF, after ED 80..9F, after F0 90..BF, after F4 80..8F. For example ED A0 80
    // would encode the surrogate U+D800 and gives 0.
    const auto second = static_cast<unsigned char>(text[at + 1]);
    if ((lead == 0xE0 && second < 0xA0) || (lead == 0xED && second >= 0xA0) ||
        (lead == 0xF0 && second < 0x90) || (lead == 0xF4 && second >= 0x90))
      return 0;
  }
  return length;
}

// `text` as a JSON string; `stray` escapes a byte outside a well-formed
// UTF-8 sequence.
template <typename StrayByte>
std::string JsonStringWith(std::string_view text, StrayByte stray) {
  std::string out = "\"";
  for (size_t at = 0; at < text.size(); ++at) {
    const char c = text[at];
    const auto byte = static_cast<unsigned char>(c);
    // A byte from 0x80 upward is never copied on its own: either its whole sequence is copied,
    // such as C3 A9 for "é", or the byte goes to `stray`.
    if (byte >= 0x80) {
      const size_t length = Utf8SequenceLength(text, at);
      if (length == 0) {
        out += stray(byte);
      } else {
        out.append(text.substr(at, length));
        // Skips the continuation bytes; the loop's own increment then moves past the last one.
        at += length - 1;
      }
      continue;
    }
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (byte < 0x20)
          out += UnicodeEscape(byte);
        else
          out += c;
    }
  }
  out += '"';
  return out;
}

}  // namespace

std::string JsonString(std::string_view text) {
  return JsonStringWith(text, [](unsigned char byte) { return UnicodeEscape(byte); });
}

std::string JsonFileNameString(std::string_view name) {
  constexpr unsigned kLowSurrogates = 0xDC00;
  return JsonStringWith(name,
                        [](unsigned char byte) { return UnicodeEscape(kLowSurrogates + byte); });
}

void JsonObject::Key(std::string_view key) {
  // fields_ is empty only before the first field, because every adder writes a value after its
  // key, so the comma goes before each key but the first.
  if (!fields_.empty()) fields_ += ",";
  fields_ += JsonString(key) + ":";
}

JsonObject& JsonObject::Add(std::string_view key, std::string_view value) {
  Key(key);
  fields_ += JsonString(value);
  return *this;
}

JsonObject& JsonObject::Add(std::string_view key, int64_t value) {
  Key(key);
  fields_ += std::to_string(value);
  return *this;
}

JsonObject& JsonObject::Add(std::string_view key, double value, int decimals) {
  // JSON has no literal for NaN or infinity, so such a value is written as null under the same
  // key.
  if (!std::isfinite(value)) return AddNull(key);
  Key(key);
  char text[48];
  // Fixed notation with `decimals` places: 12.3456 with the default 3 gives "12.346".
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  fields_ += text;
  return *this;
}

JsonObject& JsonObject::AddFileName(std::string_view key, std::string_view name) {
  Key(key);
  fields_ += JsonFileNameString(name);
  return *this;
}

JsonObject& JsonObject::Add(std::string_view key, bool value) {
  Key(key);
  fields_ += value ? "true" : "false";
  return *this;
}

JsonObject& JsonObject::AddNull(std::string_view key) {
  Key(key);
  fields_ += "null";
  return *this;
}

// An empty vector gives "[]"; each entry is escaped by JsonString, with commas only between
// entries.
JsonObject& JsonObject::Add(std::string_view key, const std::vector<std::string>& values) {
  Key(key);
  fields_ += "[";
  for (size_t i = 0; i < values.size(); ++i) {
    if (i > 0) fields_ += ',';
    fields_ += JsonString(values[i]);
  }
  fields_ += "]";
  return *this;
}

// The text goes in unchecked; it must be one complete JSON value, or Text stops being JSON.
JsonObject& JsonObject::AddRaw(std::string_view key, std::string_view json) {
  Key(key);
  fields_ += json;
  return *this;
}

namespace {

// The signed change relative to the input: 1000 bytes to 250 gives -75, to 1250 gives +25. An
// input of 0 bytes gives 0 instead of a division by zero.
double ChangePercent(uint64_t input_bytes, uint64_t output_bytes) {
  if (input_bytes == 0) return 0;
  return (static_cast<double>(output_bytes) - static_cast<double>(input_bytes)) * 100.0 /
         static_cast<double>(input_bytes);
}

// Width times height times 3 is the picture at 24 bits per pixel, worked out in double so the
// product cannot overflow int: 100 x 100 pixels in 3000 bytes gives 10, that is 1:10. Zero bytes
// gives 0.
double Ratio(int width, int height, uint64_t compressed_bytes) {
  if (compressed_bytes == 0) return 0;
  return static_cast<double>(width) * height * 3 / static_cast<double>(compressed_bytes);
}

}  // namespace

std::pair<int, int> LevelsUsed(const TJPEGImage& image) {
  const bool held = image.settings.ComprRatio > 0;
  const int luma = held ? image.WorkingProfile.LumQuality : image.settings.LumQuality;
  const int chroma = held ? image.WorkingProfile.ChromQuality : image.settings.ChromQuality;
  return {LevelOfQuality(luma), LevelOfQuality(chroma)};
}

std::string SizeChangeText(uint64_t input_bytes, uint64_t output_bytes) {
  char change[48];
  // "%+.1f" always prints a sign, so 1000 -> 1250 gives "1000 -> 1250 bytes (+25.0 %), larger than
  // the input" and an unchanged size gives "+0.0 %".
  std::snprintf(change, sizeof change, "%+.1f %%", ChangePercent(input_bytes, output_bytes));
  std::string text = std::to_string(input_bytes);
  text.append(" -> ")
      .append(std::to_string(output_bytes))
      .append(" bytes (")
      .append(change)
      .append(")");
  if (output_bytes > input_bytes) text += ", larger than the input";
  return text;
}

std::string RatioText(int width, int height, uint64_t compressed_bytes) {
  char text[48];
  const double ratio = Ratio(width, height, compressed_bytes);
  // Tiny pictures give ratios below 1, which one decimal would show as 0.
  std::snprintf(text, sizeof text, ratio < 1 ? "ratio 1:%.3f" : "ratio 1:%.1f", ratio);
  return text;
}

std::string Counted(int64_t count, std::string_view one, std::string_view many) {
  // Only exactly 1 takes the singular; 0 takes the plural, as in "0 errors".
  return std::to_string(count) + " " + std::string(count == 1 ? one : many);
}

std::string BatchFailureSummary(int error_count, int file_count) {
  // Two errors among five files read "2 errors encountered during batch processing." and, on a new
  // line, "Successfully processed 3 images of 5".
  return Counted(error_count, "error", "errors") +
         " encountered during batch processing.\nSuccessfully processed " +
         Counted(file_count - error_count, "image", "images") + " of " + std::to_string(file_count);
}

std::string HeldRatioWarning(const TPictureWorkflow& flow) {
  const TJPEGImage& image = flow.Image();
  const double target = image.settings.ComprRatio;
  // No warning when no ratio was held (a target of 0 or below) or when no compressed data exists
  // to measure.
  if (target <= 0 || !image.HasJPEGData()) return {};
  const double reached =
      Ratio(image.Width(), image.Height(), static_cast<uint64_t>(image.CompressedSize()));
  const double tolerance = image.settings.RatioTolerance;
  // The miss, as a percentage of the target, may be at most `tolerance`: target 20 with tolerance
  // 5 accepts 19 to 21, while 14.2 misses by 29 % and is reported.
  if (std::abs(reached - target) * 100.0 <= tolerance * target) return {};
  char text[160];
  std::snprintf(text, sizeof text,
                "ratio 1:%g not reached within %g %%: the result has 1:%.*f after ", target,
                tolerance, reached < 1 ? 3 : 1, reached);
  return text + Counted(image.AttemptCount(), "pass", "passes");
}

JsonObject CompressionFacts(const std::string& input, const std::string& output,
                            const TPictureWorkflow& flow, bool written) {
  const TJPEGImage& image = flow.Image();
  JsonObject facts;
  facts.AddFileName("input", input).AddFileName("output", output);
  facts.Add("input_bytes", static_cast<int64_t>(flow.SourceFileSize()));
  // Without compressed data only the names, input_bytes and a null output_bytes are given; the
  // caller still adds "error".
  if (!image.HasJPEGData()) {
    facts.AddNull("output_bytes");
    return facts;
  }
  const auto compressed = static_cast<uint64_t>(image.CompressedSize());
  // What the result file holds: the source's bytes when they were kept.
  const uint64_t kept = flow.KeptSource() ? flow.SourceFileSize() : compressed;
  auto [luma, chroma] = LevelsUsed(image);
  // output_bytes is null when nothing was written, while compressed_bytes still gives the size the
  // compression produced; change and ratio follow the bytes in the result file.
  written ? facts.Add("output_bytes", static_cast<int64_t>(kept)) : facts.AddNull("output_bytes");
  facts.Add("compressed_bytes", static_cast<int64_t>(compressed))
      .Add("change_percent", ChangePercent(flow.SourceFileSize(), kept))
      .Add("width", image.Width())
      .Add("height", image.Height())
      .Add("ratio", Ratio(image.Width(), image.Height(), kept))
      .Add("target_ratio", static_cast<double>(image.settings.ComprRatio))
      .Add("luma_level", luma)
      .Add("chroma_level", chroma)
      .Add("passes", image.AttemptCount())
      .Add("kept_source", flow.KeptSource());
  return facts;
}

ProgressLine::ProgressLine(bool enabled)
    : enabled_(enabled), start_(std::chrono::steady_clock::now()) {}

void ProgressLine::Show(std::string_view stage, int percent, int pass) {
  if (!enabled_) return;
  // Nothing is drawn during the first second after construction, so quick steps leave no trace;
  // once drawn, every later call redraws until Finish.
  if (!drawn_ && std::chrono::steady_clock::now() - start_ < std::chrono::seconds(1)) return;
  drawn_ = true;
  std::string text(stage);
  text.append(" ").append(std::to_string(percent)).append(" %");
  if (pass > 0) text.append(", pass ").append(std::to_string(pass));
  // "\r" goes back to the start of the line and "\033[K" erases whatever a longer earlier text
  // left, so the line is rewritten in place.
  std::fprintf(stderr, "\r%s\033[K", text.c_str());
  std::fflush(stderr);
}

void ProgressLine::Finish() {
  if (!drawn_) return;
  // Clearing drawn_ lets a later Show draw again; start_ is kept, so after the first second such a
  // Show draws at once.
  drawn_ = false;
  std::fprintf(stderr, "\r\033[K");
  std::fflush(stderr);
}

// isatty gives 1 only for a terminal and 0 otherwise, also when the check itself fails.
bool ErrorsGoToTerminal() { return ::isatty(STDERR_FILENO) == 1; }

}  // namespace qvx::cli
