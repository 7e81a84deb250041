// Files of these readers that carry the wrong extension are still found by
// their content, through the registry's order of content tests.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "io/formats/standard_formats.h"
#include "io/picture_loader.h"

namespace qvx {
namespace {

std::vector<uint8_t> Tga() {
  std::vector<uint8_t> d = {0, 0, 2, 0, 0, 0, 0, 24, 0, 0, 0, 0, 1, 0, 1, 0, 24, 0};
  d.insert(d.end(), {1, 2, 3});
  return d;
}
std::vector<uint8_t> Sgi() {
  std::vector<uint8_t> d(512, 0);
  // The big-endian value 474 goes into the first two bytes, its high byte first.
  d[1] = 474 & 0xFF;
  d[0] = 474 >> 8;
  d[3] = 1;
  d[5] = 2;  // dimension 2: one gray channel
  d[7] = 2;  // 2 × 1
  d[9] = 1;
  d.insert(d.end(), {7, 9});
  return d;
}
std::vector<uint8_t> Cel() {
  std::vector<uint8_t> d(32 + 768, 0);
  d[0] = 0x19;
  d[1] = 0x91;
  d[2] = 1;
  d[4] = 1;
  d[10] = 8;
  d.push_back(5);
  return d;
}
std::vector<uint8_t> Rla() {
  std::vector<uint8_t> d(740, 0);
  d[11] = 0;  // active window 0..0 × 0..0
  d[21] = 3;
  d[26] = 0xFF;
  d[27] = 0xFE;
  d[580] = 'r';
  d[581] = 'g';
  d[582] = 'b';
  d[659] = 8;
  // The big-endian bytes 0x02, 0xE8 give 744.
  d.insert(d.end(), {0, 0, 0x02, 0xE8});  // the scanline at 744
  // One 4-byte group for each value 10, 20 and 30.
  for (int v : {10, 20, 30}) d.insert(d.end(), {0, 2, 0, static_cast<uint8_t>(v)});
  return d;
}

TEST(ContentFallbackTest, EachReaderIsFoundByContent) {
  const TFileFormatList formats = MakeStandardFormatList();
  struct Case {
    std::vector<uint8_t> file;
    const char* class_name;
  };
  // A binary PGM of 2 × 1 pixels with maximum 255, followed by its two pixel bytes.
  const std::string pgm = "P5 2 1 255\n\x01\x02";
  const std::vector<Case> cases = {
      {Tga(), "TTargaGraphic"},
      {Sgi(), "TSGIGraphic"},
      {Cel(), "TAutodeskGraphic"},
      {Rla(), "TRLAGraphic"},
      {{pgm.begin(), pgm.end()}, "TPPMGraphic"},
  };
  for (const Case& c : cases) {
    // Failures inside the loop are tagged with the expected class name.
    SCOPED_TRACE(c.class_name);
    const auto graphic = LoadGraphicByContent(formats, c.file);
    ASSERT_NE(graphic, nullptr);
    EXPECT_EQ(graphic->ClassName(), c.class_name);
    // The class that was found must also have a nonzero format number.
    EXPECT_NE(FormatNumberOf(graphic->ClassName()), 0);
  }
}

}  // namespace
}  // namespace qvx
