/*
 * Drives the installer end to end in a sandboxed home. Payloads are built from the stub and a list
 * of zip entries and run as child processes with --unattended, and each test checks the exit code,
 * the error text and what remains on disk. Some tests call StartInstaller in this process instead,
 * to inspect the startup state, the single-instance channel and earlier installations. Every run
 * is expected to leave the temporary folder empty, whatever its outcome. Tests that need root or
 * extra tools skip otherwise, and the root-only ones also act as another user through setpriv or
 * mount a small tmpfs in a private namespace.
 */
#include "setup/unattended.h"

#include "maintenance/update/tests/folder_snapshot.h"
#include "platform/places.h"
#include "platform/tests/fake_sync_manager.h"
#include "setup/tests/installer_test_support.h"

#include <QCoreApplication>
#include <QDirIterator>
#include <QEventLoop>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace tvx::setup {
namespace {

using test::InstallerHome;
using test::kProduct;
using test::MakePayload;
using test::Rules;
using test::SmallSuite;
using test::StartEntries;
using tvx::test::writeFile;

TEST(CommandLine, ChoicesAndTheirDefaults) {
  QString error;
  // No arguments: interactive, language index 1, every shortcut place on, and all handheld users.
  const std::optional<CommandLine> none = ParseCommandLine({}, error);
  ASSERT_TRUE(none);
  EXPECT_FALSE(none->unattended);
  EXPECT_EQ(none->languageIndex, 1);
  EXPECT_TRUE(none->shortcuts.desktop && none->shortcuts.startMenu && none->shortcuts.programGroup);
  EXPECT_EQ(none->users, CommandLine::Users::All);

  // Language names are matched with their accents: Português gives index 0 and Español index 2,
  // which leaves index 1 as the default.
  const std::optional<CommandLine> all = ParseCommandLine(
      {"--unattended", "--folder", "/srv/x", "--language", "Portugu\u00eas", "--shortcuts",
       "menu,group", "--group", "Tools", "--users", "Handheld2,Handheld1"},
      error);
  ASSERT_TRUE(all) << error.toStdString();
  EXPECT_TRUE(all->unattended);
  EXPECT_EQ(all->folder, "/srv/x");
  EXPECT_EQ(all->languageIndex, 0);
  // The shortcut list names menu and group, so only the desktop is off.
  EXPECT_FALSE(all->shortcuts.desktop);
  EXPECT_TRUE(all->shortcuts.startMenu && all->shortcuts.programGroup);
  EXPECT_EQ(all->group, "Tools");
  EXPECT_EQ(all->users, CommandLine::Users::Named);
  // Named users keep the order given on the command line.
  EXPECT_EQ(all->userNames, QStringList({"Handheld2", "Handheld1"}));

  // "none" turns off every shortcut place and every user.
  const std::optional<CommandLine> off = ParseCommandLine(
      {"--shortcuts", "none", "--users", "none", "--language", "Espa\u00f1ol"}, error);
  ASSERT_TRUE(off);
  EXPECT_FALSE(off->shortcuts.desktop || off->shortcuts.startMenu || off->shortcuts.programGroup);
  EXPECT_EQ(off->users, CommandLine::Users::None);
  EXPECT_EQ(off->languageIndex, 2);
}

TEST(CommandLine, UnusableOptionsAreNamed) {
  // Each unusable argument list must fail with exactly this text. An empty --shortcuts value is
  // refused too, and a bare path is not taken as a folder.
  const std::pair<QStringList, const char*> cases[] = {
      {{"--silent"}, "Unknown option 'silent'."},
      {{"--unattended", "--folder"}, "Missing value after '--folder'."},
      {{"--language", "Deutsch"}, "unknown language Deutsch"},
      {{"--language", "english"}, "unknown language english"},
      {{"--shortcuts", "desktop,taskbar"}, "unknown shortcut places desktop,taskbar"},
      {{"--shortcuts", ""}, "unknown shortcut places "},
      {{"/tmp/folder"}, "unknown option /tmp/folder"},
  };
  for (const auto& [args, message] : cases) {
    QString error;
    // The error string is fresh in each iteration, so a message cannot carry over from an earlier
    // case.
    EXPECT_FALSE(ParseCommandLine(args, error)) << args.join(' ').toStdString();
    EXPECT_EQ(error, message);
  }
}

// A run's exit code and standard error. Code -1 with an empty text means the program timed out and
// was killed, failed to start, or crashed.
struct Ran {
  int code = -1;
  QString err;
};

// Runs a program to its end while this process keeps answering its own channel.
Ran RunProgram(const QString& program, const QStringList& args) {
  QProcess p;
  // The loop ends when the program finishes, when it cannot start, or after 20 seconds, whichever
  // comes first.
  QEventLoop loop;
  QObject::connect(&p, &QProcess::finished, &loop, &QEventLoop::quit);
  QObject::connect(&p, &QProcess::errorOccurred, &loop, &QEventLoop::quit);
  QTimer::singleShot(20000, &loop, &QEventLoop::quit);
  p.start(program, args);
  loop.exec();
  // Still running after the timeout: it is killed and reported as -1.
  if (p.state() != QProcess::NotRunning) {
    p.kill();
    p.waitForFinished();
    return {};
  }
  // A crash also reads as -1 and not as its exit code.
  return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
          QString::fromLocal8Bit(p.readAllStandardError())};
}

