// Root's machine install while another user runs the product from it: the installer, the
// updater and the uninstaller each see that copy and leave the installation as it is.
#include "setup/tests/package_test.h"

#include "engine/message_numbers.h"
#include "maintenance/update/tests/folder_snapshot.h"
#include "platform/process_control.h"
#include "setup/common/setup_language.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace tvx::setup {
namespace {

using test::Sandbox;

// Checks that root's installer, updater and uninstaller each hold back while another user runs
// tvxdesk from the machine install. The test installs as root, points the machine's update
// settings at a local test server, then starts OtherUsersCopy, which runs tvxdesk as the other
// user with a home of its own and waits until process control lists it in the program folder. With
// that copy alive, a second install, a silent update and a silent removal run in turn: the
// snapshot of opt and the machine settings file must stay as they were, and no package may be
// requested. Resetting the optional kills the copy, after which the removal must succeed and
// delete the folder.
const QString kProductKey = QStringLiteral("Software\\Tarvix\\Tarvix CAD for Palm");
const QString kUpdateKey = QStringLiteral("Software\\Tarvix\\Update");

// Sets the process-wide current setup language to the English text file on every call, then reads
// message `number` and puts the product name in place of each '@', so the expected line matches
// what the programs print.
QString Text(int number) {
  CurrentSetupLanguage() = {QStringLiteral(TVX_DIST_DIR), QStringLiteral("InstRecENG.lce")};
  return ReadLanguageText(number).replace(u'@', test::kProduct);
}

QString Joined(const test::ProcessResult& r) {
  return QStringLiteral("exit %1\nout: %2\nerr: %3").arg(r.code).arg(r.out, r.err);
}

// The other user's copy of tvxdesk from `folder`, with a home of its own, until this goes.
class OtherUsersCopy {
 public:
  OtherUsersCopy(const QString& folder, const QString& home) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The empty suffix makes the home itself. Each folder is given to the other user and closed to
    // everyone else; ready_ turns false at the first failure, and && then skips every later chown
    // while mkpath still runs.
    for (const char* sub : {"", "/.config", "/.local/share", "/.cache", "/run", "/tmp"}) {
      const QString path = home + QLatin1String(sub);
      QDir().mkpath(path);
      ready_ =
          ready_ &&
          ::chown(QFile::encodeName(path).constData(), test::kOtherUser, test::kOtherGroup) == 0 &&
          QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    env.insert("HOME", home);
    env.insert("XDG_CONFIG_HOME", home + "/.config");
    env.insert("XDG_DATA_HOME", home + "/.local/share");
    env.insert("XDG_CACHE_HOME", home + "/.cache");
    env.insert("XDG_RUNTIME_DIR", home + "/run");
    env.insert("TMPDIR", home + "/tmp");
    desk_.setProcessEnvironment(env);
    desk_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // setpriv takes the other user's ids, drops supplementary groups and then execs tvxdesk, so
    // the pid QProcess reports becomes tvxdesk's own.
    desk_.start("setpriv", {"--reuid=" + QString::number(test::kOtherUser),
                            "--regid=" + QString::number(test::kOtherGroup), "--clear-groups", "--",
                            folder + "/tvxdesk"});
    ready_ = ready_ && desk_.waitForStarted(10000);
    // setpriv becomes the program: seen once it runs from the folder.
    QElapsedTimer clock;
    clock.start();
    // Polls every 50 ms for at most 60 s, and stops early if the program exits; in that case
    // ready_ ends false.
    while (ready_ && !seen(folder) && desk_.state() == QProcess::Running && clock.elapsed() < 60000)
      desk_.waitForFinished(50);
    ready_ = ready_ && seen(folder);
  }
  ~OtherUsersCopy() {
    // kill, then a wait of up to 10 s, so the copy is gone before the removal that follows
    // desk.reset() looks for it.
    desk_.kill();
    desk_.waitForFinished(10000);
  }
  bool ready() const { return ready_; }
  qint64 pid() const { return desk_.processId(); }

