// TAboutBox: the About box, which also serves as the splash screen while the
// program starts. In About mode its credits scroll in a loop over a darkened
// strip of the picture.
#pragma once

#include <QDialog>
#include <QImage>
#include <QString>
#include <vector>

#include "program_version.h"

class QTimer;

namespace qvx {

inline constexpr const char* kProductLine =
    "Quorvex " QVX_VERSION_TEXT ", the JPEG compression workshop for Linux";
inline constexpr const char* kCopyingNotice =
    "Quorvex is the work of its authors. Please do not hand out changed copies under its name.";
inline constexpr const char* kThanksText =
    "Thank you for using Quorvex! Tell us what works for you, what does not, and what you "
    "would like to see next.";
inline constexpr const char* kContactMail = "quorvex@example.org";
inline constexpr const char* kContactWeb = "https://quorvex.example.org";

// The picture of the splash and the About box, drawn by the program.
QImage SplashPicture();

// A line of the scrolling credits.
struct CreditLine {
  QString caption;
  QString link;  // "mailto:…" or a web address; empty for text
  QString link_text;
  int top = 0;
};

class CreditsPanel : public QWidget {
  Q_OBJECT
 public:
  CreditsPanel(const QImage& background, QWidget* parent);
  // One step of the scroll: every line up by one pixel, or all of them back
  // below the panel once the last has left it.
  void Step();
  const std::vector<CreditLine>& Lines() const { return lines_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  void PlaceLinesBelow();
  QRect LinkRect(const CreditLine& line) const;
  const CreditLine* LinkAt(QPoint point) const;

  QImage background_;
  std::vector<CreditLine> lines_;
};

class TAboutBox : public QDialog {
  Q_OBJECT
 public:
  enum class Mode { kSplash, kAbout };
  TAboutBox(Mode mode, QWidget* parent = nullptr);

  Mode BoxMode() const { return mode_; }
  CreditsPanel* Credits() const { return credits_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  Mode mode_;
  QImage picture_;
  QPoint picture_offset_;
  CreditsPanel* credits_ = nullptr;
  QTimer* scroll_timer_ = nullptr;
};

}  // namespace qvx
