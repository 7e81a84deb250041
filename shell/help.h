// The program's manual: HTML pages in the program's data folder, opened in
// the desktop's browser at the part a command or dialog asks for.
#pragma once

#include <QString>
#include <QUrl>
#include <functional>
#include <span>

class QDialogButtonBox;
class QMenuBar;
class QObject;
class QWidget;

namespace qvx {

// The parts of the manual the program opens. The numbered ones keep the
// manual's topic numbers; contents and keyword index are its two entry pages.
inline constexpr int kHelpContentsTopic = 0;
inline constexpr int kHelpKeywordIndexTopic = 1;
inline constexpr int kToolbarHelpTopic = 90;
inline constexpr int kResizeHelpTopic = 91;  // Resize and Change Resolution
inline constexpr int kIntegrityMarksHelpTopic = 104;
inline constexpr int kPreferencesHelpTopic = 135;
inline constexpr int kProfileEditorHelpTopic = 136;
inline constexpr int kPictureInfoHelpTopic = 139;  // the open dialog's information box
inline constexpr int kBatchOptionsHelpTopic = 140;
inline constexpr int kCommentHelpTopic = 143;
inline constexpr int kFaqHelpTopic = 146;

// Where a topic sits in the manual: a page of it and an anchor on that page
// ("page.html#anchor"; the entry pages have no anchor).
struct THelpTopicPlace {
  int topic;
  const char* place;
};

// Every topic the program opens, each with its place; the one list.
std::span<const THelpTopicPlace> HelpTopicPlaces();

// The manual's folder (the data folder's "help"); empty when its contents
// page is not there.
QString ManualFolder();
// `folder` made canonical when it holds the manual's contents page, else empty.
QString ManualIn(const QString& folder);

// The file address of `topic` in the manual in `folder`; a topic the list
// lacks opens the contents.
QUrl HelpTopicUrl(const QString& folder, int topic);

// Opens the manual at `topic` in the browser; without the manual a warning
// says where it was looked for.
void ShowHelp(QWidget* parent, int topic);
// The same with the manual looked for in `folder`.
void ShowHelpIn(QWidget* parent, const QString& folder, int topic);

// Enables the "&Help" button of a dialog's button row (dialog_support.h)
// and makes it open `topic`; returns `buttons`.
QDialogButtonBox* ConnectHelpButton(QDialogButtonBox* buttons, int topic);

// Makes the Help menu's "Help &Topics..." entry open the keyword index
// through `open_topic`.
void AttachHelpTopicsEntry(QMenuBar* bar, QObject* context, std::function<void(int)> open_topic);

}  // namespace qvx
