/*
 * Performs one HTTP GET at a time synchronously, by running a local event loop inside get until
 * the reply finishes. Limits on connect time, stalls, total time, minimum rate and size are
 * enforced by timers and reply signal handlers. All of them go through stop(), which records the
 * first outcome and aborts the reply. If nothing decided the outcome, it is worked out after the
 * loop from the status code, the byte counts and the network error. cancel() aborts the running
 * reply through reply_, and the QByteArray overload gathers the body into a buffer.
 */
#include "platform/http.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTimer>

#include <algorithm>

namespace tvx {
namespace {

bool isSuccess(int code) {
  return code >= 200 && code < 300;
}

// What the network layer may hold for us unread: without a bound its thread reads an endless
// body faster than the limit below is checked, and memory grows until the request ends.
constexpr qint64 kReadBufferBytes = 256 * 1024;

QNetworkRequest makeRequest(const QUrl& url) {
  QNetworkRequest request(url);
  request.setRawHeader("User-Agent", "Mozilla/3.0 (compatible; Indy Library)");
  request.setRawHeader("Accept", "text/html, */*");
  // Without this the network layer asks for gzip and inflates it, and the body no longer
  // matches the announced length.
  request.setRawHeader("Accept-Encoding", "identity");
  // Redirects are not followed: a 3xx comes back as an Answered result with its code, so an
  // address that allowed() never checked is never fetched.
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                       QNetworkRequest::ManualRedirectPolicy);
  request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
  // Both the cache load and save settings make every request go to the network and leave no copy
  // behind.
  request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
  request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
  if (url.scheme() == QLatin1String("https")) {
    QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
    ssl.setPeerVerifyMode(QSslSocket::VerifyPeer);
    request.setSslConfiguration(ssl);
  }
  return request;
}

// What a network error means when the request itself did not decide the outcome.
HttpOutcome outcomeOfError(QNetworkReply::NetworkError error, bool connected, int code) {
  switch (error) {
    case QNetworkReply::SslHandshakeFailedError:
      return HttpOutcome::TlsFailed;
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::UnknownNetworkError:
      // These errors mean ConnectFailed only before any connection was made. After one, they fall
      // through to the status check below.
      if (!connected)
        return HttpOutcome::ConnectFailed;
      break;
    case QNetworkReply::RemoteHostClosedError:
      if (!connected)
        return HttpOutcome::ConnectFailed;
      break;
    default:
      break;
  }
  // An error after 2xx headers means a truncated body (Incomplete). With no status seen, the code
  // stays 0 and the result is Failed.
  return isSuccess(code) ? HttpOutcome::Incomplete : HttpOutcome::Failed;
}

}  // namespace

Http::Http(QObject* parent) : QObject(parent), manager_(new QNetworkAccessManager(this)) {
  // With no proxy, the connection goes straight to the host that allowed() checked.
  manager_->setProxy(QNetworkProxy::NoProxy);
  manager_->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
  manager_->setStrictTransportSecurityEnabled(false);
}

Http::~Http() {
  cancel();
}

bool Http::allowed(const QUrl& url) {
  if (!url.isValid() || url.host().isEmpty())
    return false;
  const QString scheme = url.scheme().toLower();
  if (scheme == QLatin1String("https"))
    return true;
  if (scheme != QLatin1String("http"))
    return false;
  // Literal addresses only: a name could be made to resolve anywhere.
  const QHostAddress address(url.host());
  return !address.isNull() && address.isLoopback();
}

