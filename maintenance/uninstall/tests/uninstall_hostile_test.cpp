// Logs that name what is not ours: nothing outside the installation's places is deleted or run,
// the removal ends on its failure page and the log stays.
#include "engine/message_numbers.h"
#include "maintenance/uninstall/safe_remove.h"
#include "maintenance/uninstall/tests/uninstall_test_support.h"
#include "maintenance/uninstall/uninstall_run.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <functional>

namespace tvx {
namespace {

using test::Installation;

struct HostileCase {
  const char* name;
  // The log's entries, given the install folder and an outside folder.
  std::function<QString(Installation&, const QString& outside)> entries;
};

class HostileLog : public testing::TestWithParam<HostileCase> {
 protected:
  void SetUp() override { test::ensureApplication<QCoreApplication>(); }
};

TEST_P(HostileLog, LeavesOutsideFilesAndRunsNothing) {
  Installation i;
  i.language();
  i.installRoot();
  const QString outside = i.env.path("outside");
  test::writeFile(outside + "/victim.txt", "precious");
  test::writeFile(outside + "/sub/deep.txt", "precious too");
  test::writeFile(outside + "/tool", "#!/bin/sh\ntouch " + outside.toUtf8() + "/ran\n");
  QFile::setPermissions(outside + "/tool", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  i.settings.writeText(SettingsRoot::CurrentUser, "Software\\Tarvix\\Kept", "v", "1");
  // Entries naming [Dir] folders go into the log's one [Dir] section.
  const QString entries = GetParam().entries(i, outside);
  const auto before = test::Snapshot(outside);
  const bool dir = entries.startsWith(QStringLiteral("[Dir]\n"));
  i.log((dir ? QString() : entries) + QStringLiteral("[Dir]\n") +
        (dir ? entries.mid(6) : QString()) +
        QString("Inst=%1/\n[Dados]\nNome=%2\n").arg(i.inst, test::kProduct));
  UninstallStart start = i.open();
  ASSERT_EQ(start.state, StartState::Ready);
  QStringList ran;
  UninstallSystem system;
  system.stopService = [&](const QString& n) {
    ran << n;
    return true;
  };
  system.uninstallServiceProgram = [&](const QString& p) {
    ran << p;
    return true;
  };
  system.unregisterDll = [&](const QString& d) {
    ran << d;
    return true;
  };
  UninstallRun run(*start.log, start.places, i.settings, system);
  const UninstallOutcome out = run.run(false);

  EXPECT_FALSE(out.complete);
  EXPECT_TRUE(ran.isEmpty()) << ran.join(", ").toStdString();
  EXPECT_EQ(test::Snapshot(outside), before);
  EXPECT_TRUE(QFileInfo::exists(i.logPath));
  EXPECT_TRUE(QFileInfo::exists(i.inst + "/instlng.lce"));
  EXPECT_TRUE(i.settings.keyExists(SettingsRoot::CurrentUser, "Software\\Tarvix"));
  EXPECT_TRUE(i.settings.keyExists(SettingsRoot::CurrentUser, "Software\\Tarvix\\Kept"));
}

const HostileCase kHostile[] = {
    {"AbsoluteOutside",
     [](Installation&, const QString& o) { return "[Files]\n" + o + "/victim.txt=1\n"; }},
    {"DotDotOutOfTheFolder",
     [](Installation& i, const QString&) {
       return "[Files]\n" + i.inst + "/../../../outside/victim.txt=1\n";
     }},
    {"ThroughAFolderLink",
     [](Installation& i, const QString& o) {
       QFile::link(o, i.inst + "/escape");
       return "[Files]\n" + i.inst + "/escape/victim.txt=1\n";
     }},
    {"FolderThroughALink",
     [](Installation& i, const QString& o) {
       QFile::link(o, i.inst + "/escape");
       return "[Dir]\n0=" + i.inst + "/escape/sub/\n";
     }},
    {"SharedSettingsKey",
     [](Installation&, const QString&) {
       return QString("[Registry]\nHKEY_CURRENT_USER\\Software\\Tarvix=0\n");
     }},
    {"SoftwareKeyAndRoot",
     [](Installation&, const QString&) {
       return QString("[Registry]\nHKEY_CURRENT_USER\\Software=0\nHKEY_CURRENT_USER=0\n");
     }},
    {"ShortcutThatIsNoMenuEntry",
     [](Installation& i, const QString&) {
       test::writeFile(i.applications + "/notes.txt", "mine");
       return "[Atalho]\n" + i.applications + "/notes.txt=0\n";
     }},
    {"ShortcutOutsideThePlaces",
     [](Installation&, const QString& o) {
       test::writeFile(o + "/entry.desktop", "mine");
       return "[Atalho]\n" + o + "/entry.desktop=0\n";
     }},
    {"ServiceProgramOutside",
     [](Installation&, const QString& o) { return "[WS]\nsvc=" + o + "/tool\n"; }},
    {"ServiceProgramThroughALink",
     [](Installation& i, const QString& o) {
       QFile::link(o + "/tool", i.inst + "/tool");
       return "[WS]\nsvc=" + i.inst + "/tool\n";
     }},
    {"LibraryOutside",
     [](Installation&, const QString& o) { return "[Dlls]\n" + o + "/victim.txt=0\n"; }},
    {"ControlCharacters",
     [](Installation& i, const QString&) { return "[Files]\n" + i.inst + "/a\tb=1\n"; }},
};

INSTANTIATE_TEST_SUITE_P(Logs, HostileLog, testing::ValuesIn(kHostile),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(HostileLogLinks, ALinkToAnOutsideFileGoesAsALink) {
  test::ensureApplication<QCoreApplication>();
  Installation i;
  i.language();
  const QString outside = i.env.path("outside");
  test::writeFile(outside + "/victim.txt", "precious");
  ASSERT_TRUE(QFile::link(outside + "/victim.txt", i.inst + "/link"));
  i.log(QString("[Files]\n%1/link=1\n[Dir]\nInst=%1/\n[Dados]\nNome=%2\n")
            .arg(i.inst, test::kProduct));
  UninstallStart start = i.open();
  ASSERT_EQ(start.state, StartState::Ready);
  UninstallRun run(*start.log, start.places, i.settings, {});
  EXPECT_TRUE(run.run(false).complete);
  EXPECT_FALSE(QFileInfo(i.inst + "/link").isSymLink());
  EXPECT_EQ(test::readFile(outside + "/victim.txt"), "precious");
}

TEST(HostileLogStart, LogsThatCannotBeUsedOfferNoRemoval) {
  test::ensureApplication<QCoreApplication>();
  Installation i;
  i.language();
  const QString elsewhere = i.env.path("elsewhere");
  QDir().mkpath(elsewhere);
  const std::pair<const char*, QString> cases[] = {
      {"install folder is not the log's", "[Dir]\nInst=" + elsewhere + "/\n"},
      {"relative install folder", "[Dir]\nInst=tarvix/\n"},
      {"no install folder", "[Dados]\nNome=x\n"},
      {"install folder with ..", "[Dir]\nInst=" + i.inst + "/../" + test::kProduct + "/\n"},
  };
  for (const auto& [what, text] : cases) {
    i.log(text);
    EXPECT_EQ(i.open().state, StartState::BadLog) << what;
  }
  EXPECT_EQ(OpenUninstall(i.inst + "/missing.ini", QString(), i.settings).state,
            StartState::BadLog);
  EXPECT_EQ(OpenUninstall(QString(), QString(), i.settings).state, StartState::BadLog);
  // Larger than any log the installer writes.
  test::writeFile(i.logPath, QByteArray(5 * 1024 * 1024, 'x'));
  EXPECT_EQ(i.open().state, StartState::BadLog);
}

// The log is judged and used at its real path, whatever link it was named through; a log that
// is itself a link, or an install folder named through a link, is not used.
TEST(HostileLogStart, ALogIsUsedAtItsRealPathOnly) {
  test::ensureApplication<QCoreApplication>();
  const struct {
    const char* what;
    const char* named;  // how the log is named: "folder link", "file link" or "real"
    bool linkedInst;    // Inst names the folder through the link
    StartState state;
  } cases[] = {
      {"named through a link to its folder", "folder link", false, StartState::Ready},
      {"a link to the log", "file link", false, StartState::Refused},
      {"the install folder named through a link", "real", true, StartState::BadLog},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Installation i;
    i.language();
    const QString linked = i.env.path("linked");
    ASSERT_TRUE(QFile::link(i.inst, linked));
    i.log(QString("[Dir]\nInst=%1/\n[Dados]\nNome=%2\n")
              .arg(c.linkedInst ? linked : i.inst, test::kProduct));
    const QString named = QString::fromUtf8(c.named);
    QString path = i.logPath;
    if (named == "folder link") {
      path = linked + "/" + QFileInfo(i.logPath).fileName();
    } else if (named == "file link") {
      path = i.env.path("log.ini");
      ASSERT_TRUE(QFile::link(i.logPath, path));
    }
    const UninstallStart start = OpenUninstall(path, QString(), i.settings);
    EXPECT_EQ(start.state, c.state);
    if (c.state == StartState::Ready) {
      EXPECT_EQ(start.log->path(), i.logPath);
      EXPECT_EQ(start.places.installFolder, i.inst);
    }
    if (c.state == StartState::Refused) {
      EXPECT_TRUE(start.problem.contains(i.env.path("log.ini") + " is a link"))
          << start.problem.toStdString();
    }
  }
}

// A place reached through another user's link, or lying in a folder another user owns, could
// be anything that user chose: nothing in it is removed. Root's own link is followed.
TEST(HostilePlaces, APlaceBehindAnotherUsersLinkOrFolderIsRefused) {
  if (::geteuid() != 0)
    GTEST_SKIP() << "run as root: the link and the folder are given to another user";
  constexpr uid_t kOther = 65534;
  const struct {
    const char* what;
    bool throughLink;  // the place is named through pub/lnk, else by its real path
    uid_t owner;       // of the link, or of the folder above the place
    RemoveResult result;
  } cases[] = {
      {"root's link", true, 0, RemoveResult::Removed},
      {"another user's link", true, kOther, RemoveResult::Refused},
      {"a folder of another user's above the place", false, kOther, RemoveResult::Refused},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    test::TempEnv env;
    const QString real = env.path("real");
    test::writeFile(real + "/inst/file.txt", "precious");
    test::writeFile(real + "/inst/sub/deep.txt", "precious too");
    const QString pub = env.path("pub");
    ASSERT_TRUE(QDir().mkpath(pub));
    ASSERT_EQ(::chmod(QFile::encodeName(pub).constData(), 01777), 0);
    QString place = real + "/inst";
    if (c.throughLink) {
      ASSERT_TRUE(QFile::link(real, pub + "/lnk"));
      ASSERT_EQ(::lchown(QFile::encodeName(pub + "/lnk").constData(), c.owner, c.owner), 0);
      place = pub + "/lnk/inst";
    } else {
      ASSERT_EQ(::chown(QFile::encodeName(real).constData(), c.owner, c.owner), 0);
    }
    const auto before = test::Snapshot(env.path());

    SafeRemover remover;
    remover.addPlace(place);
    EXPECT_EQ(remover.removeFile(place + "/file.txt"), c.result);
    EXPECT_EQ(remover.removeTree(place + "/sub"), c.result);
    EXPECT_EQ(remover.namesIn(place).has_value(), c.result == RemoveResult::Removed);
    if (c.result == RemoveResult::Removed) {
      EXPECT_EQ(remover.removeFolder(place), RemoveResult::Removed);
      EXPECT_FALSE(QFileInfo::exists(real + "/inst"));
    } else {
      EXPECT_EQ(remover.removeFolder(place), RemoveResult::Refused);
      EXPECT_EQ(test::Snapshot(env.path()), before);
    }
  }
}

TEST(HostileLogStart, LanguageFileBesideTheProgramServesWhenTheInstallFolderLostIt) {
  test::ensureApplication<QCoreApplication>();
  Installation i;
  i.log(QString("[Dir]\nInst=%1/\n[Dados]\nNome=%2\n").arg(i.inst, test::kProduct));
  EXPECT_EQ(i.open().state, StartState::NoLanguage);
  const QString programFolder = i.env.path("program");
  test::writeFile(programFolder + "/instlng.lce", test::UninstallLanguageFile());
  const UninstallStart start = i.open(programFolder);
  EXPECT_EQ(start.state, StartState::Ready);
  EXPECT_EQ(UninstallText(start.languageFile, message::installer::kRemove), "Remove");
  // Read-only files serve too.
  QFile::setPermissions(programFolder + "/instlng.lce", QFile::ReadOwner);
  EXPECT_EQ(UninstallText(start.languageFile, message::installer::kUninstallSucceeded),
            "Uninstalling successfully completed!");
}

// A log tampered to name other programs' menu entries and settings keys: whatever it says,
// only the family's own keys and entries go, and the removal names what it kept.
TEST(TamperedLog, OtherProgramsEntriesAndKeysStay) {
  test::ensureApplication<QCoreApplication>();
  const QString uninstall =
      QStringLiteral("Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\");
  const struct {
    const char* what;
    const char* product;  // Nome in the log
    bool ownKeyToo;       // the log also names a key of ours, which goes
  } cases[] = {
      {"our product name", test::kProduct, true},
      {"the other program's name as the product", "Other App", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Installation i;
    i.language();
    i.installRoot();
    // Canaries: another program's menu and desktop entries, settings and uninstall entry.
    const QByteArray foreignEntry =
        "[Desktop Entry]\nType=Application\nName=Other\nExec=/usr/bin/other %F\nPath=/usr/bin\n";
    test::writeFile(i.applications + "/other.desktop", foreignEntry);
    test::writeFile(i.applications + "/Other/other-help.desktop", foreignEntry);
    test::writeFile(i.desktop + "/other.desktop", foreignEntry);
    i.settings.writeText(SettingsRoot::CurrentUser, "Software\\Other Vendor\\App", "v", "1");
    i.settings.writeText(SettingsRoot::CurrentUser, uninstall + "Other App", "UninstallString",
                         "/usr/bin/other-remove");
    i.settings.writeText(SettingsRoot::CurrentUser, "Software\\Tarvix\\Ours", "v", "1");
    const auto menus = test::Snapshot(i.applications);
    const auto desktop = test::Snapshot(i.desktop);
    i.log(QString("[Atalho]\n%1/other.desktop=0\n%2/other.desktop=0\n"
                  "[Files]\n%1/Other/other-help.desktop=1\n"
                  "[Registry]\nHKEY_CURRENT_USER\\Software\\Other Vendor\\App=0\n"
                  "HKEY_CURRENT_USER\\Software\\Other Vendor=0\n"
                  "HKEY_CURRENT_USER\\%3Other App=0\n"
                  "HKEY_CURRENT_USER\\Software\\Tarvix\\..\\Other Vendor=0\n"
                  "HKEY_CLASSES_ROOT\\..\\x=0\n%4"
                  "[Dir]\nInst=%5/\n[Dados]\nNome=%6\n")
              .arg(i.applications, i.desktop, uninstall,
                   c.ownKeyToo ? QStringLiteral("HKEY_CURRENT_USER\\Software\\Tarvix\\Ours=0\n")
                               : QString(),
                   i.inst, QString::fromUtf8(c.product)));
    UninstallStart start = i.open();
    ASSERT_EQ(start.state, StartState::Ready);
    UninstallRun run(*start.log, start.places, i.settings, UninstallSystem{});
    const UninstallOutcome out = run.run(false);

    EXPECT_FALSE(out.complete);
    EXPECT_EQ(test::Snapshot(i.applications), menus);
    EXPECT_EQ(test::Snapshot(i.desktop), desktop);
    EXPECT_EQ(
        i.settings.readText(SettingsRoot::CurrentUser, "Software\\Other Vendor\\App", "v", {}),
        "1");
    EXPECT_EQ(i.settings.readText(SettingsRoot::CurrentUser, uninstall + "Other App",
                                  "UninstallString", {}),
              "/usr/bin/other-remove");
    EXPECT_EQ(i.settings.keyExists(SettingsRoot::CurrentUser, "Software\\Tarvix\\Ours"),
              !c.ownKeyToo);
    // Each kept entry is named.
    for (const char* named : {"/other.desktop", "other-help.desktop", "Other Vendor\\App",
                              "Uninstall\\Other App", "..\\x"})
      EXPECT_FALSE(out.left.filter(QString::fromUtf8(named)).isEmpty()) << named;
    EXPECT_TRUE(QFileInfo::exists(i.logPath));
  }
}

}  // namespace
}  // namespace tvx
