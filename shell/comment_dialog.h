// The comment dialog ("Edit text comment"): the JPEG comment text and
// whether it is written to the result.
#pragma once

#include <QDialog>
#include <optional>
#include <string>

class QCheckBox;
class QPlainTextEdit;

namespace qvx {

struct TCommentValues {
  std::string text;  // the comment's bytes as the document holds them
  bool keep = true;  // "Write text comment to resulting JPEG image"
  friend bool operator==(const TCommentValues&, const TCommentValues&) = default;
};

class CommentDialog : public QDialog {
  Q_OBJECT
 public:
  CommentDialog(QWidget* parent, const TCommentValues& values);
  TCommentValues Result() const;

 private:
  QPlainTextEdit* memo_ = nullptr;
  QCheckBox* keep_ = nullptr;
  bool crlf_ = false;  // the comment's lines end in CR LF
};

std::optional<TCommentValues> RunCommentDialog(QWidget* parent, const TCommentValues& values);

}  // namespace qvx
