/*
 * Registers the built-in readers with a format list from one table of rows. Each row names an
 * extension and a class by name. RegisterStandardFormats walks the rows in order, finds each row's
 * class by name among the classes it is given, and skips rows whose class is absent. For each row
 * it does register, it passes the extension, the descriptions and the replace flag to the list.
 * The form without a class list uses kBuiltInClasses, so the same table can be run against any set
 * of classes.
 */
#include "io/formats/standard_formats.h"

#include <array>
#include <string_view>

#include "io/bitmap_graphic.h"
#include "io/formats/autodesk_reader.h"
#include "io/formats/cut_reader.h"
#include "io/formats/gif_reader.h"
#include "io/formats/pcd_reader.h"
#include "io/formats/pcx_reader.h"
#include "io/formats/png_reader.h"
#include "io/formats/pnm_reader.h"
#include "io/formats/psd_reader.h"
#include "io/formats/psp_reader.h"
#include "io/formats/rla_reader.h"
#include "io/formats/sgi_reader.h"
#include "io/formats/targa_reader.h"
#include "io/formats/tiff_reader.h"
#include "io/jpeg_graphic.h"

namespace qvx {
namespace {

// ---- The standard formats: the one table -------------------------------------

// The graphic classes built into this program. Adding a reader is one line
// here: its rows in kFormatRows below are then registered.
const TGraphicClass* const kBuiltInClasses[] = {
    &BitmapGraphicClass(), &JpegGraphicClass(), &TargaGraphicClass(),    &RLAGraphicClass(),
    &SGIGraphicClass(),    &PPMGraphicClass(),  &AutodeskGraphicClass(), &PCDGraphicClass(),
    &CUTGraphicClass(),    &TIFFGraphicClass(), &EPSGraphicClass(),      &PCXGraphicClass(),
    &PSDGraphicClass(),    &GIFGraphicClass(),  &PSPGraphicClass(),      &PNGGraphicClass(),
};

// class_name is compared with TGraphicClass::name; the other fields go to RegisterFormat
// unchanged.
struct FormatRow {
  std::string_view extension;
  std::string_view class_name;
  std::string_view common_description;
  std::string_view individual_description;
  bool replace;
};

// In registration order; the class order that results decides which reader
// wins a content test. The first five rows must not replace anything.
constexpr std::array<FormatRow, 36> kFormatRows{{
    {"bmp", "TBitmap", "Windows Bitmap", "", false},
    {"jfif", "TJPEGImage", "JPEG/JFIF compliant", "JPEG/JFIF compliant", false},
    {"jpg", "TJPEGImage", "", "JPEG/JFIF compliant", false},
    {"jpe", "TJPEGImage", "", "JPEG/JFIF compliant", false},
    {"jpeg", "TJPEGImage", "", "JPEG/JFIF compliant", false},
    {"rle", "TBitmap", "Windows Bitmap", "Run length encoded Windows bitmaps", true},
    {"dib", "TBitmap", "", "Device independant Windows bitmaps", true},
    {"win", "TTargaGraphic", "Truevision Targa", "", true},
    {"vst", "TTargaGraphic", "", "", true},
    {"vda", "TTargaGraphic", "", "", true},
    {"tga", "TTargaGraphic", "", "", true},
    {"icb", "TTargaGraphic", "", "", true},
    {"tiff", "TTIFFGraphic", "Tagged Image File Format (TIFF)", "Macintosh TIFF images", true},
    {"tif", "TTIFFGraphic", "", "PC TIF images", true},
    {"fax", "TTIFFGraphic", "", "GFI fax", true},
    {"eps", "TEPSGraphic", "Encapsulated Postscript", "", true},
    {"pcx", "TPCXGraphic", "ZSoft Paintbrush (PCX)", "", true},
    {"pcc", "TPCXGraphic", "", "", true},
    {"rpf", "TRLAGraphic", "Alias/Wavefront", "", true},
    {"rla", "TRLAGraphic", "", "", true},
    {"sgi", "TSGIGraphic", "SGI", "SGI true color images", true},
    {"rgba", "TSGIGraphic", "", "SGI true color images with alpha", true},
    {"rgb", "TSGIGraphic", "", "SGI true color images", true},
    {"bw", "TSGIGraphic", "", "SGI black/white images", true},
    {"psd", "TPSDGraphic", "Adobe Photoshop", "", true},
    {"pdd", "TPSDGraphic", "", "", true},
    {"ppm", "TPPMGraphic", "Portable Bitmap/Pixel Map", "Portable pixel map images", true},
    {"pgm", "TPPMGraphic", "", "Portable gray map images", true},
    {"pbm", "TPPMGraphic", "", "Portable bitmap images", true},
    {"cel", "TAutodeskGraphic", "Autodesk", "", true},
    {"pic", "TAutodeskGraphic", "Autodesk", "", true},
    {"pcd", "TPCDGraphic", "Kodak Photo-CD", "", true},
    {"gif", "TGIFGraphic", "Graphics Interchange Format (GIF)", "", true},
    {"cut", "TCUTGraphic", "Dr. Halo", "", true},
    {"psp", "TPSPGraphic", "Paint Shop Pro", "", true},
    {"png", "TPNGGraphic", "Portable Network Graphic (PNG)", "", true},
}};

// Exact, case-sensitive name match; the first match wins, and nullptr means the class is not among
// those given.
const TGraphicClass* FindClass(std::span<const TGraphicClass* const> classes,
                               std::string_view name) {
  for (const TGraphicClass* c : classes)
    if (c->name == name) return c;
  return nullptr;
}

}  // namespace

void RegisterStandardFormats(TFileFormatList& list) {
  RegisterStandardFormats(list, kBuiltInClasses);
}

void RegisterStandardFormats(TFileFormatList& list, std::span<const TGraphicClass* const> classes) {
  for (const FormatRow& row : kFormatRows) {
    const TGraphicClass* graphic_class = FindClass(classes, row.class_name);
    // A missing class drops only its own rows, so a partial class set registers just its
    // extensions.
    if (graphic_class == nullptr) continue;
    // Every row is registered as a raster format.
    list.RegisterFormat(row.extension, row.common_description, row.individual_description,
                        kFormatRaster, row.replace, *graphic_class);
  }
}

TFileFormatList MakeStandardFormatList() {
  TFileFormatList list;
  RegisterStandardFormats(list);
  return list;
}

}  // namespace qvx
