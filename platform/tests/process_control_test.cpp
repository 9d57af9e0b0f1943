/*
 * Runs real processes through ProcessControl to check how it starts, waits for, finds and ends
 * them. Tests copy system programs such as sleep and tail to distinct paths in their own temporary
 * folder and record them in programs_. TearDown ends whatever still runs from those paths and
 * restores the working folder. Processes are found by their executable file, so the copies let
 * tests tell same-named programs apart by folder, link, display and user. Waits poll through
 * WaitUntil, and ProcessGone counts a process as ended only after its /proc entry has vanished.
 */
#include "platform/process_control.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <functional>

namespace tvx {
namespace {

// The shell is used to start programs with a chosen environment or signal setting, and to write
// back the arguments it received.
const QString kShell = QStringLiteral("/bin/sh");

// Polls `done` for at most `ms`; the last answer.
bool WaitUntil(const std::function<bool()>& done, int ms = 10000) {
  // done is checked before each 10 ms sleep. Once ms has passed it is asked one last time, so a
  // condition met during the final sleep still counts. With the default 10000 ms that is about a
  // thousand polls at most.
  QElapsedTimer t;
  t.start();
  while (!done()) {
    if (t.elapsed() > ms)
      return done();
    QThread::msleep(10);
  }
  return true;
}

bool ProcessGone(qint64 pid) {
  // A zombie still has its /proc entry: gone means collected too.
  return !QFileInfo::exists(QStringLiteral("/proc/%1").arg(pid));
}

class ProcessControlTest : public ::testing::Test {
 protected:
  // Runs even when an assertion ended the test early, so copies started with a 60-second sleep do
  // not outlive it; endAll gets a wait of 0 here. The working folder is restored because
  // ArgumentsArriveUnchanged changes it.
  void TearDown() override {
    for (const QString& program : programs_)
      control_.endAll(program, 0);
    QDir::setCurrent(startFolder_);
  }

  // A copy of the system program `source` at `relative` in the test's folder.
  QString Program(const QString& source, const QString& relative) {
    // The copy keeps the relative path under the test folder, so e.g. dist/tvxsim and
    // elsewhere/tvxsim are distinct files with the same base name. Missing parent folders are made
    // first.
    const QString path = dir_.filePath(relative);
    QDir().mkpath(QFileInfo(path).path());
    EXPECT_TRUE(QFile::copy(source, path));
    // Owner-only read, write and execute, so the copy can be run. The path is then recorded for
    // TearDown.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    programs_.append(path);
    return path;
  }

  // The arguments a started shell received, one per NUL-ended piece of what it wrote.
  QStringList Received(const QString& file) {
    // A missing or unreadable file gives a one-item list that no expected list equals, so the
    // comparison fails and shows a readable value.
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
      return {"<nothing written>"};
    QStringList args;
    for (const QByteArray& piece : f.readAll().split('\0'))
      args.append(QString::fromLocal8Bit(piece));
    // The writer ends every argument with a NUL, so split leaves one empty piece after the last
    // NUL. An empty argument in the middle stays as an empty string: e.g. "a\0\0" splits into a,
    // empty and empty, and only the last piece is dropped.
    args.removeLast();  // after the last NUL
    return args;
  }

  QStringList Writer(const QString& out, const QStringList& args) {
    // The script sees out as $0 and the arguments as $1 onward. It prints each element of "$@"
    // followed by a NUL into out.part, then renames that file to out. The file therefore appears
    // only when complete, and a poll for it never reads half of it.
    return QStringList{"-c", R"(printf '%s\0' "$@" > "$0.part" && mv "$0.part" "$0")", out} + args;
  }

