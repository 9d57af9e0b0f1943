/*
 * Tests the installer's page rules without showing a page. It checks which install folder texts
 * CheckInstallFolder and ChooseInstallFolder accept and the folder each returns, and how a
 * leftover lock file is judged. It also covers how default and browsed folders get the product
 * folder, which program group names pass, the language list, and which page follows the shortcuts
 * and group pages. Each folder case builds its own files in a TempEnv; the lock test checks the
 * folder is unchanged, and the link test puts the working folder back.
 */
#include "setup/install_pages.h"

#include "maintenance/update/tests/folder_snapshot.h"
#include "platform/places.h"
#include "platform/tests/test_env.h"
#include "setup/common/product_folder_lock.h"
#include "setup/install_folder_policy.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>
#include <unistd.h>

#include <functional>

#include <gtest/gtest.h>

namespace tvx::setup {
namespace {

using tvx::test::TempEnv;
using tvx::test::writeFile;

// The log file whose presence marks a folder as an earlier installation of this product.
constexpr char kLog[] = "Tarvix CAD for Palm.ini";

// Each text must be refused. The list covers relative and root paths, the home folder, a folder
// holding foreign files, a plain file, paths that are not normal, and characters the log or the
// uninstall command line cannot carry.
TEST(InstallFolder, RefusesWhatTheLogAndTheUninstallCommandCannotCarry) {
  TempEnv env;
  const QString home = Places::homeFolder();
  writeFile(env.path("foreign/notes.txt"), "someone's file");
  writeFile(env.path("file"), "x");
  // The last entry has no leading '/', so it is refused as a relative path.
  const QString refused[] = {
      "relative/folder",
      "",
      "/",
      "//",
      home,
      home + "/",
      env.path("foreign"),  // holds files of something else
      env.path("file"),     // not a folder
      env.path("a/../b"),   // not normal
      env.path("a//b"),
      env.path("with\"quote"),
      env.path("with=equals"),
      env.path("with\\backslash"),
      env.path("with\ttab"),
      env.path("with\nline"),
      "C:\\Program Files\\Tarvix",
  };
  for (const QString& text : refused)
    EXPECT_FALSE(CheckInstallFolder(text, kLog).has_value()) << text.toStdString();
}

// Every accepted folder comes back with exactly one trailing '/', whether or not the text had one.
TEST(InstallFolder, AcceptsAbsentEmptyOrAnEarlierInstallation) {
  TempEnv env;
  QDir().mkpath(env.path("empty"));
  writeFile(env.path("earlier/") + kLog, "[Dir]\n");
  writeFile(env.path("earlier/tvxdesk"), "program");
  // A folder that does not exist yet, even two levels deep, is accepted.
  const std::pair<QString, QString> cases[] = {
      {env.path("new/Tarvix CAD for Palm"), env.path("new/Tarvix CAD for Palm/")},
      {env.path("empty"), env.path("empty/")},
      {env.path("empty/"), env.path("empty/")},
      {env.path("earlier"), env.path("earlier/")},
      {env.path("Espa\u00f1ol"), env.path("Espa\u00f1ol/")},
  };
  for (const auto& [text, folder] : cases)
    EXPECT_EQ(CheckInstallFolder(text, kLog).value_or("refused"), folder) << text.toStdString();
  // Another product's log does not make a folder ours.
  EXPECT_FALSE(CheckInstallFolder(env.path("earlier"), "Other.ini").has_value());
  // A log name with a path part does not count as this product's log, even though it leads back to
  // the same file.
  EXPECT_FALSE(CheckInstallFolder(env.path("earlier"), "../earlier/" + QString(kLog)));
}

// An installer killed after taking the lock of a new folder leaves its lock file there alone:
// no one holds it, so the folder counts as empty and the next run takes the lock over. Held,
// beside another file, or not this user's private file, it is refused as any other entry is.
// Looking changes nothing.
TEST(InstallFolder, ALoneLockFileNoOneHoldsCountsAsEmpty) {
  // Any user id other than the test's; giving a file to it needs root, hence rootOnly.
  constexpr uid_t kOtherUser = 65534;
  // Makes an empty file readable and writable by its owner only, the form a lone lock file must
  // have.
  auto privateFile = [](const QString& path) {
    writeFile(path, "");
    return ::chmod(QFile::encodeName(path).constData(), 0600) == 0;
  };
  const struct {
    const char* name;
    bool rootOnly;  // only root makes a file of another user's
    std::function<bool(const QString& folder, const QString& lockFile)> make;
    bool held;
    bool accepted;
  } cases[] = {
      {"alone, no one holds it", false,
       [&](const QString&, const QString& lock) { return privateFile(lock); }, false, true},
      {"alone, held", false, [](const QString&, const QString&) { return true; }, true, false},
      {"beside another file", false,
       [&](const QString& folder, const QString& lock) {
         writeFile(folder + "/notes.txt", "someone's file");
         return privateFile(lock);
       },
       false, false},
      {"beside this product's log", false,
       [&](const QString& folder, const QString& lock) {
         writeFile(folder + "/" + kLog, "[Dir]\n");
         return privateFile(lock);
       },
       false, true},
      {"others may read it", false,
       [](const QString&, const QString& lock) {
         writeFile(lock, "");
         return ::chmod(QFile::encodeName(lock).constData(), 0644) == 0;
       },
       false, false},
      {"a FIFO", false,
       [](const QString&, const QString& lock) {
         return ::mkfifo(QFile::encodeName(lock).constData(), 0600) == 0;
       },
       false, false},
      {"a link to a private file", false,
       [&](const QString& folder, const QString& lock) {
         // The private file lies outside the installation folder; only the link is inside it.
         return privateFile(folder + "/../outside") && QFile::link(folder + "/../outside", lock);
       },
       false, false},
      {"a folder", false,
       [](const QString&, const QString& lock) { return QDir().mkpath(lock); }, false, false},
      {"another user's", true,
       [&](const QString&, const QString& lock) {
         return privateFile(lock) &&
                ::chown(QFile::encodeName(lock).constData(), kOtherUser, kOtherUser) == 0;
       },
       false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Cases that need root are skipped for other users instead of failing.
    if (c.rootOnly && ::geteuid() != 0)
      continue;
    // A fresh environment per case, so no case sees another's lock or files.
    TempEnv env;
    const QString folder = env.path("inst");
    ASSERT_TRUE(QDir().mkpath(folder));
    // make returns false when the setup itself failed, which stops the case before the check.
    ASSERT_TRUE(c.make(folder, folder + "/" + ProductFolderLock::kLockFileName));
    ProductFolderLock other;
    // A second lock object holds the lock during the check, so the checked folder is in use.
    if (c.held) {
      ASSERT_EQ(other.lock(folder), FolderLockStatus::Locked);
    }
    // The check must neither take, remove nor change the lock file, which the snapshot comparison
    // proves.
    const auto before = test::Snapshot(folder);
    EXPECT_EQ(CheckInstallFolder(folder, kLog).value_or("refused"),
              c.accepted ? folder + "/" : "refused");
    EXPECT_EQ(test::Snapshot(folder), before);
  }
}

// A link above the folder is followed once, before anything is written: the folder's real
// path is checked again and is the one installed into; a link as the folder itself, one that
// leads nowhere or to a folder that cannot be used is refused with its rule named.
TEST(InstallFolder, LinksAboveTheFolderAreResolvedAndTheRealFolderChecked) {
  TempEnv env;
  // The expected paths are canonical, since the environment's own path may run through links.
  const QString real = QFileInfo(env.path()).canonicalFilePath();
  for (const char* folder : {"realp", "target", "work", "plain", "with\"quote"})
    QDir().mkpath(env.path(folder));
  ASSERT_TRUE(QFile::link(env.path("realp"), env.path("lp")));
  // A link placed as the folder itself, reached through the lp link.
  ASSERT_TRUE(QFile::link(env.path("target"), env.path("lp/linked")));
  ASSERT_TRUE(QFile::link(env.path(), env.path("up")));
  // A link to a folder that does not exist.
  ASSERT_TRUE(QFile::link(env.path("missing"), env.path("gone")));
  // Leads to a folder whose name holds a quote, which the folder check refuses.
  ASSERT_TRUE(QFile::link(env.path("with\"quote"), env.path("quoted")));
  const QString previous = QDir::currentPath();
  // Working from "work" lets /proc/self/cwd/x resolve to work/x.
  ASSERT_TRUE(QDir::setCurrent(env.path("work")));

  // Parts below the resolved link need not exist: lp/inst and lp/a/b keep their tail under realp.
  const std::pair<QString, QString> resolved[] = {
      {env.path("lp/inst"), real + "/realp/inst/"},
      {env.path("lp/a/b/"), real + "/realp/a/b/"},
      {"/proc/self/cwd/x", real + "/work/x/"},
      {env.path("plain"), real + "/plain/"},
  };
  for (const auto& [text, folder] : resolved) {
    // The effective user id is passed so the folder is judged for the user running the test.
    const FolderChoice choice = ChooseInstallFolder(text, kLog, ::geteuid());
    EXPECT_EQ(choice.folder.value_or("refused: " + choice.refusal).toStdString(),
              folder.toStdString());
  }
  const std::pair<QString, const char*> refused[] = {
      {env.path("lp/linked"), "symbolic link"},
      {env.path("gone/inst"), "real path cannot be found"},
      {env.path("quoted/inst"), "reached through a link to a folder that cannot be used"},
      {env.path("up/home"), ""},  // the home folder, whichever way it is named
  };
  for (const auto& [text, says] : refused) {
    const FolderChoice choice = ChooseInstallFolder(text, kLog, ::geteuid());
    EXPECT_FALSE(choice.folder.has_value()) << text.toStdString();
    EXPECT_TRUE(choice.refusal.contains(QLatin1String(says)))
        << text.toStdString() << ": " << choice.refusal.toStdString();
  }
  // Puts the working folder back so later tests start where they expect.
  QDir::setCurrent(previous);
}

// The product folder is appended to a browsed folder unless the path already runs through a folder
// of that name. A trailing '/' is dropped, and "/" gives "/Tarvix CAD" without a doubled slash.
TEST(InstallFolder, DefaultAndBrowsedFoldersEndInTheProductFolder) {
  EXPECT_EQ(DefaultInstallFolder("/opt/tarvix", "Tarvix CAD"), "/opt/tarvix/Tarvix CAD");
  const std::tuple<QString, QString> browsed[] = {
      {"/srv", "/srv/Tarvix CAD"},
      {"/", "/Tarvix CAD"},
      {"/srv/", "/srv/Tarvix CAD"},
      {"/srv/Tarvix CAD", "/srv/Tarvix CAD"},
      {"/srv/Tarvix CAD/old", "/srv/Tarvix CAD/old"},
  };
  for (const auto& [chosen, folder] : browsed)
    EXPECT_EQ(BrowsedFolder(chosen, "Tarvix CAD"), folder) << chosen.toStdString();
}

// Both '/' and '\' separate levels and non-ASCII letters pass. Empty, '.' or '..' parts, a leading
// separator, a trailing separator, a leading space and a tab are refused.
TEST(ProgramGroup, OnlyPlainFolderNames) {
  for (const QString name : {"Tarvix", "Tarvix/CAD", "Tarvix\\CAD", "Espa\u00f1ol"})
    EXPECT_TRUE(IsSafeGroupName(name)) << name.toStdString();
  for (const QString name :
       {"", "..", "../up", "a/../b", "a//b", "/abs", "a/", ".", " a", "a\tb", "a/./b"})
    EXPECT_FALSE(IsSafeGroupName(name)) << name.toStdString();
}

TEST(Language, ListItemsAndFiles) {
  const std::tuple<QString, int, QString> cases[] = {
      {"Portugu\u00eas", 0, "InstRecPT.lce"},
      {"English", 1, "InstRecENG.lce"},
      {"Espa\u00f1ol", 2, "InstRecESP.lce"},
  };
  for (const auto& [name, index, file] : cases) {
    EXPECT_EQ(LanguageIndexFor(name), index);
    EXPECT_EQ(LanguageFileFor(index), file);
  }
  // Names match exactly, so a lower-case "english" is unknown, as is a language not in the list.
  EXPECT_EQ(LanguageIndexFor("english"), -1);
  EXPECT_EQ(LanguageIndexFor("Deutsch"), -1);
  EXPECT_TRUE(LanguageFileFor(-1).isEmpty());
  InstallState state;
  // An index of -1 leaves the default state, which is English at index 1.
  ChooseLanguage(state, -1);  // no item: unchanged
  EXPECT_EQ(state.languageIndex, 1);
  EXPECT_EQ(state.languageFileName, "InstRecENG.lce");
}

TEST(PageOrder, GroupOnlyWhenChosenUsersOnlyWithHandheld) {
  // The third flag asks for the program group page, and the second argument, the handheld flag,
  // brings in the users page. With neither, the summary follows.
  EXPECT_EQ(PageAfterShortcuts({false, false, true}, true), WizardPage::Group);
  EXPECT_EQ(PageAfterShortcuts({true, true, false}, true), WizardPage::Users);
  EXPECT_EQ(PageAfterShortcuts({false, false, false}, false), WizardPage::Summary);
  EXPECT_EQ(PageAfterGroup(true), WizardPage::Users);
  EXPECT_EQ(PageAfterGroup(false), WizardPage::Summary);
}

}  // namespace
}  // namespace tvx::setup