class Unattended : public testing::Test {
 protected:
  void SetUp() override { tvx::test::ensureApplication<QCoreApplication>(); }

  // Every call writes to the same fixture/tvxsetup path, so a later payload replaces the earlier
  // one.
  QString payload(const std::vector<tvx::test::ZipItem>& entries) {
    const QString path = home.env.path("fixture/tvxsetup");
    QDir().mkpath(home.env.path("fixture"));
    EXPECT_TRUE(MakePayload(path, entries, QStringLiteral(TVX_SETUP_STUB)));
    return path;
  }
  Ran install(const QString& program, const QStringList& args = {}) {
    // --unattended always comes first, ahead of the test's own arguments.
    return RunProgram(program, QStringList{"--unattended"} + args);
  }

  // A sandboxed home with its own temporary folder, whose entries every test checks.
  InstallerHome home;
};

TEST_F(Unattended, StartupErrorsWriteNothingAndLeaveNoTemporaryFolder) {
  using Items = std::vector<tvx::test::ZipItem>;
  struct Case {
    const char* what;
    Items entries;  // empty: the stub alone
    const char* says;
  };
  auto withRules = [](const QByteArray& rules, Items more = {}) {
    Items entries = StartEntries(rules);
    entries.insert(entries.end(), more.begin(), more.end());
    return entries;
  };
  // The start entries with their first one removed, which the case below expects to leave no rule
  // file.
  Items languages = StartEntries("");
  languages.erase(languages.begin());
  // Its directory sends the second file to the first one's bytes: one file would be missing.
  Items lying = withRules(Rules(false), {{"tvxdesk", "#!/bin/sh\n", 0100755}, {"extra.txt", "x"}});
  // offsetOfItem is an index into the entries: size - 2 is tvxdesk, the entry just before
  // extra.txt.
  lying.back().offsetOfItem = lying.size() - 2;
  const Case cases[] = {
      {"the stub alone", {}, "no files to install"},
      {"no rule file", languages, "no rule file"},
      {"a rule file naming no product", withRules(Rules(false, "")), "names no product"},
      {"a product name that is a path", withRules(Rules(false, "../x")), "cannot be a folder name"},
      {"a bad Palm value", withRules("[Principal]\nNome=X\nPalm=maybe\n"), "Palm value"},
      {"an entry leaving the folder", withRules(Rules(false), {{"../escape", "x"}}), "unsafe"},
      {"an absolute entry", withRules(Rules(false), {{home.env.path("escape").toUtf8(), "x"}}),
       "unsafe"},
      {"a link", withRules(Rules(false), {{"Language", "/etc", 0120777}}), "unsafe"},
      {"a file through a link",
       withRules(Rules(false), {{"Language", "/tmp", 0120777}, {"Language/x", "x"}}), "unsafe"},
      {"a backslash path", withRules(Rules(false), {{"a\\..\\..\\x", "x"}}), "unsafe"},
      {"a directory entry pointing at another entry", lying, "extra.txt"},
  };
  // Every case must fail at start-up and name its cause, leaving no temporary folder, no installed
  // product, and no file at the home's escape path.
  for (const Case& c : cases) {
    // An empty entry list runs the bare stub instead of building a payload.
    const QString program = c.entries.empty() ? QStringLiteral(TVX_SETUP_STUB) : payload(c.entries);
    const Ran ran = install(program);
    EXPECT_EQ(ran.code, kExitStartupError) << c.what << ": " << ran.err.toStdString();
    EXPECT_TRUE(ran.err.contains(c.says)) << c.what << ": " << ran.err.toStdString();
    EXPECT_TRUE(home.tmpEntries().isEmpty()) << c.what;
    EXPECT_FALSE(QFileInfo::exists(home.env.path("home/.local/share/tarvix/") + kProduct))
        << c.what;
    EXPECT_FALSE(QFileInfo::exists(home.env.path("escape"))) << c.what;
  }
  // A bad option is caught before the payload is read, so even the bare stub reports it as a
  // startup error.
  const Ran bad = RunProgram(TVX_SETUP_STUB, {"--unattended", "--shortcuts", "taskbar"});
  EXPECT_EQ(bad.code, kExitStartupError);
  EXPECT_TRUE(bad.err.contains("unknown shortcut places taskbar")) << bad.err.toStdString();
}

