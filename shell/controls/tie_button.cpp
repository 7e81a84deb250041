#include "shell/controls/tie_button.h"

#include <QIcon>

namespace qvx {

TieButton::TieButton(QWidget* parent) : QToolButton(parent) {
  setCheckable(true);
  setAutoRaise(false);  // a thin border, so it reads as a button between the two sliders
  setIcon(QIcon(QStringLiteral(":/icons/qvx-tie.svg")));
  setIconSize(QSize(16, 16));
  setFocusPolicy(Qt::NoFocus);
  setToolTip(QStringLiteral("Tie/untie Luma and Chroma compression values"));
}

}  // namespace qvx
