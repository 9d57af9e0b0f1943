#pragma once
// The simulator's end of the desktop's requests. The channel runs on a thread of its own, so
// every request is answered at once, also while a drawing loads; the window takes the
// requests one after another, and a newer waiting request replaces an older one.
#include <QMutex>
#include <QObject>
#include <QString>
#include <QThread>

#include <optional>

namespace tvx {
class InstanceChannel;
}

namespace tvx::sim {

class RequestInbox : public QObject {
  Q_OBJECT
 public:
  explicit RequestInbox(QObject* parent = nullptr);
  ~RequestInbox() override;

  // Starts answering under the simulator's window class; false when another simulator of
  // this user answers there already.
  bool open();
  // Stops answering and removes the socket.
  void close();
  bool isOpen() const { return open_; }

  // The newest request not yet taken.
  std::optional<QString> take();
  bool isWaiting();

 signals:
  // A request is waiting (emitted on the window's thread).
  void arrived();

 private:
  void receive(const QString& text);

  QThread thread_;
  QObject* context_ = nullptr;          // lives on thread_
  InstanceChannel* channel_ = nullptr;  // lives on thread_
  bool open_ = false;
  QMutex mutex_;
  std::optional<QString> waiting_;
};

}  // namespace tvx::sim
