/*
 * Lets one program of a user answer small messages from others of the same user over a local
 * socket whose path is built from a window class and the user id. listen() claims the path,
 * replacing only a leftover socket file this user owns. accept() hands each same-user connection
 * to serve(), which reads one length-prefixed message, calls the handler and writes back its
 * 32-bit answer. send() and exists() are the other side, connecting synchronously and checking the
 * peer's user before writing or reading.
 */
#include "platform/instance_channel.h"

#include "platform/places.h"

#include <QDeadlineTimer>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QTimer>

#include <sys/socket.h>
#include <unistd.h>

namespace tvx {
namespace {

bool validClass(const QString& c) {
  // Only ASCII letters, digits, '_' and '-', 1 to 64 characters, so the class cannot put a
  // separator or '..' into the socket path.
  if (c.isEmpty() || c.size() > 64)
    return false;
  for (QChar ch : c)
    if (!(ch.isLetterOrNumber() && ch.unicode() < 128) && ch != QLatin1Char('_') &&
        ch != QLatin1Char('-'))
      return false;
  return true;
}

// Lowest byte first: 300 becomes bytes 0x2C, 0x01, 0x00, 0x00, and decode32 rebuilds it from byte
// 3 down.
QByteArray encode32(std::uint32_t v) {
  QByteArray b(4, '\0');
  for (int i = 0; i < 4; ++i)
    b[i] = static_cast<char>((v >> (8 * i)) & 0xff);
  return b;
}

std::uint32_t decode32(const QByteArray& b) {
  std::uint32_t v = 0;
  for (int i = 3; i >= 0; --i)
    v = (v << 8) | static_cast<unsigned char>(b[i]);
  return v;
}

// Reads exactly `n` bytes before the deadline (blocking; for the sending side).
std::optional<QByteArray> readExactly(QLocalSocket& s, qint64 n, const QDeadlineTimer& deadline) {
  QByteArray out;
  while (out.size() < n) {
    // Waits only when nothing is buffered; a remainingTime() of 0 means the deadline passed. Each
    // read asks only for the bytes still missing.
    if (s.bytesAvailable() == 0) {
      const qint64 left = deadline.remainingTime();
      if (left == 0 || !s.waitForReadyRead(static_cast<int>(left)))
        return std::nullopt;
    }
    out += s.read(n - out.size());
  }
  return out;
}

}  // namespace

bool peerIsSameUser(const QLocalSocket& socket) {
  ucred cred{};
  socklen_t len = sizeof cred;
  // An unconnected socket has descriptor -1 and counts as another user; SO_PEERCRED gives the uid
  // of the process at the other end.
  const auto fd = static_cast<int>(socket.socketDescriptor());
  if (fd < 0 || ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0)
    return false;
  return cred.uid == ::getuid();
}

InstanceChannel::InstanceChannel(QString windowClass, QObject* parent)
    : QObject(parent), windowClass_(std::move(windowClass)) {}

InstanceChannel::~InstanceChannel() {
  close();
}

QString InstanceChannel::socketPath(const QString& windowClass) {
  if (!validClass(windowClass))
    return {};
  // Class "Main" for user 1000 gives a name under the runtime folder that ends in "-Main-1000".
  return Places::runtimeFolder() + QStringLiteral("/tarvix-") + windowClass + QLatin1Char('-') +
         QString::number(::getuid());
}

bool InstanceChannel::isListening() const {
  return server_ && server_->isListening();
}

bool InstanceChannel::listen(Handler handler) {
  close();
  const QString path = socketPath(windowClass_);
  if (path.isEmpty())
    return false;
  // Listening with access options puts the socket in place by rename, which would take the
  // name from a running program: ask first. A file left by a program that died is replaced.
  if (exists(windowClass_))
    return false;
  auto* server = new QLocalServer(this);
  server->setSocketOptions(QLocalServer::UserAccessOption);
  if (!server->listen(path)) {
    const QFileInfo fi(path);
    // The listen is retried once, and only when the name is in use by a socket file this user
    // owns. Since exists() found no program answering, that file is a leftover and is removed
    // first. Any other failure deletes the server and gives false.
    if (server->serverError() != QAbstractSocket::AddressInUseError || fi.ownerId() != ::getuid() ||
        !QLocalServer::removeServer(path) || !server->listen(path)) {
      delete server;
      return false;
    }
  }
  server_ = server;
  handler_ = std::move(handler);
  connect(server_, &QLocalServer::newConnection, this, &InstanceChannel::accept);
  return true;
}

void InstanceChannel::close() {
  if (!server_)
    return;
  server_->close();
  delete server_;
  server_ = nullptr;
}

void InstanceChannel::accept() {
  // Drains every pending connection; a peer of another user is aborted before anything is read.
  while (server_ && server_->hasPendingConnections()) {
    QLocalSocket* s = server_->nextPendingConnection();
    if (!peerIsSameUser(*s)) {
      s->abort();
      s->deleteLater();
      continue;
    }
    serve(s);
  }
}

void InstanceChannel::serve(QLocalSocket* s) {
  // A sender that does not finish its message in time is dropped.
  auto* timer = new QTimer(s);
  timer->setSingleShot(true);
  // The timer is a child of the socket, so it goes when the socket does; its timeout aborts the
  // socket, which then disconnects and deletes itself.
  connect(timer, &QTimer::timeout, s, [s] { s->abort(); });
  connect(s, &QLocalSocket::disconnected, s, &QObject::deleteLater);
  connect(s, &QLocalSocket::readyRead, this, [this, s, timer] {
    // peek leaves the length in the buffer, so each readyRead rechecks until the header and all
    // len bytes are there. A length over kMaxMessage aborts at once, without waiting for the body.
    if (s->bytesAvailable() < 4)
      return;
    const std::uint32_t len = decode32(s->peek(4));
    if (len > kMaxMessage) {
      s->abort();
      return;
    }
    if (s->bytesAvailable() < 4 + static_cast<qint64>(len))
      return;
    s->read(4);
    const QByteArray message = s->read(len);
    // Detaching the lambda before the handler runs keeps a later readyRead, even one the handler
    // pumps, from reading this socket again; stopping the timer keeps the handler's time from
    // counting against the sender.
    s->disconnect(this);
    timer->stop();
    // The handler may pump events (a drawing loads meanwhile); the sender may be gone after.
    const QPointer<QLocalSocket> alive(s);
    // Without a handler the answer is 0.
    const std::uint32_t reply = handler_ ? handler_(message) : 0;
    if (!alive)
      return;
    s->write(encode32(reply));
    s->flush();
    // disconnectFromServer lets the written answer go out before the socket closes, and the
    // disconnected signal then deletes it.
    s->disconnectFromServer();
  });
  timer->start(receiveWaitMs_);
}

bool InstanceChannel::exists(const QString& windowClass, int waitMs) {
  const QString path = socketPath(windowClass);
  if (path.isEmpty())
    return false;
  QLocalSocket s;
  s.connectToServer(path);
  // The answer counts only if the connection is made within waitMs and the peer runs as this user.
  const bool ok = s.waitForConnected(waitMs) && peerIsSameUser(s);
  s.abort();
  return ok;
}

std::optional<std::uint32_t> InstanceChannel::send(const QString& windowClass,
                                                   const QByteArray& message, int waitMs) {
  const QString path = socketPath(windowClass);
  if (path.isEmpty() || message.size() > static_cast<qsizetype>(kMaxMessage))
    return std::nullopt;
  // The deadline starts before connecting, so connecting, writing and reading the answer together
  // take about waitMs at most.
  const QDeadlineTimer deadline(waitMs);
  QLocalSocket s;
  s.connectToServer(path);
  if (!s.waitForConnected(waitMs) || !peerIsSameUser(s))
    return std::nullopt;
  s.write(encode32(static_cast<std::uint32_t>(message.size())) + message);
  // Waits until the socket's write buffer is empty, then reads exactly the 4-byte answer within
  // what is left of the deadline.
  while (s.bytesToWrite() > 0) {
    const qint64 left = deadline.remainingTime();
    if (left == 0 || !s.waitForBytesWritten(static_cast<int>(left)))
      return std::nullopt;
  }
  const auto reply = readExactly(s, 4, deadline);
  s.abort();
  if (!reply)
    return std::nullopt;
  return decode32(*reply);
}

}  // namespace tvx
