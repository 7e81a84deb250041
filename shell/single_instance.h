// One desktop program per user and session: a start with files hands them
// to the instance already running (over a local socket named per user and
// display, in the
// workspace's hand-over message) and ends; the running one opens them as if
// they were dropped.
#pragma once

#include <QObject>
#include <QStringList>
#include <string>
#include <vector>

class QLocalServer;
class QLocalSocket;

namespace qvx {

// The socket of the current user's instance in this desktop session.
QString DefaultInstanceName();

class SingleInstance : public QObject {
  Q_OBJECT
 public:
  explicit SingleInstance(QString name = DefaultInstanceName(), QObject* parent = nullptr);
  ~SingleInstance() override;

  // Hands `entries` to a running instance; true when it confirmed taking
  // them within `timeout_ms`. Blocks; needs no event loop.
  bool HandOver(const std::vector<std::string>& entries, int timeout_ms = 1000) const;

  // Becomes the instance others hand their files to. A name left behind by
  // an instance that ended abnormally is taken over; a live instance keeps
  // its name (false then).
  bool Listen();
  bool IsListening() const;

 signals:
  void entriesReceived(const QStringList& entries);

 private:
  void Accept();
  void Read(QLocalSocket* socket);

  QString name_;
  QLocalServer* server_ = nullptr;
};

}  // namespace qvx
