// Arbitrary bytes into the content fallback of the picture loader: the
// registry's content tests and every graphic they pick (bitmap, JPEG header
// and decoder, the readers) may refuse them, never crash. Every class's
// facts-only header read gets the same bytes (as a file's start or whole).
#include <cstddef>
#include <cstdint>
#include <span>

#include "imaging/errors.h"
#include "io/formats/standard_formats.h"
#include "io/picture_loader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const qvx::TFileFormatList formats = qvx::MakeStandardFormatList();  // read-only
  qvx::GraphicLoadOptions options;
  options.limits.max_pixels = 4'000'000;
  const std::span<const uint8_t> bytes(data, size);
  try {
    (void)formats.ClassForStream(bytes);
    if (auto graphic = qvx::LoadGraphicByContent(formats, bytes, options)) (void)graphic->Bitmap();
  } catch (const qvx::EQvxError&) {
  }
  for (const auto& entry : formats.PictureFormats().Entries()) {
    try {
      (void)entry.graphic_class->create()->ReadFacts(bytes, options);
    } catch (const qvx::EQvxError&) {
    }
  }
  return 0;
}
