#include "maintenance/uninstall/uninstall_run.h"
#include "maintenance/uninstall/tests/uninstall_test_support.h"

#include <gtest/gtest.h>

#include <QLockFile>

#include <cstdint>
#include <optional>
#include <utility>

namespace tvx {
namespace {

using test::Installation;

// Records what the removal asked of the system.
struct Recorder {
  QStringList calls;
  bool fail = false;
  UninstallSystem system() {
    UninstallSystem s;
    s.stopService = [this](const QString& n) {
      calls << "stop " + n;
      return !fail;
    };
    s.uninstallServiceProgram = [this](const QString& p) {
      calls << "uninstall " + p;
      return !fail;
    };
    s.unregisterDll = [this](const QString& d) {
      calls << "unregister " + d;
      return !fail;
    };
    return s;
  }
};

class Removal : public testing::Test {
 protected:
  void SetUp() override { test::ensureApplication<QCoreApplication>(); }

  UninstallOutcome Run(Installation& i, bool userData = false) {
    UninstallStart start = i.open();
    EXPECT_EQ(start.state, StartState::Ready);
    if (start.state != StartState::Ready)
      return {};
    UninstallRun run(*start.log, start.places, i.settings, recorder.system());
    return run.run(userData);
  }

  Recorder recorder;
};

TEST_F(Removal, RemovesWhatTheLogListsAndTheFamilyWithTheLastProduct) {
  // Another product of the family in the same root keeps the update folder and keys; the last
  // one takes them, and the file types' settings file left empty. The machine's installations
  // use the machine's update folder and keys: a user's last product takes the user's own.
  const struct {
    const char* what;
    std::optional<SettingsRoot> otherProduct;  // where another product of the family is
  } cases[] = {
      {"another product stays", SettingsRoot::CurrentUser},
      {"the last product", std::nullopt},
      {"the last product of the user's, the machine's beside it", SettingsRoot::LocalMachine},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    const bool anotherProduct = k.otherProduct == SettingsRoot::CurrentUser;
    Installation i;
    const auto before = test::Snapshot(i.env.path("home"));
    i.updateFolder();
    if (k.otherProduct)
      i.settings.writeText(*k.otherProduct, "Software\\Tarvix\\Other",
                           QStringLiteral("Vers\u00e3o"), "1.0.0.0");
    if (k.otherProduct == SettingsRoot::LocalMachine)
      i.settings.writeText(SettingsRoot::LocalMachine, "Software\\Tarvix\\Update",
                           QStringLiteral("Diret\u00f3rio"), i.env.path("opt/tarvix/Update"));
    const auto family = test::Snapshot(i.env.path("home"));
    i.language();
    i.installRoot();
    const QString a = i.file("tvxdesk");
    const QString b = i.file("Language/English.lce");
    const QString c = i.file("SkinPalm/One/skin.ini");
    test::writeFile(i.applications + "/tarvix-tarvix-cad-for-palm-desktop.desktop",
                    test::EntryStarting(i.inst));
    test::writeFile(i.desktop + "/tvxdesk.desktop", test::EntryStarting(i.inst));
    // A submenu's files, as the menu tool puts them.
    const QString directory =
        i.env.path("home/.local/share/desktop-directories/tarvix-tarvix.directory");
    const QString menu = i.env.path("home/.config/menus/applications-merged/tarvix-tarvix.menu");
    test::writeFile(directory, "[Desktop Entry]");
    test::writeFile(menu, "<Menu/>");
    const QString product = QString("Software\\Tarvix\\") + test::kProduct;
    i.settings.writeText(SettingsRoot::CurrentUser, product, QStringLiteral("Vers\u00e3o"),
                         "2.0.4.3");
    i.settings.writeText(SettingsRoot::ClassesRoot, ".dxf", "", "DXFfile");
    i.settings.writeText(
        SettingsRoot::CurrentUser,
        QString("Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\") + test::kProduct,
        "DisplayName", test::kProduct);
    i.settings.writeText(
        SettingsRoot::CurrentUser,
        QString("Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\") + test::kProduct,
        "UninstallString", "\"" + i.inst + "/../Update/tvxremove\" \"" + i.logPath + "\"");
    i.log(QString(
              "[Files]\n%1=1\n%2=1\n%3=1\n%9=1\n%10=1\n[Atalho]\n%4=0\n%5=0\n[Registry]\n"
              "HKEY_LOCAL_MACHINE\\%6=0\nHKEY_CURRENT_USER\\%6=0\nHKEY_CLASSES_ROOT\\.dxf=0\n"
              "HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\%7=0\n"
              "[Dir]\n0=%8/SkinPalm/One/\n1=%8/SkinPalm/\n2=%8/Language/\nInst=%8/\n"
              "[Dados]\nNome=%7\n")
              .arg(a, b, c, i.applications + "/tarvix-tarvix-cad-for-palm-desktop.desktop",
                   i.desktop + "/tvxdesk.desktop", product, test::kProduct, i.inst, directory)
              .arg(menu));

    const UninstallOutcome out = Run(i);
    EXPECT_TRUE(out.complete) << out.left.join("\n").toStdString();
    EXPECT_FALSE(QFileInfo::exists(i.inst));
    EXPECT_FALSE(i.settings.keyExists(SettingsRoot::CurrentUser, product));
    EXPECT_FALSE(i.settings.keyExists(SettingsRoot::CurrentUser,
                                      "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall"
                                      "\\Tarvix CAD for Palm"));
    EXPECT_EQ(i.settings.keyExists(SettingsRoot::CurrentUser, "Software\\Tarvix\\Update"),
              anotherProduct);
    EXPECT_EQ(QFileInfo::exists(i.update + "/tvxremove"), anotherProduct);
    // The menu's and the desktop's own folders stay; the submenu's files and folders go.
    EXPECT_TRUE(QFileInfo(i.applications).isDir());
    EXPECT_TRUE(QFileInfo(i.desktop).isDir());
    EXPECT_FALSE(QFileInfo::exists(i.env.path("home/.local/share/desktop-directories")));
    EXPECT_FALSE(QFileInfo::exists(i.env.path("home/.config/menus")));

    // Apart from the family's update folder and the settings files, the home is as it was.
    auto after = test::Snapshot(i.env.path("home"));
    auto expected = anotherProduct ? family : before;
    for (const SettingsRoot root : {SettingsRoot::CurrentUser, SettingsRoot::ClassesRoot}) {
      const std::string settingsFile =
          i.settings.fileOf(root).mid(i.env.path("home").size() + 1).toStdString();
      after.erase(settingsFile);
      expected.erase(settingsFile);
    }
    if (anotherProduct)
      expected.insert(before.begin(), before.end());
    EXPECT_EQ(after, expected);
    // With the last product the family's keys are gone, and with them the settings files.
    EXPECT_EQ(QFileInfo::exists(i.settings.fileOf(SettingsRoot::CurrentUser)), anotherProduct);
    EXPECT_EQ(QFileInfo::exists(i.settings.fileOf(SettingsRoot::ClassesRoot)), anotherProduct);
    EXPECT_FALSE(i.settings.keyExists(SettingsRoot::ClassesRoot, ".dxf"));
    // The machine's own stay whole.
    if (k.otherProduct == SettingsRoot::LocalMachine) {
      EXPECT_TRUE(i.settings.valueExists(SettingsRoot::LocalMachine, "Software\\Tarvix\\Other",
                                         QStringLiteral("Vers\u00e3o")));
      EXPECT_TRUE(i.settings.keyExists(SettingsRoot::LocalMachine, "Software\\Tarvix\\Update"));
    }
  }
}

// The log's settings entries by the install root the installer recorded: "=0" goes and "=1"
// stays; a per-user install's machine entries are removed under the user's root instead; with
// no recorded root the machine entries stay and the removal is incomplete, its log kept.
TEST_F(Removal, RegistryEntriesFollowTheRecordedInstallRoot) {
  const struct {
    const char* what;
    std::optional<std::uint32_t> installRoot;
    const char* machineKey;  // written under the machine root
    const char* userKey;     // written under the user's root; nullptr: none
    const char* registry;    // the log's [Registry] section
    bool complete;
    bool machineKeyStays;
    bool userKeyStays;
  } cases[] = {
      {"machine install", 0x80000002, "Software\\Tarvix\\X", "Software\\Tarvix\\Y",
       "HKEY_LOCAL_MACHINE\\Software\\Tarvix\\X=0\nHKEY_CURRENT_USER\\Software\\Tarvix\\Y=1\n",
       true, false, true},
      {"per-user install", 0x80000001, "Software\\Tarvix\\Other", "Software\\Tarvix\\Other",
       "HKEY_LOCAL_MACHINE\\Software\\Tarvix\\Other=0\n", true, true, false},
      {"no recorded install root", std::nullopt, "Software\\Tarvix\\X", nullptr,
       "HKEY_LOCAL_MACHINE\\Software\\Tarvix\\X=0\n", false, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Installation i;
    i.language();
    if (c.installRoot)
      i.installRoot(*c.installRoot);
    i.settings.writeText(SettingsRoot::LocalMachine, c.machineKey, "v", "1");
    if (c.userKey)
      i.settings.writeText(SettingsRoot::CurrentUser, c.userKey, "v", "1");
    i.log(QString("[Registry]\n%1[Dir]\nInst=%2/\n[Dados]\nNome=%3\n")
              .arg(c.registry, i.inst, test::kProduct));

    const UninstallOutcome out = Run(i);
    EXPECT_EQ(out.complete, c.complete) << out.left.join("\n").toStdString();
    EXPECT_EQ(i.settings.keyExists(SettingsRoot::LocalMachine, c.machineKey), c.machineKeyStays);
    if (c.userKey) {
      EXPECT_EQ(i.settings.keyExists(SettingsRoot::CurrentUser, c.userKey), c.userKeyStays);
    }
    EXPECT_EQ(QFileInfo::exists(i.logPath), !c.complete);
  }
}

// With the last product every key of the family goes from the root the installation used,
// also those the programs wrote when they ran (the machine-wide language), and a settings file
// left empty goes with them; another program's keys stay. In the user's own root the desktop's
// settings are the user's. A key that cannot go is named and the removal is incomplete.
TEST_F(Removal, TheLastProductTakesTheFamilysKeysFromItsRoot) {
  const QString language = QStringLiteral("Software\\Tarvix\\Tarvix CAD\\Config");
  const QString update = QStringLiteral("Software\\Tarvix\\Update");
  const QString other = QStringLiteral("Software\\Other Vendor\\Viewer");
  const struct {
    const char* what;
    std::uint32_t installRoot;
    bool foreignMachineKey;  // another program's key in the machine's file
    bool removeUserData;
    bool machineLocked;  // another program holds the machine file's lock throughout
    bool complete;
    bool machineFileStays;
    bool userLanguageStays;
  } cases[] = {
      {"machine install", 0x80000002, false, false, false, true, false, true},
      {"machine install beside another program's key", 0x80000002, true, false, false, true, true,
       true},
      {"machine install, its settings locked", 0x80000002, false, false, true, false, true, true},
      {"per-user install", 0x80000001, false, false, false, true, true, true},
      {"per-user install with the user data", 0x80000001, false, true, false, true, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Installation i;
    i.language();
    i.installRoot(c.installRoot);
    for (const SettingsRoot root : {SettingsRoot::LocalMachine, SettingsRoot::CurrentUser}) {
      i.settings.writeText(root, language, "Language", "English");
      i.settings.writeText(root, update, "Servidor", "https://www.tarvix.com");
    }
    if (c.foreignMachineKey)
      i.settings.writeText(SettingsRoot::LocalMachine, other, "Path", "/opt/viewer");
    i.log(QString("[Registry]\nHKEY_CURRENT_USER\\Software\\Tarvix\\%1=0\n[Dir]\nInst=%2/\n"
                  "[Dados]\nNome=%1\n")
              .arg(test::kProduct, i.inst));
    const QString machineFile = i.settings.fileOf(SettingsRoot::LocalMachine);
    QLockFile lock(machineFile + ".lock");
    if (c.machineLocked) {
      ASSERT_TRUE(lock.tryLock(0));
      i.settings.setLockWait(100);
    }

    const UninstallOutcome out = Run(i, c.removeUserData);
    const QString left = out.left.join('\n');
    EXPECT_EQ(out.complete, c.complete) << left.toStdString();
    lock.unlock();
    EXPECT_EQ(QFileInfo::exists(machineFile), c.machineFileStays);
    EXPECT_EQ(i.settings.keyExists(SettingsRoot::CurrentUser, language), c.userLanguageStays);
    const bool machine = c.installRoot == 0x80000002;
    // The family's keys in the install root are gone, or named when they could not go.
    const SettingsRoot installRoot =
        machine ? SettingsRoot::LocalMachine : SettingsRoot::CurrentUser;
    EXPECT_EQ(i.settings.keyExists(installRoot, update), c.machineLocked);
    if (c.machineLocked) {
      EXPECT_TRUE(left.contains("HKEY_LOCAL_MACHINE\\Software\\Tarvix\\Tarvix CAD: "))
          << left.toStdString();
      EXPECT_TRUE(left.contains(machineFile)) << left.toStdString();
    }
    // The other root keeps what it holds.
    EXPECT_TRUE(machine ? i.settings.keyExists(SettingsRoot::CurrentUser, update)
                        : i.settings.keyExists(SettingsRoot::LocalMachine, language));
    if (c.foreignMachineKey) {
      EXPECT_EQ(i.settings.readText(SettingsRoot::LocalMachine, other, "Path", {}), "/opt/viewer");
      EXPECT_TRUE(i.settings.subkeys(SettingsRoot::LocalMachine, "Software\\Tarvix").isEmpty());
    }
  }
}

// The last product takes only the keys the suite's programs write under the family's key: the
// products', the updater's, the service's and the programs' own settings. A key some other
// program put there stays, and with it the settings file that holds it.
TEST_F(Removal, TheLastProductKeepsKeysNoProgramOfTheSuiteWrites) {
  const QString foreign = QStringLiteral("Software\\Tarvix\\Other Product");
  const QStringList ours = {QStringLiteral("Software\\Tarvix\\Update"),
                            QStringLiteral("Software\\Tarvix\\WS"),
                            QStringLiteral("Software\\Tarvix\\Tarvix CAD\\Config"),
                            QStringLiteral("Software\\Tarvix\\Earlier Product")};
  const struct {
    const char* what;
    std::uint32_t installRoot;
    SettingsRoot root;  // where the installation's family keys are
  } cases[] = {
      {"machine install", 0x80000002, SettingsRoot::LocalMachine},
      {"per-user install", 0x80000001, SettingsRoot::CurrentUser},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Installation i;
    i.language();
    i.installRoot(c.installRoot);
    i.settings.writeText(c.root, foreign, "Nota", "keep me");
    for (const QString& key : ours)
      i.settings.writeText(c.root, key, "v", "1");
    // A product key left by an earlier installation: it holds the recorded install root.
    i.settings.writeBinary32(c.root, ours.last(), "HKEY", c.installRoot);
    i.log(QString("[Registry]\nHKEY_CURRENT_USER\\Software\\Tarvix\\%1=0\n[Dir]\nInst=%2/\n"
                  "[Dados]\nNome=%1\n")
              .arg(test::kProduct, i.inst));

    const UninstallOutcome out = Run(i, true);
    EXPECT_TRUE(out.complete) << out.left.join("\n").toStdString();
    EXPECT_EQ(i.settings.readText(c.root, foreign, "Nota", {}), "keep me");
    for (const QString& key : ours)
      EXPECT_FALSE(i.settings.keyExists(c.root, key)) << key.toStdString();
    EXPECT_FALSE(
        i.settings.keyExists(c.root, QStringLiteral("Software\\Tarvix\\") + test::kProduct));
    EXPECT_TRUE(QFileInfo::exists(i.settings.fileOf(c.root)));
  }
}

TEST_F(Removal, OtherProgramsMenuIconAndTypeFilesStay) {
  Installation i;
  i.language();
  i.installRoot();
  const QString share = i.env.path("home/.local/share/");
  const QStringList foreign{share + "icons/hicolor/16x16/apps/other.png",
                            share + "mime/packages/other.xml",
                            share + "desktop-directories/other.directory",
                            i.env.path("home/.config/menus/applications-merged/other.menu")};
  const QStringList ours{share + "icons/hicolor/16x16/mimetypes/tarvix-dxf.png",
                         share + "icons/hicolor/16x16/mimetypes/gnome-mime-tarvix-dxf.png",
                         share + "mime/packages/tarvix-dxf.xml"};
  QString files;
  for (const QString& f : foreign + ours) {
    test::writeFile(f, "x");
    files += f + "=1\n";
  }
  i.log(
      QString("[Files]\n%1[Dir]\nInst=%2/\n[Dados]\nNome=%3\n").arg(files, i.inst, test::kProduct));
  const UninstallOutcome out = Run(i);
  EXPECT_FALSE(out.complete);
  for (const QString& f : foreign) {
    EXPECT_TRUE(QFileInfo::exists(f)) << f.toStdString();
    EXPECT_TRUE(out.left.join('\n').contains(f + ": another program's")) << f.toStdString();
  }
  for (const QString& f : ours)
    EXPECT_FALSE(QFileInfo::exists(f)) << f.toStdString();
}

TEST_F(Removal, FilesMarkedZeroStayAndReadOnlyFilesGo) {
  Installation i;
  i.language();
  const QString keep = i.file("keep.txt");
  const QString readOnly = i.file("readonly.txt");
  QFile::setPermissions(readOnly, QFile::ReadOwner);
  i.log(QString("[Files]\n%1=0\n%2=1\n[Dir]\nInst=%3/\n[Dados]\nNome=%4\n")
            .arg(keep, readOnly, i.inst, test::kProduct));
  const UninstallOutcome out = Run(i);
  EXPECT_TRUE(QFileInfo::exists(keep));
  EXPECT_FALSE(QFileInfo::exists(readOnly));
  // What stays keeps the folder, which is named, and the log stays with it for another run.
  EXPECT_FALSE(out.complete);
  EXPECT_EQ(out.left, QStringList{i.inst + ": not empty"});
  EXPECT_TRUE(QFileInfo::exists(i.logPath));
  EXPECT_TRUE(QFileInfo::exists(i.inst + "/instlng.lce"));
}

// A folder of the installation that stays because something is still in it is named, the
// install folder too, and the log stays until a run finds them empty.
TEST_F(Removal, AFolderLeftNotEmptyIsNamedAndTheLogStays) {
  const struct {
    const char* what;
    const char* stray;  // a file the log does not list, relative to the install folder
    const char* named;  // the folder named as not empty, relative to the install folder
  } cases[] = {
      {"a folder of the log's", "Help/notes.txt", "Help/"},
      {"the install folder", "notes.txt", ""},
      {"a name the log lists in other letters", "TVXDESK", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Installation i;
    i.language();
    const QString desk = i.file("tvxdesk");
    const QString guide = i.file("Help/guide.pdf");
    const QString stray = i.file(QString::fromUtf8(c.stray), "the user's");
    i.log(QString("[Files]\n%1=1\n%2=1\n[Dir]\n0=%3/Help/\nInst=%3/\n[Dados]\nNome=%4\n")
              .arg(desk, guide, i.inst, test::kProduct));
    UninstallOutcome out = Run(i);
    EXPECT_FALSE(out.complete);
    const QString named = QString::fromUtf8(c.named);
    EXPECT_EQ(out.left, QStringList{i.inst + (named.isEmpty() ? "" : "/" + named) + ": not empty"});
    EXPECT_EQ(test::readFile(stray), "the user's");
    EXPECT_FALSE(QFileInfo::exists(desk));
    EXPECT_TRUE(QFileInfo::exists(i.logPath));
    EXPECT_TRUE(QFileInfo::exists(i.inst + "/instlng.lce"));

    // Once the file is gone the same log finishes.
    ASSERT_TRUE(QFile::remove(stray));
    out = Run(i);
    EXPECT_TRUE(out.complete) << out.left.join('\n').toStdString();
    EXPECT_FALSE(QFileInfo::exists(i.inst));
  }
}

// What an interrupted installer, entry writer or log save left under its temporary name is
// removed and named; a file of the user's without such a name stays, and keeps its folder. An
// interrupted update's work folder is named and keeps the removal from saying it is complete.
TEST_F(Removal, HalfWrittenFilesGoAndAnUnfinishedUpdateIsNamed) {
  const struct {
    const char* what;
    QStringList planted;  // relative to the install folder; a trailing "/" is a folder
    bool complete;        // once the user's file is gone
  } cases[] = {
      {"an extraction's temporary file", {"Help/.tvxzip-1a2b3c"}, true},
      {"a desktop entry writer's temporary file", {".tvx-Ab12Cd"}, true},
      {"the log's save", {QString(test::kProduct) + ".ini.Xy12Zw"}, true},
      {"several at once", {".tvxzip-zz", "Help/deep/.tvxzip-9"}, true},
      {"an update's work folder", {".tvxupdate/journal"}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Installation i;
    i.language();
    const QString kept = i.file("Help/notes.tvx", "the user's");  // no temporary name
    const QString desk = i.file("tvxdesk");
    QStringList planted;
    for (const QString& rel : c.planted)
      planted << i.file(rel, "half");
    i.log(QString("[Files]\n%1=1\n[Dir]\n0=%2/Help/deep/\n1=%2/Help/\nInst=%2/\n"
                  "[Dados]\nNome=%3\n")
              .arg(desk, i.inst, test::kProduct));
    const UninstallOutcome out = Run(i);
    EXPECT_FALSE(out.complete);
    EXPECT_EQ(test::readFile(kept), "the user's");
    EXPECT_TRUE(out.left.contains(i.inst + "/Help/: not empty"))
        << out.left.join('\n').toStdString();
    if (c.complete) {
      QStringList expected = planted;
      expected.sort();
      EXPECT_EQ(out.halfWritten, expected);
      for (const QString& file : planted)
        EXPECT_FALSE(QFileInfo::exists(file)) << file.toStdString();
      EXPECT_EQ(out.left.size(), 1) << out.left.join('\n').toStdString();
      ASSERT_TRUE(QFile::remove(kept));
      EXPECT_TRUE(Run(i).complete);
      EXPECT_FALSE(QFileInfo::exists(i.logPath));
    } else {
      EXPECT_EQ(out.left.filter(".tvxupdate").size(), 1) << out.left.join('\n').toStdString();
      EXPECT_TRUE(QFileInfo::exists(i.inst + "/.tvxupdate/journal"));
      EXPECT_TRUE(QFileInfo::exists(i.logPath));
    }
  }
}

TEST_F(Removal, ShortcutGroupGoesWhileParentsWithOtherEntriesAndStandardFoldersStay) {
  Installation i;
  i.language();
  const QString group = i.applications + "/Menu/Grp";
  test::writeFile(group + "/a.desktop", test::EntryStarting(i.inst, "a"));
  test::writeFile(group + "/b.desktop", test::EntryStarting(i.inst, "b"));
  test::writeFile(i.applications + "/Menu/other.desktop", "o");
  test::writeFile(i.desktop + "/c.desktop", test::EntryStarting(i.inst, "c"));
  i.log(QString("[Atalho]\n%1/a.desktop=0\n%1/b.desktop=0\n%2/c.desktop=0\n[Dlls]\n"
                "[Dir]\nInst=%3/\n[Dados]\nNome=%4\n")
            .arg(group, i.desktop, i.inst, test::kProduct));
  EXPECT_TRUE(Run(i).complete);
  EXPECT_FALSE(QFileInfo::exists(group));
  EXPECT_TRUE(QFileInfo::exists(i.applications + "/Menu/other.desktop"));
  EXPECT_TRUE(QFileInfo(i.desktop).isDir());  // empty now, and kept

  // The climb also stops at an empty applications folder.
  Installation j;
  j.language();
  test::writeFile(j.applications + "/Grp/a.desktop", test::EntryStarting(j.inst, "a"));
  j.log(QString("[Atalho]\n%1/Grp/a.desktop=0\n[Dir]\nInst=%2/\n[Dados]\nNome=%3\n")
            .arg(j.applications, j.inst, test::kProduct));
  EXPECT_TRUE(Run(j).complete);
  EXPECT_TRUE(QFileInfo(j.applications).isDir());
  EXPECT_FALSE(QFileInfo::exists(j.applications + "/Grp"));
}

TEST_F(Removal, UserDataStaysUnlessAskedFor) {
  for (const bool userData : {false, true}) {
    Installation i;
    i.language();
    const QString drawing = Places::defaultFolder() + "/Install/house.dxf.pdb";
    const QString side = Places::simfileFolder() + "/CAD/house.dxf.csx";
    test::writeFile(drawing, "pdb");
    test::writeFile(side, "csx");
    i.settings.writeText(SettingsRoot::CurrentUser, kDesktopSettingsKey, "Lang", "English");
    i.log(QString("[Registry]\nHKEY_CURRENT_USER\\%1=0\n[Dir]\nInst=%2/\n[Dados]\nNome=%3\n")
              .arg(kDesktopSettingsKey, i.inst, test::kProduct));
    EXPECT_TRUE(Run(i, userData).complete);
    EXPECT_EQ(QFileInfo::exists(drawing), !userData);
    EXPECT_EQ(QFileInfo::exists(side), !userData);
    EXPECT_EQ(i.settings.keyExists(SettingsRoot::CurrentUser, kDesktopSettingsKey), !userData);
  }
}

TEST_F(Removal, ServicesAndLibrariesGoThroughTheSystemAndTheUpdaterStays) {
  Installation i;
  i.language();
  i.updateFolder();
  const QString service = i.file("bin/tvxsvc");
  const QString updater = i.update + "/tvxupdate";
  test::writeFile(updater, "u");
  const QString dll = i.file("libx.so");
  i.log(
      QString("[WS]\nsvc=%1\nupd=%2\n[Dlls]\n%3=0\n[Dir]\n0=%4/bin/\nInst=%4/\n[Dados]\nNome=%5\n")
          .arg(service, updater, dll, i.inst, test::kProduct));
  EXPECT_TRUE(Run(i).complete);
  EXPECT_EQ(recorder.calls, (QStringList{"stop svc", "uninstall " + service, "unregister " + dll}));
  EXPECT_FALSE(QFileInfo::exists(service));
  EXPECT_FALSE(QFileInfo::exists(dll));
  EXPECT_TRUE(QFileInfo::exists(updater));
}

// What a run leaves keeps what the next run needs: the log, the language file and the record
// of the install root in the product's key, for a user's installation and for the machine's
// (whose settings are all in the machine's file).
TEST_F(Removal, AnEntryThatStaysKeepsTheLogSoTheRemovalCanRunAgain) {
  const QString product = QString("Software\\Tarvix\\") + test::kProduct;
  const QString entry =
      QString("Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\") + test::kProduct;
  for (const bool machine : {false, true}) {
    SCOPED_TRACE(machine ? "the machine's installation" : "a user's installation");
    Installation i;
    i.env.isolateSystemFolders();  // the machine's desktop folders too
    i.language();
    SettingsStore settings = machine ? SettingsStore::forTheMachine() : SettingsStore();
    const SettingsRoot root = machine ? SettingsRoot::LocalMachine : SettingsRoot::CurrentUser;
    settings.writeBinary32(SettingsRoot::CurrentUser, product, "HKEY",
                           machine ? 0x80000002 : 0x80000001);
    settings.writeText(root, product, QStringLiteral("Vers\u00e3o"), "2.0.4.3");
    settings.writeText(root, entry, "UninstallString", "tvxremove");
    const QString a = i.file("a.txt");
    // A folder where the log names a file: it cannot go as a file (this stops root too).
    const QString blocked = i.inst + "/blocked";
    test::writeFile(blocked + "/inside", "x");
    i.log(QString("[Files]\n%1=1\n%2=1\n[Registry]\nHKEY_LOCAL_MACHINE\\%3=0\n"
                  "HKEY_CURRENT_USER\\%3=0\nHKEY_LOCAL_MACHINE\\%4=0\n"
                  "[Dir]\nInst=%5/\n[Dados]\nNome=%6\n")
              .arg(a, blocked, product, entry, i.inst, test::kProduct));
    auto run = [&] {
      UninstallStart start = OpenUninstall(i.logPath, QString(), settings, machine);
      EXPECT_EQ(start.state, StartState::Ready);
      if (start.state != StartState::Ready)
        return UninstallOutcome{};
      return UninstallRun(*start.log, start.places, settings, {}).run(false);
    };
    UninstallOutcome out = run();
    EXPECT_FALSE(out.complete);
    ASSERT_EQ(out.left.size(), 1) << out.left.join('\n').toStdString();
    EXPECT_TRUE(out.left[0].startsWith(blocked));
    EXPECT_FALSE(QFileInfo::exists(a));
    EXPECT_FALSE(settings.keyExists(root, entry));
    EXPECT_TRUE(QFileInfo::exists(i.logPath));
    EXPECT_TRUE(QFileInfo::exists(i.inst + "/instlng.lce"));
    EXPECT_EQ(settings.readBinary32(SettingsRoot::CurrentUser, product, "HKEY"),
              machine ? 0x80000002 : 0x80000001);

    // Once the obstacle is gone the same log finishes; what went already counts as removed.
    QDir(blocked).removeRecursively();
    out = run();
    EXPECT_TRUE(out.complete) << out.left.join('\n').toStdString();
    EXPECT_FALSE(QFileInfo::exists(i.inst));
    for (const SettingsRoot r : {SettingsRoot::CurrentUser, SettingsRoot::LocalMachine})
      EXPECT_FALSE(settings.keyExists(r, product));
  }
}

// The user whose folder it is renames it, or the folder above it, and puts a link to another
// folder laid out the same way in its place while the removal runs: the removal goes on in the
// folder it opened, and nothing of the other folder goes.
TEST_F(Removal, AFolderSwappedForALinkMidwayRedirectsNothing) {
  const struct {
    const char* what;
    bool parent;    // the folder above the install folder is swapped, else the folder itself
    bool complete;  // the install folder itself can still be removed where it is
  } cases[] = {
      {"the folder above", true, true},
      {"the install folder", false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Installation i;
    i.language();
    const QString outside = i.env.path("outside");
    const QString mirror = outside + "/" + test::kProduct;  // where the link leads the paths
    QString files;
    for (int n = 0; n < 20; ++n) {
      const QString rel = QString("Data/f%1.bin").arg(n);
      files += i.file(rel) + "=1\n";
      test::writeFile(mirror + "/" + rel, "precious");
    }
    test::writeFile(mirror + "/instlng.lce", "precious");
    test::writeFile(mirror + "/" + test::kProduct + ".ini", "precious");
    i.log(QString("[Files]\n%1[Dir]\n0=%2/Data/\nInst=%2/\n[Dados]\nNome=%3\n")
              .arg(files, i.inst, test::kProduct));
    const auto before = test::Snapshot(outside);
    const QString swapped = c.parent ? QFileInfo(i.inst).path() : i.inst;
    const QString moved = swapped + ".moved";
    const QString target = c.parent ? outside : mirror;

    UninstallStart start = i.open();
    ASSERT_EQ(start.state, StartState::Ready);
    UninstallRun run(*start.log, start.places, i.settings, {});
    bool swappedOnce = false;
    run.progress = [&](int) {
      if (std::exchange(swappedOnce, true))
        return;
      ASSERT_TRUE(QDir().rename(swapped, moved));
      ASSERT_TRUE(QFile::link(target, swapped));
    };
    const UninstallOutcome out = run.run(false);

    ASSERT_TRUE(swappedOnce);
    EXPECT_EQ(test::Snapshot(outside), before);
    EXPECT_EQ(out.complete, c.complete) << out.left.join('\n').toStdString();
    // The removal went on in the real folder, wherever it now is.
    const QString real = c.parent ? moved + "/" + test::kProduct : moved;
    EXPECT_FALSE(QFileInfo::exists(real + "/Data")) << real.toStdString();
    EXPECT_EQ(QFileInfo::exists(real), !c.complete);
    if (!c.complete) {
      EXPECT_EQ(out.left,
                QStringList{i.inst + ": " +
                            "outside this installation's folders or reached through a link"});
    }
  }
}

TEST_F(Removal, ProgressCountsEveryKey) {
  Installation i;
  i.language();
  i.log(QString("[Files]\n%1/x=1\n%1/y=1\n[Palm]\n%1/p=0\n[Dir]\nInst=%1/\n[Dados]\nNome=%2\n")
            .arg(i.inst, test::kProduct));
  UninstallStart start = i.open();
  ASSERT_EQ(start.state, StartState::Ready);
  UninstallRun run(*start.log, start.places, i.settings, recorder.system());
  EXPECT_EQ(run.entryCount(), 5);
  QList<int> seen;
  run.progress = [&](int done) { seen << done; };
  run.run(false);
  EXPECT_EQ(seen, (QList<int>{1, 2, 3}));
}

}  // namespace
}  // namespace tvx

#include "maintenance/uninstall/uninstall_system.h"
#include "platform/associations.h"
#include "platform/ini_file.h"

namespace tvx {
namespace {

TEST(RemovalOfAssociations, OurDefaultsAndTypeGoWhileOtherProgramsLinesStay) {
  test::ensureApplication<QCoreApplication>();
  test::Installation i;
  i.language();
  const QString list = Places::configHome() + "/mimeapps.list";
  test::writeFile(list,
                  "[Added Associations]\ntext/plain=editor.desktop;\n"
                  "[Default Applications]\nimage/png=viewer.desktop\n");
  ProcessControl processes;
  Associations associations(i.settings, processes);
  const QString program = i.file("tvxdesk");
  ASSERT_EQ(associations.registerFileType("dxf", program, "icon.png"), AssociationStatus::Ok);
  ASSERT_EQ(associations.registerFileType("dwt", program, "icon.png"), AssociationStatus::Ok);
  const QString ownType = Places::dataHome() + "/mime/packages/tarvix-dwt.xml";
  ASSERT_TRUE(QFileInfo::exists(ownType));
  const QString handler = Places::dataHome() + "/applications/" + Associations::handlerId("dxf");
  ASSERT_TRUE(QFileInfo::exists(handler));

  i.log(
      QString(
          "[Files]\n%1=1\n%2=1\n[Registry]\nHKEY_CLASSES_ROOT\\.dxf=0\n"
          "HKEY_CLASSES_ROOT\\dxffile=0\nHKEY_CLASSES_ROOT\\.dwt=0\nHKEY_CLASSES_ROOT\\dwtfile=0\n"
          "[Dir]\nInst=%3/\n[Dados]\nNome=%4\n")
          .arg(program, handler, i.inst, test::kProduct));
  UninstallStart start = i.open();
  ASSERT_EQ(start.state, StartState::Ready);
  UninstallRun run(*start.log, start.places, i.settings,
                   MakeUninstallSystem(processes, i.settings));
  const UninstallOutcome out = run.run(false);
  EXPECT_TRUE(out.complete) << out.left.join("\n").toStdString();

  for (const char* key : {".dxf", "dxffile", ".dwt", "dwtfile"})
    EXPECT_FALSE(i.settings.keyExists(SettingsRoot::ClassesRoot, key)) << key;
  const IniFile defaults(list, IniEncoding::Utf8);
  EXPECT_FALSE(defaults.keyExists("Default Applications", Associations::mimeTypeOf("dxf")));
  EXPECT_FALSE(defaults.keyExists("Default Applications", Associations::mimeTypeOf("dwt")));
  EXPECT_EQ(defaults.readString("Default Applications", "image/png", ""), "viewer.desktop");
  EXPECT_EQ(defaults.readString("Added Associations", "text/plain", ""), "editor.desktop;");
  EXPECT_FALSE(QFileInfo::exists(ownType));
  EXPECT_FALSE(QFileInfo::exists(handler));
}

TEST(RemovalOfAssociations, AnotherProgramsDefaultStays) {
  test::ensureApplication<QCoreApplication>();
  test::Installation i;
  const QString list = Places::configHome() + "/mimeapps.list";
  const QString mime = Associations::mimeTypeOf("dxf");
  test::writeFile(list, ("[Default Applications]\n" + mime + "=othercad.desktop\n").toUtf8());
  FakeProcessControl processes;
  Associations associations(i.settings, processes);
  EXPECT_EQ(associations.unregisterFileType(".dxf"), AssociationStatus::Ok);
  EXPECT_EQ(IniFile(list, IniEncoding::Utf8).readString("Default Applications", mime, ""),
            "othercad.desktop");
  EXPECT_EQ(associations.unregisterFileType(".."), AssociationStatus::InvalidName);
}

}  // namespace
}  // namespace tvx
