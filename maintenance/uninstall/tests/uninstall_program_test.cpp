// The real tvxremove in its silent mode, on installations laid out in a temporary home.
#include "maintenance/uninstall/tests/uninstall_test_support.h"

#include <QProcess>
#include <QProcessEnvironment>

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

}  // namespace
}  // namespace tvx