  const QString startFolder_ = QDir::currentPath();
  QTemporaryDir dir_;
  ProcessControl control_;
  QStringList programs_;
};

// Arguments that a shell would split, quote, substitute, glob, redirect or pipe if they passed
// through one, plus an empty string, a newline, non-ASCII text and an option-ending --. Three of
// them would create a file named pwned in the working folder if a shell ran them.
const QStringList kAwkward = {"two words",
                              "\"quoted\"",
                              "'single'",
                              "$(touch pwned)",
                              "`touch pwned`",
                              "a; touch pwned",
                              "*",
                              "",
                              "back\\slash",
                              "line\nbreak",
                              "caf\u00e9 \u00fcber",
                              "--",
                              "> redirect",
                              "| pipe",
                              "&",
                              "%PATH%"};

TEST_F(ProcessControlTest, ArgumentsArriveUnchanged) {
  // The working folder is the test folder, so a pwned file made by any interpreted argument would
  // land where the last check looks.
  ASSERT_TRUE(QDir::setCurrent(dir_.path()));
  const QString waited = dir_.filePath("waited");
  EXPECT_EQ(control_.runAndWait(kShell, Writer(waited, kAwkward)), 0u);
  EXPECT_EQ(Received(waited), kAwkward);

  const QString detached = dir_.filePath("detached");
  ASSERT_TRUE(control_.startDetached(kShell, Writer(detached, kAwkward)));
  // The detached writer is not waited for; the test polls for its file until the rename makes it
  // appear.
  ASSERT_TRUE(WaitUntil([&] { return QFileInfo::exists(detached); }));
  EXPECT_EQ(Received(detached), kAwkward);

  EXPECT_FALSE(QFileInfo::exists(dir_.filePath("pwned")));
}

TEST_F(ProcessControlTest, RunAndWaitAnswers) {
  EXPECT_EQ(control_.runAndWait(kShell, {"-c", "exit 7"}), 7u);
  EXPECT_EQ(control_.runAndWait(kShell, {"-c", "exit 0"}), 0u);
  // A process ended by a signal answers 128 plus the signal number, as shells report it, so a TERM
  // is told apart from a plain exit code.
  EXPECT_EQ(control_.runAndWait(kShell, {"-c", "kill -TERM $$"}), 128u + SIGTERM);

  // A missing program answers 0 at once, not after the wait.
  QElapsedTimer t;
  t.start();
  // A path that does not exist, a folder and an empty path all answer 0. The elapsed time staying
  // under half of kRunWaitMs shows that none of them waited out the run wait, and startDetached
  // also refuses the missing path.
  EXPECT_EQ(control_.runAndWait(dir_.filePath("missing"), {}), 0u);
  EXPECT_EQ(control_.runAndWait(dir_.path(), {}), 0u);  // a folder
  EXPECT_EQ(control_.runAndWait(QString(), {}), 0u);
  EXPECT_LT(t.elapsed(), ProcessControl::kRunWaitMs / 2);
  EXPECT_FALSE(control_.startDetached(dir_.filePath("missing"), {}));
}

TEST_F(ProcessControlTest, StillRunningIsLeftAndCollectedLater) {
  const QString sleeper = Program("/usr/bin/sleep", "slow/sleeper");
  // With a 50 ms wait on a half-second sleep, runAndWait gives up and answers kStillActive while
  // the process keeps running; findRunning then finds exactly one process of that file.
  EXPECT_EQ(control_.runAndWait(sleeper, {"0.5"}, 50), ProcessControl::kStillActive);
  const QList<qint64> running = control_.findRunning(sleeper);
  ASSERT_EQ(running.size(), 1);
  // It ends on its own and leaves no zombie behind.
  EXPECT_TRUE(WaitUntil([&] { return ProcessGone(running[0]); }));
}

TEST_F(ProcessControlTest, EndsOnlyThisProgramFile) {
  // Two copies of sleep in different folders, a tail copy with the same base name, and a symbolic
  // link to the first copy. Only the first file's processes may be ended.
  const QString ours = Program("/usr/bin/sleep", "dist/tvxsim");
  const QString copy = Program("/usr/bin/sleep", "elsewhere/tvxsim");
  const QString other = Program("/usr/bin/tail", "other/tvxsim");
  const QString link = dir_.filePath("link-to-tvxsim");
  ASSERT_TRUE(QFile::link(ours, link));

  ASSERT_TRUE(control_.startDetached(ours, {"60"}));
  ASSERT_TRUE(control_.startDetached(link, {"60"}));
  ASSERT_TRUE(control_.startDetached(copy, {"60"}));
  ASSERT_TRUE(control_.startDetached(other, {"-f", "/dev/null"}));
  // The process started through the link runs the same file as ours, so ours counts 2 once all
  // four have started.
  ASSERT_TRUE(WaitUntil([&] {
    return control_.findRunning(ours).size() == 2 && control_.findRunning(copy).size() == 1 &&
           control_.findRunning(other).size() == 1;
  }));
  // findRunning resolves the link, so it lists the same processes as the file the link leads to.
  EXPECT_EQ(control_.findRunning(link), control_.findRunning(ours));
  const QList<qint64> mine = control_.findRunning(ours);
  const QList<qint64> survivors = control_.findRunning(copy) + control_.findRunning(other);

  // endAll answers how many processes it ended; the call at the end, made after they are gone,
  // answers 0.
  EXPECT_EQ(control_.endAll(ours), 2);
  EXPECT_TRUE(control_.findRunning(ours).isEmpty());
  for (qint64 pid : mine)
    EXPECT_TRUE(WaitUntil([&] { return ProcessGone(pid); })) << pid;
  for (qint64 pid : survivors)
    EXPECT_FALSE(ProcessGone(pid)) << pid;
  EXPECT_EQ(control_.findRunning(copy).size(), 1);
  EXPECT_EQ(control_.findRunning(other).size(), 1);
  EXPECT_EQ(control_.endAll(ours), 0);
}

// A program started on another display (or with none) is another session's: ending this
// display's copies leaves it running.
TEST_F(ProcessControlTest, EndingOnThisDisplayLeavesOtherDisplaysAlone) {
  const QString ours = Program("/usr/bin/sleep", "display/tvxsim");
  // This process's display variables are saved and restored at the end, because DISPLAY is set to
  // :41 here and WAYLAND_DISPLAY is removed.
  const QByteArray display = qgetenv("DISPLAY");
  const QByteArray wayland = qgetenv("WAYLAND_DISPLAY");
  qputenv("DISPLAY", ":41");
  qunsetenv("WAYLAND_DISPLAY");
  // Each start puts the given assignment in front of exec, so the program inherits that
  // environment: :41, :42, none, and :41 plus a Wayland display.
  const auto startWith = [&](const QString& assignment) {
    // The shell sets the display and becomes the program, which starts with it.
    return control_.startDetached(kShell, {"-c", assignment + R"( exec "$0" 60)", ours});
  };
  ASSERT_TRUE(startWith("DISPLAY=:41"));
  ASSERT_TRUE(startWith("DISPLAY=:42"));
  ASSERT_TRUE(startWith("unset DISPLAY;"));
  ASSERT_TRUE(startWith("DISPLAY=:41 WAYLAND_DISPLAY=wayland-1"));
  // All four processes run the same file, whatever their display.
  ASSERT_TRUE(WaitUntil([&] { return control_.findRunning(ours).size() == 4; }));
  const QList<qint64> here = control_.findRunningOnThisDisplay(ours);
  // Only one of the four counts as running on this display. The one with :41 plus a Wayland
  // display is not counted, since this process has no Wayland display.
  EXPECT_EQ(here.size(), 1);
  EXPECT_EQ(control_.endAllOnThisDisplay(ours), 1);
  for (qint64 pid : here)
    EXPECT_TRUE(WaitUntil([&] { return ProcessGone(pid); })) << pid;
  // The other three survive, and nothing is left running on this display.
  EXPECT_EQ(control_.findRunning(ours).size(), 3);
  EXPECT_TRUE(control_.findRunningOnThisDisplay(ours).isEmpty());
  if (display.isNull())
    qunsetenv("DISPLAY");
  else
    qputenv("DISPLAY", display);
  if (!wayland.isNull())
    qputenv("WAYLAND_DISPLAY", wayland);
}

TEST_F(ProcessControlTest, EndingIsBoundedForAProgramThatIgnoresTheRequest) {
  const QString stubborn = Program("/usr/bin/sleep", "stubborn/tvxsim");
  // The shell ignores the terminate signal and becomes the program, which inherits that.
  ASSERT_TRUE(control_.startDetached(kShell, {"-c", R"(trap '' TERM; exec "$0" 60)", stubborn}));
  // The pid is taken before endAll, so the end of the process can be checked after findRunning
  // stops listing it.
  ASSERT_TRUE(WaitUntil([&] { return control_.findRunning(stubborn).size() == 1; }));
  const qint64 pid = control_.findRunning(stubborn).first();

  QElapsedTimer t;
  t.start();
  // Even with a 200 ms wait for a request the process ignores, endAll counts it as ended and
  // returns within five seconds. Because TERM is ignored, the process can only be gone afterwards
  // if the ending goes further than that request.
  EXPECT_EQ(control_.endAll(stubborn, 200), 1);
  EXPECT_LT(t.elapsed(), 5000);
  EXPECT_TRUE(control_.findRunning(stubborn).isEmpty());
  EXPECT_TRUE(WaitUntil([&] { return ProcessGone(pid); }));
}

// Every program of a folder is seen whoever runs it, also after its file was replaced; one of a
// folder whose name only begins the same, or of another folder, is not.
TEST_F(ProcessControlTest, SeesEveryUsersProgramsOfAFolder) {
  // As root the test can also start a copy as another user; otherwise only this user's two copies
  // are expected.
  const bool asRoot = ::geteuid() == 0;
  const QString folder = dir_.filePath("inst");
  // desk and nested lie in inst. sibling lies in inst2, whose name only begins like inst, and
  // outside lies elsewhere. Only the first two belong to the folder.
  const QString desk = Program("/usr/bin/sleep", "inst/tvxdesk");
  const QString nested = Program("/usr/bin/sleep", "inst/bin/tvxsim");
  const QString sibling = Program("/usr/bin/sleep", "inst2/tvxdesk");
  const QString outside = Program("/usr/bin/sleep", "outside/tvxdesk");
  for (const QString& program : {desk, nested, sibling, outside})
    ASSERT_TRUE(control_.startDetached(program, {"60"}));
  QList<qint64> others;
  if (asRoot) {
    // Another user's copy, started from a folder that user can reach.
    const auto everyone = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                          QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther;
    // Gives mode 0755 to the test folder, to inst and to desk, so user 65534 can reach and run
    // desk. setpriv then runs desk with that real and effective uid and gid and no extra groups.
    for (const QString& path : {dir_.path(), folder, desk})
      ASSERT_TRUE(QFile::setPermissions(path, everyone));
    ASSERT_TRUE(control_.startDetached("/usr/bin/setpriv", {"--reuid=65534", "--regid=65534",
                                                            "--clear-groups", "--", desk, "60"}));
  }
  // The sorted owner ids of the processes found in the folder are compared as a list, so both the
  // count and the users must match: two of root and one of 65534 as root, otherwise two of the
  // current user.
  const auto users = [&] {
    QList<uid_t> seen;
    for (const RunningProgram& r : control_.findRunningIn(folder))
      seen.append(r.user);
    std::sort(seen.begin(), seen.end());
    return seen;
  };
  const QList<uid_t> expected =
      asRoot ? QList<uid_t>{0, 0, 65534} : QList<uid_t>{::getuid(), ::getuid()};
  ASSERT_TRUE(WaitUntil([&] { return users() == expected; })) << users().size();
  for (const RunningProgram& r : control_.findRunningIn(folder)) {
    // Each process found runs desk or nested, never the sibling or outside copy.
    EXPECT_TRUE(r.program == desk || r.program == nested) << r.program.toStdString();
    if (r.user == 65534)
      others.append(r.pid);
  }
  // A trailing slash makes no difference. dir/in is only a name prefix of inst and finds nothing,
  // and / and an empty folder find nothing either.
  EXPECT_EQ(control_.findRunningIn(folder + "/"), control_.findRunningIn(folder));
  EXPECT_TRUE(control_.findRunningIn(dir_.filePath("in")).isEmpty());
  EXPECT_TRUE(control_.findRunningIn("/").isEmpty());
  EXPECT_TRUE(control_.findRunningIn(QString()).isEmpty());

  // A file replaced while its program runs: the program still runs from the folder.
  ASSERT_TRUE(QFile::remove(nested));
  // nested is deleted and a new file is made at its path. The running process still counts as in
  // the folder, and its text shows the old file with the " (deleted)" suffix that /proc gives a
  // removed executable.
  ASSERT_TRUE(QFile::copy("/usr/bin/sleep", nested));
  EXPECT_EQ(users(), expected);
  EXPECT_TRUE(RunningProgramText(control_.findRunningIn(folder + "/bin").value(0))
                  .startsWith(nested + " (deleted) (process "));
  // The processes of user 65534 are killed by pid here, and the test waits until each one has been
  // reaped.
  for (qint64 pid : others)
    ::kill(static_cast<pid_t>(pid), SIGKILL);
  for (qint64 pid : others)
    EXPECT_TRUE(WaitUntil([&] { return ProcessGone(pid); })) << pid;
}

TEST_F(ProcessControlTest, FindsNothingForAMissingOrIdleProgram) {
  // A missing file, an empty path and a file that is not running all give empty lists.
  EXPECT_TRUE(control_.findRunning(dir_.filePath("missing")).isEmpty());
  EXPECT_TRUE(control_.findRunning(QString()).isEmpty());
  EXPECT_TRUE(control_.findRunning(Program("/usr/bin/sleep", "idle/tvxsim")).isEmpty());
  // This test program itself is never among the processes found.
  EXPECT_FALSE(
      control_.findRunning(QFileInfo("/proc/self/exe").symLinkTarget()).contains(::getpid()));
}

}  // namespace
}  // namespace tvx