 private:
  // Counts only a program in `folder` with this QProcess's pid and the other user's uid, so no
  // other process running there matches.
  bool seen(const QString& folder) const {
    for (const RunningProgram& r : ProcessControl().findRunningIn(folder))
      if (r.pid == desk_.processId() && r.user == test::kOtherUser)
        return true;
    return false;
  }

  QProcess desk_;
  bool ready_ = true;
};

class RunningCopyTest : public test::PackageFixture {};

TEST_F(RunningCopyTest, AnotherUsersCopyKeepsRootsInstallerUpdaterAndUninstallerBack) {
  if (::geteuid() != 0)
    GTEST_SKIP() << "root installs for the machine and another user runs it: run the tests as "
                    "root to check it";
  Sandbox box(true);
  // The other user reaches the machine's program folder, as on a real machine.
  ASSERT_TRUE(box.openToEveryone());
  const QString folder = box.path("opt/tarvix/") + test::kProduct;
  const QString log = folder + "/" + test::kProduct + ".ini";
  const QString remover = box.path("opt/tarvix/Update/tvxremove");
  const QStringList install = {"--unattended", "--users", "none"};
  const test::ProcessResult installed = Sandbox::Run(test::kPackage, install);
  ASSERT_EQ(installed.code, 0) << Joined(installed).toStdString();
  test::UpdateServer server;
  SettingsStore machine = SettingsStore::forTheMachine();
  ASSERT_EQ(machine.writeText(SettingsRoot::LocalMachine, kUpdateKey, "Servidor", server.base()),
            SettingsStatus::Ok);
  const QString settingsFile = machine.fileOf(SettingsRoot::LocalMachine);

  // Kept in an optional so the copy can be ended partway through with reset(), which runs the
  // destructor.
  std::optional<OtherUsersCopy> desk(std::in_place, folder, box.path("nobody"));
  ASSERT_TRUE(desk->ready()) << "the other user's tvxdesk did not start";
  // The baseline is taken once the copy runs; every refused run below is compared against it.
  const test::FolderSnapshot before = test::Snapshot(box.path("opt"));
  // For example "<folder>/tvxdesk (process 1234 of nobody)": the uninstaller's refusal must name
  // this path, this pid and this user.
  const QString named =
      QStringLiteral("%1/tvxdesk (process %2 of nobody)").arg(folder).arg(desk->pid());

  const test::ProcessResult again = Sandbox::Run(test::kPackage, install);
  EXPECT_EQ(again.code, 4) << Joined(again).toStdString();
  EXPECT_TRUE(again.err.contains(Text(message::installer::kProductRunningLine1)))
      << Joined(again).toStdString();
  EXPECT_EQ(test::Snapshot(box.path("opt")), before);

  const test::ProcessResult updated = Sandbox::Run(folder + "/tvxupdate", {"--silent"});
  // Only a crash or a hang (-1 from RunWith) fails here; the message on stdout and zero package
  // requests show it stopped before downloading.
  EXPECT_NE(updated.code, -1) << Joined(updated).toStdString();
  EXPECT_TRUE(updated.out.contains(Text(message::installer::kProductRunsLine1)))
      << Joined(updated).toStdString();
  EXPECT_EQ(server.packageRequests, 0);
  EXPECT_EQ(test::Snapshot(box.path("opt")), before);

  // Read before the refused removal so the check below can show the machine settings were not
  // rewritten either.
  const QByteArray settings = test::ReadAll(settingsFile);
  const test::ProcessResult refused = Sandbox::Run(remover, {"--silent", log});
  EXPECT_EQ(refused.code, 1) << Joined(refused).toStdString();
  EXPECT_TRUE(refused.err.contains("the product still runs (" + named))
      << Joined(refused).toStdString();
  EXPECT_EQ(test::Snapshot(box.path("opt")), before);
  EXPECT_EQ(test::ReadAll(settingsFile), settings);

  // Once that copy has ended, the removal goes through.
  desk.reset();
  const test::ProcessResult removed = Sandbox::Run(remover, {"--silent", log});
  EXPECT_EQ(removed.code, 0) << Joined(removed).toStdString();
  EXPECT_FALSE(QFileInfo::exists(folder));
}

}  // namespace
}  // namespace tvx::setup
