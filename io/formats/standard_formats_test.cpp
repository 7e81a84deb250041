/*
 * Checks the standard format table in two ways. First it runs the table against classes that carry
 * every name the table lists, matched by name, and compares the class order, the extension count
 * and description per class, and the total of 36 extensions. Then it builds the list with
 * MakeStandardFormatList and looks up classes by extension and descriptions by class. The classes
 * built here have a factory that returns null.
 */
#include "io/formats/standard_formats.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace qvx {
namespace {

std::unique_ptr<TGraphic> CreateNothing() { return nullptr; }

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

TEST(StandardFormatsTest, StandardTableGivesClassOrderCountsAndDescriptions) {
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
  // Counts are rows per class; for example, TTargaGraphic has win, vst, vda, tga and icb, which
  // makes 5. Each description is the class's first non-empty common description.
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
  // All 36 rows register because every named class is supplied.
  EXPECT_EQ(list.ExtensionEntries().size(), 36u);

  // The container gets the individual description, else the common one.
  struct ContainerRow {
    const char* extension;
    const char* class_name;
    const char* description;
  };
  // vda has empty descriptions in its own row, so it falls back to the TTargaGraphic description
  // set by the win row.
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

TEST(StandardFormatsTest, BuiltInClassesAreRegisteredForTheirExtensions) {
  TFileFormatList list = MakeStandardFormatList();
  const TPictureFormats& formats = list.PictureFormats();
  // Lookup ignores case, so BMP and JPEG still match.
  for (const char* ext : {"bmp", "BMP", "rle", "dib"})
    EXPECT_EQ(formats.ClassForExtension(ext)->name, "TBitmap") << ext;
  for (const char* ext : {"jpg", "JPEG", "jpe", "jfif"})
    EXPECT_EQ(formats.ClassForExtension(ext)->name, "TJPEGImage") << ext;
  EXPECT_EQ(formats.ClassForExtension("txt"), nullptr);
  EXPECT_EQ(list.DescriptionOf(TGraphicClass{"TJPEGImage"}), "JPEG/JFIF compliant");
  // A class built from its name alone finds the JPEG description, and an unknown name gives an
  // empty string.
  EXPECT_EQ(list.DescriptionOf(TGraphicClass{"TUnregistered"}), "");
  }

}  // namespace
}  // namespace qvx
