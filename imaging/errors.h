// The one error hierarchy of Quorvex. Every failure the core reports is an
// exception derived from EQvxError, carrying a fixed, user-facing message.
// EAbort is the silent stop a user requests; callers catch it and say nothing.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace qvx {

// Fixed texts that several layers raise; the readers' texts are in
// io/messages.h.
namespace messages {
// The start of the text for a picture the limits of imaging/limits.h refuse;
// the size follows as ": W x H pixels".
inline constexpr std::string_view kPictureTooLarge = "Picture too large";
// A compression that produced no data (saving it would leave an empty file).
inline constexpr std::string_view kNotEnoughResources =
    "There are not enough free resources in the system to proceed the current operation. ";
}  // namespace messages

class EQvxError : public std::runtime_error {
 public:
  explicit EQvxError(const std::string& message) : std::runtime_error(message) {}
};

// What kind of trouble an input file is in, so callers and tests can tell a
// feature we do not read apart from a damaged file.
enum class GraphicFault { kCorrupt, kTruncated, kUnsupported, kTooLarge };

class EInvalidGraphic : public EQvxError {
 public:
  explicit EInvalidGraphic(const std::string& message, GraphicFault fault = GraphicFault::kCorrupt)
      : EQvxError(message), fault_(fault) {}
  GraphicFault fault() const { return fault_; }

 private:
  GraphicFault fault_;
};

class EInvalidGraphicOperation : public EQvxError {
 public:
  using EQvxError::EQvxError;
};

class EGraphicCompression : public EQvxError {
 public:
  using EQvxError::EQvxError;
};

class EColorConversionError : public EQvxError {
 public:
  using EQvxError::EQvxError;
};

// Raised by the JPEG codec glue with the library's formatted text.
class EJPEG : public EQvxError {
 public:
  using EQvxError::EQvxError;
};

// A user stop, raised from a progress callback. Never shown.
class EAbort : public EQvxError {
 public:
  EAbort() : EQvxError("Operation aborted") {}
};

// File system failures: opening, creating, reading, writing.
class EFileError : public EQvxError {
 public:
  using EQvxError::EQvxError;
};
class EFOpenError : public EFileError {
 public:
  using EFileError::EFileError;
};
class EFCreateError : public EFileError {
 public:
  using EFileError::EFileError;
};
class EReadError : public EFileError {
 public:
  using EFileError::EFileError;
};
class EWriteError : public EFileError {
 public:
  using EFileError::EFileError;
};

// A text that should hold a number does not, e.g. "'%s' is not a valid
// integer value" from a profile file.
class EConvertError : public EQvxError {
 public:
  using EQvxError::EQvxError;
};

// An allocation refused because it exceeds the configured limits.
class EOutOfResources : public EQvxError {
 public:
  using EQvxError::EQvxError;
};

}  // namespace qvx
