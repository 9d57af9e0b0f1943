/*
 * Checks, as root, how the folder and file trust checks judge ownership, modes, links and ACL
 * entries along a path. Each test gives a temporary tree mid/last, and a file in it, chosen owners
 * and modes, then compares the verdict, the place the result names and whether a descriptor was
 * opened. Verdicts are judged for an acting uid, either root or a made user, so the same tree can
 * be trusted for one and refused for another. Accounts for the ACL and group cases are made per
 * test and removed when it ends.
 */
#include "platform/trusted_folder.h"

#include "platform/tests/test_accounts.h"
#include "platform/tests/test_env.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <optional>

namespace tvx {

// Verdicts by name in failures.
void PrintTo(FolderTrust verdict, std::ostream* out) {
  // The array is indexed by the enum's value, so the names must stay in the order of FolderTrust's
  // enumerators.
  static const char* const kNames[] = {"Trusted",        "Missing",          "WrongKind",
                                       "OwnedByAnother", "WritableByOthers", "Failed"};
  *out << kNames[static_cast<int>(verdict)];
}

namespace {

// This is a uid other than root's that no test makes; the tests need only that it differs from the
// acting user.
constexpr uid_t kOtherUser = 65534;
constexpr gid_t kOtherGroup = 65534;

struct stat Stat(const QString& path) {
  // lstat describes a link itself rather than its target, and on failure the zeroed stat is
  // returned unchecked.
  struct stat st {};
  ::lstat(QFile::encodeName(path).constData(), &st);
  return st;
}

void Own(const QString& path, uid_t user, gid_t group, mode_t mode) {
  // lchown changes a link rather than its target. A failed ASSERT here ends only this helper, so
  // the calling test carries on with the failure recorded.
  ASSERT_EQ(::lchown(QFile::encodeName(path).constData(), user, group), 0) << path.toStdString();
  ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0) << path.toStdString();
}

class TrustedFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Giving files to another uid with lchown needs root.
    if (::geteuid() != 0)
      GTEST_SKIP() << "folders of another user are made by root: run the tests as root";
    ASSERT_TRUE(QDir().mkpath(path("mid/last")));
  }
  // path("") gives the temporary folder with a trailing slash, which the ACL test cleans before
  // comparing.
  QString path(const QString& rel) const { return dir_.path() + "/" + rel; }
  QTemporaryDir dir_;
};

// Each folder on the way and the last one, as root and as another user see them.
TEST_F(TrustedFolderTest, EveryFolderOnTheWayIsJudged) {
  // Each row sets the owner, group and mode of mid and of mid/last (whose group is always 0), with
  // the verdict expected when acting as root and as kOtherUser. For example, mid owned by root
  // with group kOtherGroup and mode 0775 is writable by that group, so both users get
  // WritableByOthers at mid. The same mode with root's group is trusted.
  const struct {
    const char* what;
    uid_t midOwner;
    gid_t midGroup;
    mode_t midMode;
    uid_t lastOwner;
    mode_t lastMode;
    FolderTrust forRoot;
    FolderTrust forOther;
    // This is relative to the temporary folder and names the folder the root verdict blames; it is
    // null when the path is trusted.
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
    // Every row sets both folders' owner and mode afresh, so nothing carries over from the row
    // before.
    Own(path("mid"), c.midOwner, c.midGroup, c.midMode);
    Own(path("mid/last"), c.lastOwner, 0, c.lastMode);
    const TrustedFolder root = OpenTrustedFolder(path("mid/last"), 0);
    EXPECT_EQ(root.verdict, c.forRoot);
    // A descriptor is opened only for a trusted path.
    EXPECT_EQ(root.fd.ok(), c.forRoot == FolderTrust::Trusted);
    if (c.brokenAt) {
      EXPECT_EQ(root.folder, path(c.brokenAt));
      EXPECT_TRUE(TrustText(root).contains(path(c.brokenAt))) << TrustText(root).toStdString();
    }
    // The other user trusts a last folder of its own, but a sticky world-writable folder of its
    // own on the way is still writable by others for it.
    EXPECT_EQ(OpenTrustedFolder(path("mid/last"), kOtherUser).verdict, c.forOther);
  }
}

