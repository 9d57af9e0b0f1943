#pragma once
// Messages between running programs of one user, in place of finding a window by its class
// and sending it a copy-data message. The receiver listens on a local socket named after its
// window class and the user id, reachable by its owner only; a message is a 32-bit length
// followed by the bytes, the answer one 32-bit value. Both sides bound the length and the wait.
#include <QByteArray>
#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

class QLocalServer;
class QLocalSocket;

namespace tvx {

class InstanceChannel : public QObject {
  Q_OBJECT

 public:
  using Handler = std::function<std::uint32_t(const QByteArray&)>;

  static constexpr std::uint32_t kMaxMessage = 64 * 1024;
  static constexpr int kDefaultWaitMs = 5000;

  explicit InstanceChannel(QString windowClass, QObject* parent = nullptr);
  ~InstanceChannel() override;

  // Starts answering messages with `handler` (called on this object's thread). False when
  // another running program of this user already holds the name, or the name is invalid.
  bool listen(Handler handler);
  void close();
  bool isListening() const;

  // How long one sender may take to deliver its message.
  void setReceiveWait(int milliseconds) { receiveWaitMs_ = milliseconds; }

  // Where the socket of a window class lives; empty for a class that is not a plain name.
  static QString socketPath(const QString& windowClass);
  // Whether a program of this user answers under the window class.
  static bool exists(const QString& windowClass, int waitMs = 1000);
  // Sends `message` and waits at most `waitMs` for the 32-bit answer; nothing when no program
  // listens, the peer is not this user's, the message is too long or the wait ran out.
  static std::optional<std::uint32_t> send(const QString& windowClass, const QByteArray& message,
                                           int waitMs = kDefaultWaitMs);

 private:
  void accept();
  void serve(QLocalSocket* socket);

  QString windowClass_;
  QLocalServer* server_ = nullptr;
  Handler handler_;
  int receiveWaitMs_ = 2000;
};

// True when the connected peer of a local socket runs as this user.
bool peerIsSameUser(const QLocalSocket& socket);

}  // namespace tvx
