// The real tvxupdate --silent, run from an update folder as the installer leaves it, against a
// server in this test.
#include "maintenance/update/tests/update_test_env.h"

#include "engine/message_numbers.h"
#include "setup/common/setup_language.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QProcess>

namespace tvx::update {
namespace {

using test::UpdateTestEnv;
using test::ZipAnswer;

const QString kProduct = "Tarvix CAD";

class UpdateProgramTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { test::ensureApplication<QCoreApplication>(); }

  // The updater and its texts in the update folder, as the installer places them.
  static QString placeUpdater(UpdateTestEnv& t) {
    // A per-user install: the machine root cannot be written (even by root), being below a file.
    test::writeFile(t.env.path("not-a-folder"), "x");
    ::setenv("XDG_CONFIG_DIRS", QFile::encodeName(t.env.path("not-a-folder/xdg")).constData(), 1);
    const QString folder = t.env.path("home/.local/share/tarvix/programs/Update");
    QDir().mkpath(folder);
    QFile::copy(TVX_DIST_DIR "/tvxupdate", folder + "/tvxupdate");
    QFile::copy(TVX_DIST_DIR "/InstRecENG.lce", folder + "/instlng.lce");
    return folder + "/tvxupdate";
  }

  struct Ran {
    int exitCode = -1;
    QStringList lines;
    QStringList errors;  // standard error
  };
  // Runs the program while this test keeps serving its requests.
  static Ran runSilently(const QString& program) {
    QProcess p;
    p.setProgram(program);
    p.setArguments({"--silent"});
    p.start();
    QElapsedTimer clock;
    clock.start();
    while (p.state() != QProcess::NotRunning && clock.elapsed() < 15000)
      QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    if (p.state() != QProcess::NotRunning) {
      p.kill();
      p.waitForFinished();
    }
    Ran r;
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.lines = QString::fromUtf8(p.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    r.errors = QString::fromUtf8(p.readAllStandardError()).split('\n', Qt::SkipEmptyParts);
    return r;
  }

  static QString text(int number) {
    setup::CurrentSetupLanguage() = {QStringLiteral(TVX_DIST_DIR),
                                     QStringLiteral("InstRecENG.lce")};
    return setup::ReadLanguageText(number);
  }
};

TEST_F(UpdateProgramTest, SilentRunsNewerTruncatedAndServerDown) {
  UpdateTestEnv t;
  const QString folder = t.install(kProduct, 7, "2.0.4.3");
  const QString program = placeUpdater(t);
  const auto before = test::Snapshot(folder);
  t.trackerAnswers["7"] = "retorno=2.0.5.0&pack205.zip&1 kb'";

  {
    SCOPED_TRACE("truncated");
    test::HttpAnswer truncated = ZipAnswer("good.zip");
    truncated.bytes.chop(10);
    t.packages["/atualizacao/pack205.zip"] = truncated;
    const Ran r = runSilently(program);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(
        r.lines.contains(kProduct + "\t2.0.4.3\t2.0.5.0\t" + text(message::installer::kError)))
        << r.lines.join("|").toStdString();
    EXPECT_TRUE(r.lines.contains(text(message::installer::kUpdateIncompleteLine1) + " " +
                                 text(message::installer::kUpdateIncompleteLine2)));
    EXPECT_EQ(test::Snapshot(folder), before);
    EXPECT_EQ(t.version(kProduct), "2.0.4.3");
  }
  {
    SCOPED_TRACE("newer");
    t.packages["/atualizacao/pack205.zip"] = ZipAnswer("good.zip");
    const Ran r = runSilently(program);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_TRUE(
        r.lines.contains(kProduct + "\t2.0.4.3\t2.0.5.0\t" + text(message::installer::kUpdated)))
        << r.lines.join("|").toStdString();
    EXPECT_TRUE(r.lines.contains(text(message::installer::kUpdateDone) + "!"));
    EXPECT_EQ(test::readFile(folder + "a.txt"), "new a\n");
    EXPECT_EQ(t.version(kProduct), "2.0.5.0");
    EXPECT_EQ(t.requestsFor("/site/email.php"), 1);
  }
  {
    SCOPED_TRACE("server down");
    const auto updated = test::Snapshot(folder);
    t.server.reset();
    const Ran r = runSilently(program);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.lines.contains(text(message::installer::kCannotConnect)))
        << r.lines.join("|").toStdString();
    EXPECT_EQ(test::Snapshot(folder), updated);
  }
}

// Placed and recorded, but the added files could not go into the install log: the product is
// updated, the failed step is named on standard error, and the run ends in failure.
TEST_F(UpdateProgramTest, SilentRunNamesAnInstallLogThatCannotTakeTheAddedFiles) {
  UpdateTestEnv t;
  const QString folder = t.install(kProduct, 7, "2.0.4.3");
  const QString program = placeUpdater(t);
  const QString log = folder + kProduct + ".ini";
  ASSERT_TRUE(QFile::remove(log));
  ASSERT_TRUE(QDir().mkpath(log));
  t.trackerAnswers["7"] = "retorno=2.0.5.0&pack205.zip&1 kb'";
  t.packages["/atualizacao/pack205.zip"] = ZipAnswer("good.zip");
  const Ran r = runSilently(program);
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_TRUE(
      r.lines.contains(kProduct + "\t2.0.4.3\t2.0.5.0\t" + text(message::installer::kUpdated)))
      << r.lines.join("|").toStdString();
  EXPECT_EQ(r.errors, QStringList({"tvxupdate: " + kProduct + ": " +
                                   text(message::installer::kCannotUpdate) + " (install log)"}));
  EXPECT_EQ(test::readFile(folder + "a.txt"), "new a\n");
  EXPECT_EQ(test::readFile(folder + "Help/new/guide.txt"), "guide\n");
  EXPECT_EQ(t.version(kProduct), "2.0.5.0");
  EXPECT_TRUE(QFileInfo(log).isDir());
  EXPECT_FALSE(QFileInfo::exists(folder + ".tvxupdate"));
}

TEST_F(UpdateProgramTest, WithoutItsTextsTheUpdaterStillReachesTheServer) {
  UpdateTestEnv t;
  const QString folder = t.install(kProduct, 7, "2.0.4.3");
  const QString program = placeUpdater(t);
  QFile::remove(QFileInfo(program).path() + "/instlng.lce");
  t.trackerAnswers["7"] = "retorno=2.0.5.0&pack205.zip&1 kb'";
  t.packages["/atualizacao/pack205.zip"] = ZipAnswer("good.zip");
  const Ran r = runSilently(program);
  EXPECT_EQ(r.exitCode, 0) << r.lines.join("|").toStdString();
  EXPECT_EQ(t.version(kProduct), "2.0.5.0");
  EXPECT_EQ(test::readFile(folder + "a.txt"), "new a\n");
}

}  // namespace
}  // namespace tvx::update
