// Arbitrary bytes as an APP1 EXIF block: the reader may refuse them, never
// crash, and the in-place writer must never change the block's length.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine/exif.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string block(reinterpret_cast<const char*>(data), size);
  qvx::TEXIFInfo info(block);
  for (const char* name : {"RESOLUTIONUNIT", "XRESOLUTION", "YRESOLUTION", "ImageWidth"}) {
    info.SetExifTag(name, 0x12345678);
  }
  if (info.ExifBlock().size() != size) std::abort();
  (void)qvx::ReadExifResolution(block);
  try {
    if (qvx::UpdateExifResolution(block, 1, 300, 300).size() != size) std::abort();
  } catch (const qvx::EExifError&) {
  }
  return 0;
}
