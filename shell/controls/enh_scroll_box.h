// TEnhScrollBox: one of a document window's two views. It shows a bitmap
// as an "image control" of a given size (the zoomed picture) that scrolls
// inside the view, and paints it itself by nearest sample from exactly the
// part the view arithmetic names, in device pixels, so that 100 % is one
// picture pixel per device pixel on any screen. A picture point is a
// viewport point (in device pixels) plus the scroll position.
#pragma once

#include <QAbstractScrollArea>

#include "documents/view_geometry.h"
#include "imaging/bitmap.h"

class QPainter;

namespace qvx {

class TEnhScrollBox : public QAbstractScrollArea {
  Q_OBJECT
 public:
  explicit TEnhScrollBox(QWidget* parent = nullptr);

  // The bitmap shown (not owned; it must outlive its display here). None:
  // the view shows its background only.
  void SetDisplayBitmap(const TBitmap* bitmap);
  const TBitmap* DisplayBitmap() const { return bitmap_; }

  // The image control's size in device pixels.
  void SetImageSize(PixelSize size);
  PixelSize ImageSize() const { return image_size_; }

  // The view as the arithmetic sees it, in device pixels.
  ViewMetrics Metrics() const;
  ScrollPosition Position() const;
  // Scrolls to `position`; the scroll bars clamp it to their range.
  void ScrollTo(ScrollPosition position);

  // A viewport point as a point of the image control, in device pixels.
  QPoint ImagePoint(QPointF viewport_point) const;
  double PixelRatio() const;

  // Draws the border highlighted while the pointer is over the view or it
  // has the focus.
  void SetHilightBorder(bool on);
  bool HilightBorder() const { return hilight_border_; }
  bool BorderHighlighted() const { return hilight_border_ && (hovered_ || hasFocus()); }

 signals:
  // The view scrolled: its position differs from the one reported last.
  void positionChanged(qvx::ScrollPosition position);
  // After the bitmap was painted, for what is drawn over it.
  void painted(QPainter& painter);
  void imageMousePressed(QMouseEvent* event);
  void imageMouseMoved(QMouseEvent* event);
  void imageMouseReleased(QMouseEvent* event);
  // The wheel with Ctrl held: whole steps (positive away from the user)
  // around a viewport point.
  void zoomWheel(int steps, QPointF viewport_point);

 protected:
  bool event(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  void UpdateScrollRanges();
  void SetScrollRanges();
  void PaintBitmap(QPainter& painter, const QRect& exposed);
  void ReportPosition();

  const TBitmap* bitmap_ = nullptr;
  PixelSize image_size_;
  ScrollPosition last_reported_{-1, -1};
  bool hilight_border_ = true;
  bool hovered_ = false;
  bool laying_out_ = false;
  WheelNotches wheel_notches_;
};

}  // namespace qvx
