#include "shell/external_programs.h"

#include <spawn.h>
#include <sys/wait.h>

#include <QFileInfo>
#include <QStandardPaths>
#include <QTimer>

extern char** environ;

namespace qvx {

// Ended programs are collected this often (a child the program waits for
// would otherwise stay a zombie until the end).
constexpr int kPollIntervalMs = 100;

ProgramLauncher::ProgramLauncher(QObject* parent) : QObject(parent), poll_(new QTimer(this)) {
  poll_->setInterval(kPollIntervalMs);
  connect(poll_, &QTimer::timeout, this, &ProgramLauncher::Poll);
}

ProgramLauncher::~ProgramLauncher() = default;

LaunchResult ProgramLauncher::Start(const QStringList& arguments,
                                    std::function<void(int status)> ended) {
  if (arguments.isEmpty() || arguments.front().isEmpty()) return LaunchResult::kMissing;
  const QString& program = arguments.front();
  const QString path = program.contains(QLatin1Char('/'))
                           ? (QFileInfo(program).isExecutable() ? program : QString())
                           : QStandardPaths::findExecutable(program);
  if (path.isEmpty()) return LaunchResult::kMissing;
  std::vector<QByteArray> bytes;
  bytes.reserve(static_cast<size_t>(arguments.size()));
  for (const QString& argument : arguments) bytes.push_back(argument.toLocal8Bit());
  std::vector<char*> argv;
  for (QByteArray& b : bytes) argv.push_back(b.data());
  argv.push_back(nullptr);
  // Its own session: closing the terminal the program was started from does
  // not end the mail program it opened.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
  pid_t pid = 0;
  const QByteArray file = path.toLocal8Bit();
  const int error = posix_spawn(&pid, file.constData(), nullptr, &attributes, argv.data(), environ);
  posix_spawnattr_destroy(&attributes);
  if (error != 0) return LaunchResult::kNotStarted;
  children_.push_back({pid, std::move(ended)});
  poll_->start();
  return LaunchResult::kStarted;
}

void ProgramLauncher::Poll() {
  for (size_t i = 0; i < children_.size();) {
    int status = 0;
    const pid_t done = ::waitpid(children_[i].pid, &status, WNOHANG);
    if (done == 0) {
      ++i;
      continue;
    }
    std::function<void(int)> ended = std::move(children_[i].ended);
    children_.erase(children_.begin() + static_cast<std::ptrdiff_t>(i));
    // Posted: a warning the handler shows runs its own event loop, in which
    // this timer ticks again.
    const int code = done > 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (ended) QTimer::singleShot(0, this, [ended = std::move(ended), code] { ended(code); });
  }
  if (children_.empty()) poll_->stop();
}

}  // namespace qvx
