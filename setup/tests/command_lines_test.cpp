// The four programs' command lines, run as real processes: --help prints the usage and ends
// with 0, --version names the product's version, an unknown option or a stray argument ends
// with 2 and the usage on standard error, and nothing is written anywhere.
#include "platform/tests/test_env.h"

#include <gtest/gtest.h>

#include <QDirIterator>
#include <QProcess>

namespace {

struct Program {
  const char* name;
  QString path;
  const char* option;  // one documented option the usage must list
};

const Program kPrograms[] = {
    {"tvxdesk", QStringLiteral(TVX_DIST_DIR "/tvxdesk"), "DRAWING"},
    {"tvxsetup", QStringLiteral(TVX_SETUP_STUB), "--unattended"},
    {"tvxupdate", QStringLiteral(TVX_DIST_DIR "/tvxupdate"), "--silent"},
    {"tvxremove", QStringLiteral(TVX_DIST_DIR "/tvxremove"), "--remove-user-data"},
};

struct Ran {
  int code = -1;
  QString out;
  QString err;
};

// Help and version are asked where there is no display at all.
enum class Display { Any, None };

Ran RunProgram(const QString& program, const QStringList& args, Display display = Display::Any) {
  QProcess p;
  if (display == Display::None) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
      env.remove(QLatin1String(name));
    p.setProcessEnvironment(env);
  }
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

TEST(CommandLines, HelpVersionAndRefusals) {
  tvx::test::TempEnv env;
  env.isolateSystemFolders();
  const int before = EntriesBelow(env.path());
  for (const Program& p : kPrograms) {
    SCOPED_TRACE(p.name);
    ASSERT_TRUE(QFileInfo(p.path).isExecutable()) << p.path.toStdString();

    const Ran help = RunProgram(p.path, {"--help"}, Display::None);
    EXPECT_EQ(help.code, 0) << help.err.toStdString();
    EXPECT_TRUE(help.out.startsWith(QStringLiteral("Usage: ") + p.name)) << help.out.toStdString();
    EXPECT_TRUE(help.out.contains(QLatin1String(p.option))) << help.out.toStdString();
    EXPECT_TRUE(help.out.contains("--version"));

    const Ran version = RunProgram(p.path, {"--version"}, Display::None);
    EXPECT_EQ(version.code, 0);
    EXPECT_EQ(version.out, QStringLiteral("%1 %2\n").arg(p.name, TVX_PRODUCT_VERSION));

    for (const QStringList& bad : {QStringList{"--no-such-option"}, QStringList{"-x"}}) {
      const Ran refused = RunProgram(p.path, bad);
      EXPECT_EQ(refused.code, 2) << bad.join(' ').toStdString();
      EXPECT_TRUE(refused.err.contains("Unknown option")) << refused.err.toStdString();
      EXPECT_TRUE(refused.err.contains(QStringLiteral("Usage: ") + p.name))
          << refused.err.toStdString();
      EXPECT_TRUE(refused.out.isEmpty());
    }
  }
  // Arguments the programs take none of, or one at most.
  EXPECT_EQ(RunProgram(kPrograms[2].path, {"--silent", "stray"}).code, 2);
  EXPECT_EQ(RunProgram(kPrograms[3].path, {"--silent", "a.ini", "b.ini"}).code, 2);
  EXPECT_EQ(RunProgram(kPrograms[1].path, {"--unattended", "stray"}).code, 2);
  EXPECT_EQ(EntriesBelow(env.path()), before);
}

}  // namespace