// A link is followed only when it is the user's or root's; where it leads is judged the same.
TEST_F(TrustedFolderTest, OnlyTheUsersOrRootsLinksAreFollowed) {
  // The link is made by root, so it is root's and gets followed.
  ASSERT_TRUE(QFile::link(path("mid"), path("link")));
  const TrustedFolder through = OpenTrustedFolder(path("link/last"), 0);
  ASSERT_TRUE(through.ok()) << TrustText(through).toStdString();
  // When trusted, the folder reported is the resolved one, not the path through the link.
  EXPECT_EQ(through.folder, QFileInfo(path("mid/last")).canonicalFilePath());
  // This changes the link itself, not mid, so only the link becomes another user's.
  ASSERT_EQ(::lchown(QFile::encodeName(path("link")).constData(), kOtherUser, kOtherGroup), 0);
  const TrustedFolder foreign = OpenTrustedFolder(path("link/last"), 0);
  EXPECT_EQ(foreign.verdict, FolderTrust::OwnedByAnother);
  // The refusal names the link, not where it leads.
  EXPECT_EQ(foreign.folder, QFileInfo(path("link")).absoluteFilePath());
  EXPECT_EQ(OpenTrustedFolder(path("none/last"), 0).verdict, FolderTrust::Missing);
}

// The folders it makes are its own, with their mode whatever the umask; one another user made
// first, in a sticky folder where anyone may make one, is found out.
TEST_F(TrustedFolderTest, MadeFoldersAreItsOwnAndOneMadeFirstByAnotherIsRefused) {
  // A root-owned sticky folder that anyone may write to is accepted on the way (see the table
  // above), which lets another user make folders in it first.
  Own(path("mid"), 0, 0, 01777);
  // Under a umask of 0 and of 077 the made folders must both come out 0755, so the mode does not
  // depend on the umask.
  for (const mode_t mask : {mode_t(0), mode_t(077)}) {
    SCOPED_TRACE(mask);
    // The umask belongs to the whole process, so it is restored right after the call.
    const mode_t old = ::umask(mask);
    const TrustedFolder made = MakeTrustedFolder(path("mid/new/deeper"), 0);
    ::umask(old);
    ASSERT_TRUE(made.ok()) << TrustText(made).toStdString();
    for (const char* folder : {"mid/new", "mid/new/deeper"})
      EXPECT_EQ(Stat(path(folder)).st_mode & 07777, 0755u) << folder;
    // Removing the folders makes the next pass create them anew.
    ASSERT_TRUE(QDir(path("mid/new")).removeRecursively());
  }
  ASSERT_TRUE(QDir().mkpath(path("mid/taken")));
  // Giving the folder to another user after root makes it reproduces another user having made it
  // first.
  Own(path("mid/taken"), kOtherUser, kOtherGroup, 0755);
  const TrustedFolder taken = MakeTrustedFolder(path("mid/taken/deeper"), 0);
  EXPECT_EQ(taken.verdict, FolderTrust::OwnedByAnother);
  // The owner found is reported even when the folder is refused, and nothing is made beneath it.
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
    // The name is judged relative to the folder's descriptor, so only the file itself is checked
    // here.
    const TrustedFile file = OpenTrustedFileAt(folder.fd.get(), "file", 0);
    EXPECT_EQ(file.verdict, c.forRoot);
    EXPECT_EQ(file.owner, c.owner);
  }
  ASSERT_TRUE(QFile::link(path("mid/file"), path("mid/link")));
  // A link is refused as the wrong kind at the file step rather than followed.
  EXPECT_EQ(OpenTrustedFileAt(folder.fd.get(), "link", 0).verdict, FolderTrust::WrongKind);
  EXPECT_EQ(OpenTrustedFileAt(folder.fd.get(), "none", 0).verdict, FolderTrust::Missing);
  EXPECT_EQ(UserName(0), "root");
}

