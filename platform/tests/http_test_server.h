#pragma once
// A small HTTP server on 127.0.0.1 for tests, on the test's own thread: the client's local event
// loop serves it. Each request's target goes to a handler that says what to send back.
#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSslServer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <functional>
#include <memory>

namespace tvx::test {

struct HttpAnswer {
  QByteArray bytes;     // sent as they stand: status line, headers and body
  bool hangUp = true;   // close the connection after sending
  int trickleMs = 0;    // send `chunk` bytes per tick instead of all at once
  bool silent = false;  // send nothing and keep the connection open
  int chunk = 1;
  // Sent again and again after `bytes` for as long as the client reads (an endless body).
  QByteArray endless = {};
};

// A whole answer with Content-Length (unless `withLength` is false) and extra header lines.
inline HttpAnswer Answer(int code, const QByteArray& body, const QByteArray& headers = {},
                         bool withLength = true) {
  QByteArray out = "HTTP/1.1 " + QByteArray::number(code) + " X\r\nConnection: close\r\n";
  if (withLength)
    out += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
  out += headers + "\r\n" + body;
  return {out};
}

class HttpTestServer : public QObject {
 public:
  using Handler = std::function<HttpAnswer(const QByteArray& target)>;

  // `server` may be a QSslServer set up by the test; a plain QTcpServer otherwise.
  explicit HttpTestServer(Handler handler, std::unique_ptr<QTcpServer> server = nullptr)
      : handler_(std::move(handler)),
        server_(server ? std::move(server) : std::make_unique<QTcpServer>()) {
    server_->listen(QHostAddress::LocalHost, 0);
    connect(server_.get(), &QTcpServer::pendingConnectionAvailable, this, [this] {
      while (QTcpSocket* s = server_->nextPendingConnection())
        serve(s);
    });
  }

  quint16 port() const { return server_->serverPort(); }
  QByteArray base(const char* scheme = "http") const {
    return QByteArray(scheme) + "://127.0.0.1:" + QByteArray::number(port());
  }
  // Every request target in order, and the whole head of the last request.
  QList<QByteArray> targets;
  QByteArray lastHead;
  int connections = 0;

 private:
  void serve(QTcpSocket* s) {
    ++connections;
    auto buffer = std::make_shared<QByteArray>();
    connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
    connect(s, &QTcpSocket::readyRead, this, [this, s, buffer] {
      *buffer += s->readAll();
      const qsizetype end = buffer->indexOf("\r\n\r\n");
      if (end < 0)
        return;
      lastHead = buffer->left(end);
      const QList<QByteArray> words = buffer->left(buffer->indexOf("\r\n")).split(' ');
      const QByteArray target = words.size() > 1 ? words[1] : QByteArray();
      buffer->clear();
      targets.append(target);
      send(s, handler_(target));
    });
  }

  void send(QTcpSocket* s, const HttpAnswer& a) {
    if (a.silent)
      return;
    if (!a.endless.isEmpty()) {
      // Topped up as it drains, so the server itself stays small.
      auto more = [s, piece = a.endless] {
        while (s->state() == QAbstractSocket::ConnectedState && s->bytesToWrite() < (1 << 20))
          s->write(piece);
      };
      connect(s, &QTcpSocket::bytesWritten, s, more);
      s->write(a.bytes);
      more();
      return;
    }
    if (a.trickleMs <= 0) {
      s->write(a.bytes);
      if (a.hangUp)
        s->disconnectFromHost();
      return;
    }
    auto* trickle = new QTimer{s};
    auto left = std::make_shared<QByteArray>(a.bytes);
    connect(trickle, &QTimer::timeout, s, [s, trickle, left, hangUp = a.hangUp, chunk = a.chunk] {
      if (left->isEmpty()) {
        trickle->stop();
        if (hangUp)
          s->disconnectFromHost();
        return;
      }
      s->write(left->left(chunk));
      left->remove(0, chunk);
    });
    trickle->start(a.trickleMs);
  }

  Handler handler_;
  std::unique_ptr<QTcpServer> server_;
};

}  // namespace tvx::test
