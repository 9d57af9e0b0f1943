// The real tvxupdate --silent, run from an update folder as the installer leaves it, against a
// server in this test.
#include "maintenance/update/tests/update_test_env.h"

#include "engine/message_numbers.h"
#include "platform/settings_lock.h"
#include "setup/common/setup_language.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QProcess>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

// Declared for posix_spawn in runMeasured, so the child gets this process's environment, including
// the XDG_CONFIG_DIRS that placeUpdater sets.
extern char** environ;

namespace tvx::update {
namespace {

using test::UpdateTestEnv;
using test::ZipAnswer;

// Each test installs this product, and each tab-separated result line the updater prints starts
// with it.
const QString kProduct = "Tarvix CAD";

// Runs the built updater binary as a child process against an UpdateTestEnv. The waits here pump
// QCoreApplication events while the child runs, so the test can keep answering it.
class UpdateProgramTest : public ::testing::Test {
 protected:
  // Both runners call QCoreApplication::processEvents, which needs an application object before
  // any test starts.
  static void SetUpTestSuite() { test::ensureApplication<QCoreApplication>(); }

  // The updater and its texts in the update folder, as the installer places them.
  static QString placeUpdater(UpdateTestEnv& t) {
    // A per-user install: the machine root cannot be written (even by root), being below a file.
    test::writeFile(t.env.path("not-a-folder"), "x");
    ::setenv("XDG_CONFIG_DIRS", QFile::encodeName(t.env.path("not-a-folder/xdg")).constData(), 1);
    // The update folder sits under the environment's home, so the updater finds a per-user install
    // there.
    const QString folder = t.env.path("home/.local/share/tarvix/programs/Update");
    QDir().mkpath(folder);
    QFile::copy(TVX_DIST_DIR "/tvxupdate", folder + "/tvxupdate");
    // The language file is copied under the name instlng.lce.
    // WithoutItsTextsTheUpdaterStillReachesTheServer deletes that copy to run the updater without
    // texts.
    QFile::copy(TVX_DIST_DIR "/InstRecENG.lce", folder + "/instlng.lce");
    return folder + "/tvxupdate";
  }

  // The exit code stays -1 unless the child exited normally. That covers a crash and a kill at the
  // time limit. Output is split on newlines and empty lines are dropped.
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
    // Polls every 10 ms instead of blocking, so queued events are handled while the child talks to
    // the server. It gives up after 15 seconds.
    while (p.state() != QProcess::NotRunning && clock.elapsed() < 15000)
      QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    // A child still running at the limit is killed and reaped. Its exit status is then CrashExit,
    // so r.exitCode becomes -1.
    if (p.state() != QProcess::NotRunning) {
      p.kill();
      p.waitForFinished();
    }
    Ran r;
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    // Output is read only after the child has ended, from what QProcess buffered during the run.
    r.lines = QString::fromUtf8(p.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    r.errors = QString::fromUtf8(p.readAllStandardError()).split('\n', Qt::SkipEmptyParts);
    return r;
  }

