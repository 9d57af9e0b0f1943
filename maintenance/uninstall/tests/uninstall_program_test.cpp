// The real tvxremove in its silent mode, on installations laid out in a temporary home.
#include "maintenance/uninstall/tests/uninstall_test_support.h"

#include "maintenance/update/tests/folder_snapshot.h"

#include <QProcess>
#include <QProcessEnvironment>

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace tvx {
namespace {

using test::Installation;

struct Result {
  int code = -1;
  QString out;
  QString err;
};

Result RunRemove(const QStringList& args) {
  QProcess p;
  p.setProcessEnvironment(QProcessEnvironment::systemEnvironment());
  p.start(QStringLiteral(TVX_DIST_DIR "/tvxremove"), args);
  Result r;
  if (!p.waitForFinished(30000))
    return r;
  r.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
  r.out = QString::fromLocal8Bit(p.readAllStandardOutput());
  r.err = QString::fromLocal8Bit(p.readAllStandardError());
  return r;
}

class RemoveProgram : public testing::Test {
 protected:
  void SetUp() override { test::ensureApplication<QCoreApplication>(); }
};

TEST_F(RemoveProgram, SilentRemovalOfAnInstallationKeepsTheUsersDrawings) {
  Installation i;
  i.updateFolder();
  i.language();
  i.installRoot();
  const QString drawing = Places::defaultFolder() + "/Install/house.dxf.pdb";
  test::writeFile(drawing, "pdb");
  const QString program = i.file("tvxdesk");
  const QString product = QString("Software\\Tarvix\\") + test::kProduct;
  i.settings.writeText(SettingsRoot::CurrentUser, product, "Class", "TFordeskmain");
  i.log(QString("[Files]\n%1=1\n[Registry]\nHKEY_LOCAL_MACHINE\\%2=0\n[Dir]\nInst=%3/\n"
                "[Dados]\nNome=%4\n")
            .arg(program, product, i.inst, test::kProduct));

  const Result r = RunRemove({"--silent", i.logPath});
  EXPECT_EQ(r.code, 0) << r.err.toStdString();
  EXPECT_TRUE(r.out.contains("Uninstalling successfully completed!"));
  EXPECT_FALSE(QFileInfo::exists(i.inst));
  EXPECT_FALSE(SettingsStore().keyExists(SettingsRoot::CurrentUser, product));
  EXPECT_TRUE(QFileInfo::exists(drawing));
  // The family's last product takes its update folder along.
  EXPECT_FALSE(QFileInfo::exists(i.update + "/tvxremove"));
  EXPECT_FALSE(QFileInfo::exists(i.update));
}

// A user asking to remove the machine's installation, whose folder only root may change: told
// so and, as the updater does, to ask the administrator; nothing goes.
TEST_F(RemoveProgram, AUserIsToldToAskTheAdministratorForTheMachinesInstallation) {
  Installation i;
  const QString program = i.file("tvxdesk");
  ASSERT_TRUE(QFile::copy(TVX_DIST_DIR "/InstRecENG.lce", i.inst + "/instlng.lce"));
  i.log(QString("[Files]\n%1=1\n[Dir]\nInst=%2/\n[Dados]\nNome=%3\n")
            .arg(program, i.inst, test::kProduct));
  // Root's folders, open for the user to read; the user's own home beside them.
  const QString user = i.env.path("user");
  ASSERT_TRUE(QDir().mkpath(user));
  ASSERT_EQ(::chown(QFile::encodeName(user).constData(), 65534, 65534), 0);
  for (QString folder = i.inst; folder.startsWith(i.env.path()); folder = QFileInfo(folder).path())
    ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0755), 0);
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME",
                           "XDG_RUNTIME_DIR", "TMPDIR"})
    env.insert(name, user);
  QProcess p;
  p.setProcessEnvironment(env);
  p.start("setpriv", {"--reuid=65534", "--regid=65534", "--clear-groups", "--",
                      TVX_DIST_DIR "/tvxremove", "--silent", i.logPath});
  ASSERT_TRUE(p.waitForFinished(30000));
  const QString err = QString::fromLocal8Bit(p.readAllStandardError());
  EXPECT_EQ(p.exitCode(), 1) << err.toStdString();
  EXPECT_TRUE(err.contains("this user cannot change the folder " + i.inst +
                           ". Get in touch with the administrator of the computer."))
      << err.toStdString();
  EXPECT_TRUE(QFileInfo::exists(program));
  EXPECT_TRUE(QFileInfo::exists(i.logPath));
}

