// The real package installed, for a user and (as root) for the machine, then met by what
// ordinary use brings: settings filled with junk before the removal, a second install into
// another folder, a key of another program under the family's name. Whatever happens, the
// installation stays removable and the removal says what stays.
#include "setup/tests/package_test.h"

#include "maintenance/update/tests/folder_snapshot.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <set>
#include <string>

namespace tvx {
namespace {

using test::Sandbox;

class InstalledOnce : public test::PackageFixture {};

// Where one installation of the sandbox lies.
struct Layout {
  explicit Layout(const Sandbox& box, bool machine, const QString& folder = {})
      : settings(machine ? SettingsStore::forTheMachine() : SettingsStore()),
        file(settings.fileOf(SettingsRoot::CurrentUser)),
        root(box.path(machine ? "opt/tarvix" : "home/.local/share/tarvix")),
        update(root + "/Update"),
        inst(folder.isEmpty() ? root + "/" + test::kProduct : folder),
        log(inst + "/" + test::kProduct + ".ini") {}

  test::ProcessResult remove() const {
    return Sandbox::Run(update + "/tvxremove", {"--silent", log});
  }
  // Every file of the sandbox but the settings file and a damaged copy the store set aside.
  std::set<std::string> files(const Sandbox& box) const {
    return test::FilesBelow(box.root(), {file, file + ".damaged"});
  }

  SettingsStore settings;
  QString file;  // the settings file the installation wrote: the machine's or the user's
  QString root;
  QString update;
  QString inst;
  QString log;
};

test::ProcessResult Install(const QString& folder = {}) {
  QStringList args{"--unattended", "--users", "none"};
  if (!folder.isEmpty())
    args << "--folder" << folder;
  return Sandbox::Run(test::kPackage, args);
}

// Settings filled with junk no longer name the family's update folder: the removal finds it by
// the installation's layout and takes it with the last product, or, when an installation beside
// it may still use it, keeps it, names it and exits 1; never exit 0 with something left.
TEST_F(InstalledOnce, JunkSettingsStillTakeTheFamilysUpdateFolderOrNameIt) {
  const struct {
    const char* what;
    bool machine;
    const char* folder;  // below the sandbox; nullptr: the default one
    bool anotherBeside;  // a folder beside the update folder holds an install log
  } cases[] = {
      {"machine, default folder", true, nullptr, false},
      {"user, default folder", false, nullptr, false},
      {"user, a folder of the user's choice", false, "home/Programs/Tarvix", false},
      {"user, an installation beside the update folder", false, nullptr, true},
  };
  for (const auto& c : cases) {
    if (c.machine && ::geteuid() != 0)
      continue;  // only root installs for the machine
    SCOPED_TRACE(c.what);
    Sandbox box(c.machine);
    const Layout at(box, c.machine, c.folder ? box.path(c.folder) : QString());
    const auto before = at.files(box);
    const test::ProcessResult installed = Install(c.folder ? at.inst : QString());
    ASSERT_EQ(installed.code, 0) << installed.err.toStdString();
    ASSERT_TRUE(QFileInfo(at.update + "/tvxremove").isFile());
    const QString beside = at.root + "/Another/Another.ini";
    if (c.anotherBeside) {
      ASSERT_TRUE(
          test::WriteAll(beside, "[Dir]\nInst=" + QFile::encodeName(at.root) + "/Another/\n"));
    }
    ASSERT_TRUE(test::WriteAll(at.file, "\x01\x02 junk \xff\xfe\n[[[ no key\n=\n"));

    const test::ProcessResult removed = at.remove();
    EXPECT_FALSE(QFileInfo::exists(at.inst));
    if (c.anotherBeside) {
      EXPECT_EQ(removed.code, 1) << removed.err.toStdString();
      EXPECT_TRUE(removed.err.contains("tvxremove: left " + at.update + ": "))
          << removed.err.toStdString();
      EXPECT_TRUE(QFileInfo(at.update + "/tvxremove").isFile());
      continue;
    }
    EXPECT_EQ(removed.code, 0) << removed.err.toStdString();
    EXPECT_FALSE(QFileInfo::exists(at.update));
    EXPECT_EQ(test::AddedSince(before, at.files(box)), "");
  }
}

// With the product installed, an install into another folder is refused with exit 3 before
// anything is written, naming the installation and the command that removes it; that
// installation stays whole and is removed by that command afterwards.
TEST_F(InstalledOnce, ASecondInstallElsewhereIsRefusedAndTheFirstStaysRemovable) {
  for (const bool machine : {false, true}) {
    if (machine && ::geteuid() != 0)
      continue;  // only root installs for the machine
    SCOPED_TRACE(machine ? "machine" : "user");
    Sandbox box(machine);
    const Layout at(box, machine);
    const auto before = at.files(box);
    const test::ProcessResult first = Install();
    ASSERT_EQ(first.code, 0) << first.err.toStdString();
    const auto installed = test::Snapshot(box.root());
    const QByteArray settings = test::ReadAll(at.file);

    const QString other = box.path(machine ? "opt/other/Tarvix" : "home/Programs/Tarvix");
    const test::ProcessResult second = Install(other);
    EXPECT_EQ(second.code, 3) << second.err.toStdString();
    const QString removal = "\"" + at.update + "/tvxremove\" \"" + at.log + "\"";
    EXPECT_TRUE(second.err.contains("already installed in " + at.inst + ":"))
        << second.err.toStdString();
    EXPECT_TRUE(second.err.contains("remove that installation first with " + removal))
        << second.err.toStdString();
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(other).path()));
    EXPECT_EQ(test::Snapshot(box.root()), installed);
    EXPECT_EQ(test::ReadAll(at.file), settings);

    // Installed again into its own folder, it is still the one installation.
    const test::ProcessResult again = Install(at.inst);
    EXPECT_EQ(again.code, 0) << again.err.toStdString();

    const test::ProcessResult removed = at.remove();
    EXPECT_EQ(removed.code, 0) << removed.err.toStdString();
    EXPECT_FALSE(QFileInfo::exists(at.inst));
    EXPECT_FALSE(QFileInfo::exists(at.update));
    EXPECT_EQ(test::AddedSince(before, at.files(box)), "");
  }
}

// The last product's removal takes the keys the suite's programs write and keeps a key another
// program put under the family's name, and the settings file that holds it.
TEST_F(InstalledOnce, TheLastRemovalKeepsAnotherProgramsKeyUnderTheFamilysName) {
  const QString foreign = QStringLiteral("Software\\Tarvix\\Other Product");
  for (const bool machine : {false, true}) {
    if (machine && ::geteuid() != 0)
      continue;  // only root installs for the machine
    SCOPED_TRACE(machine ? "machine" : "user");
    Sandbox box(machine);
    Layout at(box, machine);
    const test::ProcessResult installed = Install();
    ASSERT_EQ(installed.code, 0) << installed.err.toStdString();
    ASSERT_EQ(at.settings.writeText(SettingsRoot::CurrentUser, foreign, "Nota", "keep me"),
              SettingsStatus::Ok);

    const test::ProcessResult removed = at.remove();
    EXPECT_EQ(removed.code, 0) << removed.err.toStdString();
    EXPECT_EQ(at.settings.readText(SettingsRoot::CurrentUser, foreign, "Nota", {}), "keep me");
    EXPECT_EQ(at.settings.subkeys(SettingsRoot::CurrentUser, "Software\\Tarvix"),
              QStringList{"Other Product"});
    EXPECT_TRUE(QFileInfo(at.file).isFile());
  }
}

}  // namespace
}  // namespace tvx
