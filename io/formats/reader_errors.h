// The failures of the file format readers, raised with the fixed texts of
// io/messages.h. `format` is the reader's format name ("TIF/TIFF", "PNG").
// The fault tells callers and tests whether the file is damaged, cut short
// or uses something we do not read.
#pragma once

#include <string_view>

namespace qvx {

[[noreturn]] void RaiseInvalidFormat(std::string_view format);           // corrupt
[[noreturn]] void RaiseInvalidColorFormat(std::string_view format);      // unsupported
[[noreturn]] void RaiseStreamReadError(std::string_view format);         // truncated
[[noreturn]] void RaiseUnsupportedCompression(std::string_view format);  // unsupported
[[noreturn]] void RaiseCrcError(std::string_view format);                // corrupt
[[noreturn]] void RaiseCompressionError(std::string_view format);        // corrupt
[[noreturn]] void RaiseExtraCompressedData(std::string_view format);     // corrupt
[[noreturn]] void RaiseInvalidPalette(std::string_view format);          // corrupt
[[noreturn]] void RaiseUnexpectedCriticalChunk();                        // unsupported (PNG)
// Decoder failures: EGraphicCompression with the decoder's own text.
[[noreturn]] void RaiseDecoderError(std::string_view text);

}  // namespace qvx