TEST_F(RemoveProgram, RemovingUserDataToo) {
  Installation i;
  i.language();
  const QString drawing = Places::simfileFolder() + "/CAD/house.dxf.csx";
  test::writeFile(drawing, "csx");
  i.log(QString("[Dir]\nInst=%1/\n[Dados]\nNome=%2\n").arg(i.inst, test::kProduct));
  const Result r = RunRemove({"--silent", "--remove-user-data", i.logPath});
  EXPECT_EQ(r.code, 0) << r.err.toStdString();
  EXPECT_FALSE(QFileInfo::exists(drawing));
}

TEST_F(RemoveProgram, HostileOrMissingLogsExitWithFailureAndNameWhatStayed) {
  Installation i;
  i.language();
  const QString outside = i.env.path("outside/victim.txt");
  test::writeFile(outside, "precious");
  i.log(QString("[Files]\n%1=1\n[Dir]\nInst=%2/\n[Dados]\nNome=%3\n")
            .arg(outside, i.inst, test::kProduct));
  Result r = RunRemove({"--silent", i.logPath});
  EXPECT_EQ(r.code, 1);
  EXPECT_TRUE(r.err.contains(outside)) << r.err.toStdString();
  EXPECT_EQ(test::readFile(outside), "precious");
  EXPECT_TRUE(QFileInfo::exists(i.logPath));

  r = RunRemove({"--silent", i.inst + "/none.ini"});
  EXPECT_EQ(r.code, 1);
  r = RunRemove({"--silent"});
  EXPECT_EQ(r.code, 1);
}

// Root given a log that another user owns or could have changed, in the log file or in a folder
// above it: refused before anything is deleted, naming the owner. The log names root's own
// drawing and settings key, as a user's would to have root delete them.
TEST_F(RemoveProgram, RootRefusesALogAnotherUserCouldHaveWritten) {
  if (::geteuid() != 0)
    GTEST_SKIP() << "run as root: the log is laid out as another user's";
  const uid_t nobody = 65534;
  const gid_t nogroup = 65534;
  const struct {
    const char* what;
    const char* changed;  // "log", "inst" or "pub": the log, its folder or the one above
    uid_t owner;
    gid_t group;
    mode_t mode;
    const char* named;
  } cases[] = {
      {"the log is another user's", "log", nobody, nogroup, 0644,
       "belongs to another user (nobody)"},
      {"another user may write the log", "log", 0, nogroup, 0664,
       "belongs to root and other users can write it"},
      {"the install folder is another user's", "inst", nobody, nogroup, 0755,
       "belongs to another user (nobody)"},
      {"the folder above is another user's", "pub", nobody, nogroup, 0755,
       "belongs to another user (nobody)"},
      {"another user may write the folder above", "pub", 0, nogroup, 0775,
       "belongs to root and other users can write it"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Installation root;
    const QString drawing = Places::simfileFolder() + "/Demo/a.csx";
    test::writeFile(drawing, "root's drawing");
    root.settings.writeText(SettingsRoot::CurrentUser, "Software\\Tarvix\\Simfile", "v", "1");
    const QString pub = root.env.path("pub");
    const QString inst = pub + "/inst";
    const QString log = inst + "/that.ini";
    test::writeFile(inst + "/instlng.lce", test::UninstallLanguageFile());
    test::writeFile(log, QString("[Files]\n%1=1\n[Registry]\nHKEY_CURRENT_USER\\Software\\Tarvix\\"
                                 "Simfile=0\n[Dir]\nInst=%2/\n[Dados]\nNome=Simfile\n")
                             .arg(drawing, inst)
                             .toUtf8());
    const QString changed = QString::fromUtf8(c.changed) == "log"    ? log
                            : QString::fromUtf8(c.changed) == "inst" ? inst
                                                                     : pub;
    ASSERT_EQ(::chown(QFile::encodeName(changed).constData(), c.owner, c.group), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(changed).constData(), c.mode), 0);
    const auto before = test::Snapshot(root.env.path());

    const Result r = RunRemove({"--silent", log});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.named))) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(changed)) << r.err.toStdString();
    EXPECT_EQ(test::Snapshot(root.env.path()), before);
  }
}

