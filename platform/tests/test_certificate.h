#pragma once
// A self-signed certificate and a TLS server holding it, for tests of https answers.
#include "platform/tests/test_env.h"

#include <QProcess>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QTemporaryDir>

#include <memory>

namespace tvx::test {

// A self-signed certificate for `altName` (an "IP:" or "DNS:" subject name) made with openssl.
struct TestCertificate {
  QSslCertificate certificate;
  QSslKey key;
};

inline TestCertificate MakeCertificate(const QString& altName) {
  QTemporaryDir dir;
  QProcess p;
  p.start("openssl",
          {"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
           "-days", "2", "-subj", "/CN=tvx test", "-addext", "subjectAltName=" + altName, "-keyout",
           dir.filePath("key.pem"), "-out", dir.filePath("cert.pem")});
  p.waitForFinished(20000);
  TestCertificate t;
  const QList<QSslCertificate> certs = QSslCertificate::fromPath(dir.filePath("cert.pem"));
  if (!certs.isEmpty())
    t.certificate = certs.first();
  t.key = QSslKey(test::readFile(dir.filePath("key.pem")), QSsl::Ec);
  return t;
}

inline std::unique_ptr<QTcpServer> TlsServer(const TestCertificate& t) {
  auto server = std::make_unique<QSslServer>();
  QSslConfiguration conf = QSslConfiguration::defaultConfiguration();
  conf.setLocalCertificate(t.certificate);
  conf.setPrivateKey(t.key);
  conf.setPeerVerifyMode(QSslSocket::VerifyNone);
  server->setSslConfiguration(conf);
  return server;
}

}  // namespace tvx::test
