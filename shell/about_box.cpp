/*
 * Draws the program's own splash picture and builds the About box around it. In splash mode the
 * dialog is just the frameless picture; in About mode it is a tool window showing the picture
 * shifted, with a CreditsPanel laid over a darkened copy of the credits strip. A timer moves the
 * credit lines up one pixel per tick and restarts them from below; lines with a link open it when
 * clicked, and any other click accepts the box.
 */
#include "shell/about_box.h"

#include <QDesktopServices>
#include <QFontMetrics>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QUrl>

#include "imaging/rounding.h"

namespace qvx {
namespace {

constexpr QSize kPictureSize(352, 270);
// The credits' area in picture coordinates; the panel is placed there after the About box's offset
// is applied.
constexpr QRect kCreditsRect(5, 192, 336, 41);
// One pixel of scroll per tick, about 22 pixels a second.
constexpr int kScrollIntervalMs = 45;
// Extra space above the last credit line, the web address.
constexpr int kWebLineGap = 10;

// The strip under the credits, each channel darkened by 30 percent.
QImage Darkened(const QImage& picture, const QRect& area) {
  // RGB32 so each scan line can be read and written as QRgb values.
  QImage strip = picture.copy(area).convertToFormat(QImage::Format_RGB32);
  for (int y = 0; y < strip.height(); ++y) {
    auto* row = reinterpret_cast<QRgb*>(strip.scanLine(y));
    for (int x = 0; x < strip.width(); ++x) {
      // Removes 30 percent rounded: 200 becomes 140, 101 becomes 71.
      auto dark = [](int v) { return v - RoundToInt(0.3 * v); };
      QRgb p = row[x];
      row[x] = qRgb(dark(qRed(p)), dark(qGreen(p)), dark(qBlue(p)));
    }
  }
  return strip;
}

}  // namespace

QImage SplashPicture() {
  QImage picture(kPictureSize, QImage::Format_RGB32);
  QPainter p(&picture);
  p.setRenderHint(QPainter::Antialiasing);
  QLinearGradient sky(0, 0, 0, kPictureSize.height());
  sky.setColorAt(0, QColor(0x1d, 0x3b, 0x5a));
  sky.setColorAt(1, QColor(0x0b, 0x16, 0x24));
  p.fillRect(picture.rect(), sky);
  // The 8 × 8 blocks a JPEG is made of, fading from coarse to fine.
  for (int row = 0; row < 6; ++row) {
    for (int col = 0; col < 11; ++col) {
      // (row × 7 + col × 13) % 5 runs 0 to 4, so shade is 60, 85, 110, 135 or 160; opacity falls
      // from 150 at column 0 to 30 at column 10.
      int shade = 60 + ((row * 7 + col * 13) % 5) * 25;
      QColor block(shade / 2, shade, qMin(255, shade + 60), 150 - col * 12);
      int size = 22 - col;
      // Block edges shrink from 15 pixels in column 0 to 10 in column 10.
      p.fillRect(QRect(196 + col * 14, 20 + row * 14, size / 2 + 4, size / 2 + 4), block);
    }
  }
  QFont title(QStringLiteral("DejaVu Sans"), 30, QFont::Bold);
  p.setFont(title);
  p.setPen(QColor(0xf2, 0xf6, 0xfa));
  p.drawText(QRect(24, 96, 320, 48), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Quorvex"));
  QFont sub(QStringLiteral("DejaVu Sans"), 10);
  p.setFont(sub);
  p.setPen(QColor(0x9f, 0xc4, 0xe8));
  p.drawText(QRect(26, 142, 320, 20), Qt::AlignLeft | Qt::AlignVCenter,
             QStringLiteral("JPEG compression workshop  \u00b7  v" QVX_VERSION_TEXT));
  p.setPen(QColor(0x4a, 0x6f, 0x94));
  p.drawLine(26, 170, 326, 170);
  return picture;
}

CreditsPanel::CreditsPanel(const QImage& background, QWidget* parent)
    : QWidget(parent), background_(background) {
  // Move events then arrive with no button held, so the cursor can change over links.
  setMouseTracking(true);
  QFontMetrics metrics(font());
  auto add_text = [&](const QString& text) {
    // Long paragraphs wrap to the panel's width, one credit line per row.
    QString row;
    for (const QString& word : text.split(' ')) {
      QString longer = row.isEmpty() ? word : row + ' ' + word;
      // A word that alone is wider than the panel still gets a row, since an empty row always
      // takes the next word.
      if (!row.isEmpty() && metrics.horizontalAdvance(longer) > kCreditsRect.width() - 8) {
        lines_.push_back({row, {}, {}, 0});
        row = word;
      } else {
        row = longer;
      }
    }
    if (!row.isEmpty()) lines_.push_back({row, {}, {}, 0});
  };
  add_text(QString::fromUtf8(kProductLine));
  add_text(QString::fromUtf8(kCopyingNotice));
  add_text(QString::fromUtf8(kThanksText));
  lines_.push_back({QStringLiteral("Our E-mail: "), QStringLiteral("mailto:") + kContactMail,
                    QString::fromLatin1(kContactMail), 0});
  lines_.push_back({QStringLiteral("Web site: "), QString::fromLatin1(kContactWeb),
                    QString::fromLatin1(kContactWeb), 0});
  // All lines start out of sight, above the panel.
  int height = metrics.height();
  for (size_t i = 0; i < lines_.size(); ++i)
    lines_[i].top = -static_cast<int>(lines_.size() - i) * height - kWebLineGap;
}

void CreditsPanel::PlaceLinesBelow() {
  const int height = fontMetrics().height();
  int top = this->height();
  for (size_t i = 0; i < lines_.size(); ++i) {
    // Example: panel height 41, line height 15, three lines give tops 41, 56 and 81.
    if (i + 1 == lines_.size()) top += kWebLineGap;
    lines_[i].top = top;
    top += height;
  }
}

void CreditsPanel::Step() {
  const CreditLine& last = lines_.back();
  // Restarts only once the last line's bottom has passed the top edge.
  if (last.top + fontMetrics().height() <= 0) {
    PlaceLinesBelow();
  } else {
    // All lines move together, so their spacing never changes.
    for (CreditLine& line : lines_) --line.top;
  }
  update();  // drawn in one go by the next paint
}

QRect CreditsPanel::LinkRect(const CreditLine& line) const {
  QFontMetrics metrics(font());
  // Starts right after the caption, which is drawn 4 pixels in, so the click area matches the
  // drawn link.
  int left = 4 + metrics.horizontalAdvance(line.caption);
  return {left, line.top, metrics.horizontalAdvance(line.link_text), metrics.height()};
}

const CreditLine* CreditsPanel::LinkAt(QPoint point) const {
  for (const CreditLine& line : lines_)
    if (!line.link.isEmpty() && LinkRect(line).contains(point)) return &line;
  return nullptr;
}

void CreditsPanel::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.drawImage(0, 0, background_);
  QFontMetrics metrics(font());
  QFont underlined = font();
  underlined.setUnderline(true);
  for (const CreditLine& line : lines_) {
    // Lines wholly above or below the panel are not drawn.
    if (line.top >= height() || line.top + metrics.height() <= 0) continue;
    p.setPen(QColor(0xe8, 0xee, 0xf4));
    p.setFont(font());
    p.drawText(QPoint(4, line.top + metrics.ascent()), line.caption);
    if (!line.link.isEmpty()) {
      p.setPen(QColor(0x9f, 0xd0, 0xff));
      p.setFont(underlined);
      p.drawText(QPoint(LinkRect(line).left(), line.top + metrics.ascent()), line.link_text);
    }
  }
}

void CreditsPanel::mouseMoveEvent(QMouseEvent* event) {
  // The hand shows only over a link's own text.
  setCursor(LinkAt(event->position().toPoint()) ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void CreditsPanel::mousePressEvent(QMouseEvent* event) {
  if (const CreditLine* line = LinkAt(event->position().toPoint())) {
    QDesktopServices::openUrl(QUrl(line->link));
    return;
  }
  // The base handler leaves the click to the parent.
  QWidget::mousePressEvent(event);  // the box closes as for a click on the picture
}

TAboutBox::TAboutBox(Mode mode, QWidget* parent)
    : QDialog(parent), mode_(mode), picture_(SplashPicture()) {
  setObjectName(QStringLiteral("AboutBox"));
  setWindowTitle(QStringLiteral("About"));
  if (mode == Mode::kSplash) {
    setWindowFlags(Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    // Splash mode returns here, so it has no credits panel (Credits() gives null) and no timer.
    setFixedSize(picture_.size());
    return;
  }
  // A small tool window over the picture moved 3 pixels left and 2 up.
  setWindowFlags(Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  picture_offset_ = QPoint(-3, -2);
  // 347 × 238: with the picture shifted by (−3, −2), its right 2 columns and bottom 30 rows fall
  // outside.
  setFixedSize(picture_.width() - 5, picture_.height() - 32);
  // The strip is cut at picture coordinates and the panel moved by the same offset, so it lands on
  // the pixels it darkens: (5, 192) becomes (2, 190).
  credits_ = new CreditsPanel(Darkened(picture_, kCreditsRect), this);
  credits_->setGeometry(kCreditsRect.translated(picture_offset_));
  scroll_timer_ = new QTimer(this);
  // The timer is the dialog's child and stops with it; each timeout is one Step.
  connect(scroll_timer_, &QTimer::timeout, credits_, &CreditsPanel::Step);
  scroll_timer_->start(kScrollIntervalMs);
}

void TAboutBox::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.drawImage(picture_offset_, picture_);
}

void TAboutBox::mousePressEvent(QMouseEvent* event) {
  // Any click that reaches the box in About mode closes it; the splash leaves clicks to QDialog.
  if (mode_ == Mode::kAbout) {
    accept();
    return;
  }
  QDialog::mousePressEvent(event);
}

}  // namespace qvx
