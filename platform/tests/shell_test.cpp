/*
 * Tests the desktop-opening helpers with file, https and http URLs routed to a recording object
 * instead of the desktop, so each call's URL can be checked and nothing is launched. It also
 * checks that file type names and icons are worked out from the file name alone.
 */
#include "platform/shell.h"

#include "platform/tests/test_env.h"

#include <gtest/gtest.h>

#include <QDesktopServices>
#include <QGuiApplication>

namespace tvx {
namespace {

// Stands in for the desktop's opener and records what it was asked to open.
class Opener : public QObject {
  Q_OBJECT
 public:
  QList<QUrl> opened;
 public slots:
  // Registered by its name "open" as the handler slot in SetUp, so it must stay a slot with this
  // signature.
  void open(const QUrl& url) { opened << url; }
};

class ShellTest : public ::testing::Test {
 protected:
  // QDesktopServices needs a GUI application object, and one made here is kept for the whole test
  // program.
  static void SetUpTestSuite() { test::ensureApplication<QGuiApplication>(); }
  void SetUp() override {
    for (const char* scheme : {"file", "https", "http"})
      QDesktopServices::setUrlHandler(scheme, &opener, "open");
  }
  // Unregistering matters because the fixture's opener dies with the fixture, and a later handler
  // call must not reach it.
  void TearDown() override {
    for (const char* scheme : {"file", "https", "http"})
      QDesktopServices::unsetUrlHandler(scheme);
  }
  Opener opener;
};

TEST_F(ShellTest, PathsOpenAsFilesWhateverTheyHold) {
  const QString manual = "/opt/tarvix/Help/TarvixCAD_Manual_English.pdf";
  // Spaces and characters that a shell or a URL parser reads specially must come back unchanged as
  // one local file path.
  const QString odd = "/tmp/a b/$(rm -rf x);`id`?#.pdf";
  EXPECT_TRUE(Shell::openFile(manual));
  EXPECT_TRUE(Shell::openFile(odd));
  ASSERT_EQ(opener.opened.size(), 2);
  EXPECT_EQ(opener.opened[0], QUrl::fromLocalFile(manual));
  EXPECT_TRUE(opener.opened[1].isLocalFile());
  EXPECT_EQ(opener.opened[1].toLocalFile(), odd);
  // An empty path fails and reaches no handler, since the size was already checked at two.
  EXPECT_FALSE(Shell::openFile(QString()));
}

TEST_F(ShellTest, WebAddressesOpenAsGiven) {
  EXPECT_TRUE(Shell::openUrl(QUrl("https://www.example.com/")));
  ASSERT_EQ(opener.opened.size(), 1);
  EXPECT_EQ(opener.opened[0], QUrl("https://www.example.com/"));
  EXPECT_FALSE(Shell::openUrl(QUrl()));
}

TEST_F(ShellTest, TypeNamesComeFromTheNameAlone) {
  EXPECT_FALSE(Shell::fileTypeName("t.dxf").isEmpty());
  EXPECT_NE(Shell::fileTypeName("t.dxf"), Shell::fileTypeName("t.pdf"));
  // An unknown extension gives its upper-case form plus " File", and the folder need not exist.
  EXPECT_EQ(Shell::fileTypeName("/no/such/folder/t.zq9"), QString("ZQ9 File"));
  EXPECT_EQ(Shell::fileTypeName("noextension"), QString("File"));
  EXPECT_TRUE(Shell::fileTypeIcon("t.zq9").isNull());
}

}  // namespace
}  // namespace tvx

#include "shell_test.moc"
