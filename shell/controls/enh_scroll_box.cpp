#include "shell/controls/enh_scroll_box.h"

#include <QCoreApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QProxyStyle>
#include <QScrollBar>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

namespace qvx {
namespace {

// One notch of a common mouse wheel.

// The views' scroll bars are thinner than the desktop's, leaving more room
// to the picture: 12 pixels across, buttons as long as the bar is wide.
constexpr int kThinScrollBarExtent = 12;

class ThinScrollBarStyle final : public QProxyStyle {
 public:
  int pixelMetric(PixelMetric metric, const QStyleOption* option,
                  const QWidget* widget) const override {
    if (metric == PM_ScrollBarExtent) return kThinScrollBarExtent;
    return QProxyStyle::pixelMetric(metric, option, widget);
  }
};

}  // namespace

TEnhScrollBox::TEnhScrollBox(QWidget* parent) : QAbstractScrollArea(parent) {
  setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
  setFocusPolicy(Qt::StrongFocus);
  setMouseTracking(true);
  viewport()->setMouseTracking(true);
  viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
  viewport()->setBackgroundRole(QPalette::Mid);
  auto* thin = new ThinScrollBarStyle;
  thin->setParent(this);
  for (QScrollBar* bar : {horizontalScrollBar(), verticalScrollBar()}) {
    bar->setTracking(true);
    bar->setAttribute(Qt::WA_Hover);  // hot tracking
    bar->setStyle(thin);
  }
}

void TEnhScrollBox::SetDisplayBitmap(const TBitmap* bitmap) {
  bitmap_ = bitmap;
  viewport()->update();
}

void TEnhScrollBox::SetImageSize(PixelSize size) {
  image_size_ = {std::max(0, size.width), std::max(0, size.height)};
  UpdateScrollRanges();
  viewport()->update();
}

double TEnhScrollBox::PixelRatio() const { return viewport()->devicePixelRatioF(); }

ViewMetrics TEnhScrollBox::Metrics() const {
  const double ratio = PixelRatio();
  ViewMetrics m;
  m.client_width = static_cast<int>(std::lround(viewport()->width() * ratio));
  m.client_height = static_cast<int>(std::lround(viewport()->height() * ratio));
  m.image_width = image_size_.width;
  m.image_height = image_size_.height;
  m.scroll_x = horizontalScrollBar()->value();
  m.scroll_y = verticalScrollBar()->value();
  return m;
}

ScrollPosition TEnhScrollBox::Position() const {
  return {horizontalScrollBar()->value(), verticalScrollBar()->value()};
}

void TEnhScrollBox::ScrollTo(ScrollPosition position) {
  horizontalScrollBar()->setValue(position.x);
  verticalScrollBar()->setValue(position.y);
}

QPoint TEnhScrollBox::ImagePoint(QPointF viewport_point) const {
  const double ratio = PixelRatio();
  ScrollPosition at = Position();
  return {static_cast<int>(std::floor(viewport_point.x() * ratio)) + at.x,
          static_cast<int>(std::floor(viewport_point.y() * ratio)) + at.y};
}

void TEnhScrollBox::SetHilightBorder(bool on) {
  hilight_border_ = on;
  update();
}

void TEnhScrollBox::UpdateScrollRanges() {
  SetScrollRanges();
  if (laying_out_) return;
  // Qt shows or hides the scroll bars on its next pass through the event
  // loop; until then the client size, and all arithmetic on it, would be
  // stale. Lay the bars out now, then take the ranges of the final size.
  laying_out_ = true;
  QEvent layout(QEvent::LayoutRequest);
  QCoreApplication::sendEvent(this, &layout);
  SetScrollRanges();
  laying_out_ = false;
}

void TEnhScrollBox::SetScrollRanges() {
  ViewMetrics m = Metrics();
  QScrollBar* h = horizontalScrollBar();
  QScrollBar* v = verticalScrollBar();
  // Steps in device pixels: a line is about 20 screen pixels.
  const int line = static_cast<int>(std::lround(20 * PixelRatio()));
  h->setRange(0, std::max(0, m.image_width - m.client_width));
  h->setPageStep(std::max(1, m.client_width));
  h->setSingleStep(line);
  v->setRange(0, std::max(0, m.image_height - m.client_height));
  v->setPageStep(std::max(1, m.client_height));
  v->setSingleStep(line);
}

void TEnhScrollBox::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  UpdateScrollRanges();
}

