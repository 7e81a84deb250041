// The file filter of the desktop program's open dialog. It is fixed text, not
// built from the format registry, so that its groups and their order stay as
// users know them. Pairs of "description|patterns", separated by "|".
#pragma once

#include <string_view>

namespace qvx {

inline constexpr std::string_view kOpenDialogTitle = "Open...";

inline constexpr std::string_view kOpenDialogFilter =
    "All supported formats|*.bmp;*.jpg;*.jpeg;*.jpe;*.jfif;*.rle;*.dib;*.tif;*.tiff;*.fax;*.eps;"
    "*.pcx;*.pcc;*.gif;*.png;*.psd;*.pdd;*.pcd;*.psp;*.ppm;*.pgm;*.pbm;*.sgi;*.rgb;*.rgba;*.bw;"
    "*.cel;*.pic;*.cut;*.rpf;*.rla;*.tga;*.win;*.vst;*.vda;*.icb"
    "|JPEG Image Files (JPG, JPEG, JPE, JFIF)|*.jpg;*.jpeg;*.jpe;*.jfif"
    "|Bitmaps (BMP, DIB, RLE)|*.bmp;*.dib;*.rle"
    "|Portable Network Graphic (PNG)|*.png"
    "|Tagged Image File Format (TIFF, FAX)|*.tif;*.tiff;*.fax"
    "|Graphics Interchange Format (GIF)|*.gif"
    "|Zsoft Paintbrush (PCX)|*.pcx;*.pcc"
    "|Adobe Photoshop (PSD, PDD)|*.psd;*.pdd"
    "|Kodak PhotoCD (PCD)|*.pcd"
    "|Paint Shop Pro (PSP)|*.psp"
    "|Portable Map Graphic (PPM, PGM, PBM)|*.ppm;*.pgm;*.pbm"
    "|SGI Graphic (SGI, RGB, BW)|*.sgi;*.rgb;*.rgba;*.bw"
    "|Truevision Targa (TGA, WIN, VST, VDA, ICB)|*.tga;*.win;*.vst;*.vda;*.icb"
    "|Dr. Halo (CUT)|*.cut"
    "|Alias / Wavefront (RPF, RLA)|*.rpf;*.rla"
    "|Autodesk (CEL, PIC)|*.cel;*.pic"
    "|Encapsulated Postscript (EPS)|*.eps";

}  // namespace qvx
