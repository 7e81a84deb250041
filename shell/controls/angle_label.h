// TAngleLabel: a caption drawn at an angle (the equalizer's vertical band
// names), with an optional raised or lowered shadow.
#pragma once

#include <QColor>
#include <QWidget>

namespace qvx {

enum class TTextStyle { kNormal, kRaised, kLowered };

class TAngleLabel : public QWidget {
  Q_OBJECT
 public:
  explicit TAngleLabel(const QString& text = {}, QWidget* parent = nullptr);

  void SetText(const QString& text);
  QString Text() const { return text_; }
  // Degrees counter-clockwise, 0..359; anything else is taken as 0.
  void SetAngle(int degrees);
  int Angle() const { return angle_; }
  void SetTextStyle(TTextStyle style);
  TTextStyle TextStyle() const { return style_; }
  void SetShadowColor(const QColor& colour);
  QColor ShadowColor() const { return shadow_; }
  // Horizontal (left, right, centre) and vertical (top, centre, bottom) placement.
  void SetAlignment(Qt::Alignment alignment);

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QRectF RotatedTextBox() const;
  QString text_;
  int angle_ = 0;
  TTextStyle style_ = TTextStyle::kLowered;
  QColor shadow_;
  Qt::Alignment alignment_ = Qt::AlignLeft | Qt::AlignTop;
};

}  // namespace qvx
