/*
 * A parameter panel that edits the document's watermarks. A number box picks the watermark, the
 * Options tab sets its type, place, position and opacity, and the Content tab shows a text or a
 * graphic page according to the type. Each widget change goes through Edit, which passes a
 * TWatermarkChange to the document only while there is a document and Updating() is false. Changes
 * that affect other widgets call Reload afterwards. Load sizes the number box to the watermark
 * count and fills every page from the edited overlay through LoadWatermark.
 */
#include "shell/watermark_panel.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QColorDialog>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDialog>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QTabBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <cstring>

#include "documents/image_document.h"
#include "documents/watermark_edit.h"
#include "imaging/overlay.h"
#include "shell/compression_panel.h"
#include "shell/controls/level_slider.h"
#include "shell/controls/xp_track_bar.h"

namespace qvx {
namespace {

// The preset sizes of the editable size box. A size the document uses that is not in this list is
// inserted by LoadWatermark.
constexpr int kFontSizes[] = {8, 12, 16, 24, 32, 48, 72, 96, 128, 196, 256, 512};

// A code that InsertCharacter puts into the text, and the label its menu item shows.
struct SpecialCharacter {
  char32_t code;
  const char* shown;
};
// The menu's items carry the codes of the single-byte Windows character set.
constexpr SpecialCharacter kSpecialCharacters[] = {
    {169, "©"}, {174, "®"}, {0x2122, "™"}, {0x20AC, "€"}, {167, "§"}};
// Letters added at the end of the text box's own context menu; like the special characters, they
// are inserted through InsertCharacter.
constexpr SpecialCharacter kTextBoxCharacters[] = {
    {80, "P"}, {77, "M"}, {83, "S"}, {68, "D"}, {73, "I"}};

// Only red, green and blue cross between the two colour types; the QColor's alpha is not carried
// into the TColor.
QColor ColourOf(TColor colour) { return QColor(RedOf(colour), GreenOf(colour), BlueOf(colour)); }
TColor ColourOf(const QColor& colour) {
  return RGBColor(static_cast<uint8_t>(colour.red()), static_cast<uint8_t>(colour.green()),
                  static_cast<uint8_t>(colour.blue()));
}

// A colour button: its letter ("A" for the text, "n" for the
// transparent colour) over a bar in the colour, readable for any colour.
void PaintLetter(QToolButton* button, const QString& letter, TColor colour) {
  // The icon is made at device pixels (36 by 36 at ratio 2) and marked with the ratio, so it is
  // drawn sharp at 18 logical pixels.
  const qreal ratio = button->devicePixelRatioF();
  QPixmap icon(QSize(18, 18) * ratio);
  icon.setDevicePixelRatio(ratio);
  icon.fill(Qt::transparent);
  QPainter painter(&icon);
  QFont font = button->font();
  font.setBold(true);
  painter.setFont(font);
  painter.setPen(button->palette().color(QPalette::ButtonText));
  // The letter sits in the top 15 rows, raised by 2, clear of the colour bar in rows 13 to 16.
  painter.drawText(QRect(0, -2, 18, 15), Qt::AlignCenter, letter);
  painter.fillRect(QRect(1, 13, 16, 4), ColourOf(colour));
  painter.setPen(button->palette().color(QPalette::Mid));
  // With a one-pixel pen, a 15 by 3 outline covers the same 16 by 4 pixels as the bar above, so it
  // frames the bar and a light colour stays visible.
  painter.drawRect(QRect(1, 13, 15, 3));
  painter.end();
  button->setIcon(icon);
  button->setIconSize(QSize(18, 18));
}

QToolButton* MakeButton(const char* object_name, const QString& text, const QString& hint,
                        QWidget* parent) {
  auto* button = new QToolButton(parent);
  button->setObjectName(QString::fromLatin1(object_name));
  button->setText(text);
  button->setToolTip(hint);
  // Clicking these buttons leaves keyboard focus where it was, for example in the text box.
  button->setFocusPolicy(Qt::NoFocus);
  return button;
}

// The explicit length lets a string_view that has no terminating zero convert correctly.
QString Text(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Only a 24-bit picture at least one pixel wide gets a preview; anything else returns an empty
// pixmap, which clears the label.
QPixmap Preview(const TBitmap& picture, QSize box) {
  if (picture.Width() < 1 || picture.PixelFormat() != TPixelFormat::pf24bit) return {};
  QImage image(picture.Width(), picture.Height(), QImage::Format_BGR888);
  // Each row is copied on its own because QImage pads its rows to a multiple of 4 bytes, while
  // each source row gives exactly Width times 3 bytes.
  for (int y = 0; y < picture.Height(); ++y)
    std::memcpy(image.scanLine(y), picture.ScanLine(y), static_cast<size_t>(picture.Width()) * 3);
  // Fits the box and keeps the proportions: a 200 by 100 picture in a 68 by 50 box becomes 68 by
  // 34.
  return QPixmap::fromImage(image.scaled(box, Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

}  // namespace

WatermarkPanel::WatermarkPanel(QWidget* parent) : ParameterPanel(parent) {
  setObjectName(QStringLiteral("WatermarkPanel"));
  // The tabs carry no widgets of their own; ShowPage picks the stacked page from the tab index.
  AddTab(QStringLiteral("Options"), {});
  AddTab(QStringLiteral("Content"), {});
  Tabs()->setObjectName(QStringLiteral("OverlayTabControl"));

  auto* body = new QWidget(this);
  auto* row = new QBoxLayout(QBoxLayout::LeftToRight, body);
  row->setContentsMargins(6, 0, 0, 0);
  row->setSpacing(10);

  // The watermark chooser and its commands.
  auto* chooser = new QWidget(body);
  auto* chooser_grid = new QGridLayout(chooser);
  chooser_grid->setContentsMargins(0, 0, 0, 0);
  chooser_grid->setVerticalSpacing(2);
  chooser_grid->addWidget(MakeCaption(QStringLiteral("Watermark"), chooser), 0, 0, 1, 2);
  number_box_ = new QComboBox(chooser);
  number_box_->setObjectName(QStringLiteral("OverlayNumCombo"));
  number_box_->setToolTip(QStringLiteral("The watermark to edit"));
  number_box_->setMinimumContentsLength(3);
  chooser_grid->addWidget(number_box_, 1, 0, 1, 2);
  new_button_ = MakeButton("NewOverlayBtn", QStringLiteral("New"), {}, chooser);
  delete_button_ = MakeButton("DelOverlayBtn", QStringLiteral("Delete"), {}, chooser);
  new_button_->setToolButtonStyle(Qt::ToolButtonTextOnly);
  delete_button_->setToolButtonStyle(Qt::ToolButtonTextOnly);
  chooser_grid->addWidget(new_button_, 2, 0);
  chooser_grid->addWidget(delete_button_, 2, 1);
  chooser_grid->setRowStretch(3, 1);
  row->addWidget(chooser);
  auto* line = new QFrame(body);
  line->setFrameShape(QFrame::VLine);
  line->setFrameShadow(QFrame::Sunken);
  row->addWidget(line);

  // The stack holds the options, text and graphic pages, and ShowPage selects one by widget rather
  // than by position.
  pages_ = new QStackedWidget(body);
  options_page_ = MakeOptionsPage();
  text_page_ = MakeTextPage();
  graphic_page_ = MakeGraphicPage();
  pages_->addWidget(options_page_);
  pages_->addWidget(text_page_);
  pages_->addWidget(graphic_page_);
  row->addWidget(pages_);
  row->addStretch(1);
  SetBody(body);

  // Picking a number selects that watermark and reloads the pages. Index -1, which QComboBox
  // reports when it is emptied, is ignored, as is any change while Updating() holds.
  connect(number_box_, &QComboBox::currentIndexChanged, this, [this](int index) {
    TImageDocument* document = Document();
    if (!document || Updating() || index < 0) return;
    document->SelectWatermark(index);
    Reload();
  });
  Reload();
}

// setDefaultAction gives each button its action's text, so the short captions are set again
// afterwards.
void WatermarkPanel::SetCommands(QAction* new_watermark, QAction* delete_watermark) {
  new_button_->setDefaultAction(new_watermark);
  delete_button_->setDefaultAction(delete_watermark);
  new_button_->setText(QStringLiteral("New"));
  delete_button_->setText(QStringLiteral("Delete"));
}

QWidget* WatermarkPanel::MakeOptionsPage() {
  auto* page = new QWidget(this);
  page->setObjectName(QStringLiteral("OverlayOptionsPanel"));
  type_box_ = new QComboBox(page);
  type_box_->setObjectName(QStringLiteral("OverlayTypeCombo"));
  type_box_->addItems({QStringLiteral("Text"), QStringLiteral("Graphic")});
  place_box_ = new QComboBox(page);
  place_box_->setObjectName(QStringLiteral("OverlayPosCombo"));
  // An item's index in this box is the value that TSetWatermarkPlace carries and that PlaceItemOf
  // returns.
  for (std::string_view item : kPlaceItemNames) place_box_->addItem(Text(item));
  h_pos_ = new LevelSlider(0, 100, 50, page);
  v_pos_ = new LevelSlider(0, 100, 50, page);
  opacity_ = new LevelSlider(0, 100, 100, page);
  h_pos_->Slider()->setObjectName(QStringLiteral("OverlayHPosTrackBar"));
  v_pos_->Slider()->setObjectName(QStringLiteral("OverlayVPosTrackBar"));
  opacity_->Slider()->setObjectName(QStringLiteral("OverlayOpacityTrackBar"));

  auto* grid = new QGridLayout(page);
  grid->setContentsMargins(0, 0, 0, 0);
  grid->setHorizontalSpacing(6);
  grid->setVerticalSpacing(2);
  grid->addWidget(new QLabel(QStringLiteral("Type"), page), 0, 0);
  grid->addWidget(type_box_, 0, 1);
  grid->addWidget(new QLabel(QStringLiteral("Position"), page), 1, 0);
  grid->addWidget(place_box_, 1, 1);
  grid->addWidget(new QLabel(QStringLiteral("Horizontal"), page), 0, 2);
  grid->addWidget(h_pos_, 0, 3);
  grid->addWidget(new QLabel(QStringLiteral("Vertical"), page), 1, 2);
  grid->addWidget(v_pos_, 1, 3);
  grid->addWidget(new QLabel(QStringLiteral("Opacity"), page), 2, 2);
  grid->addWidget(opacity_, 2, 3);
  grid->setColumnMinimumWidth(2, 0);
  grid->setColumnStretch(3, 1);
  grid->setRowStretch(3, 1);

  connect(type_box_, &QComboBox::currentIndexChanged, this, [this](int index) {
    if (index < 0) return;
    // The index becomes the watermark type; item 0 is text and item 1 is graphic, matching
    // LoadWatermark.
    Edit(TSetWatermarkType{static_cast<uint8_t>(index)});
    // When the user changes the type on the Options tab, the panel moves to the Content tab so the
    // page for the new type shows. This does not happen while loading or when there is no
    // watermark.
    if (!Updating() && Current() && TabIndex() == 0) SetTabIndex(1);
    ShowPage();
  });
  // activated fires only on a user's pick and not on setCurrentIndex. A place change moves the
  // sliders, hence the Reload.
  connect(place_box_, &QComboBox::activated, this, [this](int item) {
    if (!WatermarkChangeApplies(TSetWatermarkPlace{item})) return;  // "Defined"
    Edit(TSetWatermarkPlace{item});
    Reload();
  });
  // After each slider edit, the place box shows the item for the new positions; the blocker keeps
  // that change from being reported through the box's own signals.
  auto position = [this](TAxis axis, int p) {
    Edit(TSetWatermarkPosition{axis, p});
    if (const TOverlay* o = Current()) {
      const QSignalBlocker quiet(place_box_);
      place_box_->setCurrentIndex(PlaceItemOf(o->HPos, o->VPos));
    }
  };
  connect(h_pos_, &LevelSlider::valueChanged, this,
          [position](int p) { position(TAxis::kHorizontal, p); });
  connect(v_pos_, &LevelSlider::valueChanged, this,
          [position](int p) { position(TAxis::kVertical, p); });
  connect(opacity_, &LevelSlider::valueChanged, this, [this](int p) {
    Edit(TSetWatermarkOpacity{p});
    // The highlight runs from the slider's minimum up to the current value.
    opacity_->SetHighlight(FromMinimumHighlight(true, 0, p));
  });
  return page;
}

QWidget* WatermarkPanel::MakeTextPage() {
  auto* page = new QWidget(this);
  page->setObjectName(QStringLiteral("OverlayTextPanel"));
  text_box_ = new QPlainTextEdit(page);
  text_box_->setObjectName(QStringLiteral("OverlayTextMemo"));
  // Three lines of the widget's font, plus 10 pixels for the frame and margins.
  text_box_->setFixedHeight(text_box_->fontMetrics().lineSpacing() * 3 + 10);
  text_box_->setFixedWidth(230);
  // The menu is built on each request by the handler connected below.
  text_box_->setContextMenuPolicy(Qt::CustomContextMenu);
  font_ = MakeButton("OverlayFontBtn", QStringLiteral("Font..."), QStringLiteral("Choose the font"),
                     page);
  colour_ = MakeButton("OverlayColorBtn", QStringLiteral("A"), QStringLiteral("Text colour"), page);
  align_ = MakeButton("OverlayAlignBtn", QStringLiteral("Left"),
                      QStringLiteral("Alignment of the lines"), page);
  // The main part of the button cycles the alignment, and its arrow opens the list of alignments.
  align_->setPopupMode(QToolButton::MenuButtonPopup);
  auto* align_menu = new QMenu(align_);
  for (const TAlignmentItem& item : kAlignmentItems) {
    align_menu->addAction(Text(item.name), this, [this, alignment = item.alignment] {
      Edit(TSetWatermarkAlignment{alignment});
      Reload();
    });
  }
  align_->setMenu(align_menu);
  special_ = MakeButton("OverlaySpecCharBtn", QStringLiteral("©"),
                        QStringLiteral("Insert a special character"), page);
  // Any click opens the character menu straight away.
  special_->setPopupMode(QToolButton::InstantPopup);
  auto* special_menu = new QMenu(special_);
  for (const SpecialCharacter& c : kSpecialCharacters)
    special_menu->addAction(QString::fromUtf8(c.shown), this,
                            [this, code = c.code] { InsertCharacter(code); });
  special_->setMenu(special_menu);
  font_size_ = new QComboBox(page);
  font_size_->setObjectName(QStringLiteral("OverlayFontSizeCombo"));
  // Editable so that any size can be typed; the handler below applies only text that parses as a
  // whole integer.
  font_size_->setEditable(true);
  for (int size : kFontSizes) font_size_->addItem(QString::number(size));
  font_size_->setToolTip(QStringLiteral("Font size"));

  auto* grid = new QGridLayout(page);
  grid->setContentsMargins(0, 0, 0, 0);
  grid->setHorizontalSpacing(4);
  grid->setVerticalSpacing(2);
  grid->addWidget(text_box_, 0, 0, 3, 1, Qt::AlignTop);
  auto* tools = new QHBoxLayout;
  tools->setSpacing(2);
  tools->addWidget(font_);
  tools->addWidget(font_size_);
  grid->addLayout(tools, 0, 1);
  auto* more = new QHBoxLayout;
  more->setSpacing(2);
  more->addWidget(colour_);
  more->addWidget(align_);
  more->addWidget(special_);
  more->addStretch(1);
  grid->addLayout(more, 1, 1);
  grid->setColumnStretch(0, 1);
  grid->setRowStretch(2, 1);

  // Each keystroke sends the whole text. LoadWatermark compares before calling setPlainText, so
  // loading the same text does not reset the box or send it back.
  connect(text_box_, &QPlainTextEdit::textChanged, this,
          [this] { Edit(TSetWatermarkText{text_box_->toPlainText().toStdString()}); });
  connect(text_box_, &QWidget::customContextMenuRequested, this, [this](QPoint at) {
    QMenu menu(text_box_);
    menu.addAction(QStringLiteral("Undo"), text_box_, &QPlainTextEdit::undo)
        ->setEnabled(text_box_->document()->isUndoAvailable());
    menu.addAction(QStringLiteral("Copy"), text_box_, &QPlainTextEdit::copy);
    const QMimeData* clip = QApplication::clipboard()->mimeData();
    menu.addAction(QStringLiteral("Insert"), text_box_, &QPlainTextEdit::paste)
        ->setEnabled(clip && clip->hasText());
    menu.addAction(QStringLiteral("Select all"), text_box_, &QPlainTextEdit::selectAll);
    menu.addSeparator();
    for (const SpecialCharacter& c : kTextBoxCharacters)
      menu.addAction(QString::fromUtf8(c.shown), this,
                     [this, code = c.code] { InsertCharacter(code); });
    // exec blocks until the menu closes; the menu lives on the stack and is destroyed when the
    // handler returns.
    menu.exec(text_box_->mapToGlobal(at));
  });
  connect(font_size_, &QComboBox::currentTextChanged, this, [this](const QString& text) {
    bool ok = false;
    const int size = text.toInt(&ok);
    if (ok) Edit(TSetWatermarkFontSize{size});
  });
  connect(font_, &QToolButton::clicked, this, [this] { ChooseFont(); });
  connect(colour_, &QToolButton::clicked, this, [this] { ChooseColour(false); });
  connect(align_, &QToolButton::clicked, this, [this] {
    Edit(TCycleWatermarkAlignment{});
    Reload();
  });
  return page;
}

QWidget* WatermarkPanel::MakeGraphicPage() {
  auto* page = new QWidget(this);
  page->setObjectName(QStringLiteral("OverlayGraphicPanel"));
  open_picture_ = MakeButton("OverlayOpenBtn", QStringLiteral("Open Picture..."),
                             QStringLiteral("Choose the watermark's picture"), page);
  open_picture_->setToolButtonStyle(Qt::ToolButtonTextOnly);
  preview_ = new QLabel(page);
  preview_->setObjectName(QStringLiteral("OverlayPreview"));
  // A fixed box; LoadWatermark fits the picture 4 pixels smaller on each axis so it stays inside
  // the frame.
  preview_->setFixedSize(72, 54);
  preview_->setFrameShape(QFrame::StyledPanel);
  preview_->setAlignment(Qt::AlignCenter);
  use_transp_ = MakeButton("OverlayUseTranspBtn", QStringLiteral("Use Transparency"),
                           QStringLiteral("Leave the pixels of one colour out"), page);
  // Checkable, so the clicked signal below carries the new checked state.
  use_transp_->setCheckable(true);
  transp_colour_ = MakeButton("OverlayTranspColorBtn", QStringLiteral("n"),
                              QStringLiteral("The transparent colour"), page);
  tolerance_label_ = new QLabel(QStringLiteral("Tolerance"), page);
  tolerance_ = new LevelSlider(0, 100, 30, page);
  tolerance_->Slider()->setObjectName(QStringLiteral("OverlayToleranceTrackBar"));

  auto* grid = new QGridLayout(page);
  grid->setContentsMargins(0, 0, 0, 0);
  grid->setHorizontalSpacing(6);
  grid->setVerticalSpacing(2);
  grid->addWidget(preview_, 0, 0, 3, 1, Qt::AlignTop);
  grid->addWidget(open_picture_, 0, 1, 1, 2, Qt::AlignLeft);
  grid->addWidget(use_transp_, 1, 1);
  grid->addWidget(transp_colour_, 1, 2, Qt::AlignLeft);
  grid->addWidget(tolerance_label_, 2, 1);
  grid->addWidget(tolerance_, 2, 2);
  grid->setColumnStretch(2, 1);
  grid->setRowStretch(3, 1);

  connect(open_picture_, &QToolButton::clicked, this, [this] { OpenPicture(); });
  connect(transp_colour_, &QToolButton::clicked, this, [this] { ChooseColour(true); });
  connect(use_transp_, &QToolButton::clicked, this, [this](bool on) {
    Edit(TSetWatermarkUseTransparency{on});
    Reload();
  });
  connect(tolerance_, &LevelSlider::valueChanged, this, [this](int p) {
    Edit(TSetWatermarkToleranceSlider{p});
    // The same highlight from the minimum as the opacity slider uses.
    tolerance_->SetHighlight(FromMinimumHighlight(true, 0, p));
  });
  return page;
}

// --- Editing -----------------------------------------------------------------------

const TOverlay* WatermarkPanel::Current() const {
  const TImageDocument* document = Document();
  return document ? document->EditedWatermark() : nullptr;
}

void WatermarkPanel::Edit(const TWatermarkChange& change) {
  if (TImageDocument* document = Document(); document && !Updating())
    document->EditWatermark(change);
}

void WatermarkPanel::InsertCharacter(char32_t code) {
  text_box_->insertPlainText(QString::fromUcs4(&code, 1));
}

void WatermarkPanel::ChooseFont() {
  const TOverlay* overlay = Current();
  if (!overlay) return;
  // The dialog starts from the overlay's font, with the size clamped to 1..512. FontStyle bits 1,
  // 2, 4 and 8 mean bold, italic, underline and strike-out.
  QFont initial(QString::fromStdString(overlay->FontName), std::clamp(overlay->FontSize, 1, 512));
  initial.setBold(overlay->FontStyle & 1);
  initial.setItalic(overlay->FontStyle & 2);
  initial.setUnderline(overlay->FontStyle & 4);
  initial.setStrikeOut(overlay->FontStyle & 8);
  bool ok = false;
  const QFont font = QFontDialog::getFont(&ok, initial, this);
  if (!ok) return;
  // pointSize() returns -1 for a font sized in pixels, and then no size is passed. The style byte
  // is rebuilt from the same four bits: bold italic gives 3.
  Edit(TSetWatermarkFont{
      font.family().toStdString(),
      font.pointSize() > 0 ? std::optional(font.pointSize()) : std::nullopt,
      static_cast<uint8_t>((font.bold() ? 1 : 0) | (font.italic() ? 2 : 0) |
                           (font.underline() ? 4 : 0) | (font.strikeOut() ? 8 : 0))});
  Reload();
}

void WatermarkPanel::ChooseColour(bool transparent) {
  const TOverlay* overlay = Current();
  if (!overlay) return;
  // The dialog starts at the colour being changed; an invalid result means it was cancelled.
  const QColor colour = QColorDialog::getColor(
      ColourOf(transparent ? overlay->TranspColor : overlay->FontColor), this);
  if (!colour.isValid()) return;
  if (transparent)
    Edit(TSetWatermarkTransparentColor{ColourOf(colour)});
  else
    Edit(TSetWatermarkFontColor{ColourOf(colour)});
  Reload();
}

void WatermarkPanel::OpenPicture() {
  if (!Current()) return;
  // Qt's own dialog is used, filtered to the listed picture formats, with all files as a second
  // choice.
  const QString file = QFileDialog::getOpenFileName(
      this, QStringLiteral("Open"), {},
      QStringLiteral(
          "Pictures (*.bmp *.jpg *.jpeg *.png *.gif *.tif *.tiff *.pcx *.tga);;All files (*)"),
      nullptr, QFileDialog::DontUseNativeDialog);
  // An empty name means the dialog was cancelled, so the watermark is left as it was.
  if (file.isEmpty()) return;
  Edit(TSetWatermarkPicture{file.toStdString()});
  Reload();
}

// --- Loading -----------------------------------------------------------------------

QWidget* WatermarkPanel::ShownPage() const { return pages_->currentWidget(); }

// The Options tab shows the options page. The other tab shows the graphic page when the type box
// is at kOverlayGraphic and the text page otherwise.
void WatermarkPanel::ShowPage() {
  if (TabIndex() == 0)
    pages_->setCurrentWidget(options_page_);
  else
    pages_->setCurrentWidget(type_box_->currentIndex() == kOverlayGraphic ? graphic_page_
                                                                          : text_page_);
}

void WatermarkPanel::Load() {
  TImageDocument* document = Document();
  // With no document the count is 0, so the box empties and the pages clear.
  const int count = document ? document->Facts().watermark_count : 0;
  const TPanelEnabling enabling =
      PanelEnabling(document != nullptr, TArea::kBase, false, count > 0);
  Tabs()->setEnabled(enabling.tabs);
  pages_->setEnabled(enabling.watermark_panels);
  number_box_->setEnabled(count > 0);
  // The number box lists "1" .. count, growing and shrinking at the end.
  while (number_box_->count() > count) number_box_->removeItem(number_box_->count() - 1);
  // For example, 5 items and a count of 3 removes "5" and "4"; 3 items and a count of 4 adds "4".
  while (number_box_->count() < count)
    number_box_->addItem(QString::number(number_box_->count() + 1));
  // With nothing to edit, the text and the preview are cleared, but the page still follows the
  // tab.
  if (!document || count == 0) {
    text_box_->clear();
    preview_->clear();
    preview_->setToolTip({});
    ShowPage();
    return;
  }
  document->SelectWatermark(document->CurrentWatermark());
  number_box_->setCurrentIndex(document->CurrentWatermark());
  LoadWatermark(*Current());
  ShowPage();
}

void WatermarkPanel::LoadWatermark(const TOverlay& o) {
  // Graphic maps to item 1 and every other type to item 0, matching the order in the type box.
  type_box_->setCurrentIndex(o.Type == kOverlayGraphic ? 1 : 0);
  place_box_->setCurrentIndex(PlaceItemOf(o.HPos, o.VPos));
  h_pos_->SetValue(o.HPos);
  v_pos_->SetValue(o.VPos);
  // The slider shows OpacityPosition of the stored opacity, and its highlight follows the value
  // the slider ended up with.
  opacity_->SetValue(OpacityPosition(o.Opacity));
  opacity_->SetHighlight(FromMinimumHighlight(true, 0, opacity_->Value()));
  const QString text = QString::fromStdString(WatermarkTextOfLines(o.Lines));
  if (text_box_->toPlainText() != text) text_box_->setPlainText(text);
  const QString size = QString::number(o.FontSize);
  // A size missing from the list is inserted where FontSizeInsertIndex places it among the listed
  // numbers, so the findText below always finds it.
  if (font_size_->findText(size) < 0) {
    std::vector<int> listed;
    for (int i = 0; i < font_size_->count(); ++i) listed.push_back(font_size_->itemText(i).toInt());
    font_size_->insertItem(FontSizeInsertIndex(listed, o.FontSize), size);
  }
  font_size_->setCurrentIndex(font_size_->findText(size));
  PaintLetter(colour_, QStringLiteral("A"), o.FontColor);
  PaintLetter(transp_colour_, QStringLiteral("n"), o.TranspColor);
  align_->setText(Text(AlignmentName(o.Alignment)));
  preview_->setPixmap(Preview(o.Picture, preview_->size() - QSize(4, 4)));
  // Only the file's name is shown, without its folder; an empty name gives an empty tooltip.
  preview_->setToolTip(QFileInfo(QString::fromStdString(o.ImageFileName)).fileName());
  // Transparency can be switched only when there is a picture. The colour, tolerance and label
  // follow the stored flag, not the button.
  use_transp_->setEnabled(o.Picture.Width() > 0);
  use_transp_->setChecked(o.UseTranspColor);
  const bool transparency = o.UseTranspColor;
  transp_colour_->setEnabled(transparency);
  tolerance_->setEnabled(transparency);
  tolerance_label_->setEnabled(transparency);
  // The slider shows PositionOfTolerance of the stored tolerance, highlighted from the minimum
  // like the opacity.
  tolerance_->SetValue(PositionOfTolerance(o.Tolerance));
  tolerance_->SetHighlight(FromMinimumHighlight(true, 0, tolerance_->Value()));
}

}  // namespace qvx
