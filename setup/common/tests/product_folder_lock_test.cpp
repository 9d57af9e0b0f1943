#include "setup/common/product_folder_lock.h"

#include "maintenance/update/tests/folder_snapshot.h"
#include "platform/tests/test_env.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <thread>

namespace tvx::setup {
namespace {

using test::Snapshot;
using test::writeFile;

constexpr uid_t kOtherUser = 65534;

class ProductFolderLockTest : public ::testing::Test {
 protected:
  ProductFolderLockTest() { writeFile(product("a.txt"), "a"); }
  QString product(const QString& rel = {}) const {
    return dir_.path() + "/product" + (rel.isEmpty() ? QString() : "/" + rel);
  }
  QString lockFile() const { return product(ProductFolderLock::kLockFileName); }
  static struct stat Stat(const QString& path) {
    struct stat st {};
    ::lstat(QFile::encodeName(path).constData(), &st);
    return st;
  }
  QTemporaryDir dir_;
};

// Anything but a regular file private to this user at the lock file's name is refused, named,
// and left as it is: a FIFO does not make the lock wait, a link is not followed.
TEST_F(ProductFolderLockTest, SomethingElseAtTheLockFileIsRefusedAndLeftAlone) {
  const QString outside = dir_.path() + "/outside";
  writeFile(outside, "");
  QFile::setPermissions(outside, QFile::ReadOwner | QFile::WriteOwner);
  const struct {
    const char* name;
    bool rootOnly;
    std::function<bool(const QString& path)> make;
  } cases[] = {
      {"a link to a private file", false,
       [&](const QString& p) { return QFile::link(outside, p); }},
      {"a dangling link", false,
       [&](const QString& p) { return QFile::link(dir_.path() + "/none", p); }},
      {"a FIFO", false,
       [](const QString& p) { return ::mkfifo(QFile::encodeName(p).constData(), 0600) == 0; }},
      {"a folder", false,
       [](const QString& p) { return ::mkdir(QFile::encodeName(p).constData(), 0700) == 0; }},
      {"a file others may read", false,
       [](const QString& p) {
         writeFile(p, "");
         return ::chmod(QFile::encodeName(p).constData(), 0604) == 0;
       }},
      {"a file of another user", true,
       [](const QString& p) {
         writeFile(p, "");
         return ::chmod(QFile::encodeName(p).constData(), 0600) == 0 &&
                ::chown(QFile::encodeName(p).constData(), kOtherUser, kOtherUser) == 0;
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.rootOnly && ::geteuid() != 0)
      continue;  // only root makes a file of another user's
    ASSERT_TRUE(c.make(lockFile()));
    const test::FolderSnapshot before = Snapshot(dir_.path());
    ProductFolderLock lock;
    EXPECT_EQ(lock.lock(product(), 200), FolderLockStatus::Refused);
    EXPECT_FALSE(lock.held());
    EXPECT_EQ(Snapshot(dir_.path()), before);
    EXPECT_TRUE(FolderLockText(FolderLockStatus::Refused, product()).endsWith("/.tvxupdate.lock"));
    if (!QFile::remove(lockFile()))
      QDir(lockFile()).removeRecursively();
  }
}

// A folder installed before the lock file existed gets one, private to its user, for as long as
// the lock is held; one left by a killed holder is taken over. Neither stays.
TEST_F(ProductFolderLockTest, TheLockFileIsMadeOrTakenOverAndGoesWithTheLock) {
  for (const bool leftBehind : {false, true}) {
    SCOPED_TRACE(leftBehind);
    if (leftBehind) {
      writeFile(lockFile(), "");
      ASSERT_TRUE(QFile::setPermissions(lockFile(), QFile::ReadOwner | QFile::WriteOwner));
    }
    const ino_t before = Stat(lockFile()).st_ino;
    ProductFolderLock lock;
    ASSERT_EQ(lock.lock(product()), FolderLockStatus::Locked);
    const struct stat held = Stat(lockFile());
    EXPECT_TRUE(S_ISREG(held.st_mode));
    EXPECT_EQ(held.st_mode & 07777, 0600u);
    EXPECT_EQ(held.st_uid, ::geteuid());
    if (leftBehind) {
      EXPECT_EQ(held.st_ino, before);
    }
    lock.unlock();
    EXPECT_FALSE(QFileInfo::exists(lockFile()));
    EXPECT_EQ(QDir(product()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{"a.txt"});
  }
}

// The holder removes its file as it lets go; a program waiting meanwhile still ends up holding
// the one file that stands at the name, so a third is turned away.
TEST_F(ProductFolderLockTest, AWaitingProgramTakesOverWhenTheHolderLetsGo) {
  ProductFolderLock first, second, third;
  ASSERT_EQ(first.lock(product()), FolderLockStatus::Locked);
  FolderLockStatus waited = FolderLockStatus::Failed;
  std::thread waiter([&] { waited = second.lock(product(), 10000); });
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  first.unlock();
  waiter.join();
  ASSERT_EQ(waited, FolderLockStatus::Locked);
  EXPECT_TRUE(QFileInfo::exists(lockFile()));
  EXPECT_EQ(third.lock(product()), FolderLockStatus::Busy);
  second.unlock();
  EXPECT_EQ(third.lock(product()), FolderLockStatus::Locked);
}

// Locked through the descriptor it was judged by, the folder held is that folder whatever its
// path names meanwhile; a lock of it by path waits on the holder, and a folder that is gone
// cannot be locked.
TEST_F(ProductFolderLockTest, AnOpenFolderIsLockedAsItWasOpened) {
  const QString moved = dir_.path() + "/moved";
  UniqueFd opened(
      ::open(QFile::encodeName(product()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  ASSERT_TRUE(opened.ok());
  // Another folder takes its name after it was opened.
  ASSERT_EQ(
      ::rename(QFile::encodeName(product()).constData(), QFile::encodeName(moved).constData()), 0);
  ASSERT_TRUE(QDir().mkpath(product()));
  ProductFolderLock held;
  ASSERT_EQ(held.lock(std::move(opened)), FolderLockStatus::Locked);
  EXPECT_TRUE(QFileInfo::exists(moved + "/" + ProductFolderLock::kLockFileName));
  EXPECT_FALSE(QFileInfo::exists(lockFile()));
  ProductFolderLock byPath;
  EXPECT_EQ(byPath.lock(moved, 100), FolderLockStatus::Busy);
  EXPECT_EQ(byPath.lock(product()), FolderLockStatus::Locked);
  byPath.unlock();
  held.unlock();
  EXPECT_FALSE(QFileInfo::exists(moved + "/" + ProductFolderLock::kLockFileName));

  UniqueFd gone(::open(QFile::encodeName(moved).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  ASSERT_TRUE(gone.ok());
  ASSERT_TRUE(QDir(moved).removeRecursively());
  EXPECT_EQ(held.lock(std::move(gone)), FolderLockStatus::Missing);
  EXPECT_FALSE(held.held());
  EXPECT_EQ(held.lock(UniqueFd()), FolderLockStatus::Missing);
}

}  // namespace
}  // namespace tvx::setup
