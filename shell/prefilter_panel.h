// PrefilterPanel: the "Compression Oriented Image Prefiltering Parameters"
// toolbar's controls: a button and a level slider for each of the five
// prefilters (at most one button down: the active prefilter of the area of
// the current tab) and the radius they share.
#pragma once

#include <array>

#include "shell/parameter_panel.h"

class QToolButton;

namespace qvx {

class LevelSlider;

class PrefilterPanel : public ParameterPanel {
  Q_OBJECT
 public:
  explicit PrefilterPanel(QWidget* parent = nullptr);

  // The controls of the prefilter with `tag` 1..5.
  QToolButton* Button(int tag) const { return buttons_.at(static_cast<size_t>(tag)); }
  LevelSlider* Level(int tag) const { return levels_.at(static_cast<size_t>(tag)); }
  LevelSlider* Radius() const { return radius_; }
  QToolButton* ResetButton(int which) const { return resets_.at(static_cast<size_t>(which)); }

 protected:
  void Load() override;

 private:
  QWidget* MakeGroup(std::initializer_list<int> tags, bool with_radius, int reset_index);
  void OnButton(int tag, bool down);
  void OnLevel(int tag, int position);
  void OnRadius(int radius);
  void OnReset();
  TArea Area() const { return static_cast<TArea>(TabIndex()); }

  QWidget* body_ = nullptr;
  std::array<QToolButton*, kPrefilterCount + 1> buttons_{};
  std::array<LevelSlider*, kPrefilterCount + 1> levels_{};
  LevelSlider* radius_ = nullptr;
  std::array<QToolButton*, 2> resets_{};
};

}  // namespace qvx
