// Mail Image: the compressed picture handed to the user's mail program by
// the chosen method (the setting "EmailMethod"): 0 through xdg-email with
// the picture attached, 1 and 2 as a ready-to-send message file (".eml",
// ".msg") opened with xdg-open, 3 as a "mailto:" link whose body names the
// saved picture. Files written for it stay until the program ends, since
// the mail program reads them after the hand-over.
#pragma once

#include <QString>
#include <QUrl>
#include <filesystem>
#include <functional>
#include <string>

class QWidget;

namespace qvx {

class ProgramLauncher;
class TImageDocument;

inline constexpr const char* kCannotCreateMailFile = "Cannot create a temporary file to mail image";
inline constexpr const char* kUnableToSendMail = "Unable to send mail";

struct MailContext {
  QWidget* parent = nullptr;
  ProgramLauncher& launcher;
  // Where the files for the mail program go.
  std::filesystem::path folder;
  // Records a file to delete at the end.
  std::function<void(const std::string& path)> keep_until_exit;
};

// "mailto:?subject=…&body=…" with both texts percent-encoded.
QUrl MailtoLink(const std::string& subject, const std::string& body);

// The text that says a helper program is missing, with what provides it.
QString MissingProgramText(const QString& program);

void MailImage(const MailContext& context, TImageDocument& document, int method);

}  // namespace qvx