// Write granted by an entry of the access ACL is write by others, through the mask, unless
// the entry is the acting user's, root's or their private group's; a default ACL grants no
// write to the folder itself. Each place judged: a folder above, one on the way, the last one
// and the file in it, for root and for a user of its own.
TEST_F(TrustedFolderTest, AnAccessAclEntryGrantingWriteIsWriteByOthers) {
  test::TestAccounts accounts;
  // "-M" makes no home folder and "-U" gives each user a private group. The counter in uniqueName
  // numbers self 1, other 2 and the group 3, so other is named "tvxother<pid>x2".
  const std::optional<test::Account> self = accounts.addUser("tvxself", {"-M", "-U"});
  ASSERT_TRUE(self) << accounts.error().toStdString();
  const std::optional<test::Account> other = accounts.addUser("tvxother", {"-M", "-U"});
  ASSERT_TRUE(other) << accounts.error().toStdString();
  const std::optional<gid_t> group = accounts.addGroup("tvxgroup");
  ASSERT_TRUE(group) << accounts.error().toStdString();
  // The group's name fills @GROUP@ in the entries.
  const QString groupName = QString::fromLocal8Bit(::getgrgid(*group)->gr_name);
  const struct {
    const char* what;
    const char* entries;  // for setfacl -m; @SELF@ is the acting user, @OTHER@ another one
    // This marks rows of default-ACL entries, which only folders take, so they skip the file.
    bool foldersOnly;
    FolderTrust verdict;
  } cases[] = {
      {"another user", "u:@OTHER@:rwx", false, FolderTrust::WritableByOthers},
      {"another user, write only", "u:@OTHER@:w", false, FolderTrust::WritableByOthers},
      {"a group", "g:@GROUP@:rwx", false, FolderTrust::WritableByOthers},
      {"another user's private group", "g:@OTHER@:rwx", false, FolderTrust::WritableByOthers},
      {"another user, the mask without write", "u:@OTHER@:rwx,m::rx", false, FolderTrust::Trusted},
      {"a group, the mask without write", "g:@GROUP@:rwx,m::r", false, FolderTrust::Trusted},
      {"another user without write", "u:@OTHER@:rx", false, FolderTrust::Trusted},
      {"the acting user", "u:@SELF@:rwx", false, FolderTrust::Trusted},
      {"root", "u:root:rwx", false, FolderTrust::Trusted},
      {"the acting user's private group", "g:@SELF@:rwx", false, FolderTrust::Trusted},
      {"root's group", "g:root:rwx", false, FolderTrust::Trusted},
      {"a default ACL only", "d:u:@OTHER@:rwx,d:g:@GROUP@:rwx", true, FolderTrust::Trusted},
  };
  // The empty place is the temporary folder above mid; each place gets the entries alone in turn.
  const char* const places[] = {"", "mid", "mid/last", "mid/last/file"};
  test::writeFile(path("mid/last/file"), "x");
  // The same tree is judged for root and for a made user to whom the folders and file are given,
  // with root's account built by hand as uid and gid 0.
  for (const test::Account& acting : {test::Account{"root", 0, 0}, *self}) {
    Own(path("mid"), acting.uid, acting.gid, 0755);
    Own(path("mid/last"), acting.uid, acting.gid, 0755);
    Own(path("mid/last/file"), acting.uid, acting.gid, 0644);
    for (const auto& c : cases) {
      for (const char* place : places) {
        const bool isFile = QByteArray(place).endsWith("file");
        if (isFile && c.foldersOnly)
          continue;
        SCOPED_TRACE(acting.name.toStdString() + ": " + c.what + " on \"" + place + "\"");
        QString entries = QString::fromLatin1(c.entries);
        // For example, "u:@OTHER@:rwx" becomes "u:tvxother<pid>x2:rwx".
        entries.replace("@SELF@", acting.name).replace("@OTHER@", other->name);
        entries.replace("@GROUP@", groupName);
        ASSERT_EQ(test::SetFacl({"-m", entries}, path(place)), "");
        const QString at = QDir::cleanPath(path(place));
        // An entry on the file changes nothing for the folder check.
        const FolderTrust forFolder = isFile ? FolderTrust::Trusted : c.verdict;

        const TrustedFolder folder = OpenTrustedFolder(path("mid/last"), acting.uid);
        EXPECT_EQ(folder.verdict, forFolder);
        if (forFolder != FolderTrust::Trusted) {
          // The place named is the one given the entry; cleanPath drops the trailing slash of
          // path("").
          EXPECT_EQ(folder.folder.toStdString(), at.toStdString());
        }
        // The file's check covers every folder on its way and the file itself, so each place gives
        // the row's verdict.
        const TrustedFile file = OpenTrustedFile(path("mid/last/file"), acting.uid, O_RDONLY);
        EXPECT_EQ(file.verdict, c.verdict);
        EXPECT_EQ(file.fd.ok(), c.verdict == FolderTrust::Trusted);
        if (c.verdict != FolderTrust::Trusted) {
          EXPECT_EQ(file.path.toStdString(), at.toStdString());
        }
        if (isFile) {
          // The folder is opened here with no checks, so that only the file is judged.
          const UniqueFd last(::open(QFile::encodeName(path("mid/last")).constData(),
                                     O_RDONLY | O_DIRECTORY | O_CLOEXEC));
          const TrustedFile judged = OpenTrustedFileAt(last.get(), "file", acting.uid);
          EXPECT_EQ(judged.verdict, c.verdict);
          EXPECT_EQ(judged.owner, acting.uid);
        }
        // "-b" removes the extended access entries and "-k" the default ACL, leaving the place
        // bare for the next row.
        ASSERT_EQ(test::SetFacl({"-b", "-k"}, path(place)), "");
      }
    }
  }
}

