/*
 * Joins a horizontal track bar, a read-only numeric readout and two auto-repeating step buttons
 * into one level control. The track bar holds the only value: the step buttons and SetValue move
 * it, and its valueChanged updates the readout and is re-emitted as this widget's own signal.
 */
#include "shell/controls/level_slider.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QToolButton>

#include "shell/controls/xp_track_bar.h"

namespace qvx {
namespace {

QToolButton* MakeStepButton(Qt::ArrowType arrow, QWidget* parent) {
  auto* button = new QToolButton(parent);
  button->setArrowType(arrow);
  // Holding a button keeps stepping.
  button->setAutoRepeat(true);
  button->setAutoRaise(true);
  // Clicking a step button leaves keyboard focus where it was.
  button->setFocusPolicy(Qt::NoFocus);
  button->setFixedSize(14, 20);
  return button;
}

}  // namespace

LevelSlider::LevelSlider(int minimum, int maximum, int initial, QWidget* parent) : QWidget(parent) {
  slider_ = new TXPTrackBar(Qt::Horizontal, this);
  slider_->setRange(minimum, maximum);
  slider_->setValue(initial);
  slider_->setPageStep(10);
  slider_->setMinimumWidth(84);
  value_box_ = new QLineEdit(this);
  value_box_->setReadOnly(true);
  value_box_->setMaxLength(3);
  value_box_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  value_box_->setFocusPolicy(Qt::NoFocus);
  value_box_->setFixedWidth(value_box_->fontMetrics().horizontalAdvance(QStringLiteral("0000")) +
                            8);
  down_ = MakeStepButton(Qt::LeftArrow, this);
  up_ = MakeStepButton(Qt::RightArrow, this);

  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(2);
  row->addWidget(slider_, 1);
  row->addSpacing(4);
  row->addWidget(value_box_);
  row->addWidget(down_);
  row->addWidget(up_);

  // The initial setValue ran before the connection below, so no signal filled the readout; it is
  // filled here.
  ShowValue(initial);
  connect(slider_, &QSlider::valueChanged, this, [this](int value) {
    ShowValue(value);
    emit valueChanged(value);
  });
  // At either end the track bar clamps the new value, so the value stays put and no signal is
  // emitted.
  connect(down_, &QToolButton::clicked, this, [this] { SetValue(Value() - 1); });
  connect(up_, &QToolButton::clicked, this, [this] { SetValue(Value() + 1); });
}

int LevelSlider::Value() const { return slider_->value(); }

void LevelSlider::SetValue(int value) { slider_->setValue(value); }

// Equal start and end show no highlight on the track.
void LevelSlider::SetHighlight(THighlight range) { slider_->SetSelection(range.start, range.end); }

// Only the readout and step buttons change; the track bar keeps its own enabled state.
void LevelSlider::SetReadoutEnabled(bool enabled) {
  value_box_->setEnabled(enabled);
  down_->setEnabled(enabled);
  up_->setEnabled(enabled);
}

void LevelSlider::ShowValue(int value) { value_box_->setText(QString::number(value)); }

}  // namespace qvx
