#include "shell/single_instance.h"

#include <QDeadlineTimer>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTimer>
#include <unistd.h>

#include "shell/hand_over.h"

namespace qvx {
namespace {

constexpr char kAcknowledgement = '1';
// A sender that stays silent this long is dropped.
constexpr int kReceiveTimeoutMs = 2000;

bool SomeoneAnswers(const QString& name) {
  QLocalSocket probe;
  probe.connectToServer(name);
  return probe.waitForConnected(200);
}

}  // namespace

QString DefaultInstanceName() {
  return QStringLiteral("quorvex-%1").arg(static_cast<qulonglong>(getuid()));
}

SingleInstance::SingleInstance(QString name, QObject* parent)
    : QObject(parent), name_(std::move(name)) {}

SingleInstance::~SingleInstance() = default;

bool SingleInstance::HandOver(const QStringList& entries, int timeout_ms) const {
  if (entries.isEmpty()) return false;
  QDeadlineTimer deadline(timeout_ms);
  QLocalSocket socket;
  socket.connectToServer(name_);
  if (!socket.waitForConnected(static_cast<int>(deadline.remainingTime()))) return false;
  socket.write(EncodeHandOver(entries));
  while (socket.bytesToWrite() > 0) {
    if (!socket.waitForBytesWritten(static_cast<int>(deadline.remainingTime()))) return false;
  }
  while (socket.bytesAvailable() < 1) {
    if (deadline.hasExpired()) return false;
    if (!socket.waitForReadyRead(static_cast<int>(deadline.remainingTime()))) return false;
  }
  char answer = 0;
  return socket.getChar(&answer) && answer == kAcknowledgement;
}

bool SingleInstance::Listen() {
  if (server_) return server_->isListening();
  server_ = new QLocalServer(this);
  server_->setSocketOptions(QLocalServer::UserAccessOption);
  connect(server_, &QLocalServer::newConnection, this, &SingleInstance::Accept);
  if (server_->listen(name_)) return true;
  if (server_->serverError() != QAbstractSocket::AddressInUseError || SomeoneAnswers(name_))
    return false;
  QLocalServer::removeServer(name_);
  return server_->listen(name_);
}

bool SingleInstance::IsListening() const { return server_ && server_->isListening(); }

void SingleInstance::Accept() {
  while (QLocalSocket* socket = server_->nextPendingConnection()) {
    connect(socket, &QLocalSocket::readyRead, this, [this, socket] { Read(socket); });
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    QTimer::singleShot(kReceiveTimeoutMs, socket, [socket] { socket->abort(); });
    if (socket->bytesAvailable() > 0) Read(socket);
  }
}

void SingleInstance::Read(QLocalSocket* socket) {
  // The message stays in the socket's buffer until it is complete.
  std::optional<qsizetype> size = HandOverMessageSize(socket->peek(8));
  if (!size) return;
  if (*size == 0) {
    socket->abort();  // not ours: ignored
    return;
  }
  if (socket->bytesAvailable() < *size) return;
  std::optional<QStringList> entries = DecodeHandOver(socket->read(*size));
  if (!entries) {
    socket->abort();
    return;
  }
  socket->putChar(kAcknowledgement);
  socket->flush();
  socket->disconnectFromServer();
  emit entriesReceived(*entries);
}

}  // namespace qvx
