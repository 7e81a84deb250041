/*
 * Paints a status bar of four side-by-side panels from a MainStatusState snapshot rather than with
 * QStatusBar's child widgets. SetState stores the snapshot and queues a repaint. paintEvent gets
 * the geometry from PanelRects, draws the current message and the source description, and passes
 * the last two panels to PaintProgress and PaintStateIcons. Panel widths and bar geometry come
 * from the model's status figures, so this widget only turns them into Qt rectangles, colours and
 * text.
 */
#include "shell/main_status_bar.h"

#include <QIcon>
#include <QPainter>
#include <QStyle>
#include <qdrawutil.h>

namespace qvx {
namespace {

constexpr int kIconSize = 16;

// kNone, and any value the switch does not list, gives a null QIcon, which PaintStateIcons skips.
QIcon StateIcon(TStateIcon icon) {
  switch (icon) {
    case TStateIcon::kIdle: return QIcon(QStringLiteral(":/icons/qvx-state-idle.svg"));
    case TStateIcon::kWorking: return QIcon(QStringLiteral(":/icons/qvx-state-working.svg"));
    case TStateIcon::kBatchesIdle: return QIcon(QStringLiteral(":/icons/qvx-state-batches.svg"));
    case TStateIcon::kNone: break;
  }
  return {};
}

// Shifts a panel-relative model rectangle into widget coordinates; r = {3, 1, 40, 10} with origin
// (200, 3) gives QRect(203, 4, 40, 10).
QRect ToQRect(const ViewRect& r, QPoint origin) {
  return {origin.x() + r.x, origin.y() + r.y, r.width, r.height};
}

}  // namespace

QColor ToQColor(TColor colour) { return QColor(RedOf(colour), GreenOf(colour), BlueOf(colour)); }

MainStatusBar::MainStatusBar(QWidget* parent) : QStatusBar(parent) {
  setObjectName(QStringLiteral("MainStatusBar"));
  setSizeGripEnabled(true);
  // The panels' widths were chosen for a compact font.
  QFont compact = font();
  // A 9-point font becomes 8.1 points; the fontMetrics used for eliding and for sizeHint follow
  // this font.
  compact.setPointSizeF(compact.pointSizeF() * 0.9);
  setFont(compact);
  // The hint panel shows the status tips; repaint whenever one changes.
  connect(this, &QStatusBar::messageChanged, this, [this] { update(); });
}

QSize MainStatusBar::sizeHint() const {
  QSize hint = QStatusBar::sizeHint();
  // The panels start 2 pixels down and are 3 pixels shorter than the bar, so the extra 8 pixels
  // keep one line of text inside them.
  return {hint.width(), std::max(hint.height(), fontMetrics().height() + 8)};
}

void MainStatusBar::SetState(const MainStatusState& state) {
  state_ = state;
  update();
}

// Widths are laid out left to right, and each rectangle is 2 pixels narrower than its slot,
// clamped at zero. Widths {300, 200, 120, 60} give x = 0, 300, 500, 620 and widths 298, 198, 118,
// 58.
std::array<QRect, 4> MainStatusBar::PanelRects() const {
  MainPanelWidths widths = MainStatusPanelWidths(width());
  const int top = 2, h = height() - 3;
  std::array<QRect, 4> rects;
  int x = 0;
  const int panel_widths[4] = {widths.hint, widths.source, kProgressPanelWidth,
                               kStateIconsPanelWidth};
  for (int i = 0; i < 4; ++i) {
    rects[i] = QRect(x, top, std::max(0, panel_widths[i] - 2), h);
    x += panel_widths[i];
  }
  return rects;
}

void MainStatusBar::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const std::array<QRect, 4> panels = PanelRects();
  // Only the first three panels get a sunken frame; the icon panel has none.
  for (int i = 0; i < 3; ++i) qDrawShadePanel(&painter, panels[i], palette(), true, 1);
  painter.setPen(palette().color(QPalette::WindowText));
  painter.drawText(
      panels[0].adjusted(4, 0, -2, 0), Qt::AlignLeft | Qt::AlignVCenter,
      fontMetrics().elidedText(currentMessage(), Qt::ElideRight, panels[0].width() - 6));
  // Without a document, the source panel stays an empty frame whatever source_description holds.
  if (state_.has_document) {
    painter.drawText(panels[1], Qt::AlignCenter,
                     fontMetrics().elidedText(QString::fromStdString(state_.source_description),
                                              Qt::ElideRight, panels[1].width() - 4));
  }
  PaintProgress(painter, panels[2].adjusted(1, 1, -1, -1));
  PaintStateIcons(painter, panels[3]);
}

// When the bars are filled, the label is drawn twice with opposite clips: outside the fill in one
// colour, inside it in the other. A label that straddles the fill edge therefore changes colour
// exactly at that edge.
void MainStatusBar::PaintProgress(QPainter& painter, const QRect& panel) const {
  ProgressPanelContent content = MainProgressPanel(state_.progress);
  if (content.bars) {
    ProgressBars bars =
        ProgressBarRects(content.percent, content.secondary, panel.width(), panel.height());
    QRect primary = ToQRect(bars.primary, panel.topLeft());
    if (!content.filled) {
      if (primary.width() > 0) qDrawShadePanel(&painter, primary, palette(), false, 1);
    } else {
      QRegion filled(primary);
      painter.fillRect(primary, ToQColor(kProgressFillColour));
      if (bars.secondary) {
        QRect secondary = ToQRect(*bars.secondary, panel.topLeft());
        painter.fillRect(secondary, ToQColor(kProgressFillColour));
        filled += secondary;
      }
      const QString label = QString::fromStdString(ProgressLabel(content.kind, content.percent));
      // save and restore keep the clip and pen from leaking into PaintStateIcons, which uses the
      // same painter next.
      painter.save();
      painter.setClipRegion(QRegion(panel) - filled);
      painter.setPen(ToQColor(kProgressLabelBesideBars));
      painter.drawText(panel, Qt::AlignCenter, label);
      painter.setClipRegion(filled);
      painter.setPen(ToQColor(kProgressLabelOnBars));
      painter.drawText(panel, Qt::AlignCenter, label);
      painter.restore();
    }
  }
  if (!content.text.empty()) {
    painter.setPen(ToQColor(content.text_colour));
    painter.drawText(panel, Qt::AlignCenter, QString::fromStdString(content.text));
  }
}

void MainStatusBar::PaintStateIcons(QPainter& painter, const QRect& panel) const {
  // A 20-pixel panel at top 2 gives 2 + (20 - 16) / 2 = 4.
  const int top = panel.top() + (panel.height() - kIconSize) / 2;
  const std::pair<TStateIcon, int> icons[] = {{state_.icons.left, kLeftStateIconX},
                                              {state_.icons.right, kRightStateIconX}};
  for (auto [icon, x] : icons) {
    QIcon picture = StateIcon(icon);
    if (!picture.isNull()) picture.paint(&painter, panel.left() + x, top, kIconSize, kIconSize);
  }
}

}  // namespace qvx
