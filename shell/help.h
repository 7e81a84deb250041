// The program's manual, opened in the desktop's browser at a topic.
#pragma once

class QWidget;

namespace qvx {

// Topic numbers as the manual's pages are numbered.
inline constexpr int kFaqHelpTopic = 146;

// Opens the manual at `topic` (its page "topic-N.html", else the index);
// without an installed manual a warning says so.
void ShowHelp(QWidget* parent, int topic);

}  // namespace qvx
