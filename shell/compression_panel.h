// CompressionPanel: the "Compression Parameters" toolbar's controls: the
// levels of the base and the selected areas (with their ties and reset
// buttons), the held ratio, Keep Compression Profile, and the five-band
// detail quality equalizer of the area of the current tab. The controls
// hold no values: every move writes the active document's working settings.
#pragma once

#include <array>

#include "shell/parameter_panel.h"

class QLabel;
class QLineEdit;
class QStackedWidget;
class QToolButton;

namespace qvx {

class LevelSlider;
class TieButton;
class TXPTrackBar;

class CompressionPanel : public ParameterPanel {
  Q_OBJECT
 public:
  explicit CompressionPanel(QWidget* parent = nullptr);

  // Puts the document's suggested ratio into the ratio box (after every
  // state notification of the active document).
  void ShowSuggestedRatio();

  LevelSlider* Luma(TArea area) const { return area == TArea::kBase ? lum_ : slum_; }
  LevelSlider* Chroma(TArea area) const { return area == TArea::kBase ? chrom_ : schrom_; }
  LevelSlider* Threshold() const { return threshold_; }
  TieButton* Tie(TArea area) const { return area == TArea::kBase ? tie_ : stie_; }
  TXPTrackBar* Band(int band) const { return bands_.at(static_cast<size_t>(band)); }
  QToolButton* HoldRatioButton() const { return hold_; }
  QLineEdit* RatioBox() const { return ratio_box_; }
  QToolButton* KeepProfileButton() const { return keep_; }
  QToolButton* LevelResetButton(TArea area) const {
    return area == TArea::kBase ? reset_ : sreset_;
  }
  QToolButton* EqualizerResetButton() const { return eq_reset_; }

 signals:
  // Keep Compression Profile was clicked (in either direction).
  void keepProfileClicked(bool down);

 protected:
  void Load() override;

 private:
  QWidget* MakeBasePanel();
  QWidget* MakeSelectedPanel();
  QWidget* MakeEqualizerPanel();
  void OnLevel(TArea area, TChannel channel, int position);
  void OnThreshold(int position);
  void OnTie(TArea area, bool on);
  void OnBand(int band, int position);
  void OnHoldRatio();
  void OnReset(TResetGroup group);
  void LoadLevels(const TPanelEnabling& enabling);
  void LoadEqualizer();
  void UpdateHighlights();
  TArea Area() const { return static_cast<TArea>(TabIndex()); }

  QStackedWidget* levels_ = nullptr;
  QWidget* base_panel_ = nullptr;
  QWidget* sel_panel_ = nullptr;
  QWidget* eq_panel_ = nullptr;
  LevelSlider* lum_ = nullptr;
  LevelSlider* chrom_ = nullptr;
  LevelSlider* slum_ = nullptr;
  LevelSlider* schrom_ = nullptr;
  LevelSlider* threshold_ = nullptr;
  TieButton* tie_ = nullptr;
  TieButton* stie_ = nullptr;
  QToolButton* reset_ = nullptr;
  QToolButton* sreset_ = nullptr;
  QToolButton* hold_ = nullptr;
  QLabel* ratio_label_ = nullptr;
  QLineEdit* ratio_box_ = nullptr;
  QToolButton* keep_ = nullptr;
  std::array<TXPTrackBar*, kEqualizerBands> bands_{};
  QToolButton* eq_reset_ = nullptr;
  // Which level sliders can move, from the last load.
  TLevelEnabling base_enabled_, sel_enabled_;
};

// A small flat "R" button that resets a group of controls.
QToolButton* MakeResetButton(const char* object_name, const QString& hint, QWidget* parent);
// A panel caption in the toolbars' style.
QLabel* MakeCaption(const QString& text, QWidget* parent);

}  // namespace qvx