HttpResult Http::get(const QUrl& url, const HttpLimits& limits, const Sink& sink,
                     const Progress& progress) {
  HttpResult result;
  if (!allowed(url)) {
    result.outcome = HttpOutcome::NotAllowed;
    result.detail = QStringLiteral("address not allowed");
    return result;
  }
  // A second get while one runs, for example one made from a sink during the loop, returns at once
  // with the result's default outcome.
  if (running()) {
    result.detail = QStringLiteral("a request is already running");
    return result;
  }
  // Clears a cancel left over from an earlier request, or from a call made when nothing was
  // running.
  cancelled_ = false;

  QNetworkReply* reply = manager_->get(makeRequest(url));
  reply->setReadBufferSize(kReadBufferBytes);
  reply_ = reply;
  QEventLoop loop;
  bool decided = false;  // the outcome was set here, not by the network layer
  bool connected = false;
  bool headersSeen = false;
  qint64 total = -1;
  qint64 dropped = 0;  // body bytes of an answer other than 2xx
  QElapsedTimer sinceProgress;

  // The first decision wins; every later timer or handler returns here without effect. abort()
  // ends the reply, which emits finished and quits the loop.
  auto stop = [&](HttpOutcome outcome, const QString& detail) {
    if (decided)
      return;
    decided = true;
    result.outcome = outcome;
    result.detail = detail;
    reply->abort();
  };
  // Reports at most once per kProgressIntervalMs unless forced. The first call always reports,
  // because the timer is not yet valid.
  auto report = [&](bool force) {
    if (!progress)
      return;
    if (force || !sinceProgress.isValid() || sinceProgress.elapsed() >= kProgressIntervalMs) {
      progress(result.received, total);
      sinceProgress.start();
    }
  };

  QTimer connectTimer, stallTimer, totalTimer, rateTimer;
  for (QTimer* t : {&connectTimer, &stallTimer, &totalTimer})
    t->setSingleShot(true);
  // Bytes of the body and of a dropped answer together at the last look at the rate.
  qint64 atLastLook = 0;
  connect(&rateTimer, &QTimer::timeout, this, [&] {
    // Dropped error-page bytes count too, so a slow non-2xx body also trips the rate limit.
    const qint64 now = result.received + dropped;
    // For example, 1000 bytes per second over a 5000 ms window wants 5000 bytes. At 100 bytes per
    // second over 5 ms the result rounds to 0, and the max with 1 still fails a window with no
    // progress at all.
    const qint64 wanted = limits.minBytesPerSecond * limits.rateWindowMs / 1000;
    if (now - atLastLook < std::max<qint64>(wanted, 1))
      stop(HttpOutcome::TimedOut, QStringLiteral("slower than the minimum rate"));
    atLastLook = now;
  });
  connect(&connectTimer, &QTimer::timeout, this, [&] {
    stop(HttpOutcome::ConnectFailed, QStringLiteral("no connection within the time limit"));
  });
  connect(&stallTimer, &QTimer::timeout, this,
          [&] { stop(HttpOutcome::Stalled, QStringLiteral("no data within the time limit")); });
  connect(&totalTimer, &QTimer::timeout, this,
          [&] { stop(HttpOutcome::TimedOut, QStringLiteral("the request took too long")); });

  auto startRate = [&] {
    if (limits.minBytesPerSecond > 0 && limits.rateWindowMs > 0 && !rateTimer.isActive())
      rateTimer.start(limits.rateWindowMs);
  };
  // The first sign of a connection swaps the connect limit for the stall limit and starts the rate
  // checks.
  connect(reply, &QNetworkReply::requestSent, this, [&] {
    if (connected)
      return;
    connected = true;
    connectTimer.stop();
    stallTimer.start(limits.stallMs);
    startRate();
  });
  // metaDataChanged may fire more than once, and the status attribute is valid only once headers
  // arrive. headersSeen makes the handling run once.
  connect(reply, &QNetworkReply::metaDataChanged, this, [&] {
    if (headersSeen || decided)
      return;
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid())
      return;
    headersSeen = true;
    connected = true;
    connectTimer.stop();
    stallTimer.start(limits.stallMs);
    startRate();
    result.code = status.toInt();
    if (!isSuccess(result.code))
      return;  // a redirect or an error page: its body is read within the limits and dropped
    const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
    if (length.isValid())
      total = length.toLongLong();
    if (total < 0 && limits.requireLength) {
      stop(HttpOutcome::Incomplete, QStringLiteral("no length announced"));
      return;
    }
    // An announced length of 10 MB against a 5 MB limit fails before any body is read.
    if (total > limits.maxBytes) {
      stop(HttpOutcome::TooLarge, QStringLiteral("announced length beyond the limit"));
      return;
    }
    report(true);
  });
  auto onData = [&] {
    // Data arriving before the headers stays buffered. A later readyRead, or the read after the
    // loop, picks it up.
    if (decided || !headersSeen)
      return;
    stallTimer.start(limits.stallMs);
    const QByteArray bytes = reply->readAll();
    if (!isSuccess(result.code)) {
      dropped += bytes.size();
      if (dropped > limits.maxBytes)
        stop(HttpOutcome::TooLarge, QStringLiteral("more data than allowed"));
      return;
    }
    // The check comes before the sink, so the sink never receives bytes beyond either limit. With
    // total 100, 90 received and a 20-byte chunk, 110 exceeds 100 and the result is TooLarge.
    if (result.received + bytes.size() > limits.maxBytes ||
        (total >= 0 && result.received + bytes.size() > total)) {
      stop(HttpOutcome::TooLarge, QStringLiteral("more data than allowed"));
      return;
    }
    if (sink && !sink(bytes)) {
      stop(HttpOutcome::SinkFailed, QStringLiteral("the data could not be stored"));
      return;
    }
    result.received += bytes.size();
    report(false);
  };
  connect(reply, &QNetworkReply::readyRead, this, onData);
  // Counts what arrived, read or not, so the limit holds before the bytes are handed on.
  connect(reply, &QNetworkReply::downloadProgress, this, [&](qint64 arrived, qint64) {
    if (!decided && headersSeen && arrived > limits.maxBytes)
      stop(HttpOutcome::TooLarge, QStringLiteral("more data than allowed"));
  });
  connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);

  connectTimer.start(limits.connectMs);
  if (limits.totalMs > 0)
    totalTimer.start(limits.totalMs);
  // Timers and reply signals fire inside this nested loop, and so do other pending events of the
  // application.
  loop.exec();

  // Whatever is left in the buffer when the reply ended cleanly.
  if (reply->error() == QNetworkReply::NoError && reply->bytesAvailable() > 0)
    onData();

  // A cancel overrides any outcome stop() had already chosen.
  if (cancelled_) {
    result.outcome = HttpOutcome::Cancelled;
    result.detail = QStringLiteral("cancelled");
  } else if (!decided) {
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (status.isValid())
      result.code = status.toInt();
    // For example, a 404 whose connection dropped mid-body still ends as Answered with code 404.
    if (headersSeen && !isSuccess(result.code)) {
      // The status is the answer, whatever became of its body.
      result.outcome = HttpOutcome::Answered;
    } else if (reply->error() == QNetworkReply::NoError) {
      // An announced 1000 bytes with 800 received and no error gives Incomplete.
      if (isSuccess(result.code) && total >= 0 && result.received != total)
        result.outcome = HttpOutcome::Incomplete;
      else
        result.outcome = HttpOutcome::Answered;
    } else {
      result.outcome = outcomeOfError(reply->error(), connected || headersSeen, result.code);
      result.detail = reply->errorString();
    }
  }
  // A final forced report carries the complete byte count.
  if (result.outcome == HttpOutcome::Answered && isSuccess(result.code))
    report(true);

  // The handlers capture locals of this call by reference, so they must not fire once it returns.
  reply->disconnect(this);
  reply_.clear();
  // deleteLater rather than delete, because the reply may still have queued events.
  reply->deleteLater();
  return result;
}

HttpResult Http::get(const QUrl& url, const HttpLimits& limits, QByteArray& body) {
  // The buffer holds only this call's bytes; after a failure it keeps whatever part arrived.
  body.clear();
  return get(url, limits, [&body](QByteArrayView bytes) {
    body.append(bytes);
    return true;
  });
}

void Http::cancel() {
  // The flag is set even when no request is running; the next get clears it before starting.
  cancelled_ = true;
  if (reply_)
    reply_->abort();
}

}  // namespace tvx
