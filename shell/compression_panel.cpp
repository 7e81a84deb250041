/*
 * Builds the compression panel from three parts: a Base tab and a Selected tab that switch a
 * stacked pair of level panels, and a detail equalizer of vertical band sliders beside them.
 * Widget signals go to the On* handlers, which write to the current Document() unless Updating()
 * is true and then refresh the slider highlights. Load reads the document's settings back into
 * every widget. Load also caches per-channel enabling in base_enabled_ and sel_enabled_, which the
 * handlers and UpdateHighlights read later. Hold-ratio and reset edits change several settings at
 * once, so they reload the whole panel afterwards.
 */
#include "shell/compression_panel.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QTabBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "documents/image_document.h"
#include "shell/controls/angle_label.h"
#include "shell/controls/level_slider.h"
#include "shell/controls/tie_button.h"
#include "shell/controls/xp_track_bar.h"

namespace qvx {

// A fixed 22 by 22 button labelled "R" that never takes keyboard focus; the caller connects its
// click.
QToolButton* MakeResetButton(const char* object_name, const QString& hint, QWidget* parent) {
  auto* button = new QToolButton(parent);
  button->setObjectName(QString::fromLatin1(object_name));
  button->setText(QStringLiteral("R"));
  button->setToolTip(hint);
  button->setFocusPolicy(Qt::NoFocus);
  button->setFixedSize(22, 22);
  return button;
}

QLabel* MakeCaption(const QString& text, QWidget* parent) {
  auto* caption = new QLabel(text, parent);
  QFont font = caption->font();
  font.setBold(true);
  caption->setFont(font);
  return caption;
}

namespace {

// Checkable text-only buttons that never take keyboard focus, used for the hold-ratio and
// keep-profile toggles.
QToolButton* MakeToggle(const char* object_name, const QString& text, QWidget* parent) {
  auto* button = new QToolButton(parent);
  button->setObjectName(QString::fromLatin1(object_name));
  button->setText(text);
  button->setCheckable(true);
  button->setFocusPolicy(Qt::NoFocus);
  button->setToolButtonStyle(Qt::ToolButtonTextOnly);
  return button;
}

// The object name and tooltip go on the inner slider rather than on the LevelSlider wrapper; the
// slider spans kLevelMin to kLevelMax and starts at 50.
LevelSlider* MakeLevel(const char* slider_name, const QString& hint, QWidget* parent) {
  auto* level = new LevelSlider(kLevelMin, kLevelMax, 50, parent);
  level->Slider()->setObjectName(QString::fromLatin1(slider_name));
  level->Slider()->setToolTip(hint);
  return level;
}

QFrame* MakeSeparator(QWidget* parent) {
  auto* line = new QFrame(parent);
  line->setFrameShape(QFrame::VLine);
  line->setFrameShadow(QFrame::Sunken);
  return line;
}

void Show(LevelSlider* level, int position) { level->SetValue(position); }

// The caption, the luma and chroma rows and the tie between them, as both
// areas lay them out; the caller adds what else its area has.
QGridLayout* LevelsGrid(QWidget* panel, QWidget* luma, QWidget* chroma, QWidget* tie) {
  auto* grid = new QGridLayout(panel);
  grid->setContentsMargins(0, 0, 0, 0);
  grid->setHorizontalSpacing(6);
  grid->setVerticalSpacing(2);
  grid->addWidget(MakeCaption(QStringLiteral("Compression Levels"), panel), 0, 0, 1, 4);
  grid->addWidget(new QLabel(QStringLiteral("Luma"), panel), 1, 0);
  grid->addWidget(luma, 1, 1);
  grid->addWidget(new QLabel(QStringLiteral("Chroma"), panel), 2, 0);
  grid->addWidget(chroma, 2, 1);
  // The tie button spans rows 1 and 2 in column 2, so it sits between the luma and chroma rows;
  // column 3 is left for the caller's reset button.
  grid->addWidget(tie, 1, 2, 2, 1, Qt::AlignCenter);
  return grid;
}

}  // namespace

CompressionPanel::CompressionPanel(QWidget* parent) : ParameterPanel(parent) {
  setObjectName(QStringLiteral("CompressionPanel"));
  AddTab(QStringLiteral("Base"), QStringLiteral(":/icons/qvx-plain.svg"));
  AddTab(QStringLiteral("Selected"), QStringLiteral(":/icons/qvx-selective.svg"));
  Tabs()->setObjectName(QStringLiteral("ComprTabControl"));

  auto* body = new QWidget(this);
  // From left to right the row holds the stacked level panels, a sunken divider and the equalizer,
  // with a stretch that takes the remaining width.
  auto* row = new QBoxLayout(QBoxLayout::LeftToRight, body);
  row->setContentsMargins(6, 0, 0, 0);
  row->setSpacing(10);
  // The stacked widget holds the base panel first and the selected panel second, and Load shows
  // whichever one matches the current tab.
  levels_ = new QStackedWidget(body);
  base_panel_ = MakeBasePanel();
  sel_panel_ = MakeSelectedPanel();
  levels_->addWidget(base_panel_);
  levels_->addWidget(sel_panel_);
  eq_panel_ = MakeEqualizerPanel();
  row->addWidget(levels_);
  row->addWidget(MakeSeparator(body));
  row->addWidget(eq_panel_);
  row->addStretch(1);  // a wide toolbar leaves its room blank instead of stretching the sliders
  SetBody(body);
  // The first load runs only after every widget exists, since loading touches all of them.
  Reload();
}

QWidget* CompressionPanel::MakeBasePanel() {
  auto* panel = new QWidget(this);
  panel->setObjectName(QStringLiteral("ComprPanel"));
  lum_ = MakeLevel("LumTrackBar", QStringLiteral("Luma channel compression level"), panel);
  chrom_ = MakeLevel("ChromTrackBar", QStringLiteral("Chroma channel compression level"), panel);
  tie_ = new TieButton(panel);
  tie_->setObjectName(QStringLiteral("LumChromSyncBtn"));
  reset_ =
      MakeResetButton("ComprOptResetBtn", QStringLiteral("Reset the compression levels"), panel);
  hold_ = MakeToggle("HoldComprRatioBtn", QStringLiteral("Hold Compression Ratio"), panel);
  hold_->setToolTip(QStringLiteral("Search for the levels that give this compression ratio"));
  ratio_label_ = new QLabel(QStringLiteral("1:"), panel);
  ratio_box_ = new QLineEdit(QStringLiteral("20"), panel);
  ratio_box_->setObjectName(QStringLiteral("ComprRatioEdit"));
  // Three characters allow ratios up to 999, and the width fits four zeros plus 10 pixels.
  ratio_box_->setMaxLength(3);
  ratio_box_->setFixedWidth(ratio_box_->fontMetrics().horizontalAdvance(QStringLiteral("0000")) +
                            10);
  keep_ = MakeToggle("GlobalProfileBtn", QStringLiteral("Keep Compression Profile"), panel);
  keep_->setToolTip(QStringLiteral("Keep these settings for every picture you switch to"));

  QGridLayout* grid = LevelsGrid(panel, lum_, chrom_, tie_);
  grid->addWidget(reset_, 1, 3, 2, 1, Qt::AlignCenter);
  auto* ratio_row = new QHBoxLayout;
  ratio_row->setSpacing(4);
  ratio_row->addWidget(hold_);
  ratio_row->addWidget(ratio_label_);
  ratio_row->addWidget(ratio_box_);
  ratio_row->addStretch(1);
  ratio_row->addWidget(keep_);
  // The ratio row fills row 3 across all four columns, and the stretch on the empty row 4 keeps
  // the rows packed at the top.
  grid->addLayout(ratio_row, 3, 0, 1, 4);
  grid->setRowStretch(4, 1);

  connect(lum_, &LevelSlider::valueChanged, this,
          [this](int p) { OnLevel(TArea::kBase, TChannel::kLuma, p); });
  connect(chrom_, &LevelSlider::valueChanged, this,
          [this](int p) { OnLevel(TArea::kBase, TChannel::kChroma, p); });
  connect(tie_, &QToolButton::clicked, this, [this](bool on) { OnTie(TArea::kBase, on); });
  connect(reset_, &QToolButton::clicked, this, [this] { OnReset(TResetGroup::kBaseLevels); });
  connect(hold_, &QToolButton::clicked, this, [this] { OnHoldRatio(); });
  // The box is enabled only while a ratio is held, so typed text reaches OnHoldRatio only then.
  connect(ratio_box_, &QLineEdit::textChanged, this, [this] {
    if (ratio_box_->isEnabled()) OnHoldRatio();
  });
  // Keep Compression Profile is not handled here; its click is passed on through the panel's
  // keepProfileClicked signal.
  connect(keep_, &QToolButton::clicked, this, &CompressionPanel::keepProfileClicked);
  return panel;
}

QWidget* CompressionPanel::MakeSelectedPanel() {
  auto* panel = new QWidget(this);
  panel->setObjectName(QStringLiteral("SComprPanel"));
  slum_ = MakeLevel("SLumTrackBar", QStringLiteral("Luma compression level of the selected areas"),
                    panel);
  schrom_ = MakeLevel("SChromTrackBar",
                      QStringLiteral("Chroma compression level of the selected areas"), panel);
  threshold_ =
      MakeLevel("SThresholdTrackBar",
                QStringLiteral("How far the selected areas' levels reach around them"), panel);
  stie_ = new TieButton(panel);
  stie_->setObjectName(QStringLiteral("SLumChromSyncBtn"));
  sreset_ = MakeResetButton(
      "SComprOptResetBtn",
      QStringLiteral("Reset the levels and the threshold of the selected areas"), panel);

  QGridLayout* grid = LevelsGrid(panel, slum_, schrom_, stie_);
  grid->addWidget(new QLabel(QStringLiteral("Area Threshold"), panel), 3, 0);
  grid->addWidget(threshold_, 3, 1);
  // The selected-area reset spans rows 1 to 3, so it also sits beside the threshold row that it
  // resets.
  grid->addWidget(sreset_, 1, 3, 3, 1, Qt::AlignCenter);
  grid->setRowStretch(4, 1);

  connect(slum_, &LevelSlider::valueChanged, this,
          [this](int p) { OnLevel(TArea::kSelected, TChannel::kLuma, p); });
  connect(schrom_, &LevelSlider::valueChanged, this,
          [this](int p) { OnLevel(TArea::kSelected, TChannel::kChroma, p); });
  connect(threshold_, &LevelSlider::valueChanged, this, [this](int p) { OnThreshold(p); });
  connect(stie_, &QToolButton::clicked, this, [this](bool on) { OnTie(TArea::kSelected, on); });
  connect(sreset_, &QToolButton::clicked, this, [this] { OnReset(TResetGroup::kSelectedLevels); });
  return panel;
}

QWidget* CompressionPanel::MakeEqualizerPanel() {
  auto* panel = new QWidget(this);
  panel->setObjectName(QStringLiteral("EqPanel"));
  eq_reset_ = MakeResetButton("ComprEqResetBtn", QStringLiteral("Reset the equalizer"), panel);
  auto* grid = new QGridLayout(panel);
  grid->setContentsMargins(0, 0, 0, 0);
  grid->setHorizontalSpacing(10);
  grid->setVerticalSpacing(0);
  auto* head = new QHBoxLayout;
  head->addWidget(MakeCaption(QStringLiteral("Detail Quality Equalizer"), panel));
  head->addStretch(1);
  head->addSpacing(8);
  head->addWidget(eq_reset_);
  // The header spans the scale column plus one column for each band.
  grid->addLayout(head, 0, 0, 1, kEqualizerBands + 1);

  // "Max" and "Min" turned along the sliders, at their ends.
  auto* scale = new QVBoxLayout;
  scale->setContentsMargins(0, 0, 0, 0);
  for (const char* text : {"Max", "Min"}) {
    auto* label = new TAngleLabel(QString::fromLatin1(text), panel);
    label->SetAngle(90);
    label->SetTextStyle(TTextStyle::kNormal);
    label->SetAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    scale->addWidget(label, 0, Qt::AlignHCenter);
    // A stretch follows the first label only, so "Max" sits at the top of the scale and "Min" at
    // the bottom.
    if (scale->count() == 1) scale->addStretch(1);
  }
  grid->addLayout(scale, 1, 0);
  for (int band = 0; band < kEqualizerBands; ++band) {
    auto* slider = new TXPTrackBar(Qt::Vertical, panel);
    slider->setObjectName(QStringLiteral("EqTrackBar%1").arg(band + 1));
    slider->setRange(kBandMin, kBandMax);
    slider->setValue(50);
    slider->setPageStep(10);
    slider->setInvertedAppearance(true);  // position 0, the band's maximum, on top
    slider->setMinimumHeight(66);
    // The first band is described as the largest details, the last as the smallest, and every band
    // between them as middle-sized.
    slider->setToolTip(QStringLiteral("Quality of the %1 details")
                           .arg(band == 0                     ? QStringLiteral("largest")
                                : band == kEqualizerBands - 1 ? QStringLiteral("smallest")
                                                              : QStringLiteral("middle-sized")));
    bands_[static_cast<size_t>(band)] = slider;
    grid->addWidget(slider, 1, band + 1, Qt::AlignHCenter);
    // The band index is captured by value, so each slider reports its own index.
    connect(slider, &QSlider::valueChanged, this, [this, band](int p) { OnBand(band, p); });
  }
  auto* large = new QLabel(QStringLiteral("Large"), panel);
  auto* small = new QLabel(QStringLiteral("Small"), panel);
  grid->addWidget(large, 2, 1, 1, 2, Qt::AlignLeft);
  // "Large" spans the first two band columns and "Small" the last two, since band columns run from
  // 1 to kEqualizerBands.
  grid->addWidget(small, 2, kEqualizerBands - 1, 1, 2, Qt::AlignRight);
  grid->setRowStretch(1, 1);
  // Area() is read when the button is clicked, so the reset applies to the equalizer of whichever
  // tab is active at that moment.
  connect(eq_reset_, &QToolButton::clicked, this, [this] { OnReset(EqualizerResetGroup(Area())); });
  return panel;
}

// --- Handlers ----------------------------------------------------------------------

void CompressionPanel::OnLevel(TArea area, TChannel channel, int position) {
  // The document is told whether the other channel's slider is enabled; when it returns a position
  // for that channel, as a tie may require, the other slider shows it. Highlights are refreshed
  // even with no document or while updating.
  TImageDocument* document = Document();
  if (document && !Updating()) {
    const TLevelEnabling& enabled = area == TArea::kBase ? base_enabled_ : sel_enabled_;
    const bool partner_enabled = channel == TChannel::kLuma ? enabled.chroma : enabled.luma;
    const TLevelEdit edit = document->SetLevel(area, channel, position, partner_enabled);
    if (edit.partner_position)
      Show(channel == TChannel::kLuma ? Chroma(area) : Luma(area), *edit.partner_position);
  }
  UpdateHighlights();
}

void CompressionPanel::OnThreshold(int position) {
  // Loading shows the nearest position and leaves a threshold of 0 as it is.
  if (TImageDocument* document = Document(); document && !Updating())
    document->SetThreshold(position);
  UpdateHighlights();
}

// Unlike the other handlers, this one does not check Updating(). The document records the tie for
// the area, with true meaning the selected area, and ChromaPositionOnTie may derive a new chroma
// position from the current luma one.
void CompressionPanel::OnTie(TArea area, bool on) {
  TImageDocument* document = Document();
  if (!document) return;
  document->SetTied(area == TArea::kSelected, on);
  const TLevelEnabling& enabled = area == TArea::kBase ? base_enabled_ : sel_enabled_;
  if (std::optional<int> chroma =
          ChromaPositionOnTie(on, enabled.luma, enabled.chroma, Luma(area)->Value()))
    Show(Chroma(area), *chroma);
}

void CompressionPanel::OnBand(int band, int position) {
  if (TImageDocument* document = Document(); document && !Updating())
    document->SetBand(Area(), band, position);
  UpdateHighlights();
}

void CompressionPanel::OnHoldRatio() {
  TImageDocument* document = Document();
  if (!document || Updating()) return;
  // The document gets the button state and the raw box text, and returns false when the text holds
  // no number.
  if (!document->HoldRatio(hold_->isChecked(), ratio_box_->text().toStdString())) {
    // No number in the box: nothing changes, and the button shows so.
    const QSignalBlocker quiet(hold_);
    // The button is put back to match the stored ratio (checked only if ComprRatio is above 0),
    // with its signals blocked so the correction emits nothing.
    hold_->setChecked(document->Settings().ComprRatio > 0);
    return;
  }
  // On success the whole panel reloads, since holding a ratio can change the levels and the box's
  // enabling.
  Reload();
}

void CompressionPanel::OnReset(TResetGroup group) {
  if (TImageDocument* document = Document(); document && !Updating()) {
    document->ResetSettings(group);
    Reload();
  }
}

void CompressionPanel::ShowSuggestedRatio() {
  TImageDocument* document = Document();
  if (!document) return;
  // setText is called only when the text differs, so an unchanged suggestion does not pass through
  // the box's textChanged handler.
  const QString text = QString::fromStdString(RatioBoxText(document->Result().SuggestedRatio));
  if (ratio_box_->text() != text) ratio_box_->setText(text);
}

// --- Loading -----------------------------------------------------------------------

void CompressionPanel::Load() {
  TImageDocument* document = Document();
  const TWorkingSettings* s = document ? &document->Settings() : nullptr;
  // What is enabled depends on four inputs: whether a document exists, which tab is active,
  // whether selective compression is on, and whether the result has any watermarks.
  const TPanelEnabling enabling =
      PanelEnabling(document != nullptr, Area(), s && s->SelectiveCompression,
                    document && !document->Result().WatermarkList.empty());
  Tabs()->setEnabled(enabling.tabs);
  levels_->setCurrentWidget(Area() == TArea::kBase ? base_panel_ : sel_panel_);
  base_panel_->setEnabled(enabling.base_levels);
  sel_panel_->setEnabled(enabling.selected_levels);
  eq_panel_->setEnabled(enabling.equalizer);
  LoadLevels(enabling);
  LoadEqualizer();
  UpdateHighlights();
}

void CompressionPanel::LoadLevels(const TPanelEnabling& enabling) {
  TImageDocument* document = Document();
  if (!document) {
    // With no document, both enabling caches are cleared, so handlers and highlights treat every
    // level as disabled; the ratio box and its label are disabled too.
    base_enabled_ = sel_enabled_ = {};
    ratio_box_->setEnabled(false);
    ratio_label_->setEnabled(false);
    return;
  }
  const TWorkingSettings& s = document->Settings();
  // Each channel's enabling comes from its panel's enabling combined with the EqualizerFullControl
  // and Grayscale settings.
  base_enabled_ = LevelEnabling(enabling.base_levels, s.EqualizerFullControl, s.Grayscale);
  sel_enabled_ = LevelEnabling(enabling.selected_levels, s.EqualizerFullControl, s.Grayscale);
  struct AreaLevels {
    TArea area;
    int luma, chroma;
    bool tied;
    TLevelEnabling enabled;
  };
  // The same steps load both areas, from qualities converted to slider positions;
  // LoadedLevelPositions then adjusts the pair for the tie and the enabling.
  for (const AreaLevels& a :
       {AreaLevels{TArea::kBase, PositionOfQuality(s.LumQuality), PositionOfQuality(s.ChromQuality),
                   document->Tied(false), base_enabled_},
        AreaLevels{TArea::kSelected, PositionOfQuality(s.SelLumQuality),
                   PositionOfQuality(s.SelChromQuality), document->Tied(true), sel_enabled_}}) {
    auto [luma, chroma] = LoadedLevelPositions(a.luma, a.chroma, a.tied, a.enabled);
    Luma(a.area)->setEnabled(a.enabled.luma);
    Chroma(a.area)->setEnabled(a.enabled.chroma);
    Show(Luma(a.area), luma);
    Show(Chroma(a.area), chroma);
    // The tie button's check is set with its signals blocked, so loading emits nothing from it.
    const QSignalBlocker quiet(Tie(a.area));
    Tie(a.area)->setChecked(a.tied);
  }
  Show(threshold_, s.SelThreshold);
  // A ratio is held when ComprRatio is above 0, and only then are the box and its label enabled.
  const bool holding = s.ComprRatio > 0;
  {
    const QSignalBlocker quiet(hold_);
    hold_->setChecked(holding);
  }
  ratio_box_->setEnabled(holding);
  ratio_label_->setEnabled(holding);
  ShowSuggestedRatio();
}

void CompressionPanel::LoadEqualizer() {
  TImageDocument* document = Document();
  if (!document) return;
  // StoredBands picks the stored band array of the active tab's area, and PositionOfBand turns
  // each stored int8_t into a slider position.
  const std::array<int8_t, kEqualizerBands>& stored =
      StoredBands(document->Settings(), Area());
  for (int band = 0; band < kEqualizerBands; ++band)
    Band(band)->setValue(PositionOfBand(stored[static_cast<size_t>(band)]));
}

void CompressionPanel::UpdateHighlights() {
  TImageDocument* document = Document();
  // With no document, both flags are false.
  const bool holding = document && document->Settings().ComprRatio > 0;
  const bool full_control = document && document->Settings().EqualizerFullControl;
  // The other channel's slider value counts only while that slider is enabled; otherwise no
  // partner value is passed.
  auto partner = [](bool enabled, LevelSlider* level) {
    return enabled ? std::optional<int>(level->Value()) : std::nullopt;
  };
  lum_->SetHighlight(BaseLevelHighlight(base_enabled_.luma, lum_->Value(),
                                        partner(base_enabled_.chroma, chrom_), holding));
  chrom_->SetHighlight(BaseLevelHighlight(base_enabled_.chroma, chrom_->Value(),
                                          partner(base_enabled_.luma, lum_), holding));
  // Selected-area levels are highlighted from kLevelMin up to the slider's value.
  slum_->SetHighlight(FromMinimumHighlight(sel_enabled_.luma, kLevelMin, slum_->Value()));
  schrom_->SetHighlight(FromMinimumHighlight(sel_enabled_.chroma, kLevelMin, schrom_->Value()));
  // isEnabledTo(this) is false when the selected panel or any widget between it and this panel is
  // disabled.
  threshold_->SetHighlight(FromMinimumHighlight(document && sel_panel_->isEnabledTo(this),
                                                kLevelMin, threshold_->Value()));
  for (TXPTrackBar* band : bands_) {
    // With no document, every band gets kNoHighlight; otherwise BandHighlight gives a start and an
    // end that the slider draws as its selection.
    THighlight range =
        document ? BandHighlight(band->value(), full_control, holding) : kNoHighlight;
    band->SetSelection(range.start, range.end);
  }
}

}  // namespace qvx
