// The five programs' command lines, run as real processes where there is no display at all:
// the whole line is checked before any window application is made. --help prints the usage
// and ends with 0, --version names the version, an unknown option or a stray argument ends
// with 2 and the usage on standard error, and nothing is written anywhere.
#include "platform/tests/test_env.h"

#include <gtest/gtest.h>

#include <QDirIterator>
#include <QProcess>

namespace {

struct Ran {
  int code = -1;  // -1: crashed (Qt's abort without a display) or did not end in time
  QString out;
  QString err;
};

// Without DISPLAY, WAYLAND_DISPLAY and QT_QPA_PLATFORM a window application cannot be made.
Ran RunWithoutDisplay(const QString& program, const QStringList& args) {
  QProcess p;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
    env.remove(QLatin1String(name));
  p.setProcessEnvironment(env);
  p.start(program, args);
  if (!p.waitForFinished(20000)) {
    p.kill();
    p.waitForFinished();
    return {};
  }
  return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
          QString::fromLocal8Bit(p.readAllStandardOutput()),
          QString::fromLocal8Bit(p.readAllStandardError())};
}

int EntriesBelow(const QString& root) {
  int n = 0;
  QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                  QDirIterator::Subdirectories);
  while (it.hasNext()) {
    it.next();
    ++n;
  }
  return n;
}

QString PathOf(const QString& program) {
  return program == u"tvxsetup" ? QStringLiteral(TVX_SETUP_STUB)
                                : QStringLiteral(TVX_DIST_DIR "/") + program;
}

QString VersionOf(const QString& program) {
  return program == u"tvxsim" ? QStringLiteral(TVXSIM_VERSION_TEXT)
                              : QStringLiteral(TVX_PRODUCT_VERSION);
}

enum class Answer {
  Help,     // 0, the usage on standard output
  Version,  // 0, "<program> <version>" on standard output
  Refusal,  // 2, the reason and the usage on standard error, nothing on standard output
};

struct Case {
  const char* program;
  QStringList args;
  Answer answer;
  const char* says;  // on standard output for the help, on standard error for a refusal
};

const Case kCases[] = {
    {"tvxdesk", {"--help"}, Answer::Help, "DRAWING"},
    {"tvxsim", {"--help"}, Answer::Help, "Folders read:"},
    {"tvxsetup", {"--help"}, Answer::Help, "--unattended"},
    {"tvxupdate", {"--help"}, Answer::Help, "--silent"},
    {"tvxremove", {"--help"}, Answer::Help, "--remove-user-data"},
    {"tvxdesk", {"-h"}, Answer::Help, "DRAWING"},
    {"tvxsim", {"-h"}, Answer::Help, "name]]"},
    {"tvxdesk", {"--version"}, Answer::Version, ""},
    {"tvxsim", {"--version"}, Answer::Version, ""},
    {"tvxsetup", {"--version"}, Answer::Version, ""},
    {"tvxupdate", {"--version"}, Answer::Version, ""},
    {"tvxremove", {"-v"}, Answer::Version, ""},

    {"tvxdesk", {"--no-such-option"}, Answer::Refusal, "Unknown option 'no-such-option'"},
    {"tvxsim", {"--no-such-option"}, Answer::Refusal, "Unknown option 'no-such-option'"},
    {"tvxsetup", {"--no-such-option"}, Answer::Refusal, "Unknown option 'no-such-option'"},
    {"tvxupdate", {"--no-such-option"}, Answer::Refusal, "Unknown option 'no-such-option'"},
    {"tvxremove", {"--no-such-option"}, Answer::Refusal, "Unknown option 'no-such-option'"},
    {"tvxdesk", {"-x"}, Answer::Refusal, "Unknown option 'x'"},
    {"tvxsim", {"-x"}, Answer::Refusal, "Unknown option 'x'"},
    {"tvxsetup", {"-x"}, Answer::Refusal, "Unknown option 'x'"},
    {"tvxupdate", {"-x"}, Answer::Refusal, "Unknown option 'x'"},
    {"tvxremove", {"-x"}, Answer::Refusal, "Unknown option 'x'"},
    // The unknown option after what would start the window.
    {"tvxdesk", {"plan.dxf", "--no-such-option"}, Answer::Refusal, "Unknown option"},
    {"tvxupdate", {"--silent", "--no-such-option"}, Answer::Refusal, "Unknown option"},
    {"tvxremove", {"--silent", "--no-such-option", "x.ini"}, Answer::Refusal, "Unknown option"},
    {"tvxsetup", {"--unattended", "--no-such-option"}, Answer::Refusal, "Unknown option"},

    // More arguments than a program takes: the simulator four, the updater none, the
    // uninstaller one, the installer none.
    {"tvxsim", {"a", "b", "c", "d", "e"}, Answer::Refusal, "unexpected argument e"},
    {"tvxupdate", {"--silent", "stray"}, Answer::Refusal, "unexpected argument stray"},
    {"tvxremove", {"--silent", "a.ini", "b.ini"}, Answer::Refusal, "unexpected argument b.ini"},
    {"tvxsetup", {"--unattended", "stray"}, Answer::Refusal, "unexpected argument stray"},

    // Qt's own options are the window application's; the rest of the line is still checked.
    {"tvxsim", {"-style", "fusion", "--no-such-option"}, Answer::Refusal, "Unknown option"},
    {"tvxsim",
     {"--platform", "offscreen", "a", "b", "c", "d", "e"},
     Answer::Refusal,
     "unexpected argument e"},
    {"tvxdesk", {"-reverse", "--no-such-option"}, Answer::Refusal, "Unknown option"},
    {"tvxdesk", {"-platform", "offscreen", "--version"}, Answer::Version, ""},
};

