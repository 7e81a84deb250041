#include "imaging/overlay.h"

namespace qvx {

TOverlay::TOverlay(int image_width, int image_height)
    : ImageWidth(image_width), ImageHeight(image_height) {}

TOverlayRecord TOverlay::ToRecord() const {
  TOverlayRecord r;
  r.Type = Type;
  r.HPos = HPos;
  r.VPos = VPos;
  r.Opacity = Opacity;
  for (const std::string& line : Lines) r.Text += line + "\r\n";
  r.FontName = FontName;
  r.FontSize = FontSize;
  r.FontColor = FontColor;
  r.FontStyle = FontStyle;
  r.FontCharset = FontCharset;
  r.TextAlignment = Alignment;
  r.ImageFileName = ImageFileName;
  r.UseTranspColor = UseTranspColor;
  r.TranspColor = TranspColor;
  r.ToleranceLevel = Tolerance;
  r.Description = PictureDescription;
  return r;
}

void TOverlay::FromRecord(const TOverlayRecord& r) {
  Type = r.Type;
  HPos = r.HPos;
  VPos = r.VPos;
  Opacity = r.Opacity;
  // The text holds lines each ended by CR LF; a last line without one counts too.
  Lines.clear();
  std::string line;
  for (size_t i = 0; i < r.Text.size(); ++i) {
    if (r.Text[i] == '\r' && i + 1 < r.Text.size() && r.Text[i + 1] == '\n') {
      Lines.push_back(line);
      line.clear();
      ++i;
    } else {
      line += r.Text[i];
    }
  }
  if (!line.empty()) Lines.push_back(line);
  FontName = r.FontName;
  FontSize = r.FontSize;
  FontColor = r.FontColor;
  FontStyle = r.FontStyle;
  FontCharset = r.FontCharset;
  Alignment = r.TextAlignment;
  ImageFileName = r.ImageFileName;
  UseTranspColor = r.UseTranspColor;
  TranspColor = r.TranspColor;
  Tolerance = r.ToleranceLevel;
  PictureDescription = r.Description;
  DirtyFlags |= kDirtyContent;
}

}  // namespace qvx
