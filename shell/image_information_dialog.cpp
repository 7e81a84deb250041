/*
 * Builds the Image Information dialog. DescribeImageInformation turns the input into texts, which
 * appear as selectable labels: an Image group on top, with Source and Result groups side by side
 * beneath it. Each value label has an object name, so it can be found by name. The dialog's size
 * is then fixed at its size hint and it is centred on the desktop.
 */
#include "shell/image_information_dialog.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "shell/dialog_support.h"

namespace qvx {
namespace {

// Adds a labelled row. The value can be selected with the mouse so that it can be copied, and the
// label is returned so that callers can style it.
QLabel* AddRow(QFormLayout* form, const char* label, const std::string& value, const char* name) {
  auto* text = new QLabel(QString::fromStdString(value));
  text->setObjectName(QString::fromLatin1(name));
  text->setTextInteractionFlags(Qt::TextSelectableByMouse);
  form->addRow(QString::fromUtf8(label), text);
  return text;
}

// Adds a titled group box to the parent layout and returns its form layout, into which rows are
// then added.
QFormLayout* Group(QBoxLayout* parent, const char* title) {
  auto* group = new QGroupBox(QString::fromUtf8(title));
  auto* form = new QFormLayout(group);
  form->setLabelAlignment(Qt::AlignLeft);
  form->setVerticalSpacing(4);
  parent->addWidget(group);
  return form;
}

}  // namespace

ImageInformationDialog::ImageInformationDialog(QWidget* parent, const TImageInformationInput& input)
    : QDialog(parent) {
  setObjectName(QStringLiteral("ImageInformationDialog"));
  setWindowTitle(QStringLiteral("Image Information"));
  const TImageInformationTexts t = DescribeImageInformation(input);
  auto* column = new QVBoxLayout(this);

  QFormLayout* image = Group(column, " Image ");
  AddRow(image, "Width:", t.width, "WidthValue");
  AddRow(image, "Height:", t.height, "HeightValue");
  QLabel* name = AddRow(image, "File Name:", t.file_name, "FileNameValue");
  // Word wrap with a minimum width lets a long file name take more lines instead of widening the
  // fixed-size dialog.
  name->setWordWrap(true);
  name->setMinimumWidth(320);

  auto* sides = new QHBoxLayout;
  column->addLayout(sides);
  QFormLayout* source = Group(sides, " Source ");
  AddRow(source, "File Size:", t.source_size, "SourceSizeValue");
  AddRow(source, "File Type:", t.source_type, "SourceTypeValue");
  AddRow(source, "Sub Type:", t.source_sub_type, "SourceSubTypeValue");
  AddRow(source, "Pixel Format:", t.source_pixels, "SourcePixelsValue");
  AddRow(source, "Compression Ratio:", t.source_ratio, "SourceRatioValue");

  QFormLayout* result = Group(sides, " Result ");
  AddRow(result, "File Size:", t.result_size, "ResultSizeValue");
  AddRow(result, "File Type:", t.result_type, "ResultTypeValue");
  AddRow(result, "Sub Type:", t.result_sub_type, "ResultSubTypeValue");
  AddRow(result, "Pixel Format:", t.result_pixels, "ResultPixelsValue");
  QLabel* ratio = AddRow(result, "Compression Ratio:", t.result_ratio, "ResultRatioValue");
  QFont bold = ratio->font();
  bold.setBold(true);
  ratio->setFont(bold);
  QLabel* saved = AddRow(result, "Has Been Saved?", t.saved, "SavedValue");
  // With no colour the saved answer keeps the default look. Otherwise it is drawn bold in teal for
  // kTeal, or in red for any other colour.
  if (t.saved_colour != TSavedColour::kNone) {
    saved->setFont(bold);
    saved->setStyleSheet(t.saved_colour == TSavedColour::kTeal ? QStringLiteral("color: #008080")
                                                               : QStringLiteral("color: #ff0000"));
  }
  column->addWidget(MakeDialogButtons(this, QStringLiteral("OK"), QString(), false));
  // The size is fixed only after every row exists, so the size hint covers them all.
  setFixedSize(sizeHint());
  CentreOnDesktop(this);
}

// Runs the dialog modally on the stack; the call returns once it closes.
void RunImageInformationDialog(QWidget* parent, const TImageInformationInput& input) {
  ImageInformationDialog dialog(parent, input);
  dialog.exec();
}

}  // namespace qvx
