/*
 * Lets a second start hand its entries to a running instance over a local socket. HandOver blocks
 * on the sending side and puts connecting, writing and waiting for the one-byte answer under a
 * single deadline. On the receiving side, Listen creates the server once. Accept wires each new
 * connection, and Read waits until first the header and then the whole message are buffered. Read
 * then decodes the entries, answers, and emits entriesReceived.
 */
#include "shell/single_instance.h"

#include <QDeadlineTimer>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTimer>
#include <unistd.h>

#include "documents/workspace.h"

namespace qvx {
namespace {

// The single byte the receiver sends back once it has decoded the entries; HandOver accepts no
// other answer.
constexpr char kAcknowledgement = '1';
// A sender that stays silent this long is dropped.
constexpr int kReceiveTimeoutMs = 2000;

// A 200 ms probe tells a live server from a socket name left behind.
bool SomeoneAnswers(const QString& name) {
  QLocalSocket probe;
  probe.connectToServer(name);
  return probe.waitForConnected(200);
}

}  // namespace

QString DefaultInstanceName() {
  // One instance per desktop session: a file handed over must open on the
  // screen the person looks at, not in a window on another display.
  QString display = qEnvironmentVariable("WAYLAND_DISPLAY", qEnvironmentVariable("DISPLAY"));
  // A slash in the display name would otherwise split the socket name into path components.
  display.replace(QLatin1Char('/'), QLatin1Char('_'));
  const QString name =
      QStringLiteral("quorvex-%1-%2").arg(static_cast<qulonglong>(getuid())).arg(display);
  // The session's own folder, private to the user, when there is one.
  const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
  // With XDG_RUNTIME_DIR "/run/user/1000", user id 1000 and DISPLAY ":0" this gives
  // "/run/user/1000/quorvex-1000-:0"; a runtime value that is not absolute is ignored.
  return runtime.startsWith(QLatin1Char('/')) ? runtime + QLatin1Char('/') + name : name;
}

SingleInstance::SingleInstance(QString name, QObject* parent)
    : QObject(parent), name_(std::move(name)) {}

SingleInstance::~SingleInstance() = default;

bool SingleInstance::HandOver(const std::vector<std::string>& entries, int timeout_ms) const {
  std::optional<std::vector<uint8_t>> message = EncodeHandOver(entries);
  // Nothing to send, or entries the message cannot carry, fail before any connection is made.
  if (entries.empty() || !message) return false;
  // One deadline spans every wait below, so the total stays within `timeout_ms`.
  QDeadlineTimer deadline(timeout_ms);
  QLocalSocket socket;
  socket.connectToServer(name_);
  if (!socket.waitForConnected(static_cast<int>(deadline.remainingTime()))) return false;
  socket.write(reinterpret_cast<const char*>(message->data()),
               static_cast<qint64>(message->size()));
  while (socket.bytesToWrite() > 0) {
    if (!socket.waitForBytesWritten(static_cast<int>(deadline.remainingTime()))) return false;
  }
  while (socket.bytesAvailable() < 1) {
    if (deadline.hasExpired()) return false;
    if (!socket.waitForReadyRead(static_cast<int>(deadline.remainingTime()))) return false;
  }
  char answer = 0;
  // No byte at all, or any other byte, counts as not taken.
  return socket.getChar(&answer) && answer == kAcknowledgement;
}

bool SingleInstance::Listen() {
  // A second call reports the existing server's state instead of making another.
  if (server_) return server_->isListening();
  server_ = new QLocalServer(this);
  // Only the same user may connect.
  server_->setSocketOptions(QLocalServer::UserAccessOption);
  connect(server_, &QLocalServer::newConnection, this, &SingleInstance::Accept);
  if (server_->listen(name_)) return true;
  // Any error other than a name in use fails. So does a name in use when something answers on it,
  // because a live instance keeps its name.
  if (server_->serverError() != QAbstractSocket::AddressInUseError || SomeoneAnswers(name_))
    return false;
  // The name belongs to nobody who answers, so it is removed and listened on again.
  QLocalServer::removeServer(name_);
  return server_->listen(name_);
}

bool SingleInstance::IsListening() const { return server_ && server_->isListening(); }

void SingleInstance::Accept() {
  while (QLocalSocket* socket = server_->nextPendingConnection()) {
    connect(socket, &QLocalSocket::readyRead, this, [this, socket] { Read(socket); });
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    // Each connection is aborted after kReceiveTimeoutMs, whether or not it finished; the timer
    // lives with the socket.
    QTimer::singleShot(kReceiveTimeoutMs, socket, [socket] { socket->abort(); });
    // Bytes may have arrived before readyRead was connected, and those would raise no signal.
    if (socket->bytesAvailable() > 0) Read(socket);
  }
}

void SingleInstance::Read(QLocalSocket* socket) {
  // The message stays in the socket's buffer until it is complete.
  if (socket->bytesAvailable() < static_cast<qint64>(kHandOverHeaderSize)) return;
  const QByteArray header = socket->peek(kHandOverHeaderSize);
  std::optional<size_t> size = HandOverMessageSize(
      {reinterpret_cast<const uint8_t*>(header.constData()), static_cast<size_t>(header.size())});
  if (!size) {
    socket->abort();  // not ours, or beyond the limits: ignored
    return;
  }
  // The header is valid but the body is still incomplete.
  if (socket->bytesAvailable() < static_cast<qint64>(*size)) return;
  const QByteArray message = socket->read(static_cast<qint64>(*size));
  std::optional<std::vector<std::string>> entries = DecodeHandOver(
      {reinterpret_cast<const uint8_t*>(message.constData()), static_cast<size_t>(message.size())});
  if (!entries) {
    socket->abort();
    return;
  }
  // The answer is sent only after the entries have decoded, so a sender that sees it knows they
  // were taken.
  socket->putChar(kAcknowledgement);
  socket->flush();
  socket->disconnectFromServer();
  QStringList list;
  for (const std::string& entry : *entries) list.append(QString::fromStdString(entry));
  emit entriesReceived(list);
}

}  // namespace qvx