TEST(CommandLines, AnsweredWithoutADisplay) {
  tvx::test::TempEnv env;
  env.isolateSystemFolders();
  const int before = EntriesBelow(env.path());
  for (const Case& c : kCases) {
    const QString program = QString::fromLatin1(c.program);
    SCOPED_TRACE((program + u' ' + c.args.join(u' ')).toStdString());
    ASSERT_TRUE(QFileInfo(PathOf(program)).isExecutable()) << PathOf(program).toStdString();
    const Ran r = RunWithoutDisplay(PathOf(program), c.args);
    switch (c.answer) {
      case Answer::Help:
        EXPECT_EQ(r.code, 0) << r.err.toStdString();
        EXPECT_TRUE(r.out.startsWith(QStringLiteral("Usage: ") + program)) << r.out.toStdString();
        EXPECT_TRUE(r.out.contains(QLatin1String(c.says))) << r.out.toStdString();
        EXPECT_TRUE(r.out.contains("--version"));
        break;
      case Answer::Version:
        EXPECT_EQ(r.code, 0) << r.err.toStdString();
        EXPECT_EQ(r.out, QStringLiteral("%1 %2\n").arg(program, VersionOf(program)));
        break;
      case Answer::Refusal:
        EXPECT_EQ(r.code, 2) << r.err.toStdString();
        EXPECT_TRUE(r.err.startsWith(program + QStringLiteral(": "))) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(QLatin1String(c.says))) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(QStringLiteral("Usage: ") + program)) << r.err.toStdString();
        EXPECT_TRUE(r.out.isEmpty()) << r.out.toStdString();
        break;
    }
  }
  EXPECT_EQ(EntriesBelow(env.path()), before);
}

// Started for their window where there is none (after `su -`, under pkexec): each says so, names
// the option that runs it without a window, ends with 2 instead of Qt's abort, and writes
// nothing.
TEST(CommandLines, WindowProgramsWithoutADisplaySaySoAndEndWithTwo) {
  tvx::test::TempEnv env;
  env.isolateSystemFolders();
  const int before = EntriesBelow(env.path());
  const struct {
    const char* program;
    QStringList args;
    const char* windowless;
  } cases[] = {
      {"tvxsetup", {}, "tvxsetup --unattended"},
      {"tvxupdate", {}, "tvxupdate --silent"},
      {"tvxremove", {env.path("inst/product.ini")}, "tvxremove --silent"},
      {"tvxremove", {"--remove-user-data", env.path("inst/product.ini")}, "tvxremove --silent"},
  };
  for (const auto& c : cases) {
    const QString program = QString::fromLatin1(c.program);
    SCOPED_TRACE((program + u' ' + c.args.join(u' ')).toStdString());
    const Ran r = RunWithoutDisplay(PathOf(program), c.args);
    EXPECT_EQ(r.code, 2) << r.err.toStdString();
    EXPECT_TRUE(r.err.startsWith(program + QStringLiteral(": there is no display")))
        << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QLatin1String(c.windowless))) << r.err.toStdString();
    EXPECT_FALSE(r.err.contains("could not connect to display")) << r.err.toStdString();
    EXPECT_TRUE(r.out.isEmpty()) << r.out.toStdString();
  }
  EXPECT_EQ(EntriesBelow(env.path()), before);
}

}  // namespace
