// Root's installer and uninstaller given folders named through a link in a shared sticky folder,
// as /tmp is: another user's link could lead anywhere root may write, so it is never followed;
// root's own link is, and the product lands, and goes again, where it leads.
#include "maintenance/update/tests/folder_snapshot.h"
#include "platform/ini_file.h"
#include "setup/common/install_log.h"
#include "setup/tests/package_test.h"

#include <QProcess>

#include <sys/stat.h>
#include <unistd.h>

#include <iostream>
#include <map>

namespace tvx::setup {
namespace {

using test::Sandbox;

class PackageForeignLink : public test::PackageFixture {
 protected:
  void SetUp() override {
    if (::geteuid() != 0)
      GTEST_SKIP() << "root's installer is tried against another user's link: run as root";
    PackageFixture::SetUp();
  }

  // A folder of root's that everyone may write, sticky, as /tmp is.
  static QString SharedFolder(const Sandbox& box) {
    const QString pub = box.path("pub");
    EXPECT_TRUE(QDir().mkpath(pub));
    EXPECT_EQ(::chmod(QFile::encodeName(pub).constData(), 01777), 0);
    return pub;
  }
};

// Where the link stands on the way to the install folder.
enum class LinkAt { AboveTheFolder, AsTheProgramFolder, AboveTheProgramFolder, AsTheFolder };

TEST_F(PackageForeignLink, AnotherUsersLinkIsRefusedAtEachLevelAndRootsIsFollowed) {
  const struct {
    const char* what;
    LinkAt at;
    int refused;  // the exit code for another user's link
  } cases[] = {
      {"above the install folder", LinkAt::AboveTheFolder, 3},
      // The environment's check refuses a program folder another user controls.
      {"as the program folder", LinkAt::AsTheProgramFolder, 2},
      {"above the program folder", LinkAt::AboveTheProgramFolder, 2},
      // A link as the install folder itself is refused whoever owns it.
      {"as the install folder", LinkAt::AsTheFolder, 3},
  };
  for (const auto& c : cases) {
    for (const uid_t owner : {test::kOtherUser, uid_t(0)}) {
      SCOPED_TRACE(std::string(c.what) + (owner == 0 ? ", root's link" : ", nobody's link"));
      Sandbox box(true);
      const QString pub = SharedFolder(box);
      const QString link = pub + "/lnk";
      // Root's folder where the link leads.
      const QString dest = box.path("dest");
      QString target = dest;
      QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
      QStringList args{"--unattended", "--users", "none", "--shortcuts", "none"};
      QString real;    // the install folder root's link leads to
      QString update;  // the family's update folder for it
      switch (c.at) {
        case LinkAt::AboveTheFolder:
          args << "--folder" << link + "/Tarvix";
          real = dest + "/Tarvix";
          update = box.path("opt/tarvix/Update");
          break;
        case LinkAt::AsTheProgramFolder:
          env.insert("TVX_PROGRAM_FILES", link);
          real = dest + "/tarvix/" + test::kProduct;
          update = dest + "/tarvix/Update";
          break;
        case LinkAt::AboveTheProgramFolder:
          ASSERT_TRUE(QDir().mkpath(dest + "/opt"));
          env.insert("TVX_PROGRAM_FILES", link + "/opt");
          real = dest + "/opt/tarvix/" + test::kProduct;
          update = dest + "/opt/tarvix/Update";
          break;
        case LinkAt::AsTheFolder:
          target = dest + "/Tarvix";
          args << "--folder" << link;
          break;
      }
      ASSERT_TRUE(QDir().mkpath(target));
      ASSERT_TRUE(QFile::link(target, link));
      ASSERT_EQ(::lchown(QFile::encodeName(link).constData(), owner, owner), 0);
      const auto before = test::Snapshot(box.root());
      const auto destBefore = test::Snapshot(dest);

      const test::ProcessResult r = Sandbox::RunWith(env, test::kPackage, args);
      if (owner != 0 || real.isEmpty()) {
        EXPECT_EQ(r.code, owner != 0 ? c.refused : 3) << r.err.toStdString();
        EXPECT_FALSE(r.err.isEmpty());
        EXPECT_EQ(test::Snapshot(box.root()), before);
        continue;
      }
      ASSERT_EQ(r.code, 0) << r.err.toStdString();
      const QString log = real + "/" + test::kProduct + ".ini";
      ASSERT_TRUE(QFileInfo(log).isFile());
      EXPECT_EQ(IniFile(log, IniEncoding::Utf8, InstallLog::kMaxSize).readString("Dir", "Inst", {}),
                real + "/");
      ASSERT_TRUE(QFileInfo(update + "/tvxremove").isFile());
      const test::ProcessResult removed =
          Sandbox::RunWith(env, update + "/tvxremove", {"--silent", log});
      EXPECT_EQ(removed.code, 0) << removed.err.toStdString();
      EXPECT_FALSE(QFileInfo::exists(real));
      EXPECT_FALSE(QFileInfo::exists(update));
      EXPECT_EQ(test::Snapshot(dest), destBefore);
      EXPECT_TRUE(QFileInfo(link).isSymLink());
    }
  }
}

// Another user making and removing a link to root's folder, as the machine's program folder,
// while root installs: whatever each run answers, nothing is made where the link leads.
TEST_F(PackageForeignLink, ALinkAnotherUserMakesInARaceNeverLeadsTheInstall) {
  constexpr int kRuns = 8;
  Sandbox box(true);
  // The other user must reach the shared folder, as everyone reaches /tmp.
  ASSERT_EQ(::chmod(QFile::encodeName(box.root()).constData(), 0755), 0);
  const QString pub = SharedFolder(box);
  const QString programs = pub + "/pf";
  const QString dest = box.path("dest");
  test::WriteAll(dest + "/keep.txt", "root's");
  const auto destBefore = test::Snapshot(dest);
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("TVX_PROGRAM_FILES", programs);

  QProcess racer;
  racer.start("setpriv", {"--reuid=65534", "--regid=65534", "--clear-groups", "sh", "-c",
                          "while :; do ln -s \"$0\" \"$1\"; rm -f \"$1\"; done", dest, programs});
  ASSERT_TRUE(racer.waitForStarted());
  std::map<int, int> codes;
  for (int run = 0; run < kRuns; ++run) {
    SCOPED_TRACE(run);
    const test::ProcessResult r = Sandbox::RunWith(
        env, test::kPackage, {"--unattended", "--users", "none", "--shortcuts", "none"});
    EXPECT_GE(r.code, 0) << r.err.toStdString();
    ++codes[r.code];
    EXPECT_EQ(test::Snapshot(dest), destBefore) << r.err.toStdString();
    // A run that made the program folder itself holds it against the link: gone again, so the
    // next run races too.
    struct stat st {};
    if (::lstat(QFile::encodeName(programs).constData(), &st) == 0 && S_ISDIR(st.st_mode) &&
        st.st_uid == 0) {
      EXPECT_TRUE(QDir(programs).removeRecursively());
    }
  }
  racer.kill();
  racer.waitForFinished();
  EXPECT_EQ(test::Snapshot(dest), destBefore);
  for (const auto& [code, count] : codes)
    std::cout << "exit " << code << ": " << count << " of " << kRuns << "\n";
}

}  // namespace
}  // namespace tvx::setup
