#include "maintenance/uninstall/uninstall_run.h"
#include "maintenance/uninstall/tests/uninstall_test_support.h"

#include <gtest/gtest.h>

#include <QLockFile>

#include <cstdint>
#include <optional>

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
  // Another product of the family keeps the update folder and keys; the last one takes them.
  for (const bool anotherProduct : {true, false}) {
    SCOPED_TRACE(anotherProduct ? "another product stays" : "the last product");
    Installation i;
    const auto before = test::Snapshot(i.env.path("home"));
    i.updateFolder();
    if (anotherProduct)
      i.settings.writeText(SettingsRoot::CurrentUser, "Software\\Tarvix\\Other",
                           QStringLiteral("Vers\u00e3o"), "1.0.0.0");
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
              "HKEY_LOCAL_MACHINE\\%6=0\nHKEY_CURRENT_USER\\%6=0\n"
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

    // Apart from the family's update folder and the settings file, the home is as it was.
    auto after = test::Snapshot(i.env.path("home"));
    auto expected = anotherProduct ? family : before;
    const std::string settingsFile = i.settings.fileOf(SettingsRoot::CurrentUser)
                                         .mid(i.env.path("home").size() + 1)
                                         .toStdString();
    after.erase(settingsFile);
    expected.erase(settingsFile);
    if (anotherProduct)
      expected.insert(before.begin(), before.end());
    EXPECT_EQ(after, expected);
    // With the last product the family's keys are gone, and with them the settings file.
    EXPECT_EQ(QFileInfo::exists(i.settings.fileOf(SettingsRoot::CurrentUser)), anotherProduct);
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
  EXPECT_TRUE(Run(i).complete);
  EXPECT_TRUE(QFileInfo::exists(keep));
  EXPECT_FALSE(QFileInfo::exists(readOnly));
  // Something of the user's stays in the folder, so the folder stays; that is no failure.
  EXPECT_TRUE(QFileInfo(i.inst).isDir());
  EXPECT_FALSE(QFileInfo::exists(i.logPath));
}

// What an interrupted installer, entry writer or log save left under its temporary name is
// removed and named; an interrupted update's work folder is named and keeps the removal from
// saying it is complete.
TEST_F(Removal, HalfWrittenFilesGoAndAnUnfinishedUpdateIsNamed) {
  const struct {
    const char* what;
    QStringList planted;  // relative to the install folder; a trailing "/" is a folder
    bool complete;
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
    EXPECT_EQ(out.complete, c.complete) << out.left.join('\n').toStdString();
    EXPECT_EQ(test::readFile(kept), "the user's");
    if (c.complete) {
      QStringList expected = planted;
      expected.sort();
      EXPECT_EQ(out.halfWritten, expected);
      for (const QString& file : planted)
        EXPECT_FALSE(QFileInfo::exists(file)) << file.toStdString();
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
  i.log(QString("[WS]\nsvc=%1\nupd=%2\n[Dlls]\n%3=0\n[Dir]\nInst=%4/\n[Dados]\nNome=%5\n")
            .arg(service, updater, dll, i.inst, test::kProduct));
  EXPECT_TRUE(Run(i).complete);
  EXPECT_EQ(recorder.calls, (QStringList{"stop svc", "uninstall " + service, "unregister " + dll}));
  EXPECT_FALSE(QFileInfo::exists(service));
  EXPECT_FALSE(QFileInfo::exists(dll));
  EXPECT_TRUE(QFileInfo::exists(updater));
}

TEST_F(Removal, AnEntryThatStaysKeepsTheLogSoTheRemovalCanRunAgain) {
  Installation i;
  i.language();
  const QString a = i.file("a.txt");
  // A folder where the log names a file: it cannot go as a file (this stops root too).
  const QString blocked = i.inst + "/blocked";
  test::writeFile(blocked + "/inside", "x");
  i.log(QString("[Files]\n%1=1\n%2=1\n[Dir]\nInst=%3/\n[Dados]\nNome=%4\n")
            .arg(a, blocked, i.inst, test::kProduct));
  UninstallOutcome out = Run(i);
  EXPECT_FALSE(out.complete);
  ASSERT_EQ(out.left.size(), 1);
  EXPECT_TRUE(out.left[0].startsWith(blocked));
  EXPECT_FALSE(QFileInfo::exists(a));
  EXPECT_TRUE(QFileInfo::exists(i.logPath));
  EXPECT_TRUE(QFileInfo::exists(i.inst + "/instlng.lce"));

  // Once the obstacle is gone the same log finishes; what went already counts as removed.
  QDir(blocked).removeRecursively();
  out = Run(i);
  EXPECT_TRUE(out.complete);
  EXPECT_FALSE(QFileInfo::exists(i.inst));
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
