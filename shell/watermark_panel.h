// WatermarkPanel: the "Overlay / Watermark" toolbar's controls. They edit
// the watermark the number box selects (the document's CurOverlay): its
// type, place and opacity on the "Options" tab; its text and font, or its
// picture and transparent colour, on the "Content" tab. Every edit marks
// what the watermark has to render again.
#pragma once

#include "documents/watermark_edit.h"
#include "shell/parameter_panel.h"

class QAction;
class QComboBox;
class QLabel;
class QPlainTextEdit;
class QStackedWidget;
class QToolButton;

namespace qvx {

class LevelSlider;

class WatermarkPanel : public ParameterPanel {
  Q_OBJECT
 public:
  explicit WatermarkPanel(QWidget* parent = nullptr);

  // The New and Delete watermark commands' buttons.
  void SetCommands(QAction* new_watermark, QAction* delete_watermark);

  QComboBox* NumberBox() const { return number_box_; }
  QComboBox* TypeBox() const { return type_box_; }
  QComboBox* PlaceBox() const { return place_box_; }
  LevelSlider* HorizontalSlider() const { return h_pos_; }
  LevelSlider* VerticalSlider() const { return v_pos_; }
  LevelSlider* OpacitySlider() const { return opacity_; }
  QPlainTextEdit* TextBox() const { return text_box_; }
  QComboBox* FontSizeBox() const { return font_size_; }
  QToolButton* AlignmentButton() const { return align_; }
  QToolButton* TransparencyButton() const { return use_transp_; }
  LevelSlider* ToleranceSlider() const { return tolerance_; }
  QWidget* ShownPage() const;

 protected:
  void Load() override;

 private:
  QWidget* MakeOptionsPage();
  QWidget* MakeTextPage();
  QWidget* MakeGraphicPage();
  // The watermark the controls edit, or none.
  const TOverlay* Current() const;
  // Hands `change` to the document unless the controls are being loaded.
  void Edit(const TWatermarkChange& change);
  void ShowPage();
  void LoadWatermark(const TOverlay& overlay);
  void ChooseFont();
  void ChooseColour(bool transparent);
  void OpenPicture();
  void InsertCharacter(char32_t code);

  QComboBox* number_box_ = nullptr;
  QToolButton* new_button_ = nullptr;
  QToolButton* delete_button_ = nullptr;
  QStackedWidget* pages_ = nullptr;
  QWidget* options_page_ = nullptr;
  QWidget* text_page_ = nullptr;
  QWidget* graphic_page_ = nullptr;
  QComboBox* type_box_ = nullptr;
  QComboBox* place_box_ = nullptr;
  LevelSlider* h_pos_ = nullptr;
  LevelSlider* v_pos_ = nullptr;
  LevelSlider* opacity_ = nullptr;
  QPlainTextEdit* text_box_ = nullptr;
  QToolButton* font_ = nullptr;
  QToolButton* colour_ = nullptr;
  QToolButton* align_ = nullptr;
  QToolButton* special_ = nullptr;
  QComboBox* font_size_ = nullptr;
  QToolButton* open_picture_ = nullptr;
  QLabel* preview_ = nullptr;
  QToolButton* use_transp_ = nullptr;
  QToolButton* transp_colour_ = nullptr;
  QLabel* tolerance_label_ = nullptr;
  LevelSlider* tolerance_ = nullptr;
};

}  // namespace qvx
