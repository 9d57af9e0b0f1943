#pragma once
// HTTP GET in place of the blocking web client with work events: a local event loop keeps the
// window painting while the answer arrives into the caller's sink. https is verified against
// the system certificates with no error ignored; plain http is allowed to loopback addresses
// only; redirects are answers, never followed; no proxy. Time and size limits are enforced
// here, and a body counts only when it arrived whole.
#include <QByteArray>
#include <QByteArrayView>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <functional>

class QNetworkAccessManager;
class QNetworkReply;

namespace tvx {

enum class HttpOutcome {
  Answered,       // a whole answer arrived; see `code`
  NotAllowed,     // the address was refused before connecting (scheme, or http beyond loopback)
  ConnectFailed,  // refused, unreachable, name not found, or no connection within the limit
  TlsFailed,      // the certificate or the handshake failed
  TimedOut,       // the whole request took longer than its limit, or fell below the minimum rate
  Stalled,        // nothing arrived for longer than the no-progress limit
  TooLarge,       // the announced or received length passed the caller's limit
  Incomplete,     // the connection ended before the announced length, or no length was sent
                  // where one was required
  Cancelled,      // cancel() was called
  SinkFailed,     // the caller's sink refused the bytes
  Failed,         // any other network or protocol error
};

struct HttpLimits {
  int connectMs = 15000;    // until the request is sent over an established connection
  int stallMs = 30000;      // longest wait without a byte
  int totalMs = 0;          // the whole request; 0 for none
  qint64 maxBytes = 65536;  // the body, announced or received
  // Refuse a 2xx body without Content-Length: only then is a cut-off answer always told from a
  // whole one (the network layer does not reliably report a chunked body cut short).
  bool requireLength = false;
  // Fewer body bytes than this per second over any window of `rateWindowMs` once connected
  // ends the request as TimedOut; 0 for no minimum.
  qint64 minBytesPerSecond = 0;
  int rateWindowMs = 30000;
};

struct HttpResult {
  HttpOutcome outcome = HttpOutcome::Failed;
  int code = 0;         // HTTP status when an answer arrived
  qint64 received = 0;  // body bytes handed to the sink
  QString detail;       // the network layer's words, for logs
  bool succeeded() const { return outcome == HttpOutcome::Answered && code >= 200 && code < 300; }
};

class Http : public QObject {
  Q_OBJECT

 public:
  // Body bytes of a 2xx answer, in order; false stops the request (SinkFailed).
  using Sink = std::function<bool(QByteArrayView)>;
  // Bytes received and the announced total (-1 when unknown), at most every ~30 ms and once at
  // the start and the end.
  using Progress = std::function<void(qint64 received, qint64 total)>;

  static constexpr int kProgressIntervalMs = 30;

  explicit Http(QObject* parent = nullptr);
  ~Http() override;

  // Whether a request to `url` may be made at all: https anywhere, http to a loopback address.
  static bool allowed(const QUrl& url);

  // Blocks in a local event loop until the answer, a failure or cancel().
  HttpResult get(const QUrl& url, const HttpLimits& limits, const Sink& sink,
                 const Progress& progress = {});
  // Convenience: the whole body of a 2xx answer into `body`.
  HttpResult get(const QUrl& url, const HttpLimits& limits, QByteArray& body);

  // Ends the running request (safe from any slot run by its event loop); a later get() runs.
  void cancel();
  bool running() const { return !reply_.isNull(); }

 private:
  QNetworkAccessManager* manager_;
  QPointer<QNetworkReply> reply_;
  bool cancelled_ = false;
};

}  // namespace tvx
