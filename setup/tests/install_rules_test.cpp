/*
 * Tests reading the installer's rules file and its single entries. It runs LoadInstallRules on the
 * shipped file and on small files written per case, the parsers for shortcut, registry, move,
 * association and handheld entries, and the check that no rule path leaves its folder. It also
 * covers file date comparison and the listing of existing program groups. Loading rules sets the
 * global CurrentSetupLanguage, so each test that loads resets it at its end to keep later tests on
 * the default.
 */
#include "setup/install_rules.h"

#include "platform/tests/test_env.h"
#include "setup/common/setup_language.h"

#include <gtest/gtest.h>

#include <utime.h>

namespace tvx::setup {
namespace {

// Writes a rules file holding a [Principal] section with the given lines and CRLF line ends. Every
// call uses the same path, so each call replaces the file before.
QString rulesWith(test::TempEnv& env, const QByteArray& principal) {
  const QString path = env.path("tmp/defregtvx.ini");
  test::writeFile(path, "[Principal]\r\n" + principal);
  return path;
}

// Names stored in Windows-1252 in the shipped file, such as "Diretório" and "Español", must come
// back as proper Unicode text.
TEST(InstallRulesTest, TheShippedRulesReadWithTheirWindows1252Names) {
  InstallRules r;
  ASSERT_EQ(LoadInstallRules(QString(TVX_TEST_DATA) + "/defregtvx.ini", r), RulesStatus::Ok);
  EXPECT_EQ(r.productName, "Tarvix CAD for Palm");
  EXPECT_EQ(r.mainProgram, "tvxdesk.exe");
  EXPECT_EQ(r.version, "2.0.4.3");
  EXPECT_EQ(r.windowClass, "TFordeskmain");
  EXPECT_TRUE(r.handheld);
  EXPECT_FALSE(r.reboot);
  EXPECT_EQ(r.requiredMemory, 32);
  // After loading, the global setup language holds the English file.
  EXPECT_EQ(CurrentSetupLanguage().fileName, "InstRecENG.lce");
  const InstallRuleFile file(QString(TVX_TEST_DATA) + "/defregtvx.ini");
  const QStringList keys = file.file().keys("Registro");
  ASSERT_EQ(keys.size(), 7);
  EXPECT_EQ(keys[0], QString::fromUtf8("HKEY_LOCAL_MACHINE\\Software\\Tarvix\\Tarvix CAD for "
                                       "Palm\\Diretório"));
  EXPECT_EQ(file.file().keys("atalhos")[2], QString::fromUtf8("Manual Español"));
  CurrentSetupLanguage() = {};
}

TEST(InstallRulesTest, MissingFileAndKeysGiveTheDefaults) {
  test::TempEnv env;
  InstallRules r;
  // A missing file is not an error; every value takes its default.
  EXPECT_EQ(LoadInstallRules(env.path("none.ini"), r), RulesStatus::Ok);
  EXPECT_EQ(r.productCode, "-1");
  EXPECT_EQ(r.version, "0.0.0.0");
  EXPECT_EQ(r.windowClass, "TApplication");
  EXPECT_EQ(r.groupName, "Tarvix");
  EXPECT_EQ(r.languageFile, "InstrecPT.lce");
  EXPECT_FALSE(r.handheld);
  EXPECT_EQ(r.requiredColours, 8);
  // Dir defaults to the product name.
  EXPECT_EQ(LoadInstallRules(rulesWith(env, "Nome=X\r\n"), r), RulesStatus::Ok);
  EXPECT_EQ(r.folderName, "X");
  CurrentSetupLanguage() = {};
}

// Palm accepts TRUE, true, 1, 0 and False in any of these spellings, while "yes" is an error that
// leaves handheld false. Reboot is read as a number: 1 and -3 are true, and "True", which is no
// number, is false without an error.
TEST(InstallRulesTest, PalmAndRebootConvertAsTheirKinds) {
  test::TempEnv env;
  const struct {
    const char* line;
    RulesStatus status;
    bool palm;
    bool reboot;
  } cases[] = {
      {"Palm=TRUE", RulesStatus::Ok, true, false},
      {"Palm=true", RulesStatus::Ok, true, false},
      {"Palm=1", RulesStatus::Ok, true, false},
      {"Palm=0", RulesStatus::Ok, false, false},
      {"Palm=False", RulesStatus::Ok, false, false},
      {"Palm=yes", RulesStatus::BadPalmValue, false, false},
      {"Reboot=1", RulesStatus::Ok, false, true},
      {"Reboot=True", RulesStatus::Ok, false, false},
      {"Reboot=-3", RulesStatus::Ok, false, true},
  };
  for (const auto& c : cases) {
    InstallRules r;
    EXPECT_EQ(LoadInstallRules(rulesWith(env, QByteArray(c.line) + "\r\n"), r), c.status) << c.line;
    EXPECT_EQ(r.handheld, c.palm) << c.line;
    EXPECT_EQ(r.reboot, c.reboot) << c.line;
  }
  CurrentSetupLanguage() = {};
}

// A value is "file#flags", with digits for the desktop, start menu and group. "#1" gives the
// desktop only and "#010" the start menu only, while empty or non-digit flags give the group only.
// Without '#', the whole value is the flags and the file is empty: "110" gives the desktop and
// start menu, and "tvxdesk.exe" gives nothing.
TEST(InstallRulesTest, ShortcutFlags) {
  const struct {
    const char* value;
    const char* file;
    bool desktop, startMenu, group;
  } cases[] = {
      {"tvxdesk.exe#111", "tvxdesk.exe", true, true, true},
      {"tvxdesk.exe#", "tvxdesk.exe", false, false, true},
      {"tvxdesk.exe#1", "tvxdesk.exe", true, false, false},
      {"tvxdesk.exe#010", "tvxdesk.exe", false, true, false},
      {"tvxdesk.exe#TVXDESK.EXE", "tvxdesk.exe", false, false, true},
      {"110", "", true, true, false},
      {"tvxdesk.exe", "", false, false, false},
  };
  for (const auto& c : cases) {
    const ShortcutRule r = ParseShortcutRule(c.value);
    EXPECT_EQ(r.file, c.file) << c.value;
    EXPECT_EQ(r.desktop(), c.desktop) << c.value;
    EXPECT_EQ(r.startMenu(), c.startMenu) << c.value;
    EXPECT_EQ(r.programGroup(), c.group) << c.value;
  }
}

// A value is "text;type", split at the last ';', so "a;b;0" stores "a;b". A placeholder is
// replaced only when it is the whole text: "#@#" gives the install folder, "x#@#" stays literal.
// Type 1 stores the number. Type 2 stores "1" for -1 and "0" for 5 and for 1. A non-number with
// type 1 or 2 stores nothing.
TEST(InstallRulesTest, RegistryEntriesByTypeWithPlaceholdersAndBadNumbers) {
  test::TempEnv env;
  SettingsStore settings;
  // The values in order are install folder, update folder, product name, version and a documents
  // folder.
  PlaceholderValues v{"/opt/T/", "/home/u/upd/", "Tarvix CAD for Palm", "2.0.4.3",
                      env.path("home/Documents/T")};
  // The key ends in '\', so the value name is appended straight after it.
  const QString key = "HKEY_LOCAL_MACHINE\\Software\\Tarvix\\P\\";
  const struct {
    const char* name;
    const char* value;
    SettingsRoot root;
    EntryStatus status;
    const char* stored;  // text read back; nullptr for binary or nothing
  } cases[] = {
      {"a", "plain text", SettingsRoot::CurrentUser, EntryStatus::Ok, "plain text"},
      {"b", "#@#;0", SettingsRoot::CurrentUser, EntryStatus::Ok, "/opt/T/"},
      {"c", "x#@#;0", SettingsRoot::CurrentUser, EntryStatus::Ok, "x#@#"},
      {"d", "#&#;0", SettingsRoot::CurrentUser, EntryStatus::Ok, "2.0.4.3"},
      {"e", "#$#;0", SettingsRoot::CurrentUser, EntryStatus::Ok, "/opt/T/Files"},
      {"f", "###;0", SettingsRoot::CurrentUser, EntryStatus::Ok, "/home/u/upd/"},
      {"g", "3;1", SettingsRoot::CurrentUser, EntryStatus::Ok, "3"},
      {"h", "5;2", SettingsRoot::CurrentUser, EntryStatus::Ok, "0"},
      {"i", "-1;2", SettingsRoot::CurrentUser, EntryStatus::Ok, "1"},
      {"j", "1;2", SettingsRoot::CurrentUser, EntryStatus::Ok, "0"},
      {"k", "abc;1", SettingsRoot::CurrentUser, EntryStatus::BadNumber, nullptr},
      {"l", "1x;2", SettingsRoot::CurrentUser, EntryStatus::BadNumber, nullptr},
      {"m", "x;y", SettingsRoot::CurrentUser, EntryStatus::Ok, "x"},
      {"n", "a;b;0", SettingsRoot::CurrentUser, EntryStatus::Ok, "a;b"},
      {"o", "#*#;0", SettingsRoot::CurrentUser, EntryStatus::Ok, nullptr},
  };
  for (const auto& c : cases) {
    // The third argument is where HKEY_LOCAL_MACHINE keys go; here it makes them current-user
    // keys.
    const RegistryRule r = ParseRegistryRule(key + c.name, c.value, SettingsRoot::CurrentUser);
    EXPECT_EQ(r.root, c.root);
    EXPECT_EQ(r.keyPath, "Software\\Tarvix\\P");
    EXPECT_EQ(WriteRegistryRule(settings, r, v), c.status) << c.name;
    if (c.stored) {
      EXPECT_EQ(settings.readText(c.root, r.keyPath, c.name, "<none>"), c.stored) << c.name;
    } else if (c.status != EntryStatus::Ok) {
      EXPECT_FALSE(settings.valueExists(c.root, r.keyPath, c.name)) << c.name;
    }
  }
  // Only the #*# case refers to the documents folder, and after the loop that folder exists.
  EXPECT_TRUE(QFileInfo(env.path("home/Documents/T")).isDir());
  // Type 3: four bytes; other types create the key only.
  ASSERT_EQ(WriteRegistryRule(
                settings, ParseRegistryRule(key + "bin", "258;3", SettingsRoot::LocalMachine), v),
            EntryStatus::Ok);
  // 258 written as type 3 reads back as the same 32-bit value.
  EXPECT_EQ(settings.readBinary32(SettingsRoot::LocalMachine, "Software\\Tarvix\\P", "bin"), 258u);
  ASSERT_EQ(
      WriteRegistryRule(
          settings,
          ParseRegistryRule("HKEY_CLASSES_ROOT\\K\\S\\v", "x;9", SettingsRoot::LocalMachine), v),
      EntryStatus::Ok);
  // An unknown type such as 9 creates the key but writes no value.
  EXPECT_TRUE(settings.keyExists(SettingsRoot::ClassesRoot, "K\\S"));
  EXPECT_FALSE(settings.valueExists(SettingsRoot::ClassesRoot, "K\\S", "v"));
  // Root words are exact; a key without section and value name is malformed.
  EXPECT_EQ(ParseRegistryRule("hkey_current_user\\A\\b", "1", SettingsRoot::CurrentUser).root,
            SettingsRoot::ClassesRoot);
  EXPECT_EQ(ParseRegistryRule("HKEY_CURRENT_USER\\v", "1", SettingsRoot::CurrentUser).status,
            EntryStatus::Malformed);
}

// A value is a folder prefix, an optional subpath and ";" with a log number: "###" is the update
// folder and "#A#" the application folder. Backslashes become '/'. A missing or non-numeric number
// is BadNumber. A subpath or key that climbs out, or an absolute path, is OutsideFolder; for
// example, three '..' from the update folder reach /home/u/.local.
TEST(InstallRulesTest, MoveEntriesStayInTheirFolders) {
  const QString inst = "/opt/T", upd = "/home/u/.local/share/tarvix/Update",
                app = "/home/u/.local/share/tarvix/P";
  const struct {
    const char* key;
    const char* value;
    EntryStatus status;
    const char* target;
  } cases[] = {
      {"tvxupdate", "###;5", EntryStatus::Ok, "/home/u/.local/share/tarvix/Update"},
      {"a.ini", "#A#cfg;3", EntryStatus::Ok, "/home/u/.local/share/tarvix/P/cfg"},
      {"x", "###sub\\dir;1", EntryStatus::Ok, "/home/u/.local/share/tarvix/Update/sub/dir"},
      {"x", "###;abc", EntryStatus::BadNumber, ""},
      {"x", "###", EntryStatus::BadNumber, ""},
      {"x", "###..\\..\\..\\etc;1", EntryStatus::OutsideFolder, "/home/u/.local/etc"},
      {"x", "/etc;1", EntryStatus::OutsideFolder, "/etc"},
      {"..\\..\\etc\\passwd", "###;1", EntryStatus::OutsideFolder, nullptr},
  };
  for (const auto& c : cases) {
    const MoveRule r = ParseMoveRule(c.key, c.value, inst, upd, app);
    EXPECT_EQ(r.status, c.status) << c.key << "=" << c.value;
    if (c.status == EntryStatus::Ok) {
      EXPECT_EQ(r.targetFolder, c.target) << c.value;
    }
  }
  // The number after ';' is kept as the entry's log number.
  EXPECT_EQ(ParseMoveRule("tvxupdate", "###;5", inst, upd, app).logNumber, 5);
}

// Each path the rules join to a folder must stay below it, whatever the folder: checked up
// front, the first that climbs out or is absolute is named by its rule.
TEST(InstallRulesTest, RulePathsThatLeaveTheirFolderAreNamed) {
  // Every case starts from a product named P, with its own rules after.
  const QByteArray product = "[Principal]\nNome=P\n";
  const struct {
    const char* rules;  // after the product's values
    const char* named;  // "[section] key=value", or nothing when every path stays below
  } cases[] = {
      {"Dir=P\nIni=P\nPrinc=tvxdesk\n[Atalhos]\nA=tvxdesk#111\nB=Help\\m.pdf#001\nC=#001\n[SendTo]"
       "\nS=tvxdesk\nE=\n"
       "[Mover]\nx=###;1\ny=#A#cfg;2\nz=###\\sub;3\n[DLL]\n1=lib/a.so\n[WinService]\nbin/s;svc=1\n"
       "[Palm]\n1=english\\app.prc\n[Update]\ntvxupdate=1.0.0.0\n[Assoc]\n.DWG=icons/dwg.png;0\n"
       "[Ini]\nFiles1=/anywhere;1\n",
       nullptr},
      {"Dir=Tarvix/CAD\nPrinc=bin/../tvxdesk\n", nullptr},
      {"Dir=/tmp/elsewhere/Tarvix CAD\n", "[Principal] Dir=/tmp/elsewhere/Tarvix CAD"},
      {"Dir=/Tarvix CAD for Palm\n", "[Principal] Dir=/Tarvix CAD for Palm"},
      {"Dir=../elsewhere\n", "[Principal] Dir=../elsewhere"},
      {"Dir=a/../../elsewhere\n", "[Principal] Dir=a/../../elsewhere"},
      {"Dir=..\\elsewhere\n", "[Principal] Dir=..\\elsewhere"},
      {"Dir=\n", "[Principal] Dir="},
      {"Dir=.\n", "[Principal] Dir=."},
      {"Ini=../P\n", "[Principal] Ini=../P"},
      {"Ini=sub/P\n", "[Principal] Ini=sub/P"},
      {"Princ=/bin/sh\n", "[Principal] Princ=/bin/sh"},
      {"[Atalhos]\nA=../../x#111\n", "[Atalhos] A=../../x#111"},
      {"[SendTo]\nS=/etc/passwd\n", "[SendTo] S=/etc/passwd"},
      {"[Mover]\n../x=###;1\n", "[Mover] ../x=###;1"},
      {"[Mover]\nx=/tmp;1\n", "[Mover] x=/tmp;1"},
      {"[Mover]\nx=###..\\..\\etc;1\n", "[Mover] x=###..\\..\\etc;1"},
      {"[Mover]\nx=sub###;1\n", "[Mover] x=sub###;1"},
      {"[DLL]\n1=../x.so\n", "[DLL] 1=../x.so"},
      {"[WinService]\n/usr/bin/s;svc=1\n", "[WinService] /usr/bin/s;svc=1"},
      {"[Palm]\n1=..\\..\\x.pdb\n", "[Palm] 1=..\\..\\x.pdb"},
      {"[Update]\n../tvxupdate=9.0.0.0\n", "[Update] ../tvxupdate=9.0.0.0"},
      {"[Assoc]\n.DWG=../dwg.png;0\n", "[Assoc] .DWG=../dwg.png;0"},
      {"[Assoc]\n../x=dwg.png;0\n", "[Assoc] ../x=dwg.png;0"},
  };
  // Beyond climbing out, an empty or "." Dir and an Ini with a folder part are named too, while a
  // '..' that comes back down, as in bin/../tvxdesk, is not. The absolute [Ini] path in the first
  // case is not reported.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.rules);
    test::TempEnv env;
    const QString path = env.path("defregtvx.ini");
    test::writeFile(path, product + c.rules);
    const std::optional<RulePathProblem> problem = FindEscapingRulePath(InstallRuleFile(path));
    if (!c.named) {
      // The message, which dereferences problem, is built only when the expectation fails, that
      // is, when problem holds a value.
      EXPECT_FALSE(problem.has_value()) << RulePathProblemText(*problem).toStdString();
      continue;
    }
    ASSERT_TRUE(problem.has_value());
    EXPECT_EQ(RulePathProblemText(*problem).toStdString(),
              "the rule " + std::string(c.named) + " leaves the folder it is joined to");
  }
}

TEST(InstallRulesTest, AssocPalmAndFileDates) {
  // The leading '.' is dropped from the extension. A missing or non-numeric mode after ';' gives
  // -1.
  EXPECT_EQ(ParseAssocRule(".DWG", "dwg_icon.ico;0").mode, 0);
  EXPECT_EQ(ParseAssocRule(".DWG", "dwg_icon.ico;0").extension, "DWG");
  EXPECT_EQ(ParseAssocRule(".DWG", "dwg_icon.ico").mode, -1);
  EXPECT_EQ(ParseAssocRule(".DWG", "i;x").mode, -1);
  // A file directly in the handheld folder is taken for the language, and a language folder
  // matches the chosen language regardless of case. A file in another language's folder is left
  // out.
  EXPECT_TRUE(PalmEntryForLanguage("Palm Files\\Samples.pdb", "english"));
  EXPECT_TRUE(PalmEntryForLanguage(QString::fromUtf8("Palm Files\\Español\\a.prc"),
                                   QString::fromUtf8("español")));
  EXPECT_FALSE(PalmEntryForLanguage("Palm Files\\english\\a.prc", QString::fromUtf8("português")));

  test::TempEnv env;
  test::writeFile(env.path("old"), "o");
  test::writeFile(env.path("new"), "n");
  // Moves the old file's modification time far into the past.
  const utimbuf past{1000000000, 1000000000};
  ::utime(env.path("old").toLocal8Bit().constData(), &past);
  EXPECT_EQ(KeepNewerFile(env.path("new"), env.path("old")), NewerFile::First);
  EXPECT_EQ(KeepNewerFile(env.path("old"), env.path("new")), NewerFile::Second);
  // Two files of the same time give the second.
  EXPECT_EQ(KeepNewerFile(env.path("old"), env.path("old")), NewerFile::Second);
  // A missing file gives no answer at all rather than a choice.
  EXPECT_FALSE(KeepNewerFile(env.path("missing"), env.path("old")).has_value());
  EXPECT_FALSE(GetFileDate(env.path("missing")).has_value());

  // The submenus the menus know, by their directory files' names.
  const QString menus = env.path("home/.local/share/desktop-directories/");
  test::writeFile(menus + "tarvix-tarvix.directory", "[Desktop Entry]\nType=Directory\nName=Tarvix\n");
  test::writeFile(menus + "other.directory", "[Desktop Entry]\nType=Directory\nName=Other\n");
  // Lacks Type=Directory, so it is not a submenu.
  test::writeFile(menus + "tarvix-again.directory", "[Desktop Entry]\nName=Tarvix\n");
  // Has no Name, so it is not listed.
  test::writeFile(menus + "nameless.directory", "[Desktop Entry]\nType=Directory\n");
  test::writeFile(env.path("home/.local/share/applications/a.desktop"), "");
  // Only directory files with both a type and a name count; the .desktop file is ignored. The
  // files are under the test environment's home.
  EXPECT_EQ(ListProgramGroups(DesktopPlaces::forUser()), (QStringList{"Other", "Tarvix"}));
}

}  // namespace
}  // namespace tvx::setup
