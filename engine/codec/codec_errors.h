// The boundary between our C++ and libjpeg's C: the error manager that
// turns the library's error exit into an EJPEG exception (thrown only after
// the longjmp has landed in our own frame), collects warnings, and carries
// exceptions raised by our callbacks (a user stop) across the library.
// Every caller of libjpeg goes through it: the codec here and the readers
// that decode JPEG-compressed strips of other formats.
#pragma once

#include <csetjmp>
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include <jpeglib.h>
#include <jerror.h>

namespace qvx {

// Longest codec message we keep.
inline constexpr size_t kMaxCodecMessage = 79;

struct TCodecErrorManager {
  jpeg_error_mgr base;  // first, so the library's pointer is ours
  std::jmp_buf jump;
  std::string fatal_message;
  std::exception_ptr pending;  // raised by one of our callbacks
  std::vector<std::string> messages;

  TCodecErrorManager();
  // Called from a callback after storing `pending`: leaves the library by
  // the jump. The caller must hold no locals with destructors.
  [[noreturn]] void JumpOut();
  // After a jump landed: throws what made it (the kept exception or EJPEG).
  [[noreturn]] void Rethrow();
};

// Runs step(context) with the library's error exit armed. Returns false when
// the library (or a callback) jumped out. The function has no locals with
// destructors, so the jump skips nothing.
bool RunGuarded(TCodecErrorManager& errors, void (*step)(void*), void* context);

// Runs `step` (a callable without destructible locals of its own that calls
// the library) and rethrows whatever made it leave by the jump.
template <typename Step>
void Guarded(TCodecErrorManager& errors, Step&& step) {
  auto thunk = [](void* p) { (*static_cast<std::remove_reference_t<Step>*>(p))(); };
  if (!RunGuarded(errors, thunk, &step)) errors.Rethrow();
}

// The library's message text for `code` (a J_MESSAGE_CODE) with one integer
// parameter, cut to kMaxCodecMessage characters.
std::string LibraryMessage(int code, int parameter = 0);
// Throws EJPEG with LibraryMessage(code, parameter).
[[noreturn]] void ThrowLibraryError(int code, int parameter = 0);

}  // namespace qvx
