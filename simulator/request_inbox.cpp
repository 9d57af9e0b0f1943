/*
 * Takes requests on a worker thread and hands the newest one to the window's thread. open starts
 * the thread and creates and starts the channel on it, waiting for the result. Each message stores
 * its text under the mutex and posts arrived back to the inbox's own thread, where take collects
 * it. close deletes the channel on its thread and then stops the thread; the destructor calls it
 * too.
 */
#include "simulator/request_inbox.h"

#include "platform/instance_channel.h"
#include "ui/simulator_request.h"

#include <QMetaObject>
#include <QMutexLocker>

namespace tvx::sim {

RequestInbox::RequestInbox(QObject* parent) : QObject(parent) {
  thread_.setObjectName(QStringLiteral("requests"));
}

RequestInbox::~RequestInbox() {
  close();
}

bool RequestInbox::open() {
  if (open_)
    return true;
  // The context object is created only together with the thread, so every call made through it
  // runs on thread_.
  if (!thread_.isRunning()) {
    context_ = new QObject;
    context_->moveToThread(&thread_);
    thread_.start();
  }
  bool ok = false;
  // BlockingQueuedConnection runs the lambda on thread_ and waits for it, so the channel belongs
  // to that thread and ok is set before it is read below.
  QMetaObject::invokeMethod(
      context_,
      [this, &ok] {
        channel_ = new InstanceChannel(QString::fromLatin1(kSimulatorClass));
        ok = channel_->listen([this](const QByteArray& message) {
          // Only what arrived counts, up to its first zero.
          receive(SimulatorMessageText(message));
          // The answer goes out at once from the channel thread, before the window has taken the
          // text.
          return SimulatorAck;
        });
        if (!ok) {
          delete channel_;
          channel_ = nullptr;
        }
      },
      Qt::BlockingQueuedConnection);
  open_ = ok;
  // A failed listen stops the thread again, leaving the object as it was before open.
  if (!ok)
    close();
  return ok;
}

void RequestInbox::close() {
  // Without a running thread there is nothing to do, which makes the destructor's call after an
  // explicit close a no-op.
  if (!thread_.isRunning())
    return;
  QMetaObject::invokeMethod(
      context_,
      [this] {
        delete channel_;  // closes the server, which removes the socket
        channel_ = nullptr;
      },
      Qt::BlockingQueuedConnection);
  // The channel is gone before its thread is quit and joined; only after the join is the context
  // object deleted from this thread.
  thread_.quit();
  thread_.wait();
  delete context_;
  context_ = nullptr;
  open_ = false;
}

std::optional<QString> RequestInbox::take() {
  QMutexLocker lock(&mutex_);
  // The slot is emptied as it is read, so each request is taken at most once.
  return std::exchange(waiting_, std::nullopt);
}

bool RequestInbox::isWaiting() {
  QMutexLocker lock(&mutex_);
  return waiting_.has_value();
}

void RequestInbox::receive(const QString& text) {
  {
    QMutexLocker lock(&mutex_);
    // A newer text overwrites one not yet taken.
    waiting_ = text;
  }
  // Queued to the inbox's own thread, so arrived is emitted there and not on the channel thread;
  // the lock is already released.
  QMetaObject::invokeMethod(this, &RequestInbox::arrived, Qt::QueuedConnection);
}

}  // namespace tvx::sim
