// An installation that the updater grew by a file and a folder is removed whole by the built
// uninstaller.
#include "maintenance/update/install_log_update.h"
#include "maintenance/update/tests/folder_snapshot.h"
#include "platform/places.h"
#include "platform/settings_store.h"
#include "platform/tests/test_env.h"
#include "setup/common/install_log.h"
#include "setup/common/product_work_area.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

namespace tvx {
namespace {

const QString kProduct = QStringLiteral("Tarvix CAD for Palm");

TEST(RemovalAfterUpdate, FilesAndFoldersThePackageAddedGoToo) {
  test::ensureApplication<QCoreApplication>();
  test::TempEnv env;
  // The standard folders exist before any installation.
  QDir().mkpath(Places::dataHome() + "/applications");
  QDir().mkpath(Places::desktopFolder());
  const auto before = test::Snapshot(env.path("home"));

  const QString inst = Places::userDataFolder() + "/" + kProduct;
  const QString logPath = inst + "/" + kProduct + ".ini";
  const QString first = inst + "/tvxdesk";
  test::writeFile(first, "data");
  // The installer leaves its texts in the install folder for the uninstaller.
  ASSERT_TRUE(QDir().mkpath(inst));
  ASSERT_TRUE(QFile::copy(QStringLiteral(TVX_DIST_DIR "/InstRecENG.lce"), inst + "/instlng.lce"));
  {
    setup::InstallLog log(logPath);
    ASSERT_EQ(log.addFile(first), IniStatus::Ok);
    ASSERT_EQ(log.writeFolders(inst + "/"), IniStatus::Ok);
    ASSERT_EQ(log.writeProductData(kProduct, "2.0.4.3"), IniStatus::Ok);
    ASSERT_EQ(log.save(), IniStatus::Ok);
  }
  // What the updater does after placing a package's new files.
  test::writeFile(inst + "/Help/Tarvix_Manual_English.pdf", "data");
  test::writeFile(inst + "/Help/More/notes.txt", "data");
  update::InstalledProduct product;
  product.Folder = inst;
  product.LogName = kProduct;
  ASSERT_TRUE(setup::AddFilesToInstallLog(update::InstallLogPath(product), product.Folder,
                                          {"Help/Tarvix_Manual_English.pdf", "Help/More/notes.txt"}));

  QProcess removal;
  removal.setProcessEnvironment(QProcessEnvironment::systemEnvironment());
  removal.start(QStringLiteral(TVX_DIST_DIR "/tvxremove"), {"--silent", logPath});
  ASSERT_TRUE(removal.waitForFinished(30000));
  EXPECT_EQ(removal.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(removal.exitCode(), 0) << removal.readAllStandardError().toStdString();
  EXPECT_TRUE(removal.readAllStandardOutput().contains("Uninstalling successfully completed!"));
  EXPECT_FALSE(QFileInfo::exists(inst));

  auto after = test::Snapshot(env.path("home"));
  const std::string settingsFile = SettingsStore()
                                       .fileOf(SettingsRoot::CurrentUser)
                                       .mid(env.path("home").size() + 1)
                                       .toStdString();
  after.erase(settingsFile);
  // The per-user root folder stays: it holds the family's update folder and the user's data.
  after.erase(".local/share/tarvix");
  EXPECT_EQ(after, before);
}

}  // namespace
}  // namespace tvx