TEST_F(Unattended, RefusedFoldersAndGroupsExitThree) {
  const QString program = payload(StartEntries(Rules(false)));
  // A file that is not the installer's makes the foreign folder non-empty, and it must survive the
  // refusal.
  writeFile(home.env.path("foreign/file"), "someone's");
  // In order: a relative path, the root, the home itself, a non-empty folder, a double quote in
  // the path, and a group leaving the menu folder.
  const QStringList refused[] = {
      {"--folder", "relative/folder"},
      {"--folder", "/"},
      {"--folder", home.env.path("home")},
      {"--folder", home.env.path("foreign")},
      {"--folder", home.env.path("with\"quote")},
      {"--folder", home.env.path("inst"), "--group", "../outside"},
  };
  for (const QStringList& args : refused) {
    const Ran ran = install(program, args);
    EXPECT_EQ(ran.code, kExitFolderRefused) << args.join(' ').toStdString();
    EXPECT_TRUE(ran.err.contains("Invalid directory!")) << ran.err.toStdString();
    EXPECT_TRUE(home.tmpEntries().isEmpty());
  }
  EXPECT_EQ(test::readFile(home.env.path("foreign/file")), "someone's");
  // The group case is refused before the run creates its otherwise acceptable folder.
  EXPECT_FALSE(QFileInfo::exists(home.env.path("inst")));
}

