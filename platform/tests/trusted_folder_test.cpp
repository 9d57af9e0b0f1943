#include "platform/trusted_folder.h"

#include "platform/tests/test_env.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <unistd.h>

namespace tvx {
namespace {

constexpr uid_t kOtherUser = 65534;
constexpr gid_t kOtherGroup = 65534;

struct stat Stat(const QString& path) {
  struct stat st {};
  ::lstat(QFile::encodeName(path).constData(), &st);
  return st;
}

void Own(const QString& path, uid_t user, gid_t group, mode_t mode) {
  ASSERT_EQ(::lchown(QFile::encodeName(path).constData(), user, group), 0) << path.toStdString();
  ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0) << path.toStdString();
}

class TrustedFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (::geteuid() != 0)
      GTEST_SKIP() << "folders of another user are made by root: run the tests as root";
    ASSERT_TRUE(QDir().mkpath(path("mid/last")));
  }
  QString path(const QString& rel) const { return dir_.path() + "/" + rel; }
  QTemporaryDir dir_;
};

// Each folder on the way and the last one, as root and as another user see them.
TEST_F(TrustedFolderTest, EveryFolderOnTheWayIsJudged) {
  const struct {
    const char* what;
    uid_t midOwner;
    gid_t midGroup;
    mode_t midMode;
    uid_t lastOwner;
    mode_t lastMode;
    FolderTrust forRoot;
    FolderTrust forOther;
    const char* brokenAt;  // for root, when broken
  } cases[] = {
      {"root's all the way", 0, 0, 0755, 0, 0755, FolderTrust::Trusted, FolderTrust::Trusted,
       nullptr},
      {"the last one the other user's", 0, 0, 0755, kOtherUser, 0755, FolderTrust::OwnedByAnother,
       FolderTrust::Trusted, "mid/last"},
      {"one on the way the other user's", kOtherUser, kOtherGroup, 0755, 0, 0755,
       FolderTrust::OwnedByAnother, FolderTrust::Trusted, "mid"},
      {"one on the way writable by all", 0, 0, 0777, 0, 0755, FolderTrust::WritableByOthers,
       FolderTrust::WritableByOthers, "mid"},
      {"one on the way writable by a group", 0, kOtherGroup, 0775, 0, 0755,
       FolderTrust::WritableByOthers, FolderTrust::WritableByOthers, "mid"},
      {"one on the way writable by root's group", 0, 0, 0775, 0, 0755, FolderTrust::Trusted,
       FolderTrust::Trusted, nullptr},
      {"a sticky folder of root's on the way", 0, 0, 01777, 0, 0755, FolderTrust::Trusted,
       FolderTrust::Trusted, nullptr},
      {"the last one sticky and shared", 0, 0, 0755, 0, 01777, FolderTrust::WritableByOthers,
       FolderTrust::WritableByOthers, "mid/last"},
      {"a sticky shared folder of the other user's", kOtherUser, kOtherGroup, 01777, 0, 0755,
       FolderTrust::OwnedByAnother, FolderTrust::WritableByOthers, "mid"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Own(path("mid"), c.midOwner, c.midGroup, c.midMode);
    Own(path("mid/last"), c.lastOwner, 0, c.lastMode);
    const TrustedFolder root = OpenTrustedFolder(path("mid/last"), 0);
    EXPECT_EQ(root.verdict, c.forRoot);
    EXPECT_EQ(root.fd.ok(), c.forRoot == FolderTrust::Trusted);
    if (c.brokenAt) {
      EXPECT_EQ(root.folder, path(c.brokenAt));
      EXPECT_TRUE(TrustText(root).contains(path(c.brokenAt))) << TrustText(root).toStdString();
    }
    EXPECT_EQ(OpenTrustedFolder(path("mid/last"), kOtherUser).verdict, c.forOther);
  }
}

// A link is followed only when it is the user's or root's; where it leads is judged the same.
TEST_F(TrustedFolderTest, OnlyTheUsersOrRootsLinksAreFollowed) {
  ASSERT_TRUE(QFile::link(path("mid"), path("link")));
  const TrustedFolder through = OpenTrustedFolder(path("link/last"), 0);
  ASSERT_TRUE(through.ok()) << TrustText(through).toStdString();
  EXPECT_EQ(through.folder, QFileInfo(path("mid/last")).canonicalFilePath());
  ASSERT_EQ(::lchown(QFile::encodeName(path("link")).constData(), kOtherUser, kOtherGroup), 0);
  const TrustedFolder foreign = OpenTrustedFolder(path("link/last"), 0);
  EXPECT_EQ(foreign.verdict, FolderTrust::OwnedByAnother);
  EXPECT_EQ(foreign.folder, QFileInfo(path("link")).absoluteFilePath());
  EXPECT_EQ(OpenTrustedFolder(path("none/last"), 0).verdict, FolderTrust::Missing);
}

// The folders it makes are its own, with their mode whatever the umask; one another user made
// first, in a sticky folder where anyone may make one, is found out.
TEST_F(TrustedFolderTest, MadeFoldersAreItsOwnAndOneMadeFirstByAnotherIsRefused) {
  Own(path("mid"), 0, 0, 01777);
  for (const mode_t mask : {mode_t(0), mode_t(077)}) {
    SCOPED_TRACE(mask);
    const mode_t old = ::umask(mask);
    const TrustedFolder made = MakeTrustedFolder(path("mid/new/deeper"), 0);
    ::umask(old);
    ASSERT_TRUE(made.ok()) << TrustText(made).toStdString();
    for (const char* folder : {"mid/new", "mid/new/deeper"})
      EXPECT_EQ(Stat(path(folder)).st_mode & 07777, 0755u) << folder;
    ASSERT_TRUE(QDir(path("mid/new")).removeRecursively());
  }
  ASSERT_TRUE(QDir().mkpath(path("mid/taken")));
  Own(path("mid/taken"), kOtherUser, kOtherGroup, 0755);
  const TrustedFolder taken = MakeTrustedFolder(path("mid/taken/deeper"), 0);
  EXPECT_EQ(taken.verdict, FolderTrust::OwnedByAnother);
  EXPECT_EQ(taken.owner, kOtherUser);
  EXPECT_FALSE(QFileInfo::exists(path("mid/taken/deeper")));
}

TEST_F(TrustedFolderTest, FilesAreTheUsersOrRootsAndWritableByNoOneElse) {
  const TrustedFolder folder = OpenTrustedFolder(path("mid"), 0);
  ASSERT_TRUE(folder.ok());
  const struct {
    const char* what;
    uid_t owner;
    mode_t mode;
    FolderTrust forRoot;
  } cases[] = {
      {"root's", 0, 0644, FolderTrust::Trusted},
      {"another user's", kOtherUser, 0644, FolderTrust::OwnedByAnother},
      {"writable by all", 0, 0666, FolderTrust::WritableByOthers},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    test::writeFile(path("mid/file"), "x");
    Own(path("mid/file"), c.owner, 0, c.mode);
    uid_t owner = 1;
    EXPECT_EQ(JudgeFileAt(folder.fd.get(), "file", 0, owner), c.forRoot);
    EXPECT_EQ(owner, c.owner);
  }
  ASSERT_TRUE(QFile::link(path("mid/file"), path("mid/link")));
  uid_t owner = 0;
  EXPECT_EQ(JudgeFileAt(folder.fd.get(), "link", 0, owner), FolderTrust::WrongKind);
  EXPECT_EQ(JudgeFileAt(folder.fd.get(), "none", 0, owner), FolderTrust::Missing);
  EXPECT_EQ(UserName(0), "root");
}

}  // namespace
}  // namespace tvx
