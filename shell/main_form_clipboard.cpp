// Copy, Paste as New Image and Duplicate: pictures between documents and
// the desktop's clipboard.
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <cstring>

#include "shell/image_form.h"
#include "shell/main_form.h"

namespace qvx {
namespace {

// Converts a bitmap to a QImage. A bitmap in any other pixel format is first converted to 24 bits.
// Each row then copies Width times 3 bytes, so a 100-pixel row is 300 bytes, into a Format_BGR888
// image of the same size.
QImage ImageOf(const TBitmap& bitmap) {
  const TBitmap picture = bitmap.PixelFormat() == TPixelFormat::pf24bit ? bitmap : bitmap.To24Bit();
  QImage image(picture.Width(), picture.Height(), QImage::Format_BGR888);
  for (int y = 0; y < picture.Height(); ++y)
    std::memcpy(image.scanLine(y), picture.ScanLine(y), static_cast<size_t>(picture.Width()) * 3);
  return image;
}

// The reverse of ImageOf. Any clipboard image is converted to BGR888 first, then copied row by row
// into a top-down 24-bit bitmap, so image row 0 becomes the bitmap's first scan line.
TBitmap BitmapOf(const QImage& image) {
  const QImage rows = image.convertToFormat(QImage::Format_BGR888);
  TBitmap bitmap(rows.width(), rows.height(), TPixelFormat::pf24bit, RowOrder::kTopDown);
  for (int y = 0; y < rows.height(); ++y)
    std::memcpy(bitmap.ScanLine(y), rows.constScanLine(y), static_cast<size_t>(rows.width()) * 3);
  return bitmap;
}

// True only when the clipboard offers data with an image. Null mime data counts as no image.
bool ClipboardHoldsImage() {
  const QMimeData* data = QGuiApplication::clipboard()->mimeData();
  return data && data->hasImage();
}

}  // namespace

void TMainForm::BindClipboardCommands() {
  // Read once at binding time so the Paste rule is right before the first change signal arrives.
  clipboard_has_image_ = ClipboardHoldsImage();
  // Paste follows the clipboard as it changes, not by polling.
  connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, this, [this] {
    // The flag is stored before UpdateCommands so that the enable rules see the clipboard's new
    // state.
    clipboard_has_image_ = ClipboardHoldsImage();
    UpdateCommands();
  });
  commands_->Bind(TCommand::EditCopyAction, [this] { CopyToClipboard(); });
  commands_->Bind(TCommand::EditPasteAction, [this] { PasteAsNewImage(); });
  commands_->Bind(TCommand::WindowDuplAction, [this] { DuplicateDocument(); });
}

// The last selection when it is a rectangle, else the whole source picture.
void TMainForm::CopyToClipboard() {
  TImageForm* form = ActiveDocument();
  if (!form || !form->HasDocument()) return;
  const std::optional<TRect> part = form->Selections().CropPixels();
  QGuiApplication::clipboard()->setImage(ImageOf(form->Document().ClipboardBitmap(part)));
}

void TMainForm::PasteAsNewImage() {
  const QImage image = QGuiApplication::clipboard()->image();
  if (image.isNull()) return;  // nothing to paste: nothing happens
  const TBitmap bitmap = BitmapOf(image);
  // The number is taken before opening and advances only when the new document opened, so a paste
  // that fails does not use up a number.
  const int number = no_name_number_;
  if (OpenNewDocument([&](TImageDocument& d) { return d.LoadBitmap(bitmap, number); }))
    ++no_name_number_;
}

void TMainForm::DuplicateDocument() {
  TImageForm* form = ActiveDocument();
  if (!form || !form->HasDocument()) return;
  const TImageDocument& original = form->Document();
  // The loader always reports success, so whether a window opens rests on OpenNewDocument alone.
  // The original is read by reference during that call.
  OpenNewDocument([&original](TImageDocument& d) {
    d.LoadDuplicate(original);
    return true;
  });
}

}  // namespace qvx
