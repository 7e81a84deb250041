// LevelSlider: a level control as the panels show it: a TXPTrackBar, a
// read-only box of at most three characters with the position, and a
// horizontal spin button that steps the slider.
#pragma once

#include <QWidget>

#include "documents/control_rules.h"

class QLineEdit;
class QToolButton;

namespace qvx {

class TXPTrackBar;

class LevelSlider : public QWidget {
  Q_OBJECT
 public:
  LevelSlider(int minimum, int maximum, int initial, QWidget* parent = nullptr);

  TXPTrackBar* Slider() const { return slider_; }
  QLineEdit* ValueBox() const { return value_box_; }
  QToolButton* DownButton() const { return down_; }
  QToolButton* UpButton() const { return up_; }
  int Value() const;
  // Moves the slider (its valueChanged runs as for a person's move).
  void SetValue(int value);
  void SetHighlight(THighlight range);
  // The value box and the spin button only; the slider keeps its state.
  void SetReadoutEnabled(bool enabled);

 signals:
  void valueChanged(int value);

 private:
  void ShowValue(int value);
  TXPTrackBar* slider_ = nullptr;
  QLineEdit* value_box_ = nullptr;
  QToolButton* down_ = nullptr;
  QToolButton* up_ = nullptr;
};

}  // namespace qvx
