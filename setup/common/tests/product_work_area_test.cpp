#include "setup/common/product_work_area.h"

#include "maintenance/update/tests/folder_snapshot.h"
#include "setup/common/product_folder_lock.h"
#include "platform/tests/test_env.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <stdexcept>

namespace tvx::setup {
namespace {

using test::readFile;
using test::Snapshot;
using test::writeFile;

class ProductWorkAreaTest : public ::testing::Test {
 protected:
  ProductWorkAreaTest() {
    writeFile(product("a.txt"), "old a");
    writeFile(product("Language/English.lce"), "old lce");
    writeFile(product("b.bin"), "old b");
  }
  QString product(const QString& rel = {}) const {
    return dir_.path() + "/product" + (rel.isEmpty() ? QString() : "/" + rel);
  }
  // A work area with the new version's files staged.
  std::unique_ptr<ProductWorkArea> staged(const std::map<QString, QByteArray>& files) {
    auto area = std::make_unique<ProductWorkArea>(product());
    EXPECT_TRUE(area->prepare("2.0.5.0"));
    for (const auto& [rel, bytes] : files)
      writeFile(area->stagingFolder() + "/" + rel, bytes);
    return area;
  }
  const std::map<QString, QByteArray> kPackage = {
      {"a.txt", "new a"},
      {"Language/English.lce", "new lce"},
      {"Help/new/guide.txt", "guide"},
      {"z.txt", "new z"},
  };
  QTemporaryDir dir_;
};

TEST_F(ProductWorkAreaTest, PlacesEveryFileAndKeepsNoBackupOnceCommitted) {
  auto area = staged(kPackage);
  const PlaceResult r = area->place();
  ASSERT_EQ(r.status, PlaceStatus::Ok) << r.detail.toStdString();
  area->commit();
  EXPECT_EQ(readFile(product("a.txt")), "new a");
  EXPECT_EQ(readFile(product("Language/English.lce")), "new lce");
  EXPECT_EQ(readFile(product("Help/new/guide.txt")), "guide");
  EXPECT_EQ(readFile(product("b.bin")), "old b");
  EXPECT_EQ(r.addedFiles, QStringList({"Help/new/guide.txt", "z.txt"}));
  EXPECT_EQ(r.addedFolders, QStringList({"Help", "Help/new"}));
  EXPECT_FALSE(QFileInfo::exists(product(ProductWorkArea::kWorkFolderName)));
}

TEST_F(ProductWorkAreaTest, AFailureAtAnyPointPutsEveryOriginalBack) {
  const test::FolderSnapshot before = Snapshot(product());
  for (int failAt = 0; failAt < 4; ++failAt) {
    SCOPED_TRACE(failAt);
    auto area = staged(kPackage);
    int seen = 0;
    area->beforeReplace = [&](const QString&) { return seen++ < failAt; };
    EXPECT_EQ(area->place().status, PlaceStatus::Failed);
    area.reset();
    EXPECT_EQ(Snapshot(product()), before);
  }
  // Recorded and then refused: the caller rolls back after a whole placement.
  auto area = staged(kPackage);
  ASSERT_EQ(area->place().status, PlaceStatus::Ok);
  area->rollback();
  area.reset();
  EXPECT_EQ(Snapshot(product()), before);
}

TEST_F(ProductWorkAreaTest, AFolderOrALinkInTheWayFailsWithoutTouchingAnything) {
  QTemporaryDir outside;
  writeFile(outside.path() + "/victim", "outside");
  ASSERT_TRUE(QFile::link(outside.path(), product("linked")));
  QDir().mkpath(product("dir.txt"));
  const test::FolderSnapshot before = Snapshot(product());
  for (const auto& package : {std::map<QString, QByteArray>{{"a.txt", "x"}, {"linked/victim", "y"}},
                              std::map<QString, QByteArray>{{"a.txt", "x"}, {"dir.txt", "y"}},
                              std::map<QString, QByteArray>{}}) {
    EXPECT_EQ(staged(package)->place().status, PlaceStatus::Failed);
    EXPECT_EQ(Snapshot(product()), before);
    EXPECT_EQ(readFile(outside.path() + "/victim"), "outside");
  }
}

TEST_F(ProductWorkAreaTest, AnInterruptedRunIsUndoneOrKeptByTheNextOne) {
  const test::FolderSnapshot before = Snapshot(product());
  {
    // Stopped dead halfway, as a killed process would be.
    auto area = staged(kPackage);
    int seen = 0;
    area->beforeReplace = [&](const QString&) {
      if (seen++ == 2)
        throw std::runtime_error("killed");
      return true;
    };
    EXPECT_THROW(area->place(), std::runtime_error);
  }
  EXPECT_NE(Snapshot(product()), before);
  ProductWorkArea(product()).recover("2.0.4.3");
  EXPECT_EQ(Snapshot(product()), before);

  // Everything placed but the version not yet recorded: undone.
  staged(kPackage)->place();
  ProductWorkArea(product()).recover("2.0.4.3");
  EXPECT_EQ(Snapshot(product()), before);

  // Everything placed and the new version recorded: kept.
  staged(kPackage)->place();
  ProductWorkArea(product()).recover("2.0.5.0");
  EXPECT_EQ(readFile(product("z.txt")), "new z");
  EXPECT_FALSE(QFileInfo::exists(product(ProductWorkArea::kWorkFolderName)));
}

TEST_F(ProductWorkAreaTest, OneHolderOfTheFolderAtATime) {
  ProductFolderLock first, second;
  ASSERT_EQ(first.lock(product()), FolderLockStatus::Locked);
  EXPECT_EQ(second.lock(product(), 200), FolderLockStatus::Busy);
  first.unlock();
  EXPECT_EQ(second.lock(product()), FolderLockStatus::Locked);
  // Nothing is added to the folder, and a link or a missing folder is never locked.
  EXPECT_FALSE(QDir(product()).entryList(QDir::Hidden | QDir::NoDotAndDotDot | QDir::AllEntries)
                   .join(",")
                   .contains("lock"));
  ASSERT_TRUE(QFile::link(product(), dir_.path() + "/linked"));
  EXPECT_EQ(first.lock(dir_.path() + "/linked"), FolderLockStatus::Missing);
  EXPECT_EQ(first.lock(dir_.path() + "/none"), FolderLockStatus::Missing);
}

}  // namespace
}  // namespace tvx::setup
