#include "batch/optimize_file.h"

#include <string>
#include <vector>

#include "imaging/errors.h"
#include "imaging/files.h"

namespace qvx {
namespace fs = std::filesystem;

namespace {

bool LooksLikeJpeg(const std::vector<uint8_t>& bytes) {
  return bytes.size() >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF;
}

bool SameFile(const fs::path& a, const fs::path& b) {
  std::error_code error;
  return fs::equivalent(a, b, error) && !error;
}

}  // namespace

TResultClash OptimizeResultClash(const fs::path& source, const fs::path& result, bool in_place) {
  if (!in_place || !SameFile(source, result)) return ResultClashOf(source, result);
  // Compared with no source, the file is judged as any other target; that
  // it holds no JPEG is the source's fault, told when it is read.
  const TResultClash clash = ResultClashOf(fs::path(), result);
  return clash == TResultClash::kOtherContent ? TResultClash::kNone : clash;
}

TOptimizeOutcome OptimizeJpegFile(const fs::path& source, const fs::path& result,
                                  const TLosslessSettings& settings, bool in_place) {
  if (std::string why = SourceRefusal(source); !why.empty())
    throw EFOpenError("Cannot open file " + source.string() + ": " + why);
  if (const TResultClash clash = OptimizeResultClash(source, result, in_place);
      clash != TResultClash::kNone)
    throw EFCreateError("The result " + result.string() + " " + ResultClashText(clash));
  const std::vector<uint8_t> bytes = ReadWholeFile(source);
  if (!LooksLikeJpeg(bytes))
    throw EInvalidGraphic("Not a JPEG file (optimize rewrites JPEG files only; qvx compress "
                          "turns other pictures into JPEG)");
  const TTranscodeResult rewrite = OptimizeJpeg(bytes, settings);
  // What the library filled in for a damaged part would become the file's
  // content; the damaged file stays as it is for a better tool to read.
  if (!rewrite.warnings.empty())
    throw EJPEG(rewrite.warnings.front() +
                ": the file is damaged and is left as it is (qvx compress rewrites what can be "
                "read)");
  TOptimizeOutcome outcome;
  outcome.source_bytes = bytes.size();
  outcome.optimized_bytes = rewrite.bytes.size();
  outcome.trailing_bytes = rewrite.trailing_bytes;
  if (rewrite.trailing_bytes > 0)
    outcome.verdict = TOptimizeVerdict::kTrailingData;
  else if (rewrite.bytes.size() >= bytes.size())
    outcome.verdict = TOptimizeVerdict::kNotSmaller;
  if (outcome.verdict == TOptimizeVerdict::kWritten) {
    WriteFileAtomically(result, rewrite.bytes);
  } else if (!SameFile(source, result)) {
    WriteFileAtomically(result, bytes);
    outcome.copied_source = true;
  }
  return outcome;
}

}  // namespace qvx
