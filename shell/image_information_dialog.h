// The Image Information dialog: the source picture's size and file, and the
// source and the result side by side (size, type, sub type, depth, ratio,
// whether the result was saved). Modal, one OK button.
#pragma once

#include <QDialog>

#include "documents/file_facts_text.h"

class QLabel;

namespace qvx {

class ImageInformationDialog : public QDialog {
  Q_OBJECT
 public:
  ImageInformationDialog(QWidget* parent, const TImageInformationInput& input);
};

void RunImageInformationDialog(QWidget* parent, const TImageInformationInput& input);

}  // namespace qvx
