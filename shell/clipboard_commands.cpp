/*
 * Attaches Copy, Paste as New Image and Duplicate to their commands and moves pictures between the
 * active document and the system clipboard. Pictures pass between TBitmap and QImage as 24-bit BGR
 * rows copied one at a time. has_image_ follows QClipboard::dataChanged, and each change asks the
 * main window to refresh its commands.
 */
#include "shell/clipboard_commands.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <cstring>

#include "shell/document_windows.h"
#include "shell/image_form.h"
#include "shell/main_window_link.h"

namespace qvx {
namespace {

// A bitmap in another pixel format is converted first; each row copies Width × 3 bytes, for
// example 30 bytes for a picture 10 pixels wide, because the two images may pad their rows
// differently.
QImage ImageOf(const TBitmap& bitmap) {
  const TBitmap picture = bitmap.PixelFormat() == TPixelFormat::pf24bit ? bitmap : bitmap.To24Bit();
  QImage image(picture.Width(), picture.Height(), QImage::Format_BGR888);
  for (int y = 0; y < picture.Height(); ++y)
    std::memcpy(image.scanLine(y), picture.ScanLine(y), static_cast<size_t>(picture.Width()) * 3);
  return image;
}

TBitmap BitmapOf(const QImage& image) {
  // Any clipboard image format becomes BGR888, whose bytes match a top-down pf24bit bitmap row for
  // row.
  const QImage rows = image.convertToFormat(QImage::Format_BGR888);
  TBitmap bitmap(rows.width(), rows.height(), TPixelFormat::pf24bit, RowOrder::kTopDown);
  for (int y = 0; y < rows.height(); ++y)
    std::memcpy(bitmap.ScanLine(y), rows.constScanLine(y), static_cast<size_t>(rows.width()) * 3);
  return bitmap;
}

bool ClipboardHoldsImage() {
  const QMimeData* data = QGuiApplication::clipboard()->mimeData();
  return data && data->hasImage();
}

}  // namespace

ClipboardCommands::ClipboardCommands(CommandActions& commands, MainWindowLink& window,
                                     DocumentWindows& documents)
    : documents_(documents) {
  // dataChanged reports only later changes, so the current clipboard is read once at construction.
  has_image_ = ClipboardHoldsImage();
  connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, this, [this, &window] {
    has_image_ = ClipboardHoldsImage();
    window.UpdateCommands();
  });
  commands.Bind(TCommand::EditCopyAction, [this] { CopyToClipboard(); });
  commands.Bind(TCommand::EditPasteAction, [this] { PasteAsNewImage(); });
  commands.Bind(TCommand::WindowDuplAction, [this] { DuplicateDocument(); });
}

void ClipboardCommands::CopyToClipboard() {
  TImageForm* form = documents_.ActiveDocument();
  if (!form || !form->HasDocument()) return;
  const std::optional<TRect> part = form->Selections().CropPixels();
  QGuiApplication::clipboard()->setImage(ImageOf(form->Document().ClipboardBitmap(part)));
}

void ClipboardCommands::PasteAsNewImage() {
  const QImage image = QGuiApplication::clipboard()->image();
  if (image.isNull()) return;  // nothing to paste: nothing happens
  documents_.OpenUnnamed(BitmapOf(image));
}

void ClipboardCommands::DuplicateDocument() {
  TImageForm* form = documents_.ActiveDocument();
  if (!form || !form->HasDocument()) return;
  const TImageDocument& original = form->Document();
  // The lambda fills the new document from the active one and holds `original` by reference.
  documents_.OpenNewDocument([&original](TImageDocument& d) {
    d.LoadDuplicate(original);
    return true;
  });
}

}  // namespace qvx
