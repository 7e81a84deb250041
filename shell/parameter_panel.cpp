#include "shell/parameter_panel.h"

#include <QBoxLayout>
#include <QEvent>
#include <QIcon>
#include <QTabBar>
#include <QToolBar>

#include "documents/image_document.h"
#include "shell/image_form.h"

namespace qvx {

ParameterPanel::ParameterPanel(QWidget* parent) : QWidget(parent) {
  tabs_ = new QTabBar(this);
  tabs_->setShape(QTabBar::RoundedWest);
  tabs_->setDrawBase(false);
  tabs_->setExpanding(false);
  tabs_->setFocusPolicy(Qt::NoFocus);
  outer_ = new QBoxLayout(QBoxLayout::LeftToRight, this);
  outer_->setContentsMargins(2, 2, 4, 2);
  outer_->setSpacing(0);
  outer_->addWidget(tabs_, 0, Qt::AlignTop);
  connect(tabs_, &QTabBar::currentChanged, this, [this](int index) {
    if (index < 0) return;
    Reload();
    emit tabChanged(index);
  });
}

void ParameterPanel::SetBody(QWidget* body) {
  body_ = body;
  outer_->addWidget(body, 1);
}

void ParameterPanel::AddTab(const QString& text, const QString& icon) {
  const QSignalBlocker quiet(tabs_);
  if (icon.isEmpty())
    tabs_->addTab(text);
  else
    tabs_->addTab(QIcon(icon), text);
}

void ParameterPanel::SetForm(TImageForm* form) {
  form_ = form;
  Reload();
}

TImageForm* ParameterPanel::Form() const { return form_; }

TImageDocument* ParameterPanel::Document() const {
  return form_ && form_->HasDocument() ? &form_->Document() : nullptr;
}

void ParameterPanel::Reload() {
  const bool was_updating = updating_;
  updating_ = true;
  Load();
  updating_ = was_updating;
}

int ParameterPanel::TabIndex() const { return tabs_->currentIndex(); }

void ParameterPanel::SetTabIndex(int index) {
  if (tabs_->currentIndex() != index) tabs_->setCurrentIndex(index);
}

void ParameterPanel::Record(bool differs) {
  if (TImageDocument* document = Document(); document && !updating_)
    RecordChange(*document, differs);
}

void ParameterPanel::PlaceInto(QToolBar* bar) {
  bar->addWidget(this);
  bar->installEventFilter(this);
  connect(bar, &QToolBar::topLevelChanged, this, [this, bar](bool floating) {
    // A floating bar keeps the tabs on the side its shape asks for.
    if (floating) SetTabSide(TabSideFor(side_, bar->width(), bar->height()));
  });
  connect(bar, &QToolBar::orientationChanged, this, [this](Qt::Orientation orientation) {
    SetTabSide(orientation == Qt::Vertical ? TTabSide::kTop : TTabSide::kLeft);
  });
}

bool ParameterPanel::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Resize) {
    auto* bar = qobject_cast<QToolBar*>(watched);
    if (bar && bar->isFloating()) SetTabSide(TabSideFor(side_, bar->width(), bar->height()));
  }
  return QWidget::eventFilter(watched, event);
}

void ParameterPanel::SetTabSide(TTabSide side) {
  if (side == side_) return;
  side_ = side;
  const bool top = side == TTabSide::kTop;
  tabs_->setShape(top ? QTabBar::RoundedNorth : QTabBar::RoundedWest);
  outer_->setDirection(top ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
  outer_->setAlignment(tabs_, top ? Qt::AlignLeft : Qt::AlignTop);
  if (auto* inner = body_ ? qobject_cast<QBoxLayout*>(body_->layout()) : nullptr)
    inner->setDirection(top ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
}

}  // namespace qvx
