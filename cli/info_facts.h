// The facts qvx info shows beyond the loader's: a JPEG's sub type
// (progressive, arithmetic-coded, gray scale), colour space, sampling,
// resolution (JFIF's and EXIF's), comment and which metadata it carries;
// and the facts as JSON for scripts.
#pragma once

#include <optional>
#include <string>

#include "cli/report.h"

namespace qvx {
struct TImageFileInfo;
}

namespace qvx::cli {

struct JpegFacts {
  bool progressive = false;
  bool arithmetic = false;  // arithmetic-coded rather than Huffman-coded
  bool grayscale = false;
  // "YCbCr", "gray", "RGB", "CMYK", "CMYK (Adobe, inverted)", "YCCK" or "unknown".
  std::string colour_space;
  std::string sampling;    // "2x2,1x1,1x1 (4:2:0)"
  std::string resolution;  // "300 x 300 dpi", "118 x 118 dots per cm", "aspect 1:1"
  std::optional<std::string> comment;
  bool exif = false;
  // The EXIF block's resolution ("300 x 300 dpi"), when it states one.
  std::optional<std::string> exif_resolution;
  bool icc = false;
  unsigned restart_interval = 0;
  // How the file is coded: "baseline" (sequential, Huffman-coded),
  // "progressive", "arithmetic-coded sequential" or "arithmetic-coded
  // progressive", with " gray scale" after a gray file's ("gray scale"
  // alone for a baseline one).
  std::string SubType() const;
};

// The header facts of a JPEG file; nullopt when the file is no JPEG or its
// header cannot be read.
std::optional<JpegFacts> ReadJpegFacts(const std::string& file);

// The facts as lines in the layout of the info command's other lines.
void PrintJpegFacts(const JpegFacts& facts);

// The loader's facts, and a JPEG's when given, as one JSON object.
JsonObject InfoJson(const TImageFileInfo& info, const std::optional<JpegFacts>& jpeg);

}  // namespace qvx::cli
