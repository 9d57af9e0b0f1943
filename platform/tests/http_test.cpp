/*
 * Runs Http::get against local test servers that answer with scripted bytes. The tests check which
 * addresses are allowed, how each kind of answer maps to an HttpOutcome, a status code and a
 * stored body, and the limits on size, time, rate and required length. They also check the request
 * headers that are sent, progress reports, cancelling and sink failure through the callback form
 * of get, and TLS verification with certificates made for the test. Each case makes a new Http and
 * server, so cases share nothing except the default TLS configuration that Trust changes for a
 * while.
 */
#include "platform/http.h"

#include "platform/tests/http_test_server.h"
#include "platform/tests/test_certificate.h"
#include "platform/tests/test_env.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QTemporaryDir>

#include <vector>

namespace tvx {
namespace {

using test::Answer;
using test::HttpAnswer;
using test::HttpTestServer;
using test::MakeCertificate;
using test::TestCertificate;
using test::TlsServer;

class HttpTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { test::ensureApplication<QCoreApplication>(); }

  // A 4096-byte cap, so the 5000-byte bodies and endless streams overflow, and two-second waits,
  // so hung cases fail quickly.
  static HttpLimits shortLimits() {
    HttpLimits l;
    l.connectMs = 2000;
    l.stallMs = 2000;
    l.maxBytes = 4096;
    return l;
  }
};

// Plain http is allowed only to a literal loopback address; "localhost" is a name and is refused.
// Schemes other than http and https are refused, and so is https without a host.
TEST_F(HttpTest, AllowsHttpsAnywhereAndHttpOnlyToLiteralLoopbackAddresses) {
  const struct {
    const char* url;
    bool allowed;
  } cases[] = {
      {"https://www.tarvix.com/site/x", true},
      {"http://127.0.0.1:8080/x", true},
      {"http://127.0.0.2/x", true},
      {"http://[::1]:80/x", true},
      {"http://10.0.0.1/x", false},
      {"http://192.0.2.1/x", false},
      {"http://localhost/x", false},
      {"http://www.tarvix.com/x", false},
      {"ftp://127.0.0.1/x", false},
      {"file:///etc/passwd", false},
      {"https:///nohost", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Http::allowed(QUrl(QString::fromLatin1(c.url))), c.allowed) << c.url;
}

// Code 0 shows no answer was read: the refusal comes before any connection.
TEST_F(HttpTest, PlainHttpBeyondLoopbackIsRefusedBeforeConnecting) {
  Http http;
  QByteArray body;
  const HttpResult r = http.get(QUrl("http://192.0.2.1:9/x"), shortLimits(), body);
  EXPECT_EQ(r.outcome, HttpOutcome::NotAllowed);
  EXPECT_EQ(r.code, 0);
}

TEST_F(HttpTest, AnswersAndFailuresOfAPlainServer) {
  const QByteArray body(1000, 'a');
  // A body that never ends, in chunks or not, answered or as an error page.
  const QByteArray chunk = "1000\r\n" + QByteArray(4096, 'c') + "\r\n";
  auto endless = [&](const QByteArray& head, const QByteArray& piece) {
    return HttpAnswer{head, false, 0, false, 1, piece};
  };
  // Expected bodies are empty for the 302, 404 and 500 answers, so the text of non-200 answers is
  // not stored.
  const struct {
    const char* name;
    HttpAnswer answer;
    HttpOutcome outcome;
    int code;
    QByteArray body;
  } cases[] = {
      {"whole", Answer(200, body), HttpOutcome::Answered, 200, body},
      {"no length, clean end", Answer(200, body, {}, false), HttpOutcome::Answered, 200, body},
      {"chunked",
       {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabc\r\n2\r\nde\r\n0\r\n\r\n"},
       HttpOutcome::Answered,
       200,
       "abcde"},
      {"truncated",
       {"HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nonly this"},
       HttpOutcome::Incomplete,
       200,
       "only this"},
      {"announced too large", Answer(200, QByteArray(5000, 'b')), HttpOutcome::TooLarge, 200, {}},
      {"too large without length",
       Answer(200, QByteArray(5000, 'b'), {}, false),
       HttpOutcome::TooLarge,
       200,
       {}},
      {"endless chunked",
       endless("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n", chunk),
       HttpOutcome::TooLarge,
       200,
       {}},
      {"endless without length",
       endless("HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n", QByteArray(4096, 'e')),
       HttpOutcome::TooLarge,
       200,
       {}},
      {"endless chunked error page",
       endless("HTTP/1.1 500 X\r\nTransfer-Encoding: chunked\r\n\r\n", chunk),
       HttpOutcome::TooLarge,
       500,
       {}},
      {"redirect is an answer",
       Answer(302, "moved", "Location: http://127.0.0.2:1/x\r\n"),
       HttpOutcome::Answered,
       302,
       {}},
      {"not found", Answer(404, "<html>no</html>"), HttpOutcome::Answered, 404, {}},
      {"server error", Answer(500, "oops"), HttpOutcome::Answered, 500, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets a new server, so targets and lastHead belong to that case alone.
    HttpTestServer server([&](const QByteArray&) { return c.answer; });
    Http http;
    QByteArray got;
    const HttpResult r = http.get(QUrl(server.base() + "/p?a=1"), shortLimits(), got);
    EXPECT_EQ(r.outcome, c.outcome) << r.detail.toStdString();
    EXPECT_EQ(r.code, c.code);
    // Answered cases are compared in full; failed ones only where some body should remain, as in
    // "truncated", which keeps the 9 bytes that arrived out of 100 announced.
    if (c.outcome == HttpOutcome::Answered || !c.body.isEmpty()) {
      EXPECT_EQ(got, c.body);
    }
    // Success needs both an answer and code 200; a 302, 404 or 500 is answered but not succeeded.
    EXPECT_EQ(r.succeeded(), c.outcome == HttpOutcome::Answered && c.code == 200);
    // Only the address asked for: a redirect is never followed. (Qt may send the request
    // again when it sees the connection close before it reads the answer, as a loaded machine
    // lets it.)
    EXPECT_FALSE(server.targets.isEmpty());
    for (const QByteArray& target : server.targets)
      EXPECT_EQ(target, "/p?a=1");
  }
}

TEST_F(HttpTest, ABodyWithoutLengthIsRefusedWhereALengthIsRequired) {
  HttpLimits limits = shortLimits();
  limits.requireLength = true;
  // Three bodies without a Content-Length: an unframed one, a complete chunked one and a cut-off
  // chunked one. Each ends Incomplete with nothing stored.
  for (const HttpAnswer& a :
       {Answer(200, "abc", {}, false),
        HttpAnswer{"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabc\r\n0\r\n\r\n"},
        HttpAnswer{"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nab"}}) {
    HttpTestServer server([&](const QByteArray&) { return a; });
    Http http;
    QByteArray got;
    EXPECT_EQ(http.get(QUrl(server.base() + "/"), limits, got).outcome, HttpOutcome::Incomplete);
    EXPECT_TRUE(got.isEmpty());
  }
  // The same body with its length announced succeeds, so the refusal is about framing alone.
  HttpTestServer server([](const QByteArray&) { return Answer(200, "abc"); });
  Http http;
  QByteArray got;
  EXPECT_TRUE(http.get(QUrl(server.base() + "/"), limits, got).succeeded());
  EXPECT_EQ(got, "abc");
}

TEST_F(HttpTest, SendsTheClientHeadersAndNoProxyOrCompressionRequest) {
  HttpTestServer server([](const QByteArray&) { return Answer(200, "x"); });
  Http http;
  QByteArray got;
  ASSERT_TRUE(http.get(QUrl(server.base() + "/"), shortLimits(), got).succeeded());
  // Lowercased because header names and these values are compared without regard to case.
  const QByteArray head = server.lastHead.toLower();
  EXPECT_TRUE(head.contains("user-agent: mozilla/3.0 (compatible; indy library)")) << head.data();
  EXPECT_TRUE(head.contains("accept: text/html, */*"));
  EXPECT_TRUE(head.contains("accept-encoding: identity"));
  EXPECT_FALSE(head.contains("proxy"));
}

TEST_F(HttpTest, TimeLimits) {
  HttpLimits limits = shortLimits();
  limits.connectMs = 300;
  limits.stallMs = 300;
  {
    SCOPED_TRACE("connected, nothing answered");
    // The server accepts the connection but sends nothing, so the stall limit ends the request.
    HttpTestServer server([](const QByteArray&) { return HttpAnswer{{}, false, 0, true}; });
    Http http;
    QByteArray got;
    EXPECT_EQ(http.get(QUrl(server.base() + "/"), limits, got).outcome, HttpOutcome::Stalled);
  }
  {
    SCOPED_TRACE("headers, then the body stops");
    // Ten bytes are announced and three are sent, then nothing more, so the stall limit applies
    // during the body too.
    HttpAnswer a{"HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nabc", false};
    HttpTestServer server([&](const QByteArray&) { return a; });
    Http http;
    QByteArray got;
    EXPECT_EQ(http.get(QUrl(server.base() + "/"), limits, got).outcome, HttpOutcome::Stalled);
  }
  {
    SCOPED_TRACE("a steady trickle past the whole-request limit");
    // 200 bytes in pieces 20 ms apart keep each gap under the 300 ms stall limit; only the
    // whole-request limit of 300 ms can end the request.
    HttpAnswer a = Answer(200, QByteArray(200, 'c'));
    a.trickleMs = 20;
    HttpTestServer server([&](const QByteArray&) { return a; });
    Http http;
    QByteArray got;
    limits.totalMs = 300;
    EXPECT_EQ(http.get(QUrl(server.base() + "/"), limits, got).outcome, HttpOutcome::TimedOut);
    // Set back to 0 before the TLS case reuses limits.
    limits.totalMs = 0;
  }
  {
    SCOPED_TRACE("no TLS handshake within the connect limit");
    // A plain server that never answers a TLS hello: the handshake counts against the connect
    // limit and gives ConnectFailed, not Stalled.
    HttpTestServer server([](const QByteArray&) { return HttpAnswer{{}, false, 0, true}; });
    Http http;
    QByteArray got;
    EXPECT_EQ(http.get(QUrl(server.base("https") + "/"), limits, got).outcome,
              HttpOutcome::ConnectFailed);
  }
}

TEST_F(HttpTest, AMinimumRateEndsATrickleButNotASteadyTransfer) {
  const struct {
    const char* name;
    int trickleMs;  // between pieces of `chunk` bytes
    int chunk;
    qint64 minBytesPerSecond;
    HttpOutcome outcome;
  } cases[] = {
      {"one byte a tick, far below the rate", 50, 1, 1000, HttpOutcome::TimedOut},
      {"headers alone slower than the rate", 200, 1, 100, HttpOutcome::TimedOut},
      {"pieces well above the rate", 10, 512, 1000, HttpOutcome::Answered},
      {"no minimum", 5, 8, 0, HttpOutcome::Answered},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    HttpAnswer a = Answer(200, QByteArray(2000, 'r'));
    a.trickleMs = c.trickleMs;
    a.chunk = c.chunk;
    HttpTestServer server([&](const QByteArray&) { return a; });
    HttpLimits limits = shortLimits();
    limits.minBytesPerSecond = c.minBytesPerSecond;
    limits.rateWindowMs = 300;
    Http http;
    QByteArray got;
    const HttpResult r = http.get(QUrl(server.base() + "/"), limits, got);
    EXPECT_EQ(r.outcome, c.outcome) << r.detail.toStdString();
    if (c.outcome == HttpOutcome::Answered) {
      EXPECT_EQ(got.size(), 2000);
    }
  }
}

TEST_F(HttpTest, ConnectionRefused) {
  quint16 port;
  {
    // The probe server closes at the end of the block, so its port is most likely free and the
    // connection is refused.
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    port = probe.serverPort();
  }
  Http http;
  QByteArray got;
  const HttpResult r =
      http.get(QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(port)), shortLimits(), got);
  EXPECT_EQ(r.outcome, HttpOutcome::ConnectFailed);
}

TEST_F(HttpTest, ProgressRunsFromZeroToTheTotalAndCancelStops) {
  HttpLimits limits = shortLimits();
  // 8 << 20 = 8388608, so the 4 << 20 = 4194304-byte body fits under the cap.
  limits.maxBytes = 8 << 20;
  const QByteArray body(4 << 20, 'd');
  HttpTestServer server([&](const QByteArray&) { return Answer(200, body); });
  Http http;
  std::vector<std::pair<qint64, qint64>> seen;
  qint64 stored = 0;
  HttpResult r = http.get(
      QUrl(server.base() + "/"), limits,
      [&](QByteArrayView b) {
        stored += b.size();
        return true;
      },
      [&](qint64 got, qint64 total) { seen.emplace_back(got, total); });
  ASSERT_TRUE(r.succeeded());
  EXPECT_EQ(stored, body.size());
  ASSERT_GE(seen.size(), 2u);
  // The first report is (0, total) and the last is (total, total), which shows the announced
  // length is reported from the start.
  EXPECT_EQ(seen.front(), std::make_pair(qint64(0), qint64(body.size())));
  EXPECT_EQ(seen.back(), std::make_pair(qint64(body.size()), qint64(body.size())));
  for (size_t i = 1; i < seen.size(); ++i)
    EXPECT_LE(seen[i - 1].first, seen[i].first);

  // Cancelled while the body arrives, as a window's close request would.
  r = http.get(QUrl(server.base() + "/"), limits, [&](QByteArrayView) {
    http.cancel();
    return true;
  });
  EXPECT_EQ(r.outcome, HttpOutcome::Cancelled);
  EXPECT_FALSE(http.running());

  // A sink that cannot store ends the request.
  r = http.get(QUrl(server.base() + "/"), limits, [](QByteArrayView) { return false; });
  EXPECT_EQ(r.outcome, HttpOutcome::SinkFailed);
}

// Trusts a certificate for the life of the object, as a system-wide authority would be.
class Trust {
 public:
  // Keeps the previous default configuration and adds the certificate as an authority in the
  // process-wide default.
  explicit Trust(const QSslCertificate& c) : saved_(QSslConfiguration::defaultConfiguration()) {
    QSslConfiguration conf = saved_;
    conf.addCaCertificate(c);
    QSslConfiguration::setDefaultConfiguration(conf);
  }
  // Restores the saved default, so later cases and tests no longer trust the certificate.
  ~Trust() { QSslConfiguration::setDefaultConfiguration(saved_); }

 private:
  QSslConfiguration saved_;
};

TEST_F(HttpTest, HttpsIsVerified) {
  ASSERT_TRUE(QSslSocket::supportsSsl());
  // The right certificate names the literal address the server URL uses; wrongName names only a
  // DNS host, so it can never match 127.0.0.1.
  const TestCertificate right = MakeCertificate("IP:127.0.0.1");
  const TestCertificate wrongName = MakeCertificate("DNS:other.example");
  ASSERT_FALSE(right.certificate.isNull());
  ASSERT_FALSE(wrongName.certificate.isNull());
  auto answer = [](const QByteArray&) { return Answer(200, "secret"); };

  {
    SCOPED_TRACE("untrusted");
    HttpTestServer server(answer, TlsServer(right));
    Http http;
    QByteArray got;
    const HttpResult r = http.get(QUrl(server.base("https") + "/"), shortLimits(), got);
    EXPECT_EQ(r.outcome, HttpOutcome::TlsFailed) << r.detail.toStdString();
    EXPECT_TRUE(got.isEmpty());
    // No request target reached the server, so nothing was sent before verification failed.
    EXPECT_TRUE(server.targets.isEmpty());
  }
  {
    SCOPED_TRACE("trusted, but for another host name");
    // Trusted as an authority but issued for another host, so the host name check alone refuses
    // it.
    Trust trust(wrongName.certificate);
    HttpTestServer server(answer, TlsServer(wrongName));
    Http http;
    QByteArray got;
    const HttpResult r = http.get(QUrl(server.base("https") + "/"), shortLimits(), got);
    EXPECT_EQ(r.outcome, HttpOutcome::TlsFailed) << r.detail.toStdString();
    EXPECT_TRUE(server.targets.isEmpty());
  }
  {
    SCOPED_TRACE("trusted");
    Trust trust(right.certificate);
    HttpTestServer server(answer, TlsServer(right));
    Http http;
    QByteArray got;
    const HttpResult r = http.get(QUrl(server.base("https") + "/ok"), shortLimits(), got);
    EXPECT_TRUE(r.succeeded()) << r.detail.toStdString();
    EXPECT_EQ(got, "secret");
  }
}

}  // namespace
}  // namespace tvx
