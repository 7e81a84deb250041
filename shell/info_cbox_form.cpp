/*
 * A message box with a "Don't show this message again" check box, laid out by hand from a
 * TInfoBoxCall. ShowInfoBox skips the box when its key is already silenced. Otherwise it runs the
 * box modally and stores the check box's state every time, so an unchecked box writes the flag as
 * unset.
 */
#include "shell/info_cbox_form.h"

#include <QCheckBox>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QStyle>

#include "documents/app_settings.h"

namespace qvx {
namespace {

constexpr int kMargin = 12;
constexpr int kTextLeft = 60;  // right of the 32 × 32 icon
// This comes to 18 pixels of right margin beside the text.
constexpr int kTextRightMargin = 78 - kTextLeft;
constexpr int kButtonGap = 5;
constexpr int kTextToButtons = 3;

// Index 0 gives the question icon and 1 the warning icon; any other value gives the information
// icon.
QStyle::StandardPixmap IconOf(int index) {
  switch (index) {
    case 0: return QStyle::SP_MessageBoxQuestion;
    case 1: return QStyle::SP_MessageBoxWarning;
    default: return QStyle::SP_MessageBoxInformation;
  }
}

}  // namespace

TInfoCBoxForm::TInfoCBoxForm(QWidget* owner, const TInfoBoxCall& call) : QDialog(owner) {
  setWindowTitle(QStringLiteral("Quorvex"));
  setObjectName(QStringLiteral("InfoCBoxForm"));
  icon_ = new QLabel(this);
  icon_->setPixmap(style()->standardIcon(IconOf(call.icon)).pixmap(32, 32));
  text_ = new QLabel(
      QString::fromUtf8(call.text).replace(QLatin1String("\r\n"), QLatin1String("\n")), this);
  text_->setWordWrap(true);
  text_->setMinimumWidth(360);
  dont_show_ = new QCheckBox(QStringLiteral("  Don't show this message again"), this);
  dont_show_->setObjectName(QStringLiteral("DontShowCheck"));
  switch (call.buttons) {
    case TBoxButtons::kOk: AddButton("Button1", "&OK", TBoxAnswer::kOk); break;
    case TBoxButtons::kOkCancel:
      AddButton("Button1", "&OK", TBoxAnswer::kOk);
      AddButton("Button2", "&Cancel", TBoxAnswer::kCancel);
      break;
    case TBoxButtons::kYesNoCancel:
      AddButton("Button1", "&Yes", TBoxAnswer::kYes);
      AddButton("Button2", "&No", TBoxAnswer::kNo);
      AddButton("Button3", "&Cancel", TBoxAnswer::kCancel);
      break;
    case TBoxButtons::kYesNo:
      AddButton("Button1", "&Yes", TBoxAnswer::kYes);
      AddButton("Button2", "&No", TBoxAnswer::kNo);
      break;
  }
  // Each of the four listed button sets adds at least one button, and the first one becomes the
  // default.
  buttons_.front()->setDefault(true);
  LayOut(call);
}

QPushButton* TInfoCBoxForm::AddButton(const char* name, const char* caption, TBoxAnswer answer) {
  auto* button = new QPushButton(QString::fromUtf8(caption), this);
  button->setObjectName(QString::fromLatin1(name));
  // Cancel rejects the box and every other button accepts it. Closing the box any other way leaves
  // answer_ at kCancel.
  connect(button, &QPushButton::clicked, this, [this, answer] {
    answer_ = answer;
    answer == TBoxAnswer::kCancel ? reject() : accept();
  });
  buttons_.push_back(button);
  return button;
}

void TInfoCBoxForm::LayOut(const TInfoBoxCall& call) {
  // A width of 520 leaves 520 − 60 − 18 = 442 pixels for the text.
  const int width = call.width > 0 ? call.width : kInfoBoxDesignWidth;
  // The text may use the window's width less the icon's column and a margin.
  const int text_width = width - kTextLeft - kTextRightMargin;
  // A text offset of −5 puts the text's top at 12 + 6 − 5 = 13.
  const int text_top = kMargin + 6 + call.text_offset;
  const int text_height = text_->heightForWidth(text_width);
  text_->setGeometry(kTextLeft, text_top, text_width, text_height);
  icon_->setGeometry(kMargin, kMargin, 32, 32);
  // Buttons centred as one row, 5 pixels apart, 3 pixels below the text.
  const QSize button = buttons_.front()->sizeHint().expandedTo(QSize(75, 25));
  const int count = static_cast<int>(buttons_.size());
  const int row_width = count * button.width() + (count - 1) * kButtonGap;
  // The buttons go below whichever ends lower, the text or the icon, which ends at 44, plus 11
  // pixels.
  const int buttons_top = std::max(text_top + text_height, kMargin + 32) + kTextToButtons + 8;
  // At a width of 520 with two 75-wide buttons the row is 155 wide, so it starts at 182.
  int left = (width - row_width) / 2;
  for (QPushButton* b : buttons_) {
    b->setGeometry(left, buttons_top, button.width(), button.height());
    left += button.width() + kButtonGap;
  }
  const int check_top = buttons_top + button.height() + 8;
  dont_show_->setGeometry(kMargin, check_top, width - 2 * kMargin, dont_show_->sizeHint().height());
  // The window's height ends 12 pixels below the check box.
  setFixedSize(width, check_top + dont_show_->sizeHint().height() + kMargin);
}

bool TInfoCBoxForm::DontShowAgain() const { return dont_show_->isChecked(); }

TBoxAnswer ShowInfoBox(QWidget* owner, SettingsStore& store, const TInfoBoxCall& call) {
  if (IsMessageSilenced(store, call.key)) return TBoxAnswer::kSilenced;
  TInfoCBoxForm box(owner, call);
  box.exec();
  SetMessageSilenced(store, call.key, box.DontShowAgain());
  return box.Answer();
}

// An unsilenceable warning with the program's caption.
void ShowWarning(QWidget* owner, const QString& text) {
  QMessageBox::warning(owner, QStringLiteral("Quorvex"), text);
}

}  // namespace qvx
