// The message box a person can silence for good ("Don't show this message
// again"), with the four messages that use it, and the plain warning box.
#pragma once

#include <QDialog>

#include "imaging/settings_store.h"

class QCheckBox;
class QLabel;
class QPushButton;

namespace qvx {

// What a box returned; kSilenced when it was not shown (callers treat it as
// neither Yes nor No).
enum class TBoxAnswer { kSilenced, kOk, kCancel, kYes, kNo };

enum class TBoxButtons : int { kOk = 0, kOkCancel = 1, kYesNoCancel = 3, kYesNo = 4 };

struct TInfoBoxCall {
  const char* key;  // the settings value that silences it
  const char* text;
  int text_offset;  // moves the text up (negative) or down
  int width;        // 0: the designed width
  TBoxButtons buttons;
  int icon;  // 0 question, 1 warning, 4 information
};

inline constexpr TInfoBoxCall kConfirmOverwriteBox{
    "ConfirmOverwrite",
    "The source image is about to be replaced by the compressed image. The size, quality, or "
    "other values of the original image may be lost. Would you like to overwrite the source "
    "image?",
    -5,
    520,
    TBoxButtons::kYesNo,
    1};
inline constexpr TInfoBoxCall kHelpOfferBox{
    "HelpOffer",
    "Learn more about Quorvex, or find out the solution. \r\n\r\nWould you like to see the list "
    "of the most frequently asked questions?",
    -5,
    430,
    TBoxButtons::kYesNo,
    0};
inline constexpr TInfoBoxCall kColourDepthBox{
    "ClrMes",
    "Current graphics mode cannot display a great number of colors to view images properly.   "
    "We recommend you to change the 16 bit (Hi-Color) or 24(32) bit (True Color) graphics mode.",
    0,
    0,
    TBoxButtons::kOk,
    4};
inline constexpr TInfoBoxCall kConfirmBatchOverwriteBox{
    "ConfirmBatchOverwrite",
    "Source and resulting file names are identical. This may cause: \r\n\r\n1     Source images "
    "will be replaced by processed images. The size, quality, or other values of original images "
    "may be lost\r\n2     The destination folder will contain processed images mixed amid source "
    "images\r\n\r\nWould you like to proceed?",
    -5,
    520,
    TBoxButtons::kYesNo,
    1};

inline constexpr int kInfoBoxDesignWidth = 430;

class TInfoCBoxForm : public QDialog {
  Q_OBJECT
 public:
  TInfoCBoxForm(QWidget* owner, const TInfoBoxCall& call);

  bool DontShowAgain() const;
  TBoxAnswer Answer() const { return answer_; }

 private:
  void LayOut(const TInfoBoxCall& call);
  QPushButton* AddButton(const char* name, const char* caption, TBoxAnswer answer);

  QLabel* icon_ = nullptr;
  QLabel* text_ = nullptr;
  QCheckBox* dont_show_ = nullptr;
  std::vector<QPushButton*> buttons_;
  TBoxAnswer answer_ = TBoxAnswer::kCancel;
};

// Shows the box unless its flag in `store` silences it, then stores the
// check box's state under the flag.
TBoxAnswer ShowInfoBox(QWidget* owner, SettingsStore& store, const TInfoBoxCall& call);

// The plain warning with the program's caption.
void ShowWarning(QWidget* owner, const QString& text);

}  // namespace qvx
