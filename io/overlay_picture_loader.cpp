#include "io/overlay_picture_loader.h"

#include "io/picture_loader.h"

namespace qvx {

TOverlayPictureLoader MakeOverlayPictureLoader(const TFileFormatList& formats) {
  return [&formats](const std::string& file_name) {
    TPicture container;
    TImageFileInfo info;
    // No preview box: a JPEG picture is decoded at full size.
    LoadPictureFile(formats, container, file_name, info);
    TOverlayPicture picture;
    picture.Bitmap = container.Graphic()->Bitmap().To24Bit();
    picture.FormatDescription = info.format_description;
    return picture;
  };
}

}  // namespace qvx
