// The real package installed for a user, then its updater and uninstaller under hostile
// packages, a trickling server, a kill in the middle of a replacement and a second program in
// the same folder from another session.
#include "setup/tests/package_test.h"

#include <gtest/gtest.h>

#include "engine/message_numbers.h"
#include "maintenance/update/tests/folder_snapshot.h"
#include "platform/tests/http_test_server.h"
#include "platform/tests/test_env.h"
#include "setup/common/setup_language.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <functional>

namespace tvx::setup {
namespace {

using test::Sandbox;

const QString kProductKey = QStringLiteral("Software\\Tarvix\\Tarvix CAD for Palm");
const QString kUpdateKey = QStringLiteral("Software\\Tarvix\\Update");

QString Text(int number) {
  CurrentSetupLanguage() = {QStringLiteral(TVX_DIST_DIR), QStringLiteral("InstRecENG.lce")};
  return ReadLanguageText(number);
}

QString Joined(const test::ProcessResult& r) {
  return QStringLiteral("exit %1\nout: %2\nerr: %3").arg(r.code).arg(r.out, r.err);
}

class PackageMaintenanceTest : public test::PackageFixture {
 protected:
  void SetUp() override {
    PackageFixture::SetUp();
    if (IsSkipped() || HasFatalFailure())
      return;
    box_ = std::make_unique<Sandbox>(false);
    folder_ = box_->path("home/.local/share/tarvix/") + test::kProduct;
    log_ = folder_ + "/" + test::kProduct + ".ini";
    remover_ = box_->path("home/.local/share/tarvix/Update/tvxremove");
    const test::ProcessResult r = Sandbox::Run(test::kPackage, {"--unattended", "--users", "none"});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    server_ = std::make_unique<test::UpdateServer>();
    SettingsStore settings;
    settings.writeText(SettingsRoot::CurrentUser, kUpdateKey, "Servidor", server_->base());
    settings.writeText(SettingsRoot::CurrentUser, kUpdateKey, "Prox", "2026-01-01");
    // Canaries beside the product, above it and outside the family's folders.
    for (const char* canary : {"home/.local/share/tarvix/canary.txt", "home/canary.txt",
                               "canary.txt", "outside/canary.txt", "outside/folder/canary.txt"})
      ASSERT_TRUE(test::WriteAll(box_->path(canary), "canary"));
  }
  void TearDown() override { server_.reset(); }

  QString version() const {
    return SettingsStore()
        .readText(SettingsRoot::CurrentUser, kProductKey, QString::fromUtf8("Versão"))
        .value_or("<missing>");
  }
  QString nextCheck() const {
    return SettingsStore()
        .readText(SettingsRoot::CurrentUser, kUpdateKey, "Prox")
        .value_or("<missing>");
  }
  // Everything in the sandbox but the temporary folder (and the settings), by content.
  test::FolderSnapshot everything(bool withSettings = true) const {
    test::FolderSnapshot all = test::Snapshot(box_->root());
    std::erase_if(all, [](const auto& e) { return e.first.rfind("tmp", 0) == 0; });
    if (!withSettings)
      all.erase(QDir(box_->root())
                    .relativeFilePath(SettingsStore().fileOf(SettingsRoot::CurrentUser))
                    .toStdString());
    return all;
  }
  test::ProcessResult update(int timeoutMs = 60000) {
    return Sandbox::Run(folder_ + "/tvxupdate", {"--silent"}, timeoutMs);
  }

