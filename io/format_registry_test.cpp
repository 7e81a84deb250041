#include "io/format_registry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "imaging/errors.h"
#include "io/test_pictures.h"

namespace qvx {
namespace {

bool StartsWithA(std::span<const uint8_t> d) { return !d.empty() && d[0] == 'A'; }
bool StartsWithAB(std::span<const uint8_t> d) {
  return d.size() >= 2 && d[0] == 'A' && d[1] == 'B';
}
std::unique_ptr<TGraphic> CreateNothing() { return nullptr; }

constexpr TGraphicClass kClassA{"TClassA", &CreateNothing, &StartsWithA};
constexpr TGraphicClass kClassAB{"TClassAB", &CreateNothing, &StartsWithAB};
constexpr TGraphicClass kNoTest{"TNoTest", &CreateNothing, nullptr};

// Stand-ins for every class the standard table names, so its whole order
// can be checked before the readers exist.
constexpr const char* kStandardClassOrder[] = {
    "TBitmap",     "TJPEGImage",  "TTargaGraphic",    "TTIFFGraphic",
    "TEPSGraphic", "TPCXGraphic", "TRLAGraphic",      "TSGIGraphic",
    "TPSDGraphic", "TPPMGraphic", "TAutodeskGraphic", "TPCDGraphic",
    "TGIFGraphic", "TCUTGraphic", "TPSPGraphic",      "TPNGGraphic"};

std::vector<TGraphicClass> StandInClasses() {
  std::vector<TGraphicClass> classes;
  for (const char* name : kStandardClassOrder) classes.push_back({name, &CreateNothing, nullptr});
  return classes;
}

TEST(FormatRegistryTest, StandardTableGivesClassOrderCountsAndDescriptions) {
  const std::vector<TGraphicClass> classes = StandInClasses();
  std::vector<const TGraphicClass*> pointers;
  for (const TGraphicClass& c : classes) pointers.push_back(&c);
  TFileFormatList list;
  RegisterStandardFormats(list, pointers);

  struct Expected {
    const char* name;
    int count;
    const char* description;
  };
  const Expected expected[] = {
      {"TBitmap", 3, "Windows Bitmap"},
      {"TJPEGImage", 4, "JPEG/JFIF compliant"},
      {"TTargaGraphic", 5, "Truevision Targa"},
      {"TTIFFGraphic", 3, "Tagged Image File Format (TIFF)"},
      {"TEPSGraphic", 1, "Encapsulated Postscript"},
      {"TPCXGraphic", 2, "ZSoft Paintbrush (PCX)"},
      {"TRLAGraphic", 2, "Alias/Wavefront"},
      {"TSGIGraphic", 4, "SGI"},
      {"TPSDGraphic", 2, "Adobe Photoshop"},
      {"TPPMGraphic", 3, "Portable Bitmap/Pixel Map"},
      {"TAutodeskGraphic", 2, "Autodesk"},
      {"TPCDGraphic", 1, "Kodak Photo-CD"},
      {"TGIFGraphic", 1, "Graphics Interchange Format (GIF)"},
      {"TCUTGraphic", 1, "Dr. Halo"},
      {"TPSPGraphic", 1, "Paint Shop Pro"},
      {"TPNGGraphic", 1, "Portable Network Graphic (PNG)"},
  };
  ASSERT_EQ(list.ClassEntries().size(), std::size(expected));
  for (size_t i = 0; i < std::size(expected); ++i) {
    SCOPED_TRACE(expected[i].name);
    EXPECT_EQ(list.ClassEntries()[i].graphic_class->name, expected[i].name);
    EXPECT_EQ(list.ClassEntries()[i].count, expected[i].count);
    EXPECT_EQ(list.ClassEntries()[i].description, expected[i].description);
  }
  EXPECT_EQ(list.ExtensionEntries().size(), 36u);

  // The container gets the individual description, else the common one.
  struct ContainerRow {
    const char* extension;
    const char* class_name;
    const char* description;
  };
  const ContainerRow rows[] = {
      {"bmp", "TBitmap", "Windows Bitmap"},
      {"dib", "TBitmap", "Device independant Windows bitmaps"},
      {"jpg", "TJPEGImage", "JPEG/JFIF compliant"},
      {"vda", "TTargaGraphic", "Truevision Targa"},
      {"fax", "TTIFFGraphic", "GFI fax"},
      {"bw", "TSGIGraphic", "SGI black/white images"},
      {"pic", "TAutodeskGraphic", "Autodesk"},
      {"png", "TPNGGraphic", "Portable Network Graphic (PNG)"},
  };
  const auto& entries = list.PictureFormats().Entries();
  for (const ContainerRow& row : rows) {
    SCOPED_TRACE(row.extension);
    auto it = std::find_if(entries.begin(), entries.end(),
                           [&](const auto& e) { return e.extension == row.extension; });
    ASSERT_NE(it, entries.end());
    EXPECT_EQ(it->graphic_class->name, row.class_name);
    EXPECT_EQ(it->description, row.description);
  }
}

TEST(FormatRegistryTest, BuiltInClassesAreRegisteredForTheirExtensions) {
  TFileFormatList list = MakeStandardFormatList();
  const TPictureFormats& formats = list.PictureFormats();
  for (const char* ext : {"bmp", "BMP", "rle", "dib"})
    EXPECT_EQ(formats.ClassForExtension(ext)->name, "TBitmap") << ext;
  for (const char* ext : {"jpg", "JPEG", "jpe", "jfif"})
    EXPECT_EQ(formats.ClassForExtension(ext)->name, "TJPEGImage") << ext;
  EXPECT_EQ(formats.ClassForExtension("txt"), nullptr);
  EXPECT_EQ(list.DescriptionOf(TGraphicClass{"TJPEGImage"}), "JPEG/JFIF compliant");
  EXPECT_EQ(list.DescriptionOf(kClassA), "");
}

TEST(FormatRegistryTest, SecondRegistrationWithoutReplaceIsRefused) {
  TFileFormatList list;
  list.RegisterFormat("abc", "A files", "", kFormatRaster, false, kClassA);
  for (const char* ext : {"abc", "ABC"}) {
    try {
      list.RegisterFormat(ext, "", "", kFormatRaster, false, kClassAB);
      FAIL() << "no exception";
    } catch (const EInvalidGraphicOperation& e) {
      EXPECT_EQ(std::string(e.what()), std::string("Attempt to register ") + ext + " twice.");
    }
  }
  // Nothing changed.
  ASSERT_EQ(list.ClassEntries().size(), 1u);
  EXPECT_EQ(list.ClassEntries()[0].count, 1);
  EXPECT_EQ(list.PictureFormats().ClassForExtension("abc")->name, "TClassA");
}

TEST(FormatRegistryTest, ReplaceMovesTheExtensionAndDropsAnEmptyClass) {
  TFileFormatList list;
  list.RegisterFormat("a1", "A files", "", kFormatRaster, false, kClassA);
  list.RegisterFormat("a2", "", "second A", kFormatRaster, false, kClassA);
  list.RegisterFormat("a1", "AB files", "", kFormatRaster, true, kClassAB);
  ASSERT_EQ(list.ClassEntries().size(), 2u);
  EXPECT_EQ(list.ClassEntries()[0].count, 1);  // A keeps a2
  EXPECT_EQ(list.ClassEntries()[1].count, 1);
  EXPECT_EQ(list.PictureFormats().ClassForExtension("a1")->name, "TClassAB");

  // The same class again with replace changes no count.
  list.RegisterFormat("a2", "", "", kFormatRaster, true, kClassA);
  EXPECT_EQ(list.ClassEntries()[0].count, 1);

  list.RegisterFormat("a2", "", "", kFormatRaster, true, kClassAB);
  ASSERT_EQ(list.ClassEntries().size(), 1u);
  EXPECT_EQ(list.ClassEntries()[0].graphic_class->name, "TClassAB");
  EXPECT_EQ(list.ClassEntries()[0].count, 2);
  EXPECT_EQ(list.DescriptionOf(kClassA), "");
  // The container describes a2 by the class's common description now.
  EXPECT_EQ(list.PictureFormats().Entries()[1].description, "AB files");
}

TEST(FormatRegistryTest, UnregisteringExtensionsAndClasses) {
  TFileFormatList list;
  list.RegisterFormat("a1", "A", "", kFormatRaster, false, kClassA);
  list.RegisterFormat("a2", "", "", kFormatRaster, false, kClassA);
  list.RegisterFormat("b1", "B", "", kFormatRaster, false, kClassAB);

  list.UnregisterFormat("A1");
  EXPECT_EQ(list.PictureFormats().ClassForExtension("a1"), nullptr);
  EXPECT_EQ(list.ClassEntries()[0].count, 1);
  list.UnregisterFormat("a2");
  EXPECT_EQ(list.DescriptionOf(kClassA), "");
  EXPECT_EQ(list.ClassEntries().size(), 1u);

  list.RegisterFormat("b2", "", "", kFormatRaster, false, kClassAB);
  list.UnregisterFormat(kClassAB);
  EXPECT_TRUE(list.ClassEntries().empty());
  EXPECT_TRUE(list.ExtensionEntries().empty());
  EXPECT_TRUE(list.PictureFormats().Entries().empty());
}

TEST(FormatRegistryTest, ContentTestsRunInClassRegistrationOrder) {
  const std::vector<uint8_t> ab = {'A', 'B', 'C'};
  const std::vector<uint8_t> other = {'Z'};
  TFileFormatList list;
  list.RegisterFormat("n", "", "", kFormatRaster, false, kNoTest);
  list.RegisterFormat("ab", "", "", kFormatRaster, false, kClassAB);
  list.RegisterFormat("a", "", "", kFormatRaster, false, kClassA);
  EXPECT_EQ(list.ClassForStream(ab)->name, "TClassAB");
  EXPECT_EQ(list.ClassForStream(other), nullptr);
  EXPECT_EQ(list.ClassForStream({}), nullptr);

  TFileFormatList reversed;
  reversed.RegisterFormat("a", "", "", kFormatRaster, false, kClassA);
  reversed.RegisterFormat("ab", "", "", kFormatRaster, false, kClassAB);
  EXPECT_EQ(reversed.ClassForStream(ab)->name, "TClassA");

  test::ScratchFolder folder;
  EXPECT_EQ(list.ClassForFile(folder.Write("x.bin", ab))->name, "TClassAB");
  EXPECT_EQ(list.ClassForFile(folder.Path() / "missing.bin"), nullptr);
}

}  // namespace
}  // namespace qvx
