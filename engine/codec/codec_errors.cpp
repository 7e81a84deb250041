// libjpeg's error manager, made to fit C++: fatal errors leave through
// longjmp to RunGuarded and become EJPEG there; warnings (message levels -1
// and 0) are kept as texts; trace messages are dropped.
#include "engine/codec/codec_errors.h"

#include "imaging/errors.h"

namespace qvx {
namespace {

std::string FormatCurrent(j_common_ptr cinfo) {
  char buffer[JMSG_LENGTH_MAX];
  (*cinfo->err->format_message)(cinfo, buffer);
  std::string text(buffer);
  if (text.size() > kMaxCodecMessage) text.resize(kMaxCodecMessage);
  return text;
}

TCodecErrorManager& Manager(j_common_ptr cinfo) {
  return *reinterpret_cast<TCodecErrorManager*>(cinfo->err);
}

extern "C" void OnErrorExit(j_common_ptr cinfo) {
  TCodecErrorManager& m = Manager(cinfo);
  try {
    m.fatal_message = FormatCurrent(cinfo);
  } catch (...) {
    m.pending = std::current_exception();
  }
  std::longjmp(m.jump, 1);
}

extern "C" void OnEmitMessage(j_common_ptr cinfo, int msg_level) {
  if (msg_level > 0) return;  // tracing
  if (msg_level < 0) cinfo->err->num_warnings++;
  try {
    Manager(cinfo).messages.push_back(FormatCurrent(cinfo));
  } catch (...) {
    // A warning that cannot be stored is not worth failing the file for.
  }
}

extern "C" void OnOutputMessage(j_common_ptr) {}

}  // namespace

TCodecErrorManager::TCodecErrorManager() : base{}, jump{} {
  jpeg_std_error(&base);
  base.error_exit = OnErrorExit;
  base.emit_message = OnEmitMessage;
  base.output_message = OnOutputMessage;
}

void TCodecErrorManager::JumpOut() { std::longjmp(jump, 1); }

void TCodecErrorManager::Rethrow() {
  if (pending) {
    std::exception_ptr e = pending;
    pending = nullptr;
    std::rethrow_exception(e);
  }
  throw EJPEG(fatal_message);
}

bool RunGuarded(TCodecErrorManager& errors, void (*step)(void*), void* context) {
  if (setjmp(errors.jump)) return false;
  step(context);
  return true;
}

std::string LibraryMessage(int code, int parameter) {
  // The library formats through a codec object's error manager; a bare one
  // with only `err` set is enough for format_message.
  jpeg_error_mgr err{};
  jpeg_std_error(&err);
  jpeg_compress_struct cinfo{};
  cinfo.err = &err;
  err.msg_code = code;
  err.msg_parm.i[0] = parameter;
  return FormatCurrent(reinterpret_cast<j_common_ptr>(&cinfo));
}

void ThrowLibraryError(int code, int parameter) { throw EJPEG(LibraryMessage(code, parameter)); }

}  // namespace qvx
