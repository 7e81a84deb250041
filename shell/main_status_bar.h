// The main window's status bar: the hint under the pointer, the active
// document's source, its progress or state, and two state icons, drawn
// from the figures the document model computes.
#pragma once

#include <QStatusBar>
#include <array>
#include <string>

#include "documents/status_figures.h"

namespace qvx {

struct MainStatusState {
  bool has_document = false;
  std::string source_description;  // "Source: [640x480]x24 JPEG"
  ProgressPanelState progress;
  StateIcons icons;
};

class MainStatusBar : public QStatusBar {
  Q_OBJECT
 public:
  explicit MainStatusBar(QWidget* parent = nullptr);

  void SetState(const MainStatusState& state);
  const MainStatusState& State() const { return state_; }

  // The four panels' rectangles in the bar.
  std::array<QRect, 4> PanelRects() const;
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void PaintProgress(QPainter& painter, const QRect& panel) const;
  void PaintStateIcons(QPainter& painter, const QRect& panel) const;

  MainStatusState state_;
};

// Colours of the model as Qt colours.
QColor ToQColor(TColor colour);

}  // namespace qvx
