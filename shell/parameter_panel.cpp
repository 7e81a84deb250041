#include "shell/parameter_panel.h"

#include <QBoxLayout>
#include <QEvent>
#include <QIcon>
#include <QTabBar>
#include <QToolBar>
#include <algorithm>

#include "documents/image_document.h"
#include "shell/image_form.h"

namespace qvx {
namespace {

// Tabs as long as the panel asks for, not as long as their texts.
class AreaTabBar final : public QTabBar {
 public:
  using QTabBar::QTabBar;
  void SetTabLength(int length) {
    length_ = length;
    updateGeometry();
    adjustSize();
  }

 protected:
  QSize tabSizeHint(int index) const override {
    QSize natural = QTabBar::tabSizeHint(index);
    if (length_ <= 0) return natural;
    const bool vertical = shape() == QTabBar::RoundedWest || shape() == QTabBar::RoundedEast;
    return vertical ? QSize(natural.width(), length_) : QSize(length_, natural.height());
  }
  QSize minimumTabSizeHint(int index) const override { return tabSizeHint(index); }

 public:
  // The length the tab's text needs, turned or not, without an icon.
  int TextLength(int index) const { return fontMetrics().horizontalAdvance(tabText(index)) + 24; }

 private:
  int length_ = 0;
};

}  // namespace

ParameterPanel::ParameterPanel(QWidget* parent) : QWidget(parent) {
  tabs_ = new AreaTabBar(this);
  tabs_->setShape(QTabBar::RoundedWest);
  tabs_->setDrawBase(false);
  tabs_->setExpanding(false);
  tabs_->setFocusPolicy(Qt::NoFocus);
  QFont small = tabs_->font();  // the tabs' texts are labels, not headings
  small.setPointSizeF(small.pointSizeF() * 0.9);
  tabs_->setFont(small);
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
  FitTabs();
}

void ParameterPanel::AddTab(const QString& text, const QString& icon) {
  const QSignalBlocker quiet(tabs_);
  tabs_->addTab(text);
  icons_.push_back(icon);
}

void ParameterPanel::FitTabs() {
  // Each tab takes half the panel's extent along the tab bar; the body's
  // own wish decides, so the tabs never make the toolbar taller. On the
  // left side the tabs are too short for an icon beside the turned text.
  const bool top = side_ == TTabSide::kTop;
  if (!body_) return;
  auto* bar = static_cast<AreaTabBar*>(tabs_);
  // On the left the tabs may follow the toolbar's height; on top they
  // follow the body's own wish only, or a wide bar could never narrow.
  const QSize wish = top ? body_->sizeHint() : body_->sizeHint().expandedTo(body_->size());
  int length = TabLength(top ? wish.width() : wish.height());
  for (int i = 0; i < tabs_->count(); ++i) length = std::max(length, bar->TextLength(i));
  if (length == fitted_length_) return;
  fitted_length_ = length;
  bar->SetTabLength(length);
  for (int i = 0; i < tabs_->count(); ++i)
    tabs_->setTabIcon(i, top && !icons_[static_cast<size_t>(i)].isEmpty()
                             ? QIcon(icons_[static_cast<size_t>(i)])
                             : QIcon());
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

void ParameterPanel::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  FitTabs();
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
  fitted_length_ = -1;
  const bool top = side == TTabSide::kTop;
  tabs_->setShape(top ? QTabBar::RoundedNorth : QTabBar::RoundedWest);
  outer_->setDirection(top ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
  outer_->setAlignment(tabs_, top ? Qt::AlignLeft : Qt::AlignTop);
  if (auto* inner = body_ ? qobject_cast<QBoxLayout*>(body_->layout()) : nullptr)
    inner->setDirection(top ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
  FitTabs();
}

}  // namespace qvx
