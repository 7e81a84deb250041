/*
 * Provides a two-tab toolbar panel, one tab per document area, that shows five checkable prefilter
 * buttons with level sliders, a shared radius slider and two reset buttons. Button, level and
 * reset handlers send the change to the current document for the area of the selected tab and then
 * call Reload. Load reads the stored active filter, levels and radius back into the controls.
 * Every handler returns early when there is no document or while Updating() is true, so values set
 * during a reload are not sent back.
 */
#include "shell/prefilter_panel.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QTabBar>
#include <QToolButton>

#include "documents/image_document.h"
#include "shell/compression_panel.h"
#include "shell/controls/level_slider.h"
#include "shell/controls/xp_track_bar.h"

namespace qvx {
namespace {

// One prefilter's tag (1..5), button caption and tooltip text.
struct PrefilterControl {
  int tag;
  const char* caption;
  const char* hint;
};

// Entries must stay in tag order, because ControlOf indexes this table by `tag - 1`.
constexpr PrefilterControl kPrefilters[] = {
    {1, "Unsharp Masking", "Sharpen the details before compressing"},
    {2, "Luma Equalizing", "Even out the brightness"},
    {3, "Noise Removing", "Remove noise before compressing"},
    {4, "Range Equalizing", "Stretch the tonal range"},
    {5, "Smoothing", "Smooth the picture before compressing"},
};

// Callers pass only tags 1..5; there is no range check.
const PrefilterControl& ControlOf(int tag) { return kPrefilters[tag - 1]; }

}  // namespace

PrefilterPanel::PrefilterPanel(QWidget* parent) : ParameterPanel(parent) {
  setObjectName(QStringLiteral("PrefilterPanel"));
  AddTab(QStringLiteral("Base"), QStringLiteral(":/icons/qvx-plain.svg"));
  AddTab(QStringLiteral("Selected"), QStringLiteral(":/icons/qvx-selective.svg"));
  Tabs()->setObjectName(QStringLiteral("PrefiltTabControl"));

  body_ = new QWidget(this);
  auto* row = new QBoxLayout(QBoxLayout::LeftToRight, body_);
  row->setContentsMargins(6, 0, 0, 0);
  row->setSpacing(10);
  // The left group holds tags 1, 2 and 5 with reset button 0. The right group holds tags 3 and 4,
  // the radius slider and reset button 1. Load uses `radius_`, so the right group must be built
  // with `with_radius` set.
  row->addWidget(MakeGroup({1, 2, 5}, false, 0));
  auto* line = new QFrame(body_);
  line->setFrameShape(QFrame::VLine);
  line->setFrameShadow(QFrame::Sunken);
  row->addWidget(line);
  row->addWidget(MakeGroup({3, 4}, true, 1));
  row->addStretch(1);  // a wide toolbar leaves its room blank instead of stretching the sliders
  SetBody(body_);
  // Fills the controls from the current document, or shows the no-document state.
  Reload();
}

QWidget* PrefilterPanel::MakeGroup(std::initializer_list<int> tags, bool with_radius,
                                   int reset_index) {
  auto* panel = new QWidget(body_);
  auto* grid = new QGridLayout(panel);
  grid->setContentsMargins(0, 0, 0, 0);
  grid->setHorizontalSpacing(6);
  grid->setVerticalSpacing(2);
  int row = 0;
  for (int tag : tags) {
    const PrefilterControl& control = ControlOf(tag);
    auto* button = new QToolButton(panel);
    button->setObjectName(QStringLiteral("PrefiltBtn%1").arg(tag));
    button->setText(QString::fromLatin1(control.caption));
    button->setToolTip(QString::fromLatin1(control.hint));
    button->setCheckable(true);
    button->setFocusPolicy(Qt::NoFocus);
    button->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // Each level slider runs 0..100 and starts at 50 until Load sets the stored value.
    auto* level = new LevelSlider(0, 100, 50, panel);
    level->Slider()->setObjectName(QStringLiteral("PrefiltTrackBar%1").arg(tag));
    level->Slider()->setToolTip(QString::fromLatin1(control.caption) + QStringLiteral(" level"));
    // The arrays are indexed directly by tag, so slot 0 is never used.
    buttons_[static_cast<size_t>(tag)] = button;
    levels_[static_cast<size_t>(tag)] = level;
    grid->addWidget(button, row, 0);
    grid->addWidget(level, row, 1);
    ++row;
    // `clicked` is emitted only for user clicks and not for setChecked, so Load's programmatic
    // checks do not reach OnButton.
    connect(button, &QToolButton::clicked, this, [this, tag](bool down) { OnButton(tag, down); });
    connect(level, &LevelSlider::valueChanged, this, [this, tag](int p) { OnLevel(tag, p); });
  }
  if (with_radius) {
    // The radius starts at 5. With a page step of 1, page keys move it one unit at a time.
    radius_ = new LevelSlider(kRadiusMin, kRadiusMax, 5, panel);
    radius_->Slider()->setObjectName(QStringLiteral("FiltRadTrackBar"));
    radius_->Slider()->setPageStep(1);
    radius_->Slider()->setToolTip(QStringLiteral("Radius of the active prefilter"));
    auto* label = new QLabel(QStringLiteral("Radius"), panel);
    label->setAlignment(Qt::AlignCenter);
    grid->addWidget(label, row, 0);
    grid->addWidget(radius_, row, 1);
    connect(radius_, &LevelSlider::valueChanged, this, [this](int r) { OnRadius(r); });
    ++row;
  }
  auto* reset = MakeResetButton(reset_index == 0 ? "PrefiltResetBtn1" : "PrefiltResetBtn2",
                                QStringLiteral("Reset the prefilters"), panel);
  resets_[static_cast<size_t>(reset_index)] = reset;
  // The reset button spans every row built so far in column 2. Both groups end with `row` equal to
  // 3: three filters on the left, and two filters plus the radius on the right.
  grid->addWidget(reset, 0, 2, row, 1, Qt::AlignCenter);
  // A stretch row below the last control keeps the grid packed at the top.
  grid->setRowStretch(row, 1);
  connect(reset, &QToolButton::clicked, this, [this] { OnReset(); });
  return panel;
}

// --- Handlers ----------------------------------------------------------------------

void PrefilterPanel::OnButton(int tag, bool down) {
  TImageDocument* document = Document();
  if (!document || Updating()) return;
  document->PressPrefilter(Area(), tag, down);
  Reload();  // the other buttons come up
}

void PrefilterPanel::OnLevel(int tag, int position) {
  TImageDocument* document = Document();
  if (!document || Updating()) return;
  document->SetPrefilterLevel(Area(), tag, position);
  Reload();
}

// Unlike the other handlers, a radius change does not reload the panel.
void PrefilterPanel::OnRadius(int radius) {
  TImageDocument* document = Document();
  if (!document || Updating()) return;
  document->SetRadius(Area(), radius);
}

void PrefilterPanel::OnReset() {
  if (TImageDocument* document = Document(); document && !Updating()) {
    // Both reset buttons do the same thing: they reset the settings group that PrefilterResetGroup
    // picks for the area of the current tab.
    document->ResetSettings(PrefilterResetGroup(Area()));
    Reload();
  }
}

// --- Loading -----------------------------------------------------------------------

void PrefilterPanel::Load() {
  TImageDocument* document = Document();
  // PanelEnabling decides separately whether the tabs and the filter body are usable, given
  // whether there is a document, the area, and whether selective compression is on.
  const TPanelEnabling enabling =
      PanelEnabling(document != nullptr, Area(),
                    document && document->Settings().SelectiveCompression, false);
  Tabs()->setEnabled(enabling.tabs);
  body_->setEnabled(enabling.prefilters);
  if (!document) {
    // With no document, only the highlights are cleared; slider values keep whatever they last
    // showed.
    for (int tag = 1; tag <= kPrefilterCount; ++tag) Level(tag)->SetHighlight(kNoHighlight);
    radius_->SetHighlight(kNoHighlight);
    return;
  }
  const TWorkingSettings& s = document->Settings();
  // `active` is 0 when no prefilter is active. The stored levels are indexed by tag, so slot 0 is
  // unused.
  const int active = StoredActiveFilter(s, Area());
  const std::array<uint8_t, 6>& stored = StoredFilterLevels(s, Area());
  for (int tag = 1; tag <= kPrefilterCount; ++tag) {
    const bool is_active = tag == active;
    {
      // The blocker is scoped to the button alone and is released before the slider is updated.
      const QSignalBlocker quiet(Button(tag));
      Button(tag)->setChecked(is_active);
    }
    LevelSlider* level = Level(tag);
    level->SetValue(stored[static_cast<size_t>(tag)]);
    // Only the active prefilter's slider shows its numeric readout.
    level->SetHighlight(PrefilterHighlight(is_active, 0, level->Value()));
    level->SetReadoutEnabled(is_active);
  }
  radius_->SetValue(StoredRadius(s, Area()));
  // The radius is highlighted only while some prefilter is active.
  radius_->SetHighlight(PrefilterHighlight(active != 0, kRadiusMin, radius_->Value()));
}

}  // namespace qvx
