// Other programs started on the user's behalf (the mail hand-over, the file
// openers, the System Menu's applications): always with an argument list,
// never through a shell, so nothing in a file or device name is ever read
// as a command. A program that is missing or ends in failure is reported;
// one still running when the program ends keeps running.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

class QTimer;

namespace qvx {

enum class LaunchResult { kStarted, kMissing, kNotStarted };

class ProgramLauncher : public QObject {
  Q_OBJECT
 public:
  explicit ProgramLauncher(QObject* parent = nullptr);
  ~ProgramLauncher() override;

  // Starts `arguments[0]` (looked up on PATH) with the rest as its
  // arguments. `ended` is called on this thread with the exit status once
  // the program ends (-1 when a signal ended it).
  LaunchResult Start(const QStringList& arguments, std::function<void(int status)> ended = {});

 private:
  void Poll();

  struct Child {
    int pid;
    std::function<void(int)> ended;
  };
  std::vector<Child> children_;
  QTimer* poll_ = nullptr;
};

}  // namespace qvx
