// The setup stub carrying payloads it must not install: each ends at start-up with nothing
// written, and a damaged entry met while extracting fails the run with a log of what exists.
#include "setup/tests/package_sandbox.h"

#include <gtest/gtest.h>

#include "maintenance/update/tests/folder_snapshot.h"
#include "platform/ini_file.h"
#include "platform/tests/test_env.h"
#include "platform/tests/zip_maker.h"
#include "setup/common/install_log.h"

#include <QDirIterator>

#include <cstring>
#include <functional>
#include <set>

namespace tvx::setup {
namespace {

using test::Sandbox;
using test::ZipItem;

const QString kDist = QStringLiteral(TVX_DIST_DIR);

class PackageHostile : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    test::ensureApplication<QCoreApplication>();
    packages_ = new QTemporaryDir;
  }
  static void TearDownTestSuite() {
    delete packages_;
    packages_ = nullptr;
  }
  void SetUp() override {
    ASSERT_TRUE(QFileInfo(test::kStub).isExecutable()) << "the stub is not built";
  }

  // The stub followed by `zip`, beside the sandboxes, not inside one.
  static QString Package(const QString& name, const QByteArray& zip) {
    const QString path = packages_->filePath(name);
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(test::ReadAll(test::kStub) + zip);
    f.close();
    f.setPermissions(f.permissions() | QFile::ExeOwner);
    return path;
  }

  static QTemporaryDir* packages_;
};
QTemporaryDir* PackageHostile::packages_ = nullptr;

// The shipped rules and texts beside each hostile entry, so only that entry is wrong.
std::vector<ZipItem> WithRules(std::vector<ZipItem> items) {
  items.insert(items.begin(),
               {ZipItem("defregtvx.ini", test::ReadAll(kDist + "/defregtvx.ini")),
                ZipItem("InstRecENG.lce", test::ReadAll(kDist + "/InstRecENG.lce"))});
  return items;
}

TEST_F(PackageHostile, UnsafePayloadsEndTheStartUpWithNothingWritten) {
  struct Case {
    const char* name;
    std::function<QByteArray(const Sandbox&)> payload;  // empty: the stub alone
  };
  const Case cases[] = {
      {"stub alone", nullptr},
      {"parent folder",
       [](const Sandbox&) { return test::MakeZip(WithRules({ZipItem("../escape.txt", "x")})); }},
      {"absolute path",
       [](const Sandbox& box) {
         return test::MakeZip(
             WithRules({ZipItem(QFile::encodeName(box.path("home/planted")), "x")}));
       }},
      {"link then a file through it",
       [](const Sandbox& box) {
         return test::MakeZip(
             WithRules({ZipItem("link", QFile::encodeName(box.path("home")), 0120777),
                        ZipItem("link/planted", "x")}));
       }},
      {"backslashes",
       [](const Sandbox&) { return test::MakeZip(WithRules({ZipItem("a\\..\\..\\x", "x")})); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Sandbox box(false);
    const QString package =
        c.payload ? Package(QString::fromUtf8(c.name), c.payload(box)) : test::kStub;
    const auto before = test::Snapshot(box.root());
    const test::ProcessResult r = Sandbox::Run(package, {"--unattended"});
    EXPECT_EQ(r.code, 2) << r.err.toStdString();
    EXPECT_FALSE(r.err.isEmpty());
    EXPECT_EQ(test::Snapshot(box.root()), before);
  }
}

}  // namespace
}  // namespace tvx::setup