TEST_F(Unattended, SecondCopyShowsTheFirstAndEnds) {
  const QString program = payload(StartEntries(Rules(false)));
  SettingsStore settings;
  // The first copy runs in this process, so its raise handler can be swapped for a counter.
  InstallerStart first = StartInstaller(settings, program);
  ASSERT_EQ(first.status, StartStatus::Ready) << first.message.toStdString();
  int raised = 0;
  *first.raise = [&] { ++raised; };
  const QString firstTemp = first.state.tempFolder;
  struct stat st {};
  // The temporary folder is private to its owner: mode 0700 with no special bits.
  ASSERT_EQ(::stat(QFile::encodeName(firstTemp).constData(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0700u);

  // The second copy finds the first through its channel, asks it to raise, and exits. RunProgram's
  // event loop lets this process answer that request.
  const Ran second = install(program);
  EXPECT_EQ(second.code, kExitAnotherCopy) << second.err.toStdString();
  EXPECT_EQ(raised, 1);
  // The second copy wrote nothing beside the first one's files.
  EXPECT_EQ(home.tmpEntries(), QStringList{QFileInfo(firstTemp).fileName()});
  EXPECT_TRUE(QFileInfo::exists(firstTemp + "/defregtvx.ini"));

  // Destroying the first start removes its temporary folder.
  first = InstallerStart();
  EXPECT_TRUE(home.tmpEntries().isEmpty());
}

TEST_F(Unattended, StartupFindsRulesFoldersAndAnEarlierInstallation) {
  const QString program = payload(StartEntries(Rules(true)));
  SettingsStore settings;
  const QString earlier = home.env.path("earlier");
  settings.writeText(SettingsRoot::CurrentUser, QString("Software\\Tarvix\\") + kProduct,
                     QStringLiteral("Diret\u00f3rio"), earlier);
  // As root the installation is per machine, so the earlier folder is recorded under both roots.
  if (::geteuid() == 0)
    settings.writeText(SettingsRoot::LocalMachine, QString("Software\\Tarvix\\") + kProduct,
                       QStringLiteral("Diret\u00f3rio"), earlier);
  InstallerStart start = StartInstaller(settings, program);
  ASSERT_EQ(start.status, StartStatus::Ready) << start.message.toStdString();
  const InstallState& state = start.state;
  EXPECT_EQ(state.ruleFile->values().productName, kProduct);
  EXPECT_EQ(state.groupName, "Tarvix");
  EXPECT_TRUE(state.handheld);
  // No sync manager is listening, and the payload carries no queue library.
  EXPECT_FALSE(state.syncRunning);
  EXPECT_FALSE(state.queueLibrary);
  EXPECT_EQ(state.languageFileName, "InstRecENG.lce");
  EXPECT_EQ(state.appDataFolder, Places::userDataFolder() + "/" + kProduct + "/");
  EXPECT_EQ(start.previousFolder, earlier);
  // The effective user decides whether the install is per machine, and the root folder and the
  // root word for the log follow from that.
  if (start.machineInstall) {
    EXPECT_EQ(state.rootFolder, home.env.path("opt/tarvix"));
    EXPECT_EQ(state.installRootWord, "HKEY_LOCAL_MACHINE");
  } else {
    EXPECT_EQ(state.rootFolder, Places::userDataFolder());
    EXPECT_EQ(state.installRootWord, "HKEY_CURRENT_USER");
  }
  // Quotes inside the message are kept as given.
  EXPECT_EQ(StartupErrorText("it's gone"),
            "An error with this message occurred: 'it's gone', and the installation will be "
            "concluded.");
}

// An installation of the product is found where the settings name it, else in the default
// folder, and only where its log is; another folder is then refused naming it, its own is not.
TEST_F(Unattended, StartupFindsTheInstallationThatHoldsItsLog) {
  const QString program = payload(StartEntries(Rules(true)));
  const struct {
    const char* what;
    const char* recorded;  // the settings' folder, below the home; nullptr: none
    const char* logIn;     // where the product's log lies; nullptr: nowhere
    const char* found;     // the installation found; nullptr: none
  } cases[] = {
      {"the recorded folder", "earlier", "earlier", "earlier"},
      {"the recorded folder without its log", "earlier", nullptr, nullptr},
      {"the default folder, nothing recorded", nullptr, "default", "default"},
      {"nothing anywhere", nullptr, nullptr, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh sandbox per case, so one case's settings and logs cannot reach the next.
    InstallerHome here;
    SettingsStore settings;
    const bool machine = ::geteuid() == 0;
    const QString root =
        machine ? here.env.path("opt/tarvix") : here.env.path("home/.local/share/tarvix");
    const auto place = [&](const char* name) {
      // "default" means the product folder under the install root; any other name means a folder
      // under the sandbox.
      return QString(name) == "default" ? root + "/" + kProduct : here.env.path(name);
    };
    if (c.recorded)
      settings.writeText(machine ? SettingsRoot::LocalMachine : SettingsRoot::CurrentUser,
                         QString("Software\\Tarvix\\") + kProduct, QStringLiteral("Diret\u00f3rio"),
                         place(c.recorded));
    if (c.logIn)
      writeFile(place(c.logIn) + "/" + kProduct + ".ini", "[Dir]\n");
    InstallerStart start = StartInstaller(settings, program);
    ASSERT_EQ(start.status, StartStatus::Ready) << start.message.toStdString();
    if (!c.found) {
      // A recorded folder without its log is not an installation, and when none is found any
      // folder is accepted.
      EXPECT_EQ(start.existingFolder, "");
      EXPECT_EQ(InstalledElsewhereRefusal(start, here.env.path("other/")), "");
      continue;
    }
    const QString found = place(c.found);
    EXPECT_EQ(start.existingFolder, found);
    // The removal command quotes the uninstaller in the root's Update folder and the found log:
    // "<root>/Update/tvxremove" "<found>/<product>.ini".
    EXPECT_EQ(start.existingRemoval,
              "\"" + root + "/Update/tvxremove\" \"" + found + "/" + kProduct + ".ini\"");
    // The found folder itself, given with a trailing slash, is accepted.
    EXPECT_EQ(InstalledElsewhereRefusal(start, found + "/"), "");
    EXPECT_EQ(InstalledElsewhereRefusal(start, here.env.path("other/")),
              QString(kProduct) + " is already installed in " + found +
                  ": install it into that folder again, or remove that installation first "
                  "with " +
                  start.existingRemoval);
  }
}

TEST_F(Unattended, RootRefusesAnotherUsersHome) {
  if (::geteuid() != 0)
    GTEST_SKIP() << "only root installs into a home it does not own";
  const QString program = payload(StartEntries(Rules(false)));
  // Hands the home's data folder to another user id, so root must refuse to install into it.
  ASSERT_EQ(::chown(QFile::encodeName(home.env.path("home/.local/share")).constData(), 4242, 4242),
            0);
  const Ran ran = install(program);
  EXPECT_EQ(ran.code, kExitStartupError);
  // The error names the variable that led to the refused folder.
  EXPECT_TRUE(ran.err.contains("XDG_DATA_HOME")) << ran.err.toStdString();
  // Refused before the payload's texts are out: the error still says what it is.
  EXPECT_TRUE(ran.err.startsWith("tvxsetup: An error with this message occurred: 'XDG_DATA_HOME"))
      << ran.err.toStdString();
  EXPECT_TRUE(ran.err.contains("and the installation will be concluded.")) << ran.err.toStdString();
  EXPECT_TRUE(home.tmpEntries().isEmpty());
}

TEST_F(Unattended, TerminatedInstallerLeavesNoTemporaryFolder) {
  const QString program = payload(SmallSuite(Rules(false)));
  QProcess window;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  // The offscreen platform lets the window start without a display.
  env.insert("QT_QPA_PLATFORM", "offscreen");
  window.setProcessEnvironment(env);
  window.start(program, {});
  ASSERT_TRUE(window.waitForStarted());
  // The window answers once its start-up is over and its message loop runs.
  bool answered = false;
  // Polls up to 100 times. Each send waits up to two seconds, with a 50 ms pause after each miss.
  for (int i = 0; i < 100 && !answered; ++i) {
    answered = InstanceChannel::send(kInstallerClass, "raise", 2000).has_value();
    if (!answered)
      QThread::msleep(50);
  }
  ASSERT_TRUE(answered);
  // While it runs, the installer holds exactly one temporary folder.
  EXPECT_EQ(home.tmpEntries().size(), 1);
  // Sends SIGTERM, which QProcess reports as a crash exit. The temporary folder must be gone all
  // the same.
  window.terminate();
  ASSERT_TRUE(window.waitForFinished(10000));
  EXPECT_EQ(window.exitStatus(), QProcess::CrashExit);
  EXPECT_TRUE(home.tmpEntries().isEmpty());
}

TEST_F(Unattended, InstallsAndLeavesNothingOfItsOwnBehind) {
  const QString program = payload(SmallSuite(Rules(false)));
  const QString inst = home.env.path("inst");
  const Ran ran = install(program, {"--folder", inst, "--shortcuts", "none"});
  ASSERT_EQ(ran.code, kExitSucceeded) << ran.err.toStdString();
  EXPECT_EQ(test::readFile(inst + "/tvxdesk"), "#!/bin/sh\n");
  EXPECT_TRUE(QFileInfo(inst + "/tvxdesk").isExecutable());
  EXPECT_EQ(test::readFile(inst + "/Language/English.lce"), "texts");
  // The product's log and the installer's language file stay in the install folder.
  EXPECT_TRUE(QFileInfo::exists(inst + "/" + kProduct + ".ini"));
  EXPECT_TRUE(QFileInfo::exists(inst + "/instlng.lce"));
  // The rules and the install texts, which only the installer uses, are not left behind.
  for (const char* name : {"defregtvx.ini", "InstRecENG.lce", "InstRecESP.lce", "InstrecPT.lce"})
    EXPECT_FALSE(QFileInfo::exists(inst + "/" + name)) << name;
  EXPECT_TRUE(home.tmpEntries().isEmpty());

  // Again over the earlier installation: its folder is accepted.
  const Ran again = install(program, {"--folder", inst, "--shortcuts", "none"});
  // The folder is accepted the second time because it holds the earlier installation's log.
  EXPECT_EQ(again.code, kExitSucceeded) << again.err.toStdString();
  EXPECT_TRUE(home.tmpEntries().isEmpty());
}

TEST_F(Unattended, DamagedEntryFailsTheRun) {
  std::vector<tvx::test::ZipItem> entries = SmallSuite(Rules(false));
  // The extra arguments make this entry's stored data damaged, and the run must detect it.
  entries.emplace_back("Language/Broken.lce", "damaged data", 0100644, std::nullopt, 0x1234u);
  const QString inst = home.env.path("inst");
  const Ran ran = install(payload(entries), {"--folder", inst, "--shortcuts", "none"});
  EXPECT_EQ(ran.code, kExitFailed) << ran.err.toStdString();
  EXPECT_TRUE(ran.err.contains("Broken.lce")) << ran.err.toStdString();
  EXPECT_TRUE(ran.err.contains("It was not possible to complete the installation!"));
  // The damaged file is not left in the install folder.
  EXPECT_FALSE(QFileInfo::exists(inst + "/Language/Broken.lce"));
  EXPECT_TRUE(home.tmpEntries().isEmpty());
}

TEST_F(Unattended, RunningProductEndsTheInstallerWithNothingInstalled) {
  const QString program = payload(SmallSuite(Rules(false)));
  // Listens on the product's window class as a running product would, so the installer sees the
  // product running.
  InstanceChannel desk("TFordeskmain");
  ASSERT_TRUE(desk.listen([](const QByteArray&) { return 0u; }));
  const QString inst = home.env.path("inst");
  const Ran ran = install(program, {"--folder", inst});
  EXPECT_EQ(ran.code, kExitProductRuns) << ran.err.toStdString();
  EXPECT_TRUE(ran.err.contains(QString("The %1 is running.").arg(kProduct)))
      << ran.err.toStdString();
  EXPECT_FALSE(QFileInfo::exists(inst + "/tvxdesk"));
  EXPECT_TRUE(home.tmpEntries().isEmpty());
}

TEST_F(Unattended, NamedHandheldUsersAreQueuedInTheListsOrder) {
  // Three recorded sync users, of whom the run names two, last one first.
  tvx::test::RecordSyncUsers(
      home.env.path("palm"),
      {{"Handheld1", QString()}, {"Handheld2", QString()}, {"Handheld3", QString()}});
  // A listener on the sync manager's class, so the installer finds the manager running.
  InstanceChannel syncManager(QString::fromLatin1(HandheldSync::kManagerClass));
  ASSERT_TRUE(syncManager.listen([](const QByteArray&) { return 0u; }));
  std::vector<tvx::test::ZipItem> entries = SmallSuite(Rules(true) + "[Palm]\n1=Samples.pdb\n");
  entries.emplace_back("Palm Files/Samples.pdb", "database");
  // The real queue library ships inside the payload so that the run can queue the database.
  entries.emplace_back("libtvxqueue.so", test::readFile(TVX_QUEUE_LIBRARY), 0100755);
  const QString program = payload(entries);
  const QString inst = home.env.path("inst");

  // An unknown user name is a startup error raised before anything is installed.
  const Ran unknown = install(program, {"--folder", inst, "--users", "Handheld9"});
  EXPECT_EQ(unknown.code, kExitStartupError);
  EXPECT_TRUE(unknown.err.contains("no handheld user Handheld9")) << unknown.err.toStdString();

  const Ran ran =
      install(program, {"--folder", inst, "--shortcuts", "none", "--users", "Handheld3,Handheld1"});
  ASSERT_EQ(ran.code, kExitSucceeded) << ran.err.toStdString();
  for (const char* user : {"Handheld1", "Handheld3"})
    EXPECT_EQ(test::readFile(home.env.path("palm/") + user + "/Install/Samples.pdb"), "database")
        << user;
  EXPECT_FALSE(QFileInfo::exists(home.env.path("palm/Handheld2/Install/Samples.pdb")));
  SettingsStore settings;
  const SettingsRoot root =
      ::geteuid() == 0 ? SettingsRoot::LocalMachine : SettingsRoot::CurrentUser;
  // The list is stored as Handheld1;Handheld3; even though the command line named Handheld3 first.
  EXPECT_EQ(settings.readText(root, QString("Software\\Tarvix\\") + kProduct, "PalmUsers", {}),
            "Handheld1;Handheld3;");
  EXPECT_TRUE(home.tmpEntries().isEmpty());
}

// A reinstall given exactly the room it asks for goes through on a real file system: every
// file is counted where extraction writes it, in whole blocks, also the uninstaller whose copy
// already lies in the update folder.
TEST_F(Unattended, AReinstallSucceedsWithExactlyTheRoomItAsksFor) {
  if (::geteuid() != 0)
    GTEST_SKIP() << "mounting a small file system needs root";
  if (QStandardPaths::findExecutable(QStringLiteral("unshare")).isEmpty())
    GTEST_SKIP() << "unshare is not installed";
  std::vector<tvx::test::ZipItem> entries = SmallSuite(Rules(false));
  for (tvx::test::ZipItem& entry : entries) {
    // A large uninstaller, so its size weighs on the room the reinstall asks for.
    if (entry.name == "tvxremove")
      entry.data = QByteArray(300000, 'r');
  }
  // Extracted after the uninstaller, replacing its installed copy.
  entries.emplace_back("tvxsim", QByteArray(300000, 's'), 0100755);
  const QString program = payload(entries);
  const QString pub = home.env.path("pub");
  ASSERT_TRUE(QDir().mkpath(pub));
  // In a mount namespace of its own: a small file system, an install, the room the reinstall
  // asks for once the disk is full, exactly that much free, and the reinstall.
  const QString script = QStringLiteral(R"sh(
pub=$1; program=$2; folder=$pub/tarvix
install() { "$program" --unattended --folder "$folder" --shortcuts none --users none; }
free() { stat -f -c '%a %S' "$pub" | awk '{ print $1 * $2 }'; }
mount -t tmpfs -o size=8m,mode=0755 tvxtest "$pub" || exit 90
install || exit 91
head -c "$(free)" /dev/zero > "$pub/filler" 2>/dev/null
asked=$(install 2>&1 | sed -n 's/.* \([0-9][0-9]*\) bytes needed.*/\1/p')
[ -n "$asked" ] || exit 92
rm "$pub/filler"
head -c "$(( $(free) - asked ))" /dev/zero > "$pub/filler" || exit 93
[ "$(free)" -eq "$asked" ] || exit 94
install || exit 95
[ "$(head -c 3 "$folder/tvxsim")" = sss ] || exit 96
)sh");
  // unshare -m gives the script its own mount namespace, so the tmpfs disappears with it. pub and
  // program become $1 and $2, with sh as $0.
  const Ran ran =
      RunProgram(QStringLiteral("unshare"), {"-m", "sh", "-c", script, "sh", pub, program});
  if (ran.code == 90)
    GTEST_SKIP() << "no file system can be mounted here: " << ran.err.toStdString();
  // Codes 91 to 96 name the failed step: the first install, no byte count in the error, sizing the
  // filler, a free-space mismatch, the reinstall, or tvxsim's contents.
  EXPECT_EQ(ran.code, 0) << ran.err.toStdString();
}

// The sandbox as a snapshot, without the settings files every start-up probes for the
// install root.
tvx::test::FolderSnapshot SandboxSnapshot(const QString& root) {
  tvx::test::FolderSnapshot snap = tvx::test::Snapshot(root);
  // Drops every path under etc/ or home/.config/, matched as a prefix by rfind at position 0.
  std::erase_if(snap, [](const auto& entry) {
    return entry.first.rfind("etc/", 0) == 0 || entry.first.rfind("home/.config/", 0) == 0;
  });
  return snap;
}

// Installed by root for every user: a folder on the way that another user could change is
// refused before anything is written, and so is a symbolic link as the install folder; a
// sticky folder of root's (as /tmp) on the way is no such folder.
TEST_F(Unattended, AsRootFoldersAnotherUserCouldChangeAreRefusedUpFront) {
  if (::geteuid() != 0)
    GTEST_SKIP() << "needs root: the rules for a machine-wide install apply to root only";
  // A user id other than root.
  constexpr uid_t kOther = 65534;
  const QString program = payload(SmallSuite(Rules(false)));
  // Creates the folder, hands it to owner with group root, sets its mode, and returns its path.
  auto folder = [&](const QString& rel, mode_t mode, uid_t owner = 0) {
    const QString path = home.env.path(rel);
    QDir().mkpath(path);
    EXPECT_EQ(::chown(QFile::encodeName(path).constData(), owner, 0), 0);
    EXPECT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0);
    return path;
  };
  const QString byOther = folder("byother", 0755, kOther);
  const QString underOther = folder("otherparent", 0755, kOther) + "/inst";
  const QString open = folder("open", 0777);
  const QString underOpen = folder("openparent", 0777) + "/inst";
  const QString underGroup = folder("groupparent", 0775) + "/inst";
  // groupparent goes to group kOther with group write, so another user could change it through the
  // group.
  ASSERT_EQ(::chown(QFile::encodeName(home.env.path("groupparent")).constData(), 0, kOther), 0);
  folder("real", 0755);
  // link points to a root-owned 0755 folder, so it is refused only for being a link.
  ASSERT_TRUE(QFile::link(home.env.path("real"), home.env.path("link")));
  // The canary must be untouched after the sticky-folder install.
  writeFile(home.env.path("canary"), "canary");
  const struct {
    QString folder;
    const char* says;
  } refused[] = {
      {byOther, "belong to another user"},     {underOther, "belong to another user"},
      {open, "writable by other users"},       {underOpen, "writable by other users"},
      {underGroup, "writable by other users"}, {home.env.path("link"), "symbolic link"},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(c.folder.toStdString());
    // A snapshot is taken before each run, and the run must change nothing in the sandbox.
    const tvx::test::FolderSnapshot before = SandboxSnapshot(home.env.path());
    const Ran ran = install(program, {"--folder", c.folder, "--users", "none"});
    EXPECT_EQ(ran.code, kExitFolderRefused) << ran.err.toStdString();
    EXPECT_TRUE(ran.err.contains(c.says)) << ran.err.toStdString();
    EXPECT_TRUE(home.tmpEntries().isEmpty());
    EXPECT_EQ(SandboxSnapshot(home.env.path()), before);
  }
  // Root's sticky, world-writable folder on the way is fine.
  const QString sticky = folder("sticky", 01777) + "/inst";
  // Sticky and owned by root, so the folder is accepted although it is world-writable.
  const Ran ran = install(program, {"--folder", sticky, "--users", "none"});
  EXPECT_EQ(ran.code, kExitSucceeded) << ran.err.toStdString();
  EXPECT_TRUE(QFileInfo(sticky + "/tvxdesk").isFile());
  EXPECT_EQ(tvx::test::readFile(home.env.path("canary")), "canary");
}

// Installed by a user: a folder the user cannot write is refused before anything is written,
// with the rule named, not half-way through the run.
TEST_F(Unattended, AsAUserAFolderThatCannotBeWrittenIsRefusedUpFront) {
  if (::geteuid() != 0)
    GTEST_SKIP() << "needs root to act as another user through setpriv";
  if (QStandardPaths::findExecutable(QStringLiteral("setpriv")).isEmpty())
    GTEST_SKIP() << "setpriv is not installed";
  constexpr uid_t kUser = 65534;
  const QString program = payload(SmallSuite(Rules(false)));
  // The user's own home, temporary folder and settings; the payload readable to all.
  ASSERT_EQ(::chmod(QFile::encodeName(home.env.path()).constData(), 0755), 0);
  // Each listed folder and everything below it is handed to the other user.
  for (const char* rel : {"home", "tmp", "fixture", "run"}) {
    QDirIterator it(home.env.path(QLatin1String(rel)),
                    QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    QStringList paths{home.env.path(QLatin1String(rel))};
    while (it.hasNext())
      paths << it.next();
    for (const QString& path : paths)
      ASSERT_EQ(::chown(QFile::encodeName(path).constData(), kUser, kUser), 0);
  }
  // A root-owned folder with mode 0755, which the other user can read but not write.
  const QString rootsOwn = home.env.path("rootsown");
  QDir().mkpath(rootsOwn);
  ASSERT_EQ(::chmod(QFile::encodeName(rootsOwn).constData(), 0755), 0);
  const QString mine = home.env.path("home/mine/Tarvix");
  const tvx::test::FolderSnapshot before = SandboxSnapshot(home.env.path());
  // setpriv sets the real and effective user and group to 65534 and drops supplementary groups
  // before starting the installer. The folder is appended for each run.
  const QStringList asUser = {"--reuid=65534", "--regid=65534", "--clear-groups", program,
                              "--unattended",  "--users",       "none",           "--folder"};
  // Both the folder itself and a missing folder below it are refused, since creating the latter
  // would mean writing into rootsown.
  for (const QString& refused : {rootsOwn, rootsOwn + "/below/Tarvix"}) {
    const Ran ran = RunProgram(QStringLiteral("setpriv"), asUser + QStringList{refused});
    EXPECT_EQ(ran.code, kExitFolderRefused) << ran.err.toStdString();
    EXPECT_TRUE(ran.err.contains("cannot be written by you")) << ran.err.toStdString();
    EXPECT_EQ(SandboxSnapshot(home.env.path()), before);
  }
  // A folder below the user's own home, created by the run itself.
  const Ran ran = RunProgram(QStringLiteral("setpriv"), asUser + QStringList{mine});
  EXPECT_EQ(ran.code, kExitSucceeded) << ran.err.toStdString();
  EXPECT_TRUE(QFileInfo(mine + "/tvxdesk").isFile());
}

}  // namespace
}  // namespace tvx::setup
