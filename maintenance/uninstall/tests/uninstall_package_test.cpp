// The real installer package, build/package/tvxsetup, installs into a temporary sandbox and the
// uninstaller it installed removes: through a link to the install folder's parent, and again
// after a removal that an undeletable file stopped.
#include "setup/tests/package_test.h"

#include "maintenance/update/tests/folder_snapshot.h"
#include "platform/tests/test_env.h"
#include "platform/unique_fd.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <string>

namespace tvx {
namespace {

using test::Sandbox;

const QString kProductKey = QStringLiteral("Software\\Tarvix\\Tarvix CAD for Palm");

class PackageRemoval : public test::PackageFixture {};

// The log given through a link to a folder above the install folder, as it was installed: the
// removal uses the log where it really lies and removes everything, for a user and (as root)
// for the machine.
TEST_F(PackageRemoval, ALogGivenThroughALinkRemovesEverything) {
  for (const bool machine : {false, true}) {
    if (machine && ::geteuid() != 0)
      continue;  // only root installs for the machine
    SCOPED_TRACE(machine ? "machine" : "user");
    Sandbox box(machine);
    ASSERT_TRUE(QDir().mkpath(box.path("realp")));
    ASSERT_TRUE(QFile::link(box.path("realp"), box.path("opt/lp")));
    const QString settings =
        (machine ? SettingsStore::forTheMachine() : SettingsStore())
            .fileOf(machine ? SettingsRoot::LocalMachine : SettingsRoot::CurrentUser);
    const auto before = test::FilesBelow(box.root(), {settings});
    const test::ProcessResult installed = Sandbox::Run(
        test::kPackage, {"--unattended", "--folder", box.path("opt/lp/inst"), "--users", "none"});
    ASSERT_EQ(installed.code, 0) << installed.err.toStdString();
    const QString real = QFileInfo(box.path("realp")).canonicalFilePath() + "/inst";
    ASSERT_TRUE(QFileInfo(real + "/" + test::kProduct + ".ini").isFile());

    const QString update =
        box.path(machine ? "opt/tarvix/Update" : "home/.local/share/tarvix/Update");
    const test::ProcessResult removed = Sandbox::Run(
        update + "/tvxremove", {"--silent", box.path("opt/lp/inst/") + test::kProduct + ".ini"});
    EXPECT_EQ(removed.code, 0) << removed.err.toStdString();
    EXPECT_FALSE(QFileInfo::exists(real));
    EXPECT_FALSE(QFileInfo::exists(update));
    EXPECT_TRUE(QFileInfo(box.path("opt/lp")).isSymLink());
    EXPECT_EQ(test::AddedSince(before, test::FilesBelow(box.root(), {settings})), "");
  }
}

// Sets or clears the immutable flag, which stops root too; false where the filesystem has none.
bool SetImmutable(const QString& path, bool on) {
  UniqueFd fd(::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  int flags = 0;
  if (!fd.ok() || ::ioctl(fd.get(), FS_IOC_GETFLAGS, &flags) != 0)
    return false;
  flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
  return ::ioctl(fd.get(), FS_IOC_SETFLAGS, &flags) == 0;
}

// A file made undeletable stops the machine's removal, which names it and exits 1; once it may
// go, the same command finishes with exit 0 and nothing of the installation left, whichever
// file it was: one the log lists, the log itself or the language file.
TEST_F(PackageRemoval, AMachineRemovalStoppedOnceFinishesWhenRunAgain) {
  if (::geteuid() != 0)
    GTEST_SKIP() << "only root installs for the machine and sets the immutable flag";
  const char* const stoppers[] = {"tvxdesk", "Tarvix CAD for Palm.ini", "instlng.lce"};
  for (const char* stopper : stoppers) {
    SCOPED_TRACE(stopper);
    Sandbox box(true);
    const QString settings = SettingsStore::forTheMachine().fileOf(SettingsRoot::LocalMachine);
    const auto before = test::FilesBelow(box.root(), {settings});
    const test::ProcessResult installed =
        Sandbox::Run(test::kPackage, {"--unattended", "--users", "none"});
    ASSERT_EQ(installed.code, 0) << installed.err.toStdString();
    const QString folder = box.path("opt/tarvix/") + test::kProduct;
    const QString log = folder + "/" + test::kProduct + ".ini";
    const QString update = box.path("opt/tarvix/Update");
    const QString file = folder + "/" + QString::fromUtf8(stopper);
    if (!SetImmutable(file, true))
      GTEST_SKIP() << "this filesystem has no immutable flag";

    const test::ProcessResult stopped = Sandbox::Run(update + "/tvxremove", {"--silent", log});
    ASSERT_TRUE(SetImmutable(file, false));
    EXPECT_EQ(stopped.code, 1);
    EXPECT_TRUE(stopped.err.contains("left " + file + ": could not be removed"))
        << stopped.err.toStdString();
    EXPECT_TRUE(QFileInfo::exists(file));

    const test::ProcessResult again = Sandbox::Run(update + "/tvxremove", {"--silent", log});
    EXPECT_EQ(again.code, 0) << again.err.toStdString();
    for (const QString& gone : {log, folder + "/instlng.lce", update + "/tvxremove", folder})
      EXPECT_FALSE(QFileInfo::exists(gone)) << gone.toStdString();
    EXPECT_FALSE(SettingsStore::forTheMachine().keyExists(SettingsRoot::LocalMachine, kProductKey));
    EXPECT_EQ(test::AddedSince(before, test::FilesBelow(box.root(), {settings})), "");
  }
}

}  // namespace
}  // namespace tvx
