#pragma once
// What the tests of the real installer package share: a fixture that needs the package and
// waits for the install run, and an update server whose answers a test sets.
#include "setup/tests/package_sandbox.h"

#include "platform/tests/http_test_server.h"
#include "platform/tests/test_env.h"

#include <gtest/gtest.h>

namespace tvx::test {

// A tracker answer offering every product a newer version, as "pack.zip".
inline constexpr char kNewerVersion[] = "retorno=9.0.0.0&pack.zip&1 kb'";

// A test of the real package: failed when it is not built, skipped while the stub carries no
// install run.
class PackageFixture : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ensureApplication<QCoreApplication>(); }
  void SetUp() override {
    ASSERT_TRUE(QFileInfo(kPackage).isExecutable()) << "the package is not built";
    if (!kInstallRunBuilt)
      GTEST_SKIP() << "the install run is not built yet";
  }
};

// One of the updater's test packages, as the server sends it.
inline HttpAnswer UpdatePackage(const char* fixture) {
  return Answer(200,
                ReadAll(QStringLiteral(TVX_SOURCE_DIR "/maintenance/update/tests/data/") + fixture),
                "Content-Type: application/zip\r\n");
}

// The update server: its tracker answers `tracker`, its download `package`.
class UpdateServer {
 public:
  explicit UpdateServer(QByteArray trackerAnswer = kNewerVersion,
                        HttpAnswer packageAnswer = UpdatePackage("good.zip"))
      : tracker(std::move(trackerAnswer)),
        package(std::move(packageAnswer)),
        server_([this](const QByteArray& target) {
          ++requests;
          const QByteArray path = target.split('?').first();
          if (path == "/site/tracker2.php")
            return Answer(200, "<html><body>" + tracker + "</body></html>");
          if (path == "/site/email.php")
            return Answer(200, "ok");
          if (path == "/atualizacao/pack.zip") {
            ++packageRequests;
            return package;
          }
          return Answer(404, "<html>not found</html>");
        }) {}
  QString base() const { return QString::fromLatin1(server_.base()); }

  QByteArray tracker;
  HttpAnswer package;
  int packageRequests = 0;
  int requests = 0;  // of any kind

 private:
  HttpTestServer server_;
};

}  // namespace tvx::test