  // ru_maxrss, which Linux reports in kilobytes. It stays 0 if the child could not be spawned.
  struct Measured {
    int exitCode = -1;
    QStringList errors;
    long peakKb = 0;  // the program's largest resident size
  };
  // Runs the program as runSilently does, and measures its memory as the kernel counted it.
  static Measured runMeasured(const QString& program, const QString& errorFile) {
    // posix_spawn is used so wait4 can hand back the child's resource usage. Standard output is
    // discarded and standard error goes to errorFile, which is read after the exit.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    const QByteArray errorPath = QFile::encodeName(errorFile);
    posix_spawn_file_actions_addopen(&actions, 2, errorPath.constData(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    QByteArray path = QFile::encodeName(program);
    QByteArray silent = "--silent";
    char* argv[] = {path.data(), silent.data(), nullptr};
    pid_t pid = 0;
    Measured m;
    const int spawned = ::posix_spawn(&pid, path.constData(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    // On a spawn failure m keeps exitCode -1 and peakKb 0, which the caller's EXPECT_GT on peakKb
    // catches.
    if (spawned != 0)
      return m;
    QElapsedTimer clock;
    clock.start();
    rusage usage{};
    int status = 0;
    // WNOHANG keeps the loop pumping events while the child runs. After 120 seconds SIGKILL is
    // sent on each pass until wait4 reaps the child and fills usage.
    while (::wait4(pid, &status, WNOHANG, &usage) != pid) {
      if (clock.elapsed() > 120000)
        ::kill(pid, SIGKILL);
      QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    // A child ended by a signal, including the kill above, yields -1.
    m.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    m.errors = QString::fromUtf8(test::readFile(errorFile)).split('\n', Qt::SkipEmptyParts);
    m.peakKb = usage.ru_maxrss;
    return m;
  }

  // Points the global setup language at the dist folder's InstRecENG.lce and reads one message.
  // The expected lines therefore use the same text the updater prints from its instlng.lce copy.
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
    // Dropping the last 10 bytes leaves a package that cannot be whole. The run must fail without
    // touching the folder.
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
    // A successful update sends exactly one request to email.php.
    EXPECT_EQ(t.requestsFor("/site/email.php"), 1);
  }
  {
    SCOPED_TRACE("server down");
    const auto updated = test::Snapshot(folder);
    // With the server destroyed nothing listens, so the updater's query cannot connect.
    t.server.reset();
    const Ran r = runSilently(program);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.lines.contains(text(message::installer::kCannotConnect)))
        << r.lines.join("|").toStdString();
    // The comparison is against the snapshot taken after the update, not the original one.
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
  // The install log is replaced by a folder of the same name, so the added files cannot be written
  // into it.
  ASSERT_TRUE(QFile::remove(log));
  ASSERT_TRUE(QDir().mkpath(log));
  t.trackerAnswers["7"] = "retorno=2.0.5.0&pack205.zip&1 kb'";
  t.packages["/atualizacao/pack205.zip"] = ZipAnswer("good.zip");
  const Ran r = runSilently(program);
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_TRUE(
      r.lines.contains(kProduct + "\t2.0.4.3\t2.0.5.0\t" + text(message::installer::kUpdated)))
      << r.lines.join("|").toStdString();
  // Standard error holds exactly this one line, with the updater's name, the product, the message
  // and the failed step.
  EXPECT_EQ(r.errors, QStringList({"tvxupdate: " + kProduct + ": " +
                                   text(message::installer::kCannotUpdate) + " (install log)"}));
  EXPECT_EQ(test::readFile(folder + "a.txt"), "new a\n");
  EXPECT_EQ(test::readFile(folder + "Help/new/guide.txt"), "guide\n");
  EXPECT_EQ(t.version(kProduct), "2.0.5.0");
  EXPECT_TRUE(QFileInfo(log).isDir());
  // No work folder named .tvxupdate is left inside the product folder, even though the run failed.
  EXPECT_FALSE(QFileInfo::exists(folder + ".tvxupdate"));
}

// A server that never ends its answer, in chunks or plain, to the query or to the download:
// the updater stops at the limit with its memory near it, and says why.
TEST_F(UpdateProgramTest, AnEndlessAnswerEndsAtTheLimitWithMemoryBounded) {
  // The chunk size is hexadecimal: 10000 is 65536, the length of the payload. Each piece is a
  // valid chunk, and no terminating zero-size chunk ever follows.
  const QByteArray chunk = "10000\r\n" + QByteArray(65536, 'c') + "\r\n";
  auto endless = [](const QByteArray& head, const QByteArray& piece) {
    return test::HttpAnswer{head, false, 0, false, 1, piece};
  };
  const test::HttpAnswer chunked =
      endless("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n", chunk);
  const test::HttpAnswer plain =
      endless("HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n", QByteArray(65536, 'p'));
  // A package announced larger than the memory allowed, so only a bounded reader stays below.
  const QByteArray announced = "bytes=" + QByteArray::number(160 << 20) + "&sha256=" +
                               QByteArray(64, 'a') + "'";
  // No case sends the plain endless answer as the package. The package cases use only the chunked
  // form.
  const struct {
    const char* what;
    const test::HttpAnswer* query;  // the tracker's answer; null for the usual one
    const test::HttpAnswer* package;
  } cases[] = {
      {"chunked query", &chunked, nullptr},
      {"plain query", &plain, nullptr},
      {"chunked package", nullptr, &chunked},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    UpdateTestEnv t;
    const QString folder = t.install(kProduct, 7, "2.0.4.3");
    const QString program = placeUpdater(t);
    const auto before = test::Snapshot(folder);
    // The size and digest fields come after the usual answer's closing quote.
    t.trackerAnswers["7"] = "retorno=2.0.5.0&pack205.zip&1 kb'" + announced;
    if (c.package)
      t.packages["/atualizacao/pack205.zip"] = *c.package;
    // serveWith replaces all of the server's answers, so the tracker query itself gets the endless
    // answer.
    if (c.query)
      t.serveWith([&](const QByteArray&) { return *c.query; });
    const Measured m = runMeasured(program, t.env.path("stderr.txt"));
    EXPECT_EQ(m.exitCode, 1);
    // A positive peak shows the child really ran and wait4 filled in its usage.
    EXPECT_GT(m.peakKb, 0);
    EXPECT_LT(m.peakKb, 100 * 1024) << "peak resident size in KB";
    EXPECT_TRUE(m.errors.contains("tvxupdate: " + kProduct + ": " +
                                  text(message::installer::kWrongSize) +
                                  " (more data than allowed)"))
        << m.errors.join("|").toStdString();
    EXPECT_EQ(test::Snapshot(folder), before);
    // A failed check leaves the next check date as the environment set it.
    EXPECT_EQ(t.nextCheck(), "2026-01-01");
  }
}

// The check found nothing newer but could not move the next check date: named, exit 1.
TEST_F(UpdateProgramTest, ANextCheckDateThatCannotBeWrittenEndsInFailure) {
  UpdateTestEnv t;
  t.install(kProduct, 7, "2.0.4.3");
  const QString program = placeUpdater(t);
  // The offered version equals the installed one, so nothing newer is found.
  t.trackerAnswers["7"] = "retorno=2.0.4.3&pack.zip&1 kb'";
  const QString settings = t.store.fileOf(SettingsRoot::CurrentUser);
  // The test holds the lock on the current user's settings file. The updater therefore cannot take
  // it to write the next check date (Prox).
  settings::FileLock held(settings);
  // take(0) means no waiting; the assertion makes sure the test really owns the lock before the
  // run.
  ASSERT_EQ(held.take(0), settings::LockStatus::Held);
  const Ran r = runSilently(program);
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_TRUE(r.lines.contains(text(message::installer::kNoUpdateAvailable)))
      << r.lines.join("|").toStdString();
  EXPECT_TRUE(r.errors.contains("tvxupdate: the next check date (Prox) cannot be written to " +
                                settings))
      << r.errors.join("|").toStdString();
  EXPECT_EQ(t.nextCheck(), "2026-01-01");
}

TEST_F(UpdateProgramTest, WithoutItsTextsTheUpdaterStillReachesTheServer) {
  UpdateTestEnv t;
  const QString folder = t.install(kProduct, 7, "2.0.4.3");
  const QString program = placeUpdater(t);
  // Only the texts are removed; the updater binary stays in place.
  QFile::remove(QFileInfo(program).path() + "/instlng.lce");
  t.trackerAnswers["7"] = "retorno=2.0.5.0&pack205.zip&1 kb'";
  t.packages["/atualizacao/pack205.zip"] = ZipAnswer("good.zip");
  const Ran r = runSilently(program);
  // The output lines are printed on failure, since there are no texts to compare against.
  EXPECT_EQ(r.exitCode, 0) << r.lines.join("|").toStdString();
  EXPECT_EQ(t.version(kProduct), "2.0.5.0");
  EXPECT_EQ(test::readFile(folder + "a.txt"), "new a\n");
}

}  // namespace
}  // namespace tvx::update