void TEnhScrollBox::scrollContentsBy(int, int) {
  // Moving the old pixels would not match a fresh nearest-sample stretch
  // from the new position; paint the view anew.
  viewport()->update();
  ReportPosition();
}

void TEnhScrollBox::ReportPosition() {
  ScrollPosition now = Position();
  if (now == last_reported_) return;
  last_reported_ = now;
  emit positionChanged(now);
}

void TEnhScrollBox::paintEvent(QPaintEvent* event) {
  QPainter painter(viewport());
  const QRect exposed = event->rect();
  const double ratio = PixelRatio();
  ViewMetrics m = Metrics();
  // The part of the viewport the image control covers, in widget pixels.
  const double covered_w =
      std::max(0, std::min(m.client_width, m.image_width - m.scroll_x)) / ratio;
  const double covered_h =
      std::max(0, std::min(m.client_height, m.image_height - m.scroll_y)) / ratio;
  QRegion background(exposed);
  if (bitmap_ && !bitmap_->Empty()) {
    background -= QRect(0, 0, static_cast<int>(std::floor(covered_w)),
                        static_cast<int>(std::floor(covered_h)));
  }
  for (const QRect& r : background) painter.fillRect(r, viewport()->palette().brush(QPalette::Mid));
  if (bitmap_ && !bitmap_->Empty()) PaintBitmap(painter, exposed);
  emit painted(painter);
}

void TEnhScrollBox::PaintBitmap(QPainter& painter, const QRect& exposed) {
  const ViewMetrics m = Metrics();
  std::optional<PaintedPart> part = PaintedSource({bitmap_->Width(), bitmap_->Height()}, m);
  if (!part) return;
  const double ratio = PixelRatio();
  // The exposed rectangle in device pixels, within the painted part.
  const int x0 =
      std::clamp(static_cast<int>(std::floor(exposed.left() * ratio)), 0, part->dest.width);
  const int y0 =
      std::clamp(static_cast<int>(std::floor(exposed.top() * ratio)), 0, part->dest.height);
  const int x1 =
      std::clamp(static_cast<int>(std::ceil((exposed.right() + 1) * ratio)), 0, part->dest.width);
  const int y1 =
      std::clamp(static_cast<int>(std::ceil((exposed.bottom() + 1) * ratio)), 0, part->dest.height);
  if (x1 <= x0 || y1 <= y0) return;
  // The stretch of the whole part, of which only the exposed pixels are made.
  TBitmap buffer(x1 - x0, y1 - y0, TPixelFormat::pf24bit, RowOrder::kTopDown);
  StretchCopy(*bitmap_, part->source.x, part->source.y, part->source.width, part->source.height,
              buffer, -x0, -y0, part->dest.width, part->dest.height);
  QImage image(buffer.Bits(), buffer.Width(), buffer.Height(),
               static_cast<qsizetype>(buffer.RowBytes()), QImage::Format_BGR888);
  image.setDevicePixelRatio(ratio);
  painter.drawImage(QPointF(x0 / ratio, y0 / ratio), image);
}

bool TEnhScrollBox::event(QEvent* event) {
  switch (event->type()) {
    case QEvent::Enter:
      hovered_ = true;
      update();
      break;
    case QEvent::Leave:
      hovered_ = false;
      update();
      break;
    default: break;
  }
  bool handled = QAbstractScrollArea::event(event);
  if (event->type() == QEvent::Paint && BorderHighlighted()) {
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::Highlight));
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
  }
  return handled;
}

void TEnhScrollBox::focusInEvent(QFocusEvent* event) {
  QAbstractScrollArea::focusInEvent(event);
  update();
}

void TEnhScrollBox::focusOutEvent(QFocusEvent* event) {
  QAbstractScrollArea::focusOutEvent(event);
  update();
}

void TEnhScrollBox::mousePressEvent(QMouseEvent* event) { emit imageMousePressed(event); }
void TEnhScrollBox::mouseMoveEvent(QMouseEvent* event) { emit imageMouseMoved(event); }
void TEnhScrollBox::mouseReleaseEvent(QMouseEvent* event) { emit imageMouseReleased(event); }

void TEnhScrollBox::wheelEvent(QWheelEvent* event) {
  if (!(event->modifiers() & Qt::ControlModifier)) {
    wheel_notches_.Reset();
    QAbstractScrollArea::wheelEvent(event);
    return;
  }
  const int steps = wheel_notches_.Add(event->angleDelta().y());
  if (steps != 0) emit zoomWheel(steps, event->position());
  event->accept();
}

}  // namespace qvx
