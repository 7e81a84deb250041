/*
 * Turns a JPEG file's header into the display strings and flags of JpegFacts, and renders them for
 * the info command as aligned text lines or as a nested JSON object. ReadJpegFacts checks the
 * leading bytes, loads the whole file, parses it with ReadJPEGHeader and fills the facts through
 * the formatters in the anonymous namespace. PrintJpegFacts and InfoJson only read a finished
 * JpegFacts; with none, the file is shown with the loader's facts alone.
 */
#include "cli/info_facts.h"

#include <fstream>
#include <iostream>

#include "engine/codec/jpeg_decoder.h"
#include "engine/exif.h"
#include "imaging/files.h"
#include "io/picture_loader.h"

namespace qvx::cli {
namespace {

// The usual name of a colour frame's sampling, when it has one.
std::string SamplingName(const std::vector<TComponentSampling>& sampling) {
  // Only three-component frames whose two chroma components are both 1x1 get a name, so gray, CMYK
  // and frames with subsampled chroma get none.
  if (sampling.size() != 3 || sampling[1].h != 1 || sampling[1].v != 1 || sampling[2].h != 1 ||
      sampling[2].v != 1)
    return {};
  // The first component's factors choose the name, e.g. 2x2 gives 4:2:0; a pair outside the table,
  // such as 3x1, gives an empty name.
  const int h = sampling[0].h, v = sampling[0].v;
  if (h == 1 && v == 1) return "4:4:4";
  if (h == 2 && v == 1) return "4:2:2";
  if (h == 2 && v == 2) return "4:2:0";
  if (h == 1 && v == 2) return "4:4:0";
  if (h == 4 && v == 1) return "4:1:1";
  return {};
}

// Each component's HxV factors are joined by commas, with the name in brackets when there is one;
// a gray frame gives "1x1" alone.
std::string SamplingText(const std::vector<TComponentSampling>& sampling) {
  std::string text;
  for (const TComponentSampling& s : sampling) {
    if (!text.empty()) text += ',';
    text.append(std::to_string(s.h)).append("x").append(std::to_string(s.v));
  }
  std::string name = SamplingName(sampling);
  if (!name.empty()) text.append(" (").append(name).append(")");
  return text;
}

// Unit 1 is dots per inch and unit 2 dots per centimetre; any other unit (JFIF's 0) makes the pair
// a pixel aspect, e.g. densities 1 and 1 give "aspect 1:1".
std::string ResolutionText(const TJPEGHeaderInfo& header) {
  if (!header.saw_jfif) return "not stated";
  std::string pair = std::to_string(header.x_density);
  pair.append(" x ").append(std::to_string(header.y_density));
  if (header.density_unit == 1) return pair.append(" dpi");
  if (header.density_unit == 2) return pair.append(" dots per cm");
  std::string aspect = "aspect ";
  return aspect.append(std::to_string(header.x_density))
      .append(":")
      .append(std::to_string(header.y_density));
}

std::string ColourSpaceText(const TJPEGHeaderInfo& header) {
  switch (header.colour_space) {
    case TJpegColourSpace::kGray: return "gray";
    case TJpegColourSpace::kYCbCr: return "YCbCr";
    case TJpegColourSpace::kRgb: return "RGB";
    case TJpegColourSpace::kCmyk: return header.saw_adobe ? "CMYK (Adobe, inverted)" : "CMYK";
    case TJpegColourSpace::kYcck: return "YCCK";
    case TJpegColourSpace::kUnknown: break;
  }
  return "unknown";
}

// An EXIF block's resolution in the words of ResolutionText; nothing when
// the block states none or cannot be read.
std::optional<std::string> ExifResolutionText(std::string_view block) {
  const TExifResolution r = ReadExifResolution(block);
  if (r.X <= 0 || r.Y <= 0) return std::nullopt;
  std::string pair = std::to_string(r.X);
  pair.append(" x ").append(std::to_string(r.Y));
  // EXIF's unit: 2 inch (also when the tag is left out), 3 centimetre, 1 none.
  if (r.Unit == 3) return pair.append(" dots per cm");
  if (r.Unit == 1) return "aspect " + std::to_string(r.X) + ":" + std::to_string(r.Y);
  return pair.append(" dpi");
}

bool StartsWith(const std::string& data, std::string_view head) {
  return data.size() >= head.size() && std::string_view(data).substr(0, head.size()) == head;
}

// A file that cannot be opened or is shorter than three bytes reads fewer than three and is
// refused before the whole file is loaded.
bool LooksLikeJpeg(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  unsigned char head[3] = {};
  in.read(reinterpret_cast<char*>(head), sizeof head);
  return in.gcount() == 3 && head[0] == 0xFF && head[1] == 0xD8 && head[2] == 0xFF;
}

}  // namespace

// "baseline" is written only for Huffman-coded sequential colour files. Arithmetic progressive
// gray traces to "arithmetic-coded " + "progressive" + " gray scale", and a plain gray file's
// empty type becomes "gray scale".
std::string JpegFacts::SubType() const {
  std::string type = arithmetic ? "arithmetic-coded " : "";
  if (progressive)
    type += "progressive";
  else if (arithmetic)
    type += "sequential";
  else if (!grayscale)
    type += "baseline";
  if (grayscale) type += type.empty() ? "gray scale" : " gray scale";
  return type;
}

std::optional<JpegFacts> ReadJpegFacts(const std::string& file) {
  if (!LooksLikeJpeg(file)) return std::nullopt;
  try {
    const std::vector<uint8_t> bytes = ReadWholeFile(file);
    const TJPEGHeaderInfo header = ReadJPEGHeader(bytes);
    JpegFacts facts;
    facts.progressive = header.progressive;
    facts.arithmetic = header.arithmetic;
    facts.grayscale = header.components == 1;
    facts.colour_space = ColourSpaceText(header);
    facts.sampling = SamplingText(header.sampling);
    facts.resolution = ResolutionText(header);
    facts.restart_interval = header.restart_interval;
    // Only the first COM (0xFE) text and the first APP1 (0xE1) block carrying the Exif identifier
    // are kept; an APP1 without it does not count. Any APP2 (0xE2) with the ICC_PROFILE identifier
    // marks a profile, since one profile can span several such markers.
    for (const TSavedMarker& marker : header.markers) {
      if (marker.marker == 0xFE && !facts.comment) facts.comment = marker.data;
      if (marker.marker == 0xE1 && StartsWith(marker.data, std::string_view("Exif\0\0", 6)) &&
          !facts.exif) {
        facts.exif = true;
        facts.exif_resolution = ExifResolutionText(marker.data);
      }
      if (marker.marker == 0xE2 && StartsWith(marker.data, std::string_view("ICC_PROFILE\0", 12)))
        facts.icc = true;
    }
    return facts;
  } catch (const std::exception&) {
    return std::nullopt;  // the loader's own facts still stand
  }
}

void PrintJpegFacts(const JpegFacts& facts) {
  std::cout << "JPEG type:         " << facts.SubType() << "\n"
            << "Colour space:      " << facts.colour_space << "\n"
            << "Sampling:          " << facts.sampling << "\n"
            << "Resolution:        " << facts.resolution << "\n";
  // The EXIF line appears only when a usable resolution was found; every other line always prints.
  if (facts.exif_resolution)
    std::cout << "EXIF resolution:   " << *facts.exif_resolution << "\n";
  std::cout
            << "Restart interval:  " << facts.restart_interval << "\n"
            << "Comment:           " << (facts.comment ? *facts.comment : std::string("none"))
            << "\n"
            << "EXIF:              " << (facts.exif ? "yes" : "no") << "\n"
            << "ICC profile:       " << (facts.icc ? "yes" : "no") << "\n";
}

// An unrecognised format gives an empty "format" string. The JPEG facts are nested under "jpeg"
// through AddRaw, and a missing EXIF resolution or comment becomes JSON null, so every key is
// always present.
JsonObject InfoJson(const TImageFileInfo& info, const std::optional<JpegFacts>& jpeg) {
  JsonObject object;
  object.AddFileName("file", info.file_name)
      .Add("format", info.format_recognised ? info.format_description : std::string())
      .Add("format_number", static_cast<int>(info.format_number))
      .Add("loaded_by_content", info.loaded_by_content)
      .Add("width", static_cast<int64_t>(info.width))
      .Add("height", static_cast<int64_t>(info.height))
      .Add("bits_per_pixel", static_cast<int64_t>(info.bits_per_pixel))
      .Add("file_bytes", static_cast<int64_t>(info.file_size))
      .Add("raw_bytes", static_cast<int64_t>(info.raw_size))
      .Add("ratio", static_cast<double>(info.ratio))
      .Add("created", FormatDateTime(info.created))
      .Add("modified", FormatDateTime(info.modified));
  if (!jpeg) return object;
  JsonObject facts;
  facts.Add("type", jpeg->SubType())
      .Add("progressive", jpeg->progressive)
      .Add("arithmetic", jpeg->arithmetic)
      .Add("grayscale", jpeg->grayscale)
      .Add("colour_space", jpeg->colour_space)
      .Add("sampling", jpeg->sampling)
      .Add("resolution", jpeg->resolution);
  jpeg->exif_resolution ? facts.Add("exif_resolution", *jpeg->exif_resolution)
                        : facts.AddNull("exif_resolution");
  facts
      .Add("restart_interval", static_cast<int64_t>(jpeg->restart_interval))
      .Add("exif", jpeg->exif)
      .Add("icc", jpeg->icc);
  jpeg->comment ? facts.Add("comment", *jpeg->comment) : facts.AddNull("comment");
  object.AddRaw("jpeg", facts.Text());
  return object;
}

}  // namespace qvx::cli
