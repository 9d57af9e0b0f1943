// An installation that the updater grew by a file and a folder is removed whole.
#include "maintenance/uninstall/tests/uninstall_test_support.h"
#include "maintenance/uninstall/uninstall_run.h"
#include "maintenance/update/install_log_update.h"
#include "setup/common/install_log.h"

#include <gtest/gtest.h>

namespace tvx {
namespace {

TEST(RemovalAfterUpdate, FilesAndFoldersThePackageAddedGoToo) {
  test::ensureApplication<QCoreApplication>();
  test::Installation i;
  const auto before = test::Snapshot(i.env.path("home"));
  i.language();
  const QString first = i.file("tvxdesk");
  {
    setup::InstallLog log(i.logPath);
    ASSERT_EQ(log.addFile(first), IniStatus::Ok);
    ASSERT_EQ(log.writeFolders(i.inst + "/"), IniStatus::Ok);
    ASSERT_EQ(log.writeProductData(test::kProduct, "2.0.4.3"), IniStatus::Ok);
    ASSERT_EQ(log.save(), IniStatus::Ok);
  }
  // What the updater does after placing a package's new files.
  i.file("Help/Tarvix_Manual_English.pdf");
  i.file("Help/More/notes.txt");
  update::Tipo_Programas product;
  product.Folder = i.inst;
  product.LogName = test::kProduct;
  update::AddFilesToInstallLog(product, {"Help/Tarvix_Manual_English.pdf", "Help/More/notes.txt"});

  UninstallStart start = i.open();
  ASSERT_EQ(start.state, StartState::Ready);
  UninstallRun run(*start.log, start.places, i.settings, {});
  const UninstallOutcome out = run.run(false);
  EXPECT_TRUE(out.complete) << out.left.join("\n").toStdString();
  EXPECT_FALSE(QFileInfo::exists(i.inst));
  auto after = test::Snapshot(i.env.path("home"));
  const std::string settingsFile =
      i.settings.fileOf(SettingsRoot::CurrentUser).mid(i.env.path("home").size() + 1).toStdString();
  after.erase(settingsFile);
  // The per-user root folder stays: it holds the family's update folder and the user's data.
  after.erase(".local/share/tarvix");
  EXPECT_EQ(after, before);
}

}  // namespace
}  // namespace tvx
