/*
 * Draws a caption turned about its centre and sizes the widget to the turned text's bounding box.
 * RotatedTextBox supplies that box to both sizeHint and paintEvent. Every setter stores its value
 * and repaints; only text and angle changes also call updateGeometry, because only they change the
 * box. A disabled label is drawn etched and ignores the style, while an enabled one draws its
 * optional shadow first and the text over it.
 */
#include "shell/controls/angle_label.h"

#include <QFontMetricsF>
#include <QPainter>
#include <cmath>
#include <numbers>

namespace qvx {

TAngleLabel::TAngleLabel(const QString& text, QWidget* parent)
    : QWidget(parent), text_(text), shadow_(palette().color(QPalette::HighlightedText)) {
  // Only the family is replaced; the size and weight stay those of the widget's font.
  QFont f = font();
  f.setFamily(QStringLiteral("Arial"));
  setFont(f);
}

void TAngleLabel::SetText(const QString& text) {
  text_ = text;
  updateGeometry();
  update();
}

void TAngleLabel::SetAngle(int degrees) {
  // Angles outside the circle fall back to 0, so 400 and -1 both give 0, as the test checks.
  angle_ = degrees >= 0 && degrees <= 359 ? degrees : 0;
  updateGeometry();
  update();
}

void TAngleLabel::SetTextStyle(TTextStyle style) {
  style_ = style;
  update();
}

void TAngleLabel::SetShadowColor(const QColor& colour) {
  shadow_ = colour;
  update();
}

void TAngleLabel::SetAlignment(Qt::Alignment alignment) {
  alignment_ = alignment;
  update();
}

// The bounding box of the turned text, centred on the origin.
QRectF TAngleLabel::RotatedTextBox() const {
  QFontMetricsF metrics(font());
  const double w = metrics.horizontalAdvance(text_), h = metrics.height();
  const double a = angle_ * std::numbers::pi / 180.0;
  // At 90 degrees the cosine is 0 and the sine 1, so bw = h and bh = w: the box turns tall, and
  // sizeHint follows.
  const double bw = w * std::abs(std::cos(a)) + h * std::abs(std::sin(a));
  const double bh = w * std::abs(std::sin(a)) + h * std::abs(std::cos(a));
  return {-bw / 2, -bh / 2, bw, bh};
}

QSize TAngleLabel::sizeHint() const {
  QRectF box = RotatedTextBox();
  return {static_cast<int>(std::ceil(box.width())) + 2,
          static_cast<int>(std::ceil(box.height())) + 2};
}

void TAngleLabel::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setFont(font());
  QRectF box = RotatedTextBox();
  // Where the box's centre goes inside the label.
  double cx = width() / 2.0, cy = height() / 2.0;
  // Centring the box at half its width puts its left edge at x 0; the right and bottom cases
  // mirror this.
  if (alignment_ & Qt::AlignLeft) cx = box.width() / 2;
  if (alignment_ & Qt::AlignRight) cx = width() - box.width() / 2;
  if (alignment_ & Qt::AlignTop) cy = box.height() / 2;
  if (alignment_ & Qt::AlignBottom) cy = height() - box.height() / 2;
  QFontMetricsF metrics(font());
  // drawText places the baseline, so the text is moved left by half its advance and down by ascent
  // minus half its height to centre it on the painter origin.
  const QPointF origin(-metrics.horizontalAdvance(text_) / 2,
                       metrics.ascent() - metrics.height() / 2);
  auto draw = [&](QPointF offset, const QColor& colour) {
    painter.save();
    painter.translate(cx + offset.x(), cy + offset.y());
    // Qt's rotate turns clockwise on a y-down screen, so the negated angle turns the text
    // counter-clockwise.
    painter.rotate(-angle_);  // counter-clockwise on screen
    painter.setPen(colour);
    painter.drawText(origin, text_);
    painter.restore();
  };
  // Disabled text is a light copy one pixel down-right with a mid-coloured copy on top, whatever
  // the style.
  if (!isEnabled()) {
    draw({1, 1}, palette().color(QPalette::Light));
    draw({0, 0}, palette().color(QPalette::Mid));
    return;
  }
  // The shadow goes first so that the text drawn last covers it.
  if (style_ == TTextStyle::kRaised) draw({1, 1}, shadow_);
  if (style_ == TTextStyle::kLowered) draw({-1, -1}, shadow_);
  draw({0, 0}, palette().color(QPalette::WindowText));
}

}  // namespace qvx
