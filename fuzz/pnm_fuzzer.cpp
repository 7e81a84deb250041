// Arbitrary bytes into the portable map reader: it may refuse them, never crash. The
// same bytes are also read as a file (from memory, through /proc/self/fd), since large
// raw maps are read from their file in chunks of rows instead of whole.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "imaging/errors.h"
#include "io/formats/pnm_reader.h"

namespace {

void LoadFile(const uint8_t* data, size_t size, const qvx::GraphicLoadOptions& options) {
  const int fd = memfd_create("pnm", 0);
  if (fd < 0) return;
  if (write(fd, data, size) == static_cast<ssize_t>(size)) {
    try {
      qvx::TPPMGraphic graphic;
      graphic.LoadFromFile("/proc/self/fd/" + std::to_string(fd), options);
    } catch (const qvx::EQvxError&) {
    }
  }
  close(fd);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  qvx::GraphicLoadOptions options;
  options.limits.max_pixels = 4'000'000;
  try {
    qvx::TPPMGraphic graphic;
    graphic.LoadFromBytes(std::span<const uint8_t>(data, size), options);
  } catch (const qvx::EQvxError&) {
  }
  LoadFile(data, size, options);
  return 0;
}
