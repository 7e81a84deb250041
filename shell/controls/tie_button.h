// TieButton: the flat two-state button that ties the luma and chroma
// levels of an area; it stays pressed while they are tied.
#pragma once

#include <QToolButton>

namespace qvx {

class TieButton : public QToolButton {
  Q_OBJECT
 public:
  explicit TieButton(QWidget* parent = nullptr);
};

}  // namespace qvx
