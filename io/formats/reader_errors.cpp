/*
 * Turns each kind of reader failure into a thrown exception. Most functions fill one of the fixed
 * message patterns with the reader's format name and throw EInvalidGraphic, tagged with the fault
 * kind that sorts the failure into damaged, cut short or unsupported.
 */
#include "io/formats/reader_errors.h"

#include "imaging/errors.h"
#include "io/messages.h"

namespace qvx {
namespace {

// [[noreturn]] here is what lets every public function keep its own [[noreturn]] promise.
[[noreturn]] void Raise(std::string_view pattern, std::string_view format, GraphicFault fault) {
  throw EInvalidGraphic(messages::FormatMessage(pattern, format), fault);
}

}  // namespace

void RaiseInvalidFormat(std::string_view format) {
  Raise(messages::kInvalidFormat, format, GraphicFault::kCorrupt);
}
void RaiseInvalidColorFormat(std::string_view format) {
  Raise(messages::kInvalidColorFormat, format, GraphicFault::kUnsupported);
}
void RaiseStreamReadError(std::string_view format) {
  Raise(messages::kStreamReadError, format, GraphicFault::kTruncated);
}
void RaiseUnsupportedCompression(std::string_view format) {
  // This pattern takes two arguments, the compression-scheme text and the format name, so it
  // cannot go through Raise.
  throw EInvalidGraphic(
      messages::FormatMessage(messages::kNotSupported, messages::kCompressionScheme, format),
      GraphicFault::kUnsupported);
}
void RaiseCrcError(std::string_view format) {
  Raise(messages::kCrcError, format, GraphicFault::kCorrupt);
}
void RaiseCompressionError(std::string_view format) {
  Raise(messages::kCompressionError, format, GraphicFault::kCorrupt);
}
void RaiseExtraCompressedData(std::string_view format) {
  Raise(messages::kExtraCompressedData, format, GraphicFault::kCorrupt);
}
void RaiseInvalidPalette(std::string_view format) {
  Raise(messages::kInvalidPalette, format, GraphicFault::kCorrupt);
}
void RaiseUnexpectedCriticalChunk() {
  // The message has no format name to fill in.
  throw EInvalidGraphic(std::string(messages::kUnexpectedCriticalChunk),
                        GraphicFault::kUnsupported);
}
// This throws a separate exception type and passes the decoder's text through unformatted.
void RaiseDecoderError(std::string_view text) { throw EGraphicCompression(std::string(text)); }

}  // namespace qvx
