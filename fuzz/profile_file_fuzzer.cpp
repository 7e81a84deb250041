// Arbitrary bytes as a compression profile file: the check that tells a
// profile from any other file and the reader may refuse them, never crash;
// and whatever the reader accepts, writing and reading again settles after
// one round.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "engine/profile_file.h"
#include "imaging/errors.h"

namespace {

qvx::TJPEGProfile Reload(const qvx::TJPEGProfile& p) {
  const std::string text = qvx::FormatProfile(p);
  return qvx::LoadProfileFromBytes(
             std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()), "f.jcp",
             qvx::TJPEGProfile{})
      .Profile;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  (void)qvx::ProfileContentProblem(std::span(data, size));
  try {
    qvx::TProfileFile f =
        qvx::LoadProfileFromBytes(std::span(data, size), "f.jcp", qvx::TJPEGProfile{});
    const qvx::TJPEGProfile once = Reload(f.Profile);
    if (!(Reload(once) == once)) __builtin_trap();
  } catch (const qvx::EQvxError&) {
  }
  return 0;
}
