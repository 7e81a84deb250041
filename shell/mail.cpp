#include "shell/mail.h"

#include <QDesktopServices>
#include <QUrl>

#include "documents/image_document.h"
#include "io/mime_message.h"
#include "shell/external_programs.h"
#include "shell/info_cbox_form.h"

namespace qvx {
namespace {

QString FromPath(const std::filesystem::path& path) {
  return QString::fromStdString(path.string());
}

// The result saved under the attachment name for the mail program; none
// (after the warning) when the file is not there afterwards.
std::optional<std::filesystem::path> SaveForMail(const MailContext& context,
                                                 TImageDocument& document) {
  const std::filesystem::path file = context.folder / AttachmentName(document.Info().file_name);
  document.Save(file.string(), true);
  std::error_code error;
  if (!std::filesystem::is_regular_file(file, error)) {
    ShowWarning(context.parent, QString::fromUtf8(kCannotCreateMailFile));
    return std::nullopt;
  }
  context.keep_until_exit(file.string());
  return file;
}

// Starts a helper; when it is missing, cannot start or ends in failure the
// person reads `failure` and why, and `undo` removes what was made for it.
void Hand(const MailContext& context, const QStringList& arguments, const QString& failure,
          const std::function<void()>& undo = {}) {
  QWidget* parent = context.parent;
  const QString program = arguments.front();
  const LaunchResult result =
      context.launcher.Start(arguments, [parent, failure, undo](int status) {
        if (status == 0) return;
        if (undo) undo();
        ShowWarning(parent, failure);
      });
  if (result == LaunchResult::kStarted) return;
  if (undo) undo();
  ShowWarning(parent, failure + QStringLiteral("\n\n") +
                          (result == LaunchResult::kMissing
                               ? MissingProgramText(program)
                               : QStringLiteral("\"%1\" could not be started.").arg(program)));
}

// Deletes a file handed over in vain.
std::function<void()> RemoveFile(const std::filesystem::path& file) {
  return [file] {
    std::error_code ignored;
    std::filesystem::remove(file, ignored);
  };
}

}  // namespace

QUrl MailtoLink(const std::string& subject, const std::string& body) {
  // Every byte but the unreserved ones encoded, so that "&", "#", "+" or "%"
  // in a file name stay text.
  QByteArray link = "mailto:?subject=" + QUrl::toPercentEncoding(QString::fromStdString(subject)) +
                    "&body=" + QUrl::toPercentEncoding(QString::fromStdString(body));
  return QUrl::fromEncoded(link, QUrl::StrictMode);
}

QString MissingProgramText(const QString& program) {
  return QStringLiteral(
             "The program \"%1\" is not installed (it comes with the package xdg-utils).")
      .arg(program);
}

void MailImage(const MailContext& context, TImageDocument& document, int method) {
  const std::string name = AttachmentName(document.Info().file_name);
  switch (method) {
    case 0: {
      const std::optional<std::filesystem::path> file = SaveForMail(context, document);
      if (!file) return;
      Hand(context,
           {QStringLiteral("xdg-email"), QStringLiteral("--subject"), QString::fromStdString(name),
            QStringLiteral("--body"), QString::fromStdString(MailNoteText()),
            QStringLiteral("--attach"), FromPath(*file)},
           QString::fromUtf8(kUnableToSendMail), RemoveFile(*file));
      return;
    }
    case 1:
    case 2: {
      if (!document.HasResult()) return;
      const std::filesystem::path message = WriteMimeMessage(
          document.ResultJPEG.JPEGBytes(), method == 1 ? ".eml" : ".msg", name, context.folder);
      if (message.empty()) {
        ShowWarning(context.parent, QString::fromUtf8(kCannotCreateMailFile));
        return;
      }
      context.keep_until_exit(message.string());
      Hand(context, {QStringLiteral("xdg-open"), FromPath(message)},
           QStringLiteral("Cannot open the mail message ") + FromPath(message));
      return;
    }
    case 3: {
      const std::optional<std::filesystem::path> file = SaveForMail(context, document);
      if (!file) return;
      // The body names the file between double quotes; nothing is attached.
      std::string body(1, '"');
      body.append(file->string()).push_back('"');
      if (!QDesktopServices::openUrl(MailtoLink(name, body)))
        ShowWarning(context.parent, QString::fromUtf8(kUnableToSendMail));
      return;
    }
    default: return;  // other values mail nothing
  }
}

}  // namespace qvx