// Root given a log named through a link in a shared sticky folder, as /tmp is: the link is
// followed only when it is root's own. Another user's link could lead anywhere, so the removal
// is refused before anything is deleted; root's leads to the installation, which goes whole.
TEST_F(RemoveProgram, RootFollowsALinkToTheLogOnlyWhenItIsRoots) {
  if (::geteuid() != 0)
    GTEST_SKIP() << "run as root: the link is given to another user";
  for (const uid_t owner : {uid_t(65534), uid_t(0)}) {
    SCOPED_TRACE(owner == 0 ? "root's link" : "another user's link");
    Installation root;
    const QString inst = root.env.path("real/inst");
    const QString log = inst + "/that.ini";
    test::writeFile(inst + "/instlng.lce", test::UninstallLanguageFile());
    test::writeFile(inst + "/tvxdesk", "program");
    test::writeFile(log, QString("[Files]\n%1/tvxdesk=1\n[Dir]\nInst=%1/\n[Dados]\nNome=Simfile\n")
                             .arg(inst)
                             .toUtf8());
    const QString pub = root.env.path("pub");
    ASSERT_TRUE(QDir().mkpath(pub));
    ASSERT_EQ(::chmod(QFile::encodeName(pub).constData(), 01777), 0);
    const QString link = pub + "/lnk";
    ASSERT_TRUE(QFile::link(root.env.path("real"), link));
    ASSERT_EQ(::lchown(QFile::encodeName(link).constData(), owner, owner), 0);
    const auto before = test::Snapshot(root.env.path());

    const Result r = RunRemove({"--silent", link + "/inst/that.ini"});
    if (owner != 0) {
      EXPECT_EQ(r.code, 1);
      EXPECT_TRUE(r.err.contains("belongs to another user (nobody)")) << r.err.toStdString();
      EXPECT_TRUE(r.err.contains(link)) << r.err.toStdString();
      EXPECT_EQ(test::Snapshot(root.env.path()), before);
    } else {
      EXPECT_EQ(r.code, 0) << r.err.toStdString();
      EXPECT_FALSE(QFileInfo::exists(inst));
      EXPECT_TRUE(QFileInfo(link).isSymLink());
    }
  }
}

// The caller's own copy of the product running from the installation: named, nothing removed,
// exit 1; once it has ended the removal goes through.
TEST_F(RemoveProgram, ARunningCopyIsNamedAndNothingIsRemoved) {
  Installation i;
  i.updateFolder();
  i.language();
  i.installRoot();
  const QString program = i.file("tvxdesk", test::readFile("/usr/bin/sleep"));
  ASSERT_TRUE(QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner |
                                                 QFile::ExeOwner | QFile::ReadOther |
                                                 QFile::ExeOther));
  i.log(QString("[Files]\n%1=1\n[Dir]\nInst=%2/\n[Dados]\nNome=%3\n")
            .arg(program, i.inst, test::kProduct));
  const auto before = test::Snapshot(i.env.path());
  QProcess running;
  running.start(program, {"60"});
  ASSERT_TRUE(running.waitForStarted());

  Result r = RunRemove({"--silent", i.logPath});
  EXPECT_EQ(r.code, 1) << r.err.toStdString();
  const QString named = QStringLiteral("%1 (process %2 of ")
                            .arg(QFileInfo(program).canonicalFilePath())
                            .arg(running.processId());
  EXPECT_TRUE(r.err.contains("the product still runs (" + named)) << r.err.toStdString();
  EXPECT_EQ(test::Snapshot(i.env.path()), before);

  running.kill();
  ASSERT_TRUE(running.waitForFinished());
  r = RunRemove({"--silent", i.logPath});
  EXPECT_EQ(r.code, 0) << r.err.toStdString();
  EXPECT_FALSE(QFileInfo::exists(i.inst));
}

}  // namespace
}  // namespace tvx