// Write by a user's private group (named as the user, its primary group, with no other member)
// is the user's own, as for the folders made under a umask of 002; a group another user is in,
// listed or by its primary group, is not.
TEST_F(TrustedFolderTest, WriteByTheUsersPrivateGroupIsTheUsersOwn) {
  // Each row builds the group that mid and the file are given. mid is group-writable at 0775, so
  // the verdict depends only on whether that group counts as the user's own.
  const struct {
    const char* what;
    // Gives `self`'s private group another member made here, or makes the group the folder is
    // given; the group's id.
    std::function<std::optional<gid_t>(test::TestAccounts&, const test::Account& self)> group;
    FolderTrust verdict;
  } cases[] = {
      {"the user's private group",
       [](test::TestAccounts&, const test::Account& self) { return self.gid; },
       FolderTrust::Trusted},
      {"the user's private group listing another member",
       [](test::TestAccounts& accounts, const test::Account& self) -> std::optional<gid_t> {
         const std::optional<test::Account> member = accounts.addUser("tvxmember", {"-M", "-U"});
         if (!member || !accounts.addMember(member->name, self.name))
           return std::nullopt;
         return self.gid;
       },
       FolderTrust::WritableByOthers},
      {"the user's private group, another user's primary group",
       [](test::TestAccounts& accounts, const test::Account& self) -> std::optional<gid_t> {
         // "-N" makes no group of its own and "-g" makes self's group this user's primary group,
         // with no listing.
         if (!accounts.addUser("tvxmember", {"-M", "-N", "-g", self.name}))
           return std::nullopt;
         return self.gid;
       },
       FolderTrust::WritableByOthers},
      {"another user's private group",
       [](test::TestAccounts& accounts, const test::Account&) -> std::optional<gid_t> {
         const std::optional<test::Account> another = accounts.addUser("tvxanother", {"-M", "-U"});
         return another ? std::optional<gid_t>(another->gid) : std::nullopt;
       },
       FolderTrust::WritableByOthers},
      {"a group named as no user",
       [](test::TestAccounts& accounts, const test::Account&) { return accounts.addGroup("tvxg"); },
       FolderTrust::WritableByOthers},
  };
  test::writeFile(path("mid/last/file"), "x");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Accounts are made anew for each row and removed when the iteration ends, so earlier members
    // never leak into later rows.
    test::TestAccounts accounts;
    const std::optional<test::Account> self = accounts.addUser("tvxself", {"-M", "-U"});
    ASSERT_TRUE(self) << accounts.error().toStdString();
    const std::optional<gid_t> group = c.group(accounts, *self);
    ASSERT_TRUE(group) << accounts.error().toStdString();
    Own(path("mid"), self->uid, *group, 0775);
    // mid/last is not group-writable, so mid is the only place a row can break, as checked below.
    Own(path("mid/last"), self->uid, self->gid, 0755);
    Own(path("mid/last/file"), self->uid, *group, 0664);

    const TrustedFolder folder = OpenTrustedFolder(path("mid/last"), self->uid);
    EXPECT_EQ(folder.verdict, c.verdict);
    if (c.verdict != FolderTrust::Trusted) {
      EXPECT_EQ(folder.folder.toStdString(), path("mid").toStdString());
    }
    // The folder is opened here with no checks, so that only the file and its group write are
    // judged.
    const UniqueFd last(::open(QFile::encodeName(path("mid/last")).constData(),
                               O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    EXPECT_EQ(OpenTrustedFileAt(last.get(), "file", self->uid).verdict, c.verdict);
  }
}

}  // namespace
}  // namespace tvx
