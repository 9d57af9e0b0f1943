/*
 * Tests the setup helpers. These are version comparison, date text, and where settings go for root
 * and for a user. Further tests cover running a child with a time bound, the service and library
 * wrappers, two small text routines, and the checks that keep paths inside a folder. Tests that
 * touch files or the environment build their own TempEnv. The process test reads /proc to see that
 * every child is collected.
 */
#include "setup/common/setup_utilities.h"
#include "setup/common/path_checks.h"

#include "platform/tests/test_env.h"

#include <QDirIterator>
#include <QElapsedTimer>
#include <QThread>

#include <gtest/gtest.h>

#include <QLocale>

#include <unistd.h>

namespace tvx::setup {
namespace {

TEST(CompareVersionsTest, AnswersAsTheCallersReadThem) {
  // From the cases: exactly four dot-separated parts of plain digits are needed. "2.0.4", an empty
  // part, a sign, a blank and an 11-digit part are all Unreadable. Anything after the fourth part
  // is not compared, and a part of 65536 compares equal to 0.
  const struct {
    const char* first;
    const char* second;
    VersionOrder expected;
  } cases[] = {
      {"2.0.4.3", "2.0.4.3", VersionOrder::Equal},
      {"2.0.4.3", "2.0.4.10", VersionOrder::FirstOlder},
      {"2.1.0.0", "2.0.9.9", VersionOrder::FirstNewer},
      {"0.0.0.0", "1.0.0.0", VersionOrder::FirstOlder},
      {"2.0.4", "2.0.4.3", VersionOrder::Unreadable},
      {"", "1.0.0.0", VersionOrder::Unreadable},
      {"1.0.0.0", "", VersionOrder::Unreadable},
      {"a.b.c.d", "1.0.0.0", VersionOrder::Unreadable},
      {"65536.0.0.0", "0.0.0.0", VersionOrder::Equal},
      {"1.2.3.4.5", "1.2.3.4", VersionOrder::Equal},
      {"1.2.3.", "1.2.3.0", VersionOrder::Unreadable},
      {"1.2.3.4.x", "1.2.3.4", VersionOrder::Equal},
      {"+1.0.0.0", "1.0.0.0", VersionOrder::Unreadable},
      {"2.0.4.-1", "2.0.4.9", VersionOrder::Unreadable},
      {"2.0.4.9", "2.0.4.-1", VersionOrder::Unreadable},
      {"2.0. 4.9", "2.0.4.9", VersionOrder::Unreadable},
      {"1.0.0.99999999999", "1.0.0.0", VersionOrder::Unreadable},
  };
  for (const auto& c : cases)
    EXPECT_EQ(CompareVersions(c.first, c.second), c.expected) << c.first << " / " << c.second;
}

// The year-month-day form is expected under a Brazilian Portuguese default locale. EXPECT_EQ does
// not return early, so the saved default is restored even when the check fails.
TEST(DateTextTest, TheSameWhateverTheLocale) {
  const QLocale saved;
  QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
  EXPECT_EQ(DateText(QDate(2026, 1, 2)), "2026-01-02");
  QLocale::setDefault(saved);
}

TEST(InstallRootTest, RootInstallsForTheMachineAndTheProbeWritesNothing) {
  test::TempEnv env;
  SettingsStore settings;
  // The effective user id decides whether this run counts as root.
  const bool root = ::geteuid() == 0;
  EXPECT_EQ(GetInstallRootKey(settings),
            root ? SettingsRoot::LocalMachine : SettingsRoot::CurrentUser);
  EXPECT_EQ(IsMachineInstall(settings), root);
  EXPECT_EQ(InstallRootWord(SettingsRoot::LocalMachine), "HKEY_LOCAL_MACHINE");
  EXPECT_EQ(InstallRootWord(SettingsRoot::CurrentUser), "HKEY_CURRENT_USER");
  // Whether the machine's file could be written is asked without writing it.
  EXPECT_EQ(settings.canWrite(SettingsRoot::LocalMachine), root);
  EXPECT_FALSE(QFileInfo::exists(settings.fileOf(SettingsRoot::LocalMachine)));
  EXPECT_FALSE(QFileInfo::exists(env.path("etc/xdg/tarvix")));
  // A regular file where the machine folder's parent should be stops root too.
  test::writeFile(env.path("blocked"), "file");
  env.set("XDG_CONFIG_DIRS", env.path("blocked/xdg"));
  EXPECT_FALSE(SettingsStore().canWrite(SettingsRoot::LocalMachine));
  // Root's run keeps its user root in the machine's file.
  const SettingsStore machine = SettingsStore::forTheMachine();
  EXPECT_EQ(machine.fileOf(SettingsRoot::CurrentUser), machine.fileOf(SettingsRoot::LocalMachine));
  // The classes file follows XDG_CONFIG_DIRS: blocked/xdg/tarvix/classes.reg.
  EXPECT_EQ(machine.fileOf(SettingsRoot::ClassesRoot), env.path("blocked/xdg/tarvix/classes.reg"));
  // For root this run's user settings share the machine file. Any other user gets user.reg under
  // the TempEnv home's .config/tarvix.
  EXPECT_EQ(
      SettingsForThisRun().fileOf(SettingsRoot::CurrentUser),
      root ? machine.fileOf(SettingsRoot::LocalMachine) : env.path("home/.config/tarvix/user.reg"));
}

// Zombie children of this process, from /proc.
int zombieChildren() {
  int count = 0;
  QDirIterator it("/proc", QDir::Dirs | QDir::NoDotAndDotDot);
  const QByteArray self = QByteArray::number(::getpid());
  while (it.hasNext()) {
    // Directories of /proc that are not processes have no stat file and are skipped when the open
    // fails.
    QFile stat(it.next() + "/stat");
    if (!stat.open(QIODevice::ReadOnly))
      continue;
    const QByteArray line = stat.readAll();
    // The command name in parentheses may contain blanks or parentheses, so the split starts after
    // the last ')'. The +2 skips ") ", leaving the state then the parent id: "12 (a b) Z 34 ..."
    // gives "Z" and "34".
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    if (fields.size() > 1 && fields[0] == "Z" && fields[1] == self)
      ++count;
  }
  return count;
}

TEST(RunAndWaitTest, AnswersNotStartedExitCodesAndStillRunning) {
  test::TempEnv env;
  ProcessControl processes;
  QElapsedTimer t;
  t.start();
  // A program that does not exist answers 0 and returns in under two seconds.
  EXPECT_EQ(RunAndWait(processes, env.path("no such program"), {}), 0u);
  EXPECT_LT(t.elapsed(), 2000);
  EXPECT_EQ(RunAndWait(processes, "/bin/sh", {"-c", "exit 7"}), 7u);
  EXPECT_EQ(RunAndWait(processes, "/bin/sh", {"-c", "exit 0"}), 0u);

  // The arguments reach the child exactly as given, never through a shell.
  const QStringList args = {"with blanks", "\"quoted\"", "$(touch pwned)", "a;b", "`id`", ""};
  const QString out = env.path("args.txt");
  // sh -c receives the output path as $0 and the test arguments as $@. printf writes each argument
  // on its own line, so the empty argument gives an empty line.
  ASSERT_EQ(RunAndWait(processes, "/bin/sh",
                       QStringList{"-c", "printf '%s\\n' \"$@\" > \"$0\"", out} + args),
            0u);
  EXPECT_EQ(QString::fromUtf8(test::readFile(out)), args.join('\n') + '\n');
  // Had "$(touch pwned)" reached a shell, a file named pwned would now exist in the current
  // folder.
  EXPECT_FALSE(QFile::exists("pwned"));

  // Past the bound: 259, the child left running and collected once it ends.
  t.restart();
  // 259 comes only after waiting at least 3.9 seconds, with sleep still running.
  EXPECT_EQ(RunAndWait(processes, "/bin/sh", {"-c", "sleep 4.6"}), 259u);
  EXPECT_GE(t.elapsed(), 3900);
  // At least 3.9 plus 1.5, that is 5.4 seconds, have passed against the child's 4.6, so it has
  // ended. Zero zombies shows it was collected.
  QThread::msleep(1500);
  EXPECT_EQ(zombieChildren(), 0);
}

TEST(ServiceWrappersTest, AnswerWhatTheLayerAnswers) {
  test::TempEnv env;
  FakeServices services;
  EXPECT_EQ(InstallServiceExe(services, "/opt/T/svc"), ServiceStatus::Ok);
  EXPECT_EQ(UninstallServiceExe(services, "/opt/T/svc"), ServiceStatus::Ok);
  EXPECT_TRUE(StartWinService(services, "", "tarvix-sync"));
  EXPECT_TRUE(StopWinService(services, "", "tarvix-sync"));
  // These two fail without reaching the layer: six calls are made, but only four are recorded.
  EXPECT_FALSE(StartWinService(services, "", "bad name"));
  EXPECT_FALSE(StartWinService(services, "elsewhere", "tarvix-sync"));
  ASSERT_EQ(services.calls.size(), 4);
  EXPECT_EQ(services.calls[0].verb, "install");
  // Call 2 is StartWinService, after install and uninstall.
  EXPECT_EQ(services.calls[2].what, "tarvix-sync");
  // The wrappers pass on what the layer answers, here Failed.
  services.answer = ServiceStatus::Failed;
  EXPECT_EQ(InstallServiceExe(services, "/opt/T/svc"), ServiceStatus::Failed);
  EXPECT_FALSE(StopWinService(services, "", "tarvix-sync"));

  SettingsStore settings;
  DllRegistration dlls(settings, SettingsRoot::CurrentUser);
  // A DLL file that does not exist gives Missing.
  EXPECT_EQ(RegisterServerDll(dlls, env.path("none.dll")), DllStatus::Missing);
}

TEST(TextRoutinesTest, LastCharPosAndCutAtNul) {
  // Positions count from 1: the last backslash of "C:\a\b" sits at index 4, giving 5. Not found
  // gives 0.
  EXPECT_EQ(LastCharPos("\\", "C:\\a\\b"), 5);
  EXPECT_EQ(LastCharPos("x", "abc"), 0);
  // A needle longer than one character gives 0 here, even though "ab" occurs.
  EXPECT_EQ(LastCharPos("ab", "abab"), 0);
  EXPECT_EQ(LastCharPos("", "abc"), 0);
  // Only the text before the first NUL is kept.
  EXPECT_EQ(CutAtNul(QString("ab") + QChar(0) + "cd"), "ab");
  EXPECT_EQ(CutAtNul("abc"), "abc");
}

TEST(PathChecksTest, OutsidePathsStayInTheirFolder) {
  const struct {
    const char* relative;
    const char* expected;
  } cases[] = {
      {"tvxdesk", "/opt/T/tvxdesk"},
      {"help\\manual.pdf", "/opt/T/help/manual.pdf"},
      {"a/./b/../c", "/opt/T/a/c"},
      {"..\\..\\etc\\passwd", ""},
      {"a/../../T2/x", ""},
      {"/etc/passwd", ""},
      {"\\etc\\passwd", ""},
      {"", ""},
      {".", ""},
      {"a/..", ""},
      {"a\nb", ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(PathInside("/opt/T", c.relative), QString(c.expected)) << c.relative;
  EXPECT_TRUE(IsAbsoluteNormalised("/opt/T"));
  for (const char* bad : {"opt/T", "/opt/T/", "/opt//T", "/opt/./T", "/opt/../T", ""})
    EXPECT_FALSE(IsAbsoluteNormalised(bad)) << bad;
  // A trailing slash on the folder is accepted. /opt/TT does not count as inside /opt/T, and a
  // folder is never inside itself.
  EXPECT_TRUE(IsInside("/opt/T/a", "/opt/T/"));
  EXPECT_FALSE(IsInside("/opt/TT/a", "/opt/T"));
  EXPECT_FALSE(IsInside("/opt/T", "/opt/T"));
}

// The installer and the uninstaller read the family's folders alike: only a clean absolute
// folder counts, and never the root of the file system.
TEST(RecordedFolderTest, OnlyCleanAbsoluteFoldersCount) {
  test::TempEnv env;
  SettingsStore settings;
  const QString key = QStringLiteral("Software\\Tarvix\\Update");
  const struct {
    const char* recorded;
    const char* expected;
  } cases[] = {
      {"/opt/tarvix/Update", "/opt/tarvix/Update"},
      {"/opt/tarvix/Update//", "/opt/tarvix/Update"},
      {"/", ""},
      {"//", ""},
      {"Update", ""},
      {"/opt/tarvix/../etc", ""},
      {"/opt/./tarvix", ""},
      {"", ""},
  };
  // Each case overwrites the same value under the same key before it is read back. Trailing
  // slashes are dropped, while "/", relative paths and dot parts give "".
  for (const auto& c : cases) {
    ASSERT_EQ(settings.writeText(SettingsRoot::CurrentUser, key, QString::fromUtf8("Diretório"),
                                 QString::fromUtf8(c.recorded)),
              SettingsStatus::Ok);
    EXPECT_EQ(RecordedFolder(settings, SettingsRoot::CurrentUser, key),
              QString::fromUtf8(c.expected))
        << c.recorded;
  }
  // A key that was never written gives a null QString.
  EXPECT_EQ(RecordedFolder(settings, SettingsRoot::CurrentUser, QStringLiteral("Software\\None")),
            QString());
}

}  // namespace
}  // namespace tvx::setup