  std::unique_ptr<Sandbox> box_;
  std::unique_ptr<test::UpdateServer> server_;
  QString folder_, log_, remover_;
};

TEST_F(PackageMaintenanceTest, HostilePackagesTouchNothingAndFailNamed) {
  const char* packages[] = {"journal.zip", "journal_case.zip", "journal_old.zip", "work_backup.zip",
                            "dotdot.zip",  "absolute.zip",     "link.zip"};
  const test::FolderSnapshot before = everything();
  const QString installed = version();
  for (const char* fixture : packages) {
    SCOPED_TRACE(fixture);
    server_->package = test::UpdatePackage(fixture);
    const test::ProcessResult r = update();
    EXPECT_EQ(r.code, 1) << Joined(r).toStdString();
    EXPECT_TRUE(r.err.contains(Text(message::installer::kPackageDamaged)))
        << Joined(r).toStdString();
    EXPECT_FALSE(r.out.contains(Text(message::installer::kUpdateDone) + "!"))
        << Joined(r).toStdString();
    // Every canary and every file of the product byte for byte, the version and the next
    // check as they were.
    EXPECT_EQ(everything(), before);
    EXPECT_EQ(version(), installed);
    EXPECT_EQ(nextCheck(), "2026-01-01");
    EXPECT_FALSE(QFileInfo::exists("/tvx-update-test-evil.txt"));
  }
  EXPECT_EQ(server_->packageRequests, int(std::size(packages)));
}

TEST_F(PackageMaintenanceTest, ATricklingServerEndsInTheTimeOut) {
  SettingsStore().writeText(SettingsRoot::CurrentUser, kUpdateKey, "TempoLimite", "2");
  server_->package = test::UpdatePackage("good.zip");
  server_->package.trickleMs = 10000;  // one byte every ten seconds
  const test::FolderSnapshot before = everything();
  QElapsedTimer clock;
  clock.start();
  const test::ProcessResult r = update(30000);
  EXPECT_LT(clock.elapsed(), 20000);
  EXPECT_EQ(r.code, 1) << Joined(r).toStdString();
  EXPECT_TRUE(r.err.contains(Text(message::installer::kTimedOut))) << Joined(r).toStdString();
  EXPECT_EQ(everything(), before);
}

TEST_F(PackageMaintenanceTest, AnAnswerThatIsNotTheServersIsCouldNotCheck) {
  for (const QByteArray& answer :
       {QByteArray(), QByteArray("Service unavailable"), QByteArray("retorno=<b>9</b>'")}) {
    SCOPED_TRACE(answer.toStdString());
    server_->tracker = answer;
    const test::ProcessResult r = update();
    EXPECT_EQ(r.code, 1) << Joined(r).toStdString();
    EXPECT_TRUE(r.err.contains(Text(message::installer::kNotAnUpdateAnswer)))
        << Joined(r).toStdString();
    EXPECT_FALSE(r.out.contains(Text(message::installer::kNoUpdateAvailable)))
        << Joined(r).toStdString();
    EXPECT_EQ(nextCheck(), "2026-01-01");
  }
}

// A running updater, started in a session of its own, holds the folder: the uninstaller and a
// second installer from this session are turned away, naming it.
TEST_F(PackageMaintenanceTest, OneProgramPerProductFolderAcrossSessions) {
  server_->package = test::UpdatePackage("good.zip");
  server_->package.trickleMs = 200;  // slow enough to hold the folder for a while
  QProcess updater;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("XDG_RUNTIME_DIR", box_->path("run-other"));
  QDir().mkpath(box_->path("run-other"));
  updater.setProcessEnvironment(env);
  updater.setChildProcessModifier([] { ::setsid(); });
  updater.start(folder_ + "/tvxupdate", {"--silent"});
  ASSERT_TRUE(updater.waitForStarted(10000));
  QElapsedTimer clock;
  clock.start();
  while (server_->packageRequests == 0 && clock.elapsed() < 20000)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  ASSERT_EQ(server_->packageRequests, 1);

  const test::ProcessResult remove = Sandbox::Run(remover_, {"--silent", log_});
  EXPECT_NE(remove.code, 0) << Joined(remove).toStdString();
  EXPECT_TRUE(remove.err.contains(folder_)) << Joined(remove).toStdString();
  const test::ProcessResult install =
      Sandbox::Run(test::kPackage, {"--unattended", "--users", "none"});
  EXPECT_EQ(install.code, 5) << Joined(install).toStdString();
  EXPECT_TRUE(install.err.contains(folder_)) << Joined(install).toStdString();
  EXPECT_TRUE(updater.state() == QProcess::Running);

  updater.kill();
  updater.waitForFinished(5000);
  // The lock went with the process: the removal now runs whole.
  const test::ProcessResult removed = Sandbox::Run(remover_, {"--silent", log_});
  EXPECT_EQ(removed.code, 0) << Joined(removed).toStdString();
  EXPECT_FALSE(QFileInfo::exists(folder_));
}

// Something other than a regular file where an update's journal stands, in a private work
// folder of the right owner: each program ends, refuses it by name and changes nothing. The
// process time-out only guards against a hang.
TEST_F(PackageMaintenanceTest, AJournalThatIsNoRegularFileIsRefusedByEveryProgram) {
  const QString work = folder_ + "/.tvxupdate";
  const QString journal = work + "/journal";
  ASSERT_TRUE(test::WriteAll(box_->path("outside/journal"), "tvxupdate journal 1\n"));
  const struct {
    const char* kind;
    std::function<bool()> make;
  } kinds[] = {
      {"FIFO", [&] { return ::mkfifo(QFile::encodeName(journal).constData(), 0600) == 0; }},
      {"link", [&] { return QFile::link(box_->path("outside/journal"), journal); }},
      {"folder", [&] { return ::mkdir(QFile::encodeName(journal).constData(), 0700) == 0; }},
  };
  const struct {
    const char* name;
    QString program;
    QStringList args;
  } programs[] = {
      {"tvxupdate", folder_ + "/tvxupdate", {"--silent"}},
      {"tvxremove", remover_, {"--silent", log_}},
      {"tvxsetup", test::kPackage, {"--unattended", "--users", "none"}},
  };
  for (const auto& kind : kinds) {
    for (const auto& program : programs) {
      SCOPED_TRACE(std::string(kind.kind) + " journal, " + program.name);
      QDir(work).removeRecursively();
      ASSERT_EQ(::mkdir(QFile::encodeName(work).constData(), 0700), 0);
      ASSERT_TRUE(kind.make());
      const test::FolderSnapshot before = everything();
      const test::ProcessResult r = Sandbox::Run(program.program, program.args, 120000);
      ASSERT_NE(r.code, -1) << "did not end";
      EXPECT_NE(r.code, 0) << Joined(r).toStdString();
      EXPECT_TRUE(r.err.contains(journal)) << Joined(r).toStdString();
      EXPECT_EQ(everything(), before);
    }
  }
  EXPECT_EQ(server_->packageRequests, 0);
}

// Holds a read lease on the journal: the updater's next open of it for writing waits until the
// lease goes, so it stands still between two steps of the replacement. -1 while the updater
// has the journal open, or when leases are not offered here.
int LeaseJournal(const QString& path) {
  const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
  if (fd < 0)
    return -1;
  if (::fcntl(fd, F_SETLEASE, F_RDLCK) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

int PlacedFiles(const QString& journal) {
  return int(test::ReadAll(journal).count("\nfile "));
}

class KilledUpdateTest : public PackageMaintenanceTest {
 protected:
  // Starts an update to the 400-file package and kills it with SIGKILL once about a quarter of
  // the files are in place. Empty when it was stopped in the middle, else what went otherwise.
  std::string killHalfway() {
    server_->package = test::UpdatePackage("many.zip");
    const QString journal = folder_ + "/.tvxupdate/journal";
    // The break of a lease is told by a signal we do not need.
    std::signal(SIGIO, SIG_IGN);
    QProcess updater;
    updater.setProcessEnvironment(QProcessEnvironment::systemEnvironment());
    updater.start(folder_ + "/tvxupdate", {"--silent"});
    if (!updater.waitForStarted(10000))
      return "the updater did not start";
    QElapsedTimer clock;
    clock.start();
    // The package is served from here until the journal shows it is being put in place.
    while (updater.state() == QProcess::Running && clock.elapsed() < 30000 &&
           !QFileInfo::exists(journal))
      QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    bool killed = false;
    // Then the updater takes one step each time the lease lets go of the journal.
    while (updater.state() == QProcess::Running && clock.elapsed() < 30000 && !killed) {
      const int lease = LeaseJournal(journal);
      if (lease < 0)
        continue;
      if (PlacedFiles(journal) >= 100) {
        QThread::msleep(100);  // it stands still at its next step: gone from there
        ::kill(pid_t(updater.processId()), SIGKILL);
        killed = updater.waitForFinished(5000);
      }
      ::close(lease);
    }
    if (!killed) {
      updater.kill();
      updater.waitForFinished(5000);
      return "not killed in time: " + updater.readAllStandardError().toStdString();
    }
    const int placed = PlacedFiles(journal);
    if (placed < 100 || placed >= 400 || test::ReadAll(journal).contains("\nplaced\n"))
      return "stopped with " + std::to_string(placed) + " files placed";
    return {};
  }
};

TEST_F(KilledUpdateTest, TheNextRunWithNothingNewerPutsTheOldVersionBackAndRemovalIsWhole) {
  const test::FolderSnapshot old = test::Snapshot(folder_);
  const QString installed = version();
  ASSERT_EQ(killHalfway(), "");
  ASSERT_NE(test::Snapshot(folder_), old);

  server_->tracker = "retorno=" + installed.toLatin1() + "&pack.zip&1 kb'";
  const test::ProcessResult r = update();
  EXPECT_EQ(r.code, 0) << Joined(r).toStdString();
  EXPECT_EQ(test::Snapshot(folder_), old);
  EXPECT_EQ(version(), installed);

  const test::ProcessResult removed = Sandbox::Run(remover_, {"--silent", log_});
  EXPECT_EQ(removed.code, 0) << Joined(removed).toStdString();
  EXPECT_FALSE(QFileInfo::exists(folder_));
}

TEST_F(KilledUpdateTest, TheUninstallerFirstPutsTheOldVersionBack) {
  ASSERT_EQ(killHalfway(), "");
  const test::ProcessResult removed = Sandbox::Run(remover_, {"--silent", log_});
  EXPECT_EQ(removed.code, 0) << Joined(removed).toStdString();
  EXPECT_FALSE(QFileInfo::exists(folder_));
  EXPECT_EQ(test::ReadAll(box_->path("outside/canary.txt")), "canary");
}

TEST_F(KilledUpdateTest, AJournalChangedAfterTheKillIsRefusedAndNothingIsDeleted) {
  const QString installed = version();
  ASSERT_EQ(killHalfway(), "");
  // What an intruder writing as this user could add, reaching for files outside.
  {
    QFile journal(folder_ + "/.tvxupdate/journal");
    ASSERT_TRUE(journal.open(QIODevice::Append));
    journal.write("file ../canary.txt\nfile %2e%2e/%2e%2e/%2e%2e/canary.txt\n");
  }
  test::FolderSnapshot killed = everything();
  // The lock file the killed updater left is taken over, and goes with the next program's lock.
  ASSERT_EQ(
      killed.erase(QDir(box_->root()).relativeFilePath(folder_ + "/.tvxupdate.lock").toStdString()),
      1u);
  server_->tracker = "retorno=" + installed.toLatin1() + "&pack.zip&1 kb'";
  const test::ProcessResult r = update();
  EXPECT_EQ(r.code, 1) << Joined(r).toStdString();
  EXPECT_TRUE(r.err.contains(Text(message::installer::kUpdateUnfinished).section('@', 0, 0)))
      << Joined(r).toStdString();
  EXPECT_EQ(everything(), killed);

  const test::ProcessResult removed = Sandbox::Run(remover_, {"--silent", log_});
  EXPECT_NE(removed.code, 0) << Joined(removed).toStdString();
  EXPECT_TRUE(removed.err.contains(folder_)) << Joined(removed).toStdString();
  EXPECT_EQ(everything(), killed);
}

TEST_F(KilledUpdateTest, AJournalReplacingPackageKilledWhileUnpackedLeavesTheOldVersion) {
  // The settings change: nothing newer moves the next check.
  const test::FolderSnapshot before = everything(false);
  const QString installed = version();
  server_->package = test::UpdatePackage("journal_many.zip");
  QProcess updater;
  updater.setProcessEnvironment(QProcessEnvironment::systemEnvironment());
  updater.start(folder_ + "/tvxupdate", {"--silent"});
  ASSERT_TRUE(updater.waitForStarted(10000));
  QElapsedTimer clock;
  clock.start();
  // Gone as soon as its work folder shows: while unpacked, or a little later.
  while (updater.state() == QProcess::Running && clock.elapsed() < 30000 &&
         !QFileInfo::exists(folder_ + "/.tvxupdate"))
    QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
  ::kill(pid_t(updater.processId()), SIGKILL);
  updater.waitForFinished(5000);

  server_->tracker = "retorno=" + installed.toLatin1() + "&pack.zip&1 kb'";
  const test::ProcessResult r = update();
  EXPECT_EQ(r.code, 0) << Joined(r).toStdString();
  EXPECT_EQ(everything(false), before);
  EXPECT_EQ(version(), installed);
}

// Another user holding an exclusive lock on every file and folder below `root` it can open, as
// anyone could take the product folder's lock before: a Python process run as that user
// through setpriv, until this goes.
class ForeignLocks {
 public:
  explicit ForeignLocks(const QString& root) {
    static const char kScript[] = R"(
import fcntl, os, sys
held = []
for here, folders, files in os.walk(sys.argv[1]):
    for path in [here] + [os.path.join(here, f) for f in files]:
        try:
            fd = os.open(path, os.O_RDONLY | os.O_NONBLOCK)
            fcntl.flock(fd, fcntl.LOCK_EX | fcntl.LOCK_NB)
        except OSError:
            continue
        held.append(fd)
        sys.stdout.buffer.write(os.fsencode(path) + b"\n")
sys.stdout.buffer.write(b"ready\n")
sys.stdout.flush()
sys.stdin.read()
)";
    helper_.start("setpriv", {"--reuid=" + QString::number(test::kOtherUser),
                              "--regid=" + QString::number(test::kOtherGroup), "--clear-groups",
                              "--", "/usr/bin/python3", "-c", kScript, root});
    QByteArray out;
    QElapsedTimer clock;
    clock.start();
    while (!out.endsWith("ready\n") && helper_.state() != QProcess::NotRunning &&
           clock.elapsed() < 60000) {
      helper_.waitForReadyRead(100);
      out += helper_.readAllStandardOutput();
    }
    ready_ = out.endsWith("ready\n");
    for (const QByteArray& line : out.split('\n'))
      if (!line.isEmpty() && line != "ready")
        held_ << QFile::decodeName(line);
  }
  ~ForeignLocks() {
    helper_.kill();
    helper_.waitForFinished(5000);
  }
  bool ready() const { return ready_; }
  const QStringList& held() const { return held_; }

 private:
  QProcess helper_;
  bool ready_ = false;
  QStringList held_;
};

// Root installs for the machine, installs again, updates and removes while another user holds
// a lock on everything it can open of the installation and the folders around it: each succeeds.
class ForeignLocksTest : public test::PackageFixture {};

TEST_F(ForeignLocksTest, AnotherUsersLocksStopNoneOfRootsPrograms) {
  if (::geteuid() != 0)
    GTEST_SKIP() << "another user's locks are tried against root's programs: run the tests as "
                    "root to check it";
  Sandbox box(true);
  // The other user reaches every shared folder, as on a real machine.
  ASSERT_TRUE(box.openToEveryone());
  const QString folder = box.path("opt/tarvix/") + test::kProduct;
  const QString log = folder + "/" + test::kProduct + ".ini";
  test::UpdateServer server;
  auto withForeignLocks = [&](const QString& program, const QStringList& args) {
    const ForeignLocks locks(box.root());
    EXPECT_TRUE(locks.ready());
    // The old way to stop root: the product folder itself, once there is one.
    if (QFileInfo::exists(folder)) {
      EXPECT_TRUE(locks.held().contains(folder)) << locks.held().join('\n').toStdString();
    }
    return Sandbox::Run(program, args);
  };

  for (const char* run : {"install", "install again"}) {
    SCOPED_TRACE(run);
    const test::ProcessResult r =
        withForeignLocks(test::kPackage, {"--unattended", "--users", "none"});
    EXPECT_EQ(r.code, 0) << Joined(r).toStdString();
  }
  ASSERT_TRUE(QFileInfo::exists(log));
  SettingsStore machine = SettingsStore::forTheMachine();
  ASSERT_EQ(machine.writeText(SettingsRoot::LocalMachine, kUpdateKey, "Servidor", server.base()),
            SettingsStatus::Ok);

  const test::ProcessResult updated = withForeignLocks(folder + "/tvxupdate", {"--silent"});
  EXPECT_EQ(updated.code, 0) << Joined(updated).toStdString();
  EXPECT_EQ(server.packageRequests, 1);
  EXPECT_EQ(test::ReadAll(folder + "/a.txt"), "new a\n");
  EXPECT_EQ(machine.readText(SettingsRoot::LocalMachine, kProductKey, QString::fromUtf8("Versão")),
            "9.0.0.0");

  const test::ProcessResult removed =
      withForeignLocks(box.path("opt/tarvix/Update/tvxremove"), {"--silent", log});
  EXPECT_EQ(removed.code, 0) << Joined(removed).toStdString();
  EXPECT_FALSE(QFileInfo::exists(folder));
}

}  // namespace
}  // namespace tvx::setup
