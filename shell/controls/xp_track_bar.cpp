#include "shell/controls/xp_track_bar.h"

#include <QStyleOptionSlider>
#include <QStylePainter>

namespace qvx {

TXPTrackBar::TXPTrackBar(Qt::Orientation orientation, QWidget* parent)
    : QSlider(orientation, parent) {}

void TXPTrackBar::SetSelection(int start, int end) {
  sel_start_ = start;
  sel_end_ = end;
  update();
}

std::optional<TrackRect> TXPTrackBar::HighlightRect() const {
  QStyleOptionSlider option;
  initStyleOption(&option);
  QRect groove = style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderGroove, this);
  QRect handle = style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, this);
  TrackRect track{groove.left(), groove.top(), groove.right() + 1, groove.bottom() + 1};
  int thumb = orientation() == Qt::Horizontal ? handle.width() : handle.height();
  // A vertical slider whose top is its maximum runs the range upwards.
  int start = sel_start_, end = sel_end_;
  if (orientation() == Qt::Vertical && !invertedAppearance()) {
    start = maximum() - (sel_end_ - minimum());
    end = maximum() - (sel_start_ - minimum());
  }
  if (sel_start_ >= sel_end_) return std::nullopt;
  return TrackHighlight(track, orientation() == Qt::Horizontal, thumb, minimum(), maximum(), start,
                        end);
}

void TXPTrackBar::paintEvent(QPaintEvent*) {
  QStylePainter painter(this);
  QStyleOptionSlider option;
  initStyleOption(&option);
  // Groove and ticks first, then the highlight, then the thumb over it.
  option.subControls = QStyle::SC_SliderGroove | QStyle::SC_SliderTickmarks;
  // Some styles fill the groove up to the thumb; the highlight alone shows
  // a range here, so the groove is drawn as if the thumb were at its start.
  option.sliderPosition = option.sliderValue = minimum();
  painter.drawComplexControl(QStyle::CC_Slider, option);
  if (std::optional<TrackRect> bar = HighlightRect()) {
    painter.fillRect(QRect(QPoint(bar->left, bar->top), QPoint(bar->right - 1, bar->bottom - 1)),
                     palette().brush(QPalette::Highlight));
  }
  initStyleOption(&option);
  option.subControls = QStyle::SC_SliderHandle;
  painter.drawComplexControl(QStyle::CC_Slider, option);
}

}  // namespace qvx
