#include "setup/install_run.h"
#include "setup/system_routines.h"

#include "maintenance/update/tests/folder_snapshot.h"

#include "platform/desktop_places.h"
#include "platform/instance_channel.h"
#include "platform/places.h"
#include "platform/process_control.h"
#include "platform/tests/fake_sync_manager.h"
#include "platform/tests/test_env.h"
#include "platform/tests/zip_maker.h"
#include "platform/zip.h"
#include "setup/common/install_log.h"
#include "setup/common/path_checks.h"
#include "setup/common/product_work_area.h"
#include "setup/common/setup_utilities.h"
#include "setup/install_space.h"

#include <QCoreApplication>
#include <QDate>
#include <QDirIterator>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

#include <algorithm>
#include <functional>

namespace tvx::setup {
namespace {

using test::ZipItem;

const QString kProductName = QStringLiteral("Tarvix CAD for Palm");
const QString kProductKey = QStringLiteral("Software\\Tarvix\\Tarvix CAD for Palm");
const QString kUninstallEntry =
    QStringLiteral("Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Tarvix CAD for Palm");
const QString kDir = QString::fromUtf8("Diretório");
const QString kVersionValue = QString::fromUtf8("Versão");

const char* const kRules = R"([Principal]
Nome=Tarvix CAD for Palm
Princ=tvxdesk
Dir=Tarvix CAD for Palm
Ini=Tarvix CAD for Palm
Ver=2.0.4.3
Class=TFordeskmainRunTest
Palm=True
Reboot=1
[Atalhos]
Tarvix CAD for Palm - Desktop=tvxdesk#111
Manual=Help/manual.pdf#001
[SendTo]
Tarvix CAD for Palm - Desktop=tvxdesk
[Palm]
1=Sample.pdb
2=english\app.prc
3=español\app.prc
[Registro]
HKEY_LOCAL_MACHINE\Software\Tarvix\Tarvix CAD for Palm\Diretório=#@#;0
HKEY_LOCAL_MACHINE\Software\Tarvix\Tarvix CAD for Palm\CodProduto=3;1
HKEY_LOCAL_MACHINE\Software\Tarvix\Tarvix CAD for Palm\Versão=#&#;0
HKEY_LOCAL_MACHINE\Software\Tarvix\Tarvix CAD for Palm\INIFile=#%#;0
HKEY_CURRENT_USER\Software\Tarvix\Tarvix CAD for Palm\Diretório=#@#;0
[Ini]
Registry1=HKEY_LOCAL_MACHINE\Software\Tarvix\Tarvix CAD for Palm\Diretório;1
Registry6=HKEY_LOCAL_MACHINE\Software\Tarvix\Tarvix CAD for Palm;0
Registry7=HKEY_CURRENT_USER\Software\Tarvix\Tarvix CAD for Palm;0
Dir17=rDir17;\Default\Backup
[Assoc]
.DXF=dxf_icon.png;0
)";

std::vector<ZipItem> BasePayload() {
  return {{"tvxdesk", "#!desk", 0100755},
          {"tvxremove", "#!remove", 0100755},
          {"InstRecENG.lce", "english texts"},
          {"InstrecPT.lce", "portuguese texts"},
          {"defregtvx.ini", "[Principal]"},
          {"dxf_icon.png", "png"},
          {"Help/", "", 040755},
          {"Help/manual.pdf", "%PDF"},
          {"Language/English.lce", "desk texts"},
          {"Palm Files/Sample.pdb", "sample"},
          {"Palm Files/english/app.prc", "app en"},
          {"Palm Files/espa\xC3\xB1ol/app.prc", "app es"},
          {"a/b/c/deep.txt", "deep"}};
}

void SetTime(const QString& path, int year) {
  const QDateTime t(QDate(year, 6, 1), QTime(12, 0));
  utimbuf times{t.toSecsSinceEpoch(), t.toSecsSinceEpoch()};
  ASSERT_EQ(::utime(QFile::encodeName(path).constData(), &times), 0);
}

mode_t ModeOf(const QString& path) {
  struct stat st {};
  return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : 0;
}

QStringList FilesBelow(const QString& folder) {
  QStringList out;
  QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
  while (it.hasNext())
    out << it.next();
  out.sort();
  return out;
}

class InstallRunTest : public ::testing::Test {
 protected:
  InstallRunTest() {
    test::ensureApplication<QCoreApplication>();
    env_.isolateSystemFolders();
    env_.set("TMPDIR", env_.path("tmp"));
  }

  // Rules: the base text with `extra` lines appended (new sections or more entries).
  void writeRules(const QString& extra = {}, const QString& base = QString::fromUtf8(kRules)) {
    const QString path = env_.path("private/defregtvx.ini");
    test::writeFile(path, (base + extra).toLatin1());
    state_.ruleFile = std::make_shared<InstallRuleFile>(path);
  }
  void writePayload(const std::vector<ZipItem>& items) {
    const QByteArray program = test::readFile(QStringLiteral("/bin/true"));
    test::writeFile(env_.path("tvxsetup"), program + test::MakeZip(items));
    state_.payload = env_.path("tvxsetup");
  }
  // A per-user or a machine installation, as the wizard would leave it.
  void prepare(bool machine = false, const std::vector<ZipItem>& payload = BasePayload()) {
    // As the installer: root's machine install keeps everything in the machine's places.
    forMachine_ = machine && RunsForTheMachine();
    settings_ = forMachine_ ? SettingsStore::forTheMachine() : SettingsStore();
    if (!state_.ruleFile)
      writeRules();
    writePayload(payload);
    state_.tempFolder = env_.path("private");
    state_.rootFolder = machine ? Places::programFilesFolder() + QStringLiteral("/tarvix")
                                : Places::userDataFolder();
    state_.appDataFolder =
        Places::userDataFolder() + QLatin1Char('/') + kProductName + QLatin1Char('/');
    state_.installFolder = state_.rootFolder + QLatin1Char('/') + kProductName + QLatin1Char('/');
    state_.groupName = QStringLiteral("Tarvix");
    state_.shortcutPlaces = {true, true, true};
    state_.installRoot = machine ? SettingsRoot::LocalMachine : SettingsRoot::CurrentUser;
    state_.installRootWord = InstallRootWord(state_.installRoot);
    state_.handheld = true;
  }
  InstallRunResult run() {
    InstallRun r(state_, {settings_, associations(), services_, dlls_});
    r.status = [this](int n) { statuses_.push_back(n); };
    r.progress = [this](qint64 done, qint64 total) { lastProgress_ = {done, total}; };
    return r.run();
  }
  // A run that finds `free` bytes free where the install folder goes.
  InstallRunResult runWithFree(qint64 free) {
    InstallRun r(state_, {settings_, associations(), services_, dlls_});
    r.freeBytes = [free](const QString&) { return free; };
    return r.run();
  }
  // The room the run asks for as things stand: its answer to a full disk, -1 when it asks none.
  qint64 bytesAsked() {
    const InstallRunResult r = runWithFree(0);
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("(\\d+) bytes needed")).match(r.failures.join('\n'));
    return m.hasMatch() ? m.captured(1).toLongLong() : -1;
  }
  // The built uninstaller, as the uninstall entry starts it; its exit code.
  int removeSilently() {
    QProcess removal;
    removal.setProcessEnvironment(QProcessEnvironment::systemEnvironment());
    removal.start(QStringLiteral(TVX_DIST_DIR "/tvxremove"), {"--silent", logPath()});
    if (!removal.waitForFinished(30000) || removal.exitStatus() != QProcess::NormalExit)
      return -1;
    return removal.exitCode();
  }
  QString inst(const QString& rel = {}) const { return state_.installFolder + rel; }
  QString logPath() const { return inst(kProductName + QStringLiteral(".ini")); }
  IniFile log() const { return IniFile(logPath(), IniEncoding::Utf8); }
  QString updateFolder() const { return state_.rootFolder + QStringLiteral("/Update/"); }
  QString text(SettingsRoot root, const QString& key, const QString& name) const {
    return settings_.readText(root, key, name, QStringLiteral("<none>"));
  }
  // Every file in the install folder is named in the log for deletion; when `exact`, the log
  // names nothing else there.
  void expectLogNamesExactlyTheFiles(bool exact = true) {
    const IniFile l = log();
    QStringList named;
    for (const QString& key : l.keys("Files")) {
      if (key.startsWith(inst()) && l.readString("Files", key, {}) == QLatin1String("1"))
        named << key;
    }
    named.sort();
    QStringList present = FilesBelow(inst());
    present.removeAll(logPath());
    present.removeAll(inst("instlng.lce"));
    if (exact) {
      EXPECT_EQ(named, present);
      return;
    }
    for (const QString& file : present)
      EXPECT_TRUE(named.contains(file)) << file.toStdString();
  }

  test::TempEnv env_;
  SettingsStore settings_;
  // The freedesktop tools run for real, on the temporary folders.
  ProcessControl processes_;
  // The desktop places the run writes into, of the home and system folders of the moment.
  Associations& associations() {
    associations_ = std::make_unique<Associations>(
        settings_, processes_,
        forMachine_ ? DesktopPlaces::forMachine() : DesktopPlaces::forUser());
    return *associations_;
  }
  std::unique_ptr<Associations> associations_;
  bool forMachine_ = false;
  FakeServices services_;
  DllRegistration dlls_{settings_, SettingsRoot::CurrentUser};
  InstallState state_;
  std::vector<int> statuses_;
  std::pair<qint64, qint64> lastProgress_{-1, -1};
};

TEST_F(InstallRunTest, InstallsForTheUserOrTheMachineAndTheUninstallerRemovesIt) {
  for (const bool machine : {false, true}) {
    SCOPED_TRACE(machine ? "machine" : "user");
    test::TempEnv env;  // a fresh home for each case
    env.isolateSystemFolders();
    state_ = {};
    statuses_.clear();
    prepare(machine);
    const SettingsRoot root = state_.installRoot;
    const InstallRunResult r = run();
    ASSERT_EQ(r.outcome, InstallOutcome::Succeeded) << r.failures.join('\n').toStdString();
    EXPECT_TRUE(r.rebootNotice);
    EXPECT_EQ(statuses_, (std::vector<int>{600, 604, 601, 602, 603, 605, 607, 606}));
    EXPECT_EQ(lastProgress_.first, lastProgress_.second);
    EXPECT_GT(lastProgress_.second, 0);

    // Files with their modes; the installer's own files gone from the install folder.
    EXPECT_EQ(test::readFile(inst("a/b/c/deep.txt")), "deep");
    EXPECT_EQ(ModeOf(inst("tvxdesk")), 0755u);
    EXPECT_EQ(ModeOf(inst("Help/manual.pdf")), 0644u);
    for (const char* gone : {"InstRecENG.lce", "InstrecPT.lce", "defregtvx.ini", "tvxremove"})
      EXPECT_FALSE(QFileInfo::exists(inst(gone))) << gone;
    EXPECT_EQ(test::readFile(inst("instlng.lce")), "english texts");
    EXPECT_EQ(test::readFile(updateFolder() + "instlng.lce"), "english texts");
    EXPECT_EQ(test::readFile(updateFolder() + "tvxremove"), "#!remove");
    EXPECT_EQ(ModeOf(updateFolder() + "tvxremove"), 0755u);

    // Settings.
    EXPECT_EQ(text(root, kProductKey, kDir), inst());
    EXPECT_EQ(text(root, kProductKey, kVersionValue), "2.0.4.3");
    EXPECT_EQ(text(root, kProductKey, "CodProduto"), "3");
    EXPECT_EQ(text(root, kProductKey, "INIFile"), kProductName);
    EXPECT_EQ(settings_.readBinary32(SettingsRoot::CurrentUser, kProductKey, "HKEY"),
              machine ? 0x80000002u : 0x80000001u);
    EXPECT_EQ(text(root, kUninstallEntry, "DisplayName"), kProductName);
    EXPECT_EQ(text(root, kUninstallEntry, "UninstallString"),
              "\"" + updateFolder() + "tvxremove\" \"" + logPath() + "\"");
    for (const SettingsRoot r2 : {SettingsRoot::CurrentUser, root})
      EXPECT_EQ(text(r2, "Software\\Tarvix\\Update", kDir), updateFolder());
    EXPECT_FALSE(settings_.valueExists(root, kProductKey, "PalmUsers"));  // nobody chosen

    // Links, each logged; the group a submenu with the uninstaller's entry; the association's
    // keys, handler, MIME package and icons logged as made.
    Associations& associations_ = associations();
    const QString menu = associations_.places().applications();
    const QString group = QString("Tarvix\\") + kProductName + "\\";
    // A machine install puts no link on a desktop.
    QStringList links = {
        menu + "/tarvix-tarvix-cad-for-palm-desktop.desktop",
        menu + "/" + MenuFileId(group + "Tarvix CAD for Palm - Desktop", ".desktop"),
        menu + "/" + MenuFileId(group + "Manual", ".desktop"),
        menu + "/" + MenuFileId(group + "Uninstall " + kProductName, ".desktop")};
    const QString desktopLink = Places::desktopFolder() + "/Tarvix CAD for Palm - Desktop.desktop";
    if (!associations_.places().machine)
      links.prepend(desktopLink);
    EXPECT_EQ(QFileInfo::exists(desktopLink), !associations_.places().machine);
    const IniFile l = log();
    for (const QString& link : links) {
      EXPECT_TRUE(QFileInfo::exists(link)) << link.toStdString();
      EXPECT_TRUE(l.keyExists("Atalho", link)) << link.toStdString();
    }
    EXPECT_TRUE(test::readFile(links.last()).contains(logPath().toUtf8()));
    const QString directories = associations_.places().desktopDirectories();
    for (const QString& file :
         {directories + "/tarvix-tarvix.directory",
          directories + "/tarvix-tarvix-tarvix-cad-for-palm.directory",
          associations_.places().mergedMenus() + "/tarvix-tarvix-tarvix-cad-for-palm.menu"}) {
      EXPECT_TRUE(QFileInfo::exists(file)) << file.toStdString();
      EXPECT_EQ(l.readString("Files", file, {}), "1") << file.toStdString();
    }
    // Send To beside the start menu entry of the same name, offered for drawings.
    const QString sendTo = menu + "/tarvix-tarvix-cad-for-palm-desktop-send-to.desktop";
    EXPECT_TRUE(l.keyExists("Atalho", sendTo));
    EXPECT_TRUE(test::readFile(sendTo).contains("MimeType="));
    EXPECT_FALSE(
        test::readFile(menu + "/tarvix-tarvix-cad-for-palm-desktop.desktop").contains("MimeType="));
    EXPECT_EQ(l.keys("Atalho").size(), links.size() + 1);
    EXPECT_EQ(l.readString("Registry", "HKEY_CLASSES_ROOT\\.DXF", {}), "0");
    EXPECT_EQ(l.readString("Registry", "HKEY_CLASSES_ROOT\\DXFfile", {}), "0");
    for (const QString& file : associations_.filesOf("DXF"))
      EXPECT_EQ(l.readString("Files", file, {}), "1") << file.toStdString();
    EXPECT_TRUE(QFileInfo::exists(menu + "/tarvix-dxffile.desktop"));

    // The log: sections in order, folders deepest first, the product and the uninstall entry.
    EXPECT_EQ(l.sections(), (QStringList{"Files", "Atalho", "Registry", "Palm", "Dir", "Dados"}));
    EXPECT_EQ(l.keys("Dir"),
              (QStringList{"0", "1", "2", "3", "4", "5", "6", "7", "8", "Inst", "Palm"}));
    EXPECT_EQ(l.readString("Dir", "0", {}), inst("a/b/c/"));
    EXPECT_EQ(l.readString("Dir", "3", {}), inst("a/b/"));
    EXPECT_EQ(l.readString("Dir", "7", {}), inst("a/"));
    // The family's folder, which the run made above the install folder.
    EXPECT_EQ(l.readString("Dir", "8", {}), state_.rootFolder + u'/');
    EXPECT_EQ(l.readString("Dir", "Inst", {}), inst());
    EXPECT_EQ(l.readString("Dados", "Nome", {}), kProductName);
    EXPECT_EQ(l.readString("Dados", kVersionValue, {}), "2.0.4.3");
    EXPECT_EQ(l.readString("Files", inst("instlng.lce"), {}), "0");
    const QString word = machine ? "HKEY_LOCAL_MACHINE\\" : "HKEY_CURRENT_USER\\";
    EXPECT_EQ(l.readString("Registry", word + kUninstallEntry, {}), "0");
    EXPECT_EQ(l.readString("Registry", word + kProductKey, {}), "0");
    EXPECT_FALSE(l.sectionExists("Dir17"));
    expectLogNamesExactlyTheFiles();

    // The built uninstaller reads the log back and removes everything the run made.
    QProcess removal;
    removal.setProcessEnvironment(QProcessEnvironment::systemEnvironment());
    removal.start(QStringLiteral(TVX_DIST_DIR "/tvxremove"), {"--silent", logPath()});
    ASSERT_TRUE(removal.waitForFinished(30000));
    EXPECT_EQ(removal.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(removal.exitCode(), 0) << removal.readAllStandardError().toStdString();
    EXPECT_FALSE(QFileInfo::exists(inst()));
    for (const QString& link : links + QStringList{sendTo})
      EXPECT_FALSE(QFileInfo::exists(link)) << link.toStdString();
    EXPECT_FALSE(QFileInfo::exists(menu + "/tarvix-dxffile.desktop"));
    EXPECT_FALSE(QFileInfo::exists(directories));
    EXPECT_FALSE(QFileInfo::exists(associations_.places().mergedMenus()));
    EXPECT_FALSE(settings_.keyExists(root, kProductKey));
    EXPECT_FALSE(settings_.keyExists(root, kUninstallEntry));
    EXPECT_FALSE(settings_.keyExists(SettingsRoot::ClassesRoot, ".DXF"));
    EXPECT_FALSE(settings_.keyExists(SettingsRoot::ClassesRoot, "DXFfile"));
  }
}

TEST_F(InstallRunTest, HandheldFilesAreQueuedForTheChosenUsersOnly) {
  const struct {
    const char* what;
    QStringList chosen;
    bool library;
    InstallOutcome outcome;
    QString palmUsers;  // "<none>" when not written
  } cases[] = {
      {"nobody checked", {}, true, InstallOutcome::Succeeded, "<none>"},
      {"both", {"Handheld1", "Handheld2"}, true, InstallOutcome::Succeeded, "Handheld1;Handheld2;"},
      {"a user chosen twice",
       {"Handheld1", "Handheld1"},
       true,
       InstallOutcome::Succeeded,
       "Handheld1;"},
      {"a user the sync software lost",
       {"Handheld1", "Ghost"},
       true,
       InstallOutcome::Failed,
       "Handheld1;Ghost;"},
      {"no library", {"Handheld1"}, false, InstallOutcome::Failed, "<none>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    test::TempEnv env;
    env.isolateSystemFolders();
    test::RecordSyncUsers(env.path("palm"), {{"Handheld1", {}}, {"Handheld2", "h2"}});
    state_ = {};
    prepare();
    state_.syncRunning = true;
    state_.chosenUsers = c.chosen;
    if (c.library)
      state_.queueLibrary = QueueLibrary::load(QStringLiteral(TVX_QUEUE_LIBRARY));
    const InstallRunResult r = run();
    EXPECT_EQ(r.outcome, c.outcome) << r.failures.join('\n').toStdString();
    EXPECT_EQ(r.rebootNotice, c.outcome == InstallOutcome::Succeeded);
    EXPECT_EQ(text(SettingsRoot::CurrentUser, kProductKey, "PalmUsers"), c.palmUsers);
    // English chosen: the English program, not the Spanish one.
    const QString queued = env.path("palm/Handheld1/Install/");
    const bool handheld1 = c.library && c.chosen.contains("Handheld1");
    EXPECT_EQ(QFileInfo::exists(queued + "Sample.pdb"), handheld1);
    EXPECT_EQ(test::readFile(queued + "app.prc"), handheld1 ? "app en" : "");
    EXPECT_EQ(QFileInfo::exists(env.path("palm/h2/Install/Sample.pdb")),
              c.chosen.contains("Handheld2"));
    // The handheld files are recorded whatever was queued; the log stays complete.
    const IniFile l = log();
    EXPECT_EQ(l.keys("Palm"),
              (QStringList{inst("Palm Files/Sample.pdb"), inst("Palm Files/english/app.prc")}));
    EXPECT_TRUE(l.keyExists("Dados", "Nome"));
  }
}

TEST_F(InstallRunTest, MoverKeepsTheNewerFileAndLogsWhereTheFileWent) {
  writeRules("[Mover]\nold.bin=###;0\nnew.bin=#A#;3\n");
  std::vector<ZipItem> payload = BasePayload();
  payload.push_back({"old.bin", "payload old"});
  payload.push_back({"new.bin", "payload new"});
  prepare(true, payload);
  // The update folder holds a newer old.bin; the data folder an older new.bin.
  test::writeFile(updateFolder() + "old.bin", "installed, newer");
  SetTime(updateFolder() + "old.bin", 2030);
  test::writeFile(state_.appDataFolder + "new.bin", "installed, older");
  SetTime(state_.appDataFolder + "new.bin", 2010);

  InstallRunResult r = run();
  ASSERT_EQ(r.outcome, InstallOutcome::Succeeded) << r.failures.join('\n').toStdString();
  EXPECT_EQ(test::readFile(updateFolder() + "old.bin"), "installed, newer");
  EXPECT_EQ(test::readFile(state_.appDataFolder + "new.bin"), "payload new");
  EXPECT_FALSE(QFileInfo::exists(inst("old.bin")));
  EXPECT_FALSE(QFileInfo::exists(inst("new.bin")));
  IniFile l = log();
  EXPECT_FALSE(l.keyExists("Files", updateFolder() + "old.bin"));
  EXPECT_FALSE(l.keyExists("Files", inst("old.bin")));
  EXPECT_FALSE(l.keyExists("Files", inst("new.bin")));
  EXPECT_EQ(l.readString("Files", state_.appDataFolder + "new.bin", {}), "3");

  // Per user, the install folder is the "#A#" folder: the file stays with the rule's number.
  prepare(false, payload);
  ASSERT_EQ(state_.appDataFolder, inst());
  r = run();
  ASSERT_EQ(r.outcome, InstallOutcome::Succeeded) << r.failures.join('\n').toStdString();
  EXPECT_EQ(test::readFile(inst("new.bin")), "payload new");
  EXPECT_EQ(log().readString("Files", inst("new.bin"), {}), "3");
}

TEST_F(InstallRunTest, TheUpdaterFileMovesOnlyWhenItIsNewer) {
  const struct {
    const char* installed;
    bool moved;  // moved on FirstOlder; Equal and Unreadable delete the payload's copy
  } cases[] = {{"2.1.0.0", false}, {"1.0.0.0", true}, {"not a version", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.installed);
    test::TempEnv env;
    env.isolateSystemFolders();
    state_ = {};
    writeRules("[Update]\nupd.bin=2.1.0.0\n");
    std::vector<ZipItem> payload = BasePayload();
    payload.push_back({"upd.bin", "updater", 0100755});
    prepare(false, payload);
    settings_.writeText(SettingsRoot::CurrentUser, "Software\\Tarvix\\Update", kVersionValue,
                        c.installed);
    const InstallRunResult r = run();
    ASSERT_EQ(r.outcome, InstallOutcome::Succeeded) << r.failures.join('\n').toStdString();
    EXPECT_FALSE(QFileInfo::exists(inst("upd.bin")));
    EXPECT_FALSE(log().keyExists("Files", inst("upd.bin")));
    EXPECT_EQ(QFileInfo::exists(updateFolder() + "upd.bin"), c.moved);
    const QString key = "Software\\Tarvix\\Update";
    EXPECT_EQ(text(SettingsRoot::CurrentUser, key, kVersionValue),
              c.moved ? "2.1.0.0" : c.installed);
    EXPECT_EQ(text(SettingsRoot::CurrentUser, key, "Prox"),
              c.moved ? DateText(QDate::currentDate()) : "<none>");
  }
}

TEST_F(InstallRunTest, AssociationsFollowTheirModeAndAreLoggedAsMade) {
  // The base rules end in their [Assoc] section.
  writeRules(".DWG=dxf_icon.png;1\n.DWT=dxf_icon.png;7\n");
  prepare();
  // Another program opens DXF and DWG drawings already.
  for (const char* ext : {"DXF", "DWG"})
    ASSERT_EQ(associations().registerFileType(ext, "/usr/bin/other", "/x.png"),
              AssociationStatus::Ok);
  const InstallRunResult r = run();
  ASSERT_EQ(r.outcome, InstallOutcome::Succeeded) << r.failures.join('\n').toStdString();
  // Mode 0 leaves the other program's DXF; mode 1 takes DWG; another mode does nothing.
  EXPECT_EQ(associations().fileTypeCommand(".DXF"), "/usr/bin/other");
  EXPECT_EQ(associations().fileTypeCommand(".DWG"), inst("tvxdesk"));
  EXPECT_FALSE(settings_.keyExists(SettingsRoot::ClassesRoot, ".DWT"));
  const IniFile l = log();
  EXPECT_FALSE(l.keyExists("Registry", "HKEY_CLASSES_ROOT\\.DXF"));
  EXPECT_TRUE(l.keyExists("Registry", "HKEY_CLASSES_ROOT\\.DWG"));
  EXPECT_FALSE(l.keyExists("Registry", "HKEY_CLASSES_ROOT\\.DWT"));

  // A second install over the first makes and logs its own mode-0 association again.
  state_.ruleFile.reset();
  writeRules(".DWT=dxf_icon.png;0\n");
  ASSERT_EQ(run().outcome, InstallOutcome::Succeeded);
  ASSERT_EQ(run().outcome, InstallOutcome::Succeeded);
  EXPECT_TRUE(log().keyExists("Registry", "HKEY_CLASSES_ROOT\\.DWT"));
}

TEST_F(InstallRunTest, ServicesAreReplacedFirstAndLibrariesRegistered) {
  writeRules("[WinService]\nsvc.bin;tvxsvc=1\n[DLL]\n1=lib/plugin.so\n");
  std::vector<ZipItem> payload = BasePayload();
  payload.push_back({"svc.bin", "new service", 0100755});
  payload.push_back({"lib/plugin.so", "ELF"});
  prepare(false, payload);
  // An older service program is installed.
  test::writeFile(updateFolder() + "svc.bin", "old service");
  SetTime(updateFolder() + "svc.bin", 2010);

  InstallRunResult r = run();
  ASSERT_EQ(r.outcome, InstallOutcome::Succeeded) << r.failures.join('\n').toStdString();
  EXPECT_EQ(test::readFile(updateFolder() + "svc.bin"), "new service");
  QStringList calls;
  for (const auto& c : services_.calls)
    calls << c.verb + " " + QFileInfo(c.what).fileName();
  EXPECT_EQ(calls,
            (QStringList{"stop tvxsvc", "uninstall svc.bin", "install svc.bin", "start tvxsvc"}));
  EXPECT_TRUE(dlls_.isRegistered(inst("lib/plugin.so")));
  IniFile l = log();
  EXPECT_EQ(l.readString("WS", "tvxsvc", {}), updateFolder() + "svc.bin");
  EXPECT_TRUE(l.keyExists("Dlls", inst("lib/plugin.so")));
  EXPECT_EQ(l.sections().mid(0, 5), (QStringList{"Files", "Atalho", "Dlls", "WS", "Registry"}));
  EXPECT_EQ(text(SettingsRoot::CurrentUser, "Software\\Tarvix\\WS", kDir), updateFolder());

  // The service manager failing is counted, not ignored.
  services_.calls.clear();
  services_.answer = ServiceStatus::Failed;
  SetTime(updateFolder() + "svc.bin", 2010);
  r = run();
  EXPECT_EQ(r.outcome, InstallOutcome::Failed);
  EXPECT_FALSE(r.rebootNotice);
  EXPECT_EQ(test::readFile(updateFolder() + "svc.bin"), "new service");
}

TEST_F(InstallRunTest, AMalformedNumberFailsItsEntryAndTheRunStillFinishes) {
  QString rules = QString::fromUtf8(kRules);
  rules.replace("[Ini]\n",
                "HKEY_LOCAL_MACHINE\\Software\\Tarvix\\Tarvix CAD for Palm\\Bad=abc;1\n[Ini]\n");
  writeRules("[Mover]\ndata.bin=###;x\n", rules);
  std::vector<ZipItem> payload = BasePayload();
  payload.push_back({"data.bin", "data"});
  prepare(false, payload);
  const InstallRunResult r = run();
  EXPECT_EQ(r.outcome, InstallOutcome::Failed);
  EXPECT_FALSE(r.rebootNotice);
  EXPECT_EQ(r.failures.filter("malformed").size(), 2) << r.failures.join('\n').toStdString();
  // Every other step ran: the good values, the uninstall entry, the log's last sections.
  EXPECT_EQ(text(SettingsRoot::CurrentUser, kProductKey, kVersionValue), "2.0.4.3");
  EXPECT_FALSE(settings_.valueExists(SettingsRoot::CurrentUser, kProductKey, "Bad"));
  EXPECT_EQ(text(SettingsRoot::CurrentUser, kUninstallEntry, "DisplayName"), kProductName);
  const IniFile l = log();
  EXPECT_TRUE(l.keyExists("Dir", "Inst"));
  EXPECT_TRUE(l.keyExists("Dados", "Nome"));
  EXPECT_TRUE(QFileInfo::exists(inst("data.bin")));
  EXPECT_FALSE(QFileInfo::exists(inst("defregtvx.ini")));
}

// Paths from the rules stay below their folders: an entry that climbs out fails alone, and
// nothing outside is linked, queued, moved or registered.
TEST_F(InstallRunTest, RulePathsThatLeaveTheirFolderFailAloneAndTouchNothingOutside) {
  const struct {
    const char* section;  // an existing section gets the line first, a new one is appended
    const char* line;
  } cases[] = {
      {"Atalhos", "Escape=../../../outside.txt#111"},
      {"SendTo", "Escape=../../../outside.txt"},
      {"Palm", "9=../../../../outside.txt"},
      {"Mover", "../../../outside.txt=###;1"},
      {"DLL", "1=../../../outside.txt"},
      {"WinService", "../../../outside.txt;svc=1"},
      {"Assoc", "../../../outside.txt=dxf_icon.png;1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    test::TempEnv env;
    env.isolateSystemFolders();
    state_ = {};
    QString rules = QString::fromUtf8(kRules);
    const QString header = QStringLiteral("[%1]\n").arg(QLatin1String(c.section));
    const QString line = QString::fromUtf8(c.line) + QLatin1Char('\n');
    if (rules.contains(header))
      rules.replace(header, header + line);
    else
      rules += header + line;
    writeRules({}, rules);
    prepare();
    const QString outside = Places::userDataFolder() + QStringLiteral("/../outside.txt");
    test::writeFile(outside, "mine");
    state_.chosenUsers = {};
    const InstallRunResult r = run();
    EXPECT_EQ(r.outcome, InstallOutcome::Failed);
    EXPECT_EQ(r.failures.filter("outside").size(), 1) << r.failures.join('\n').toStdString();
    EXPECT_EQ(test::readFile(outside), "mine");
    // No link, record or log line names the outside file.
    QStringList mentions;
    for (const QString& root : {Places::dataHome(), Places::configHome(), Places::homeFolder()}) {
      for (const QString& file : FilesBelow(root)) {
        if (test::readFile(file).contains("outside.txt"))
          mentions << file;
      }
    }
    EXPECT_TRUE(mentions.isEmpty()) << mentions.join('\n').toStdString();
    state_.ruleFile.reset();
  }
}

TEST_F(InstallRunTest, ANewerInstalledUninstallerIsKept) {
  for (const int year : {2030, 2010}) {
    SCOPED_TRACE(year);
    test::TempEnv env;
    env.isolateSystemFolders();
    state_ = {};
    prepare();
    test::writeFile(updateFolder() + "tvxremove", "installed");
    SetTime(updateFolder() + "tvxremove", year);
    ASSERT_EQ(run().outcome, InstallOutcome::Succeeded);
    EXPECT_EQ(test::readFile(updateFolder() + "tvxremove"),
              year == 2030 ? "installed" : "#!remove");
    EXPECT_FALSE(QFileInfo::exists(inst("tvxremove")));
    EXPECT_FALSE(log().keyExists("Files", inst("tvxremove")));
  }
}

TEST_F(InstallRunTest, ACorruptMiddleEntryFailsTheRunAndTheLogNamesExactlyWhatWasWritten) {
  std::vector<ZipItem> payload = BasePayload();
  payload.insert(payload.begin() + 8,
                 {"Help/broken.pdf", "0123456789", 0100644, std::nullopt, 0x12345678});
  prepare(false, payload);
  const InstallRunResult r = run();
  EXPECT_EQ(r.outcome, InstallOutcome::Failed);
  EXPECT_EQ(r.failures.filter("Help/broken.pdf").size(), 1) << r.failures.join('\n').toStdString();
  EXPECT_FALSE(QFileInfo::exists(inst("Help/broken.pdf")));
  EXPECT_TRUE(QFileInfo::exists(inst("a/b/c/deep.txt")));  // entries after it still came out
  expectLogNamesExactlyTheFiles();
  const IniFile l = log();
  EXPECT_TRUE(l.keyExists("Dir", "Inst"));
  EXPECT_TRUE(l.keyExists("Dados", "Nome"));
  EXPECT_EQ(text(SettingsRoot::CurrentUser, kUninstallEntry, "DisplayName"), kProductName);
}

TEST_F(InstallRunTest, ALogThatCannotBeWrittenStopsFilesFromLanding) {
  prepare();
  // Room for the first few log lines only.
  {
    test::FileSizeLimit limit(700);
    ASSERT_TRUE(limit.ok());
    const InstallRunResult r = run();
    EXPECT_EQ(r.outcome, InstallOutcome::Failed);
    EXPECT_FALSE(r.failures.filter("install log").isEmpty());
  }
  // Files deleted later may stay named (the log could not be rewritten): harmless.
  expectLogNamesExactlyTheFiles(false);
  EXPECT_FALSE(QFileInfo::exists(inst("a/b/c/deep.txt")));
}

TEST_F(InstallRunTest, NothingIsWrittenForAnUnsafePayloadOrWhileTheProductRuns) {
  prepare(false, {{"tvxdesk", "x"}, {"../escape", "bad"}});
  InstallRunResult r = run();
  EXPECT_EQ(r.outcome, InstallOutcome::Failed);
  EXPECT_FALSE(QFileInfo::exists(inst()));
  EXPECT_FALSE(QFileInfo::exists(state_.rootFolder + "/escape"));

  // Too little room: refused before the folder is made.
  prepare();
  InstallRun full(state_, {settings_, associations(), services_, dlls_});
  QString askedFor;
  full.freeBytes = [&](const QString& folder) {
    askedFor = folder;
    return qint64(10);
  };
  r = full.run();
  EXPECT_EQ(r.outcome, InstallOutcome::Failed);
  EXPECT_EQ(r.failures.filter("not enough free space").size(), 1);
  EXPECT_EQ(askedFor, inst());
  EXPECT_FALSE(QFileInfo::exists(inst()));

  // The product's window is open: asked once, the user gives up; asked again, it has closed.
  prepare();
  InstanceChannel product(QStringLiteral("TFordeskmainRunTest"));
  ASSERT_TRUE(product.listen([](const QByteArray&) { return 0u; }));
  InstallRun cancelled(state_, {settings_, associations(), services_, dlls_});
  int asked = 0;
  cancelled.askProductClosed = [&] { return ++asked > 1 ? false : true; };
  EXPECT_EQ(cancelled.run().outcome, InstallOutcome::Cancelled);
  EXPECT_EQ(asked, 2);
  EXPECT_FALSE(QFileInfo::exists(inst()));
  InstallRun waited(state_, {settings_, associations(), services_, dlls_});
  waited.askProductClosed = [&] {
    product.close();
    return true;
  };
  EXPECT_EQ(waited.run().outcome, InstallOutcome::Succeeded);
}

TEST_F(InstallRunTest, ARepeatedRunUsesTheSameRulesAndLeavesOneLog) {
  prepare();
  test::writeFile(inst("kept.txt"), "the user's");
  ASSERT_EQ(run().outcome, InstallOutcome::Succeeded);
  QStringList first = log().keys("Files");
  ASSERT_EQ(run().outcome, InstallOutcome::Succeeded);
  // The same entries; those of files the first run logged but never made come after the kept
  // ones.
  QStringList second = log().keys("Files");
  second.sort();
  first.sort();
  EXPECT_EQ(second, first);
  EXPECT_EQ(QDir(inst()).entryList({"*.ini"}), QStringList{kProductName + ".ini"});
  EXPECT_FALSE(log().keyExists("Files", inst("kept.txt")));
  EXPECT_EQ(test::readFile(inst("kept.txt")), "the user's");
}

// Every rule is checked before anything of it is logged: a log holding a path or key the
// uninstaller would refuse could never be removed.
TEST_F(InstallRunTest, RefusedRulesLeaveNothingInTheLogAndTheRemovalCompletes) {
  QString rules = QString::fromUtf8(kRules);
  rules.replace("[Ini]\n",
                "[Ini]\nFiles9=../../../outside.txt;1\nFiles8=" + env_.path("outside.txt") +
                    ";1\n"
                    "Registry8=HKEY_CURRENT_USER\\Software\\Other Vendor;0\n"
                    "Registry9=HKEY_CURRENT_USER\\Software\\Tarvix\\..\\Other Vendor;0\n");
  writeRules(".D/../../x=dxf_icon.png;1\n../../outside=dxf_icon.png;0\n", rules);
  prepare();
  const InstallRunResult r = run();
  EXPECT_EQ(r.outcome, InstallOutcome::Failed);
  EXPECT_EQ(r.failures.filter("Assoc").size(), 2) << r.failures.join('\n').toStdString();
  EXPECT_EQ(r.failures.filter("not copied").size(), 4) << r.failures.join('\n').toStdString();
  const QByteArray text = test::readFile(logPath());
  EXPECT_FALSE(text.contains("..")) << text.toStdString();
  EXPECT_FALSE(text.contains("Other Vendor")) << text.toStdString();
  EXPECT_FALSE(text.contains("outside.txt")) << text.toStdString();

  QProcess removal;
  removal.setProcessEnvironment(QProcessEnvironment::systemEnvironment());
  removal.start(QStringLiteral(TVX_DIST_DIR "/tvxremove"), {"--silent", logPath()});
  ASSERT_TRUE(removal.waitForFinished(30000));
  EXPECT_EQ(removal.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(removal.exitCode(), 0) << removal.readAllStandardError().toStdString();
  EXPECT_FALSE(QFileInfo::exists(inst()));
}

// The room asked for is what the payload adds to what the folder holds, each file in whole
// blocks of the file system: the run goes ahead at exactly that and is refused a byte short,
// and a second run over an installation asks less.
TEST_F(InstallRunTest, FreeSpaceCountsWhatTheFolderAlreadyHolds) {
  prepare();
  const qint64 block = FreeSpaceFor(inst()).blockSize;
  ASSERT_GT(block, 0);
  qint64 files = 0;
  for (const ZipItem& item : BasePayload())
    files += item.name.endsWith('/') ? 0 : 1;
  const qint64 fresh = bytesAsked();
  EXPECT_GE(fresh, files * block);
  EXPECT_EQ(fresh % block, 0);
  InstallRunResult r = runWithFree(fresh - 1);
  EXPECT_EQ(r.outcome, InstallOutcome::Failed);
  EXPECT_EQ(r.failures.filter("not enough free space").size(), 1);
  EXPECT_FALSE(QFileInfo::exists(inst()));
  r = runWithFree(fresh);
  ASSERT_EQ(r.outcome, InstallOutcome::Succeeded) << r.failures.join('\n').toStdString();

  const qint64 again = bytesAsked();
  EXPECT_LT(again, fresh);
  EXPECT_EQ(runWithFree(again - 1).failures.filter("not enough free space").size(), 1);
  r = runWithFree(again);
  EXPECT_EQ(r.outcome, InstallOutcome::Succeeded) << r.failures.join('\n').toStdString();
}

// Extraction writes every payload file into the install folder first, also those a step then
// moves elsewhere (the uninstaller into the update folder, a `Mover` file): a reinstall counts
// them in full, though a copy of each already lies where it ends up.
TEST_F(InstallRunTest, AReinstallCountsEachFileWhereItIsWrittenFirst) {
  writeRules("[Mover]\nmoved.dat=###;1\n");
  const qint64 block = FreeSpaceFor(env_.path()).blockSize;
  const QByteArray large(int(5 * block + 1), 'x');
  auto payloadWith = [](const QByteArray& moved) {
    std::vector<ZipItem> payload = BasePayload();
    for (ZipItem& item : payload) {
      if (item.name == "tvxremove")
        item.data = moved;
    }
    payload.emplace_back("moved.dat", moved);
    return payload;
  };
  prepare(false, payloadWith(large));
  ASSERT_EQ(runWithFree(qint64(1) << 40).outcome, InstallOutcome::Succeeded);
  ASSERT_EQ(test::readFile(updateFolder() + "tvxremove"), large);
  ASSERT_EQ(test::readFile(updateFolder() + "moved.dat"), large);
  ASSERT_FALSE(QFileInfo::exists(inst("tvxremove")));
  ASSERT_FALSE(QFileInfo::exists(inst("moved.dat")));

  const qint64 withLarge = bytesAsked();
  writePayload(payloadWith("small"));
  const qint64 withSmall = bytesAsked();
  // Six blocks against one, for each of the two files.
  EXPECT_EQ(withLarge - withSmall, 2 * 5 * block);
  writePayload(payloadWith(large));
  const InstallRunResult r = runWithFree(withLarge);
  EXPECT_EQ(r.outcome, InstallOutcome::Succeeded) << r.failures.join('\n').toStdString();
  EXPECT_EQ(test::readFile(updateFolder() + "tvxremove"), large);
}

// A reinstall keeps what the earlier log names and is still there: the files an update added,
// and the old copies of those this run fails to write again. The removal after it takes
// everything, whether the reinstall succeeded or failed part way.
TEST_F(InstallRunTest, AReinstallKeepsWhatTheEarlierLogNamesSoTheRemovalTakesEverything) {
  const struct {
    const char* what;
    bool damaged;  // the reinstall's payload holds a damaged entry
  } cases[] = {{"reinstalled", false}, {"failed part way", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    test::TempEnv env;
    env.isolateSystemFolders();
    state_ = {};
    prepare();
    ASSERT_EQ(run().outcome, InstallOutcome::Succeeded);
    // An update added two files, one in a folder of its own, and logged them.
    test::writeFile(inst("newfile.txt"), "added by an update");
    test::writeFile(inst("Extras/more.txt"), "added by an update");
    ASSERT_TRUE(AddFilesToInstallLog(logPath(), inst(), {"newfile.txt", "Extras/more.txt"}));

    std::vector<ZipItem> payload = BasePayload();
    if (c.damaged) {
      for (ZipItem& item : payload) {
        if (item.name == "Help/manual.pdf")
          item = {"Help/manual.pdf", "%PDF, new", 0100644, std::nullopt, 0x12345678};
      }
    }
    writePayload(payload);
    const InstallRunResult r = run();
    EXPECT_EQ(r.outcome, c.damaged ? InstallOutcome::Failed : InstallOutcome::Succeeded)
        << r.failures.join('\n').toStdString();
    const IniFile l = log();
    for (const char* kept : {"newfile.txt", "Extras/more.txt", "Help/manual.pdf", "tvxdesk"})
      EXPECT_EQ(l.readString("Files", inst(kept), {}), "1") << kept;
    const auto folders = l.entries("Dir");
    EXPECT_TRUE(std::any_of(folders.begin(), folders.end(),
                            [&](const auto& e) { return e.second == inst("Extras/"); }));
    EXPECT_EQ(test::readFile(inst("Help/manual.pdf")), "%PDF");  // the old copy, not rewritten
    expectLogNamesExactlyTheFiles();

    EXPECT_EQ(removeSilently(), 0);
    EXPECT_FALSE(QFileInfo::exists(inst()));
  }
}

// What an earlier log names that no removal acts on (a file outside the installation's folders,
// a settings key of another vendor) is not kept by a reinstall: the removal after it finishes,
// and leaves what it does not own alone.
TEST_F(InstallRunTest, AReinstallKeepsNothingOfTheEarlierLogThatTheRemovalCannotTake) {
  const struct {
    const char* what;
    const char* section;
    std::function<QString(const test::TempEnv&)> key;
  } cases[] = {
      {"a file elsewhere", "Files", [](const auto& env) { return env.path("some/where/c2"); }},
      {"a file in the install folder's parent", "Files",
       [](const auto&) { return Places::userDataFolder() + "/c2"; }},
      {"a library elsewhere", "Dlls", [](const auto& env) { return env.path("some/where/c2.so"); }},
      {"another vendor's settings key", "Registry",
       [](const auto&) { return QStringLiteral("HKEY_CURRENT_USER\\Software\\Other\\c2"); }},
  };
  for (const auto& cs : cases) {
    SCOPED_TRACE(cs.what);
    test::TempEnv env;
    env.isolateSystemFolders();
    state_ = {};
    prepare();
    const struct {
      const char* section;
      QString key;
    } c{cs.section, cs.key(env)};
    ASSERT_EQ(run().outcome, InstallOutcome::Succeeded);
    if (c.key.startsWith('/'))
      test::writeFile(c.key, "not the installation's");
    else
      ASSERT_EQ(settings_.writeText(SettingsRoot::CurrentUser, "Software\\Other\\c2", "v", "x"),
                SettingsStatus::Ok);
    {
      IniFile earlier(logPath(), IniEncoding::Utf8);
      ASSERT_EQ(earlier.writeString(c.section, c.key, c.key.startsWith('/') ? "1" : "0"),
                IniStatus::Ok);
      ASSERT_EQ(earlier.save(), IniStatus::Ok);
    }
    const InstallRunResult r = run();
    EXPECT_EQ(r.outcome, InstallOutcome::Succeeded) << r.failures.join('\n').toStdString();
    EXPECT_FALSE(log().keyExists(c.section, c.key));

    EXPECT_EQ(removeSilently(), 0);
    EXPECT_FALSE(QFileInfo::exists(inst()));
    if (c.key.startsWith('/'))
      EXPECT_EQ(test::readFile(c.key), "not the installation's");
    else
      EXPECT_EQ(text(SettingsRoot::CurrentUser, "Software\\Other\\c2", "v"), "x");
  }
}

// A reinstall into another program group replaces the earlier submenu: its levels, merge file
// and entries go and leave the log; a level the new menu or another menu still nests stays.
TEST_F(InstallRunTest, AReinstallIntoAnotherGroupReplacesTheEarlierSubmenu) {
  const struct {
    const char* what;
    const char* group;
    bool otherMenuNestsParent;  // another product's merge file nests "Tarvix"
    QStringList kept;           // of the earlier submenu's levels
    bool machine = false;
  } cases[] = {
      {"the same group", "Tarvix", false, {"Tarvix", "Tarvix\\" + QString(kProductName)}},
      {"another group", "Other", false, {}},
      {"another group, the machine's menus", "Other", false, {}, true},
      {"another group under the same parent", "Tarvix\\Sub", false, {"Tarvix"}},
      {"another group, the parent nested by another menu", "Other", true, {"Tarvix"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    test::TempEnv env;
    env.isolateSystemFolders();
    state_ = {};
    prepare(c.machine);
    const DesktopPlaces places = associations().places();
    // The levels, the merge file and one entry of the submenu of `group`.
    const auto submenu = [&](const QString& group) {
      const QString path = group + "\\" + kProductName;
      QStringList levels, files;
      QString level;
      for (const QString& part : path.split('\\')) {
        level += "\\" + part;
        levels << level.mid(1);
        files << places.desktopDirectories() + "/" + MenuFileId(level, ".directory");
      }
      files << places.mergedMenus() + "/" + MenuFileId("\\" + path, ".menu");
      files << places.applications() + "/" + MenuFileId(path + "\\Manual", ".desktop");
      return std::make_pair(levels, files);
    };
    ASSERT_EQ(run().outcome, InstallOutcome::Succeeded);
    const auto [earlierLevels, earlierFiles] = submenu("Tarvix");
    for (const QString& file : earlierFiles)
      ASSERT_TRUE(QFileInfo::exists(file)) << file.toStdString();
    const QString otherMenu = places.mergedMenus() + "/tarvix-tarvix-other-product.menu";
    if (c.otherMenuNestsParent)
      test::writeFile(otherMenu,
                      "<Menu><Name>Applications</Name><Menu><Name>tarvix-tarvix</Name>"
                      "<Directory>tarvix-tarvix.directory</Directory></Menu></Menu>\n");

    state_.groupName = c.group;
    const InstallRunResult r = run();
    ASSERT_EQ(r.outcome, InstallOutcome::Succeeded) << r.failures.join('\n').toStdString();
    const IniFile l = log();
    const auto logged = [&](const QString& file) {
      return l.keyExists(file.endsWith(".desktop") ? "Atalho" : "Files", file);
    };
    const auto [newLevels, newFiles] = submenu(c.group);
    for (const QString& file : newFiles) {
      EXPECT_TRUE(QFileInfo::exists(file)) << file.toStdString();
      EXPECT_TRUE(logged(file)) << file.toStdString();
    }
    for (qsizetype i = 0; i < earlierFiles.size(); ++i) {
      const QString& file = earlierFiles[i];
      if (newFiles.contains(file))
        continue;
      const bool kept = i < earlierLevels.size() && c.kept.contains(earlierLevels[i]);
      EXPECT_EQ(QFileInfo::exists(file), kept) << file.toStdString();
      EXPECT_FALSE(logged(file)) << file.toStdString();
    }

    EXPECT_EQ(removeSilently(), 0);
    for (const QString& file : newFiles)
      EXPECT_FALSE(QFileInfo::exists(file)) << file.toStdString();
    if (c.otherMenuNestsParent) {
      EXPECT_TRUE(QFileInfo::exists(otherMenu));
      EXPECT_TRUE(QFileInfo::exists(earlierFiles.first()));
    }
  }
}

// A payload name the log could not tell from a file kept from the earlier log (an update's) is
// refused as two such names in the payload are: nothing is written and the earlier log stays.
TEST_F(InstallRunTest, APayloadNameDifferingOnlyInCaseFromAKeptFileIsRefusedWhole) {
  prepare();
  ASSERT_EQ(run().outcome, InstallOutcome::Succeeded);
  test::writeFile(inst("Extras/More.txt"), "added by an update");
  ASSERT_TRUE(AddFilesToInstallLog(logPath(), inst(), {"Extras/More.txt"}));
  std::vector<ZipItem> payload = BasePayload();
  payload.emplace_back("extras/more.txt", "the payload's");
  writePayload(payload);
  const test::FolderSnapshot before = test::Snapshot(env_.path());
  const InstallRunResult r = run();
  EXPECT_EQ(r.outcome, InstallOutcome::Failed);
  EXPECT_EQ(r.failures,
            QStringList{"the payload cannot be installed: names that differ only in letter "
                        "case: " +
                        inst("extras/more.txt") + ", " + inst("Extras/More.txt")});
  EXPECT_EQ(test::Snapshot(env_.path()), before);
}

// An earlier log the run cannot read could name files it would then lose track of: the run
// stops before it writes anything, naming the log.
TEST_F(InstallRunTest, AnEarlierLogThatCannotBeReadStopsTheRunWithNothingWritten) {
  const struct {
    const char* what;
    std::function<bool(const QString& path)> make;
  } cases[] = {
      {"a folder at its name", [](const QString& p) { return QDir().mkpath(p + "/inside"); }},
      {"larger than the installer reads",
       [](const QString& p) {
         QFile f(p);
         return f.open(QIODevice::WriteOnly) && f.resize(InstallLog::kMaxSize + 1);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    test::TempEnv env;
    env.isolateSystemFolders();
    state_ = {};
    prepare();
    test::writeFile(inst("tvxdesk"), "the installed program");
    ASSERT_TRUE(c.make(logPath()));
    const test::FolderSnapshot before = test::Snapshot(state_.rootFolder);
    const InstallRunResult r = run();
    EXPECT_EQ(r.outcome, InstallOutcome::Failed);
    EXPECT_EQ(r.failures, QStringList{"the earlier install log cannot be read: " + logPath()});
    EXPECT_EQ(test::Snapshot(state_.rootFolder), before);
  }
}

// A payload is refused whole when it holds a name the install folder keeps (the updater's work
// folder and lock, the install log) or two names the log could not tell apart.
TEST_F(InstallRunTest, PayloadsWithNamesTheFolderKeepsOrTheLogConfusesAreRefusedWhole) {
  const struct {
    const char* what;
    QByteArray name;
  } cases[] = {
      {"the lock file", ".tvxupdate.lock"},
      {"the updater's work folder", ".tvxupdate/staged"},
      {"the log", "Tarvix CAD for Palm.ini"},
      {"the log in other letters", "tarvix cad for palm.INI"},
      {"a name differing only in case", "TVXDESK"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    test::TempEnv env;
    env.isolateSystemFolders();
    state_ = {};
    std::vector<ZipItem> payload = BasePayload();
    payload.emplace_back(c.name, "planted");
    prepare(false, payload);
    const InstallRunResult r = run();
    EXPECT_EQ(r.outcome, InstallOutcome::Failed);
    ASSERT_EQ(r.failures.size(), 1);
    EXPECT_TRUE(r.failures[0].startsWith("the payload cannot be installed: "))
        << r.failures[0].toStdString();
    EXPECT_FALSE(QFileInfo::exists(inst()));
  }
}

// The install folder and the update folder are made by the run itself, or judged as they stand
// through the descriptor it then uses: one that another user owns or could change, on the way
// or at the end, refuses the run before anything is written.
TEST_F(InstallRunTest, FoldersAnotherUserOwnsOrCanChangeAreRefusedWithNothingWritten) {
  if (::geteuid() != 0)
    GTEST_SKIP() << "needs root to make another user's folders";
  constexpr uid_t kOther = 65534;
  struct Fault {
    const char* what;
    uid_t owner;
    gid_t group;
    mode_t mode;
    const char* says;
  };
  const Fault faults[] = {
      {"owned by another user", kOther, 0, 0755, "belong to another user"},
      {"writable by all", 0, 0, 0777, "writable by other users"},
      {"writable by another group", 0, kOther, 0775, "writable by other users"},
  };
  enum Level { kInstallFolder, kItsParent, kUpdateFolder };
  const char* const levelNames[] = {"install folder", "its parent", "update folder"};
  for (const Fault& f : faults) {
    for (const Level level : {kInstallFolder, kItsParent, kUpdateFolder}) {
      SCOPED_TRACE(std::string(f.what) + ", " + levelNames[level]);
      test::TempEnv env;
      env.isolateSystemFolders();
      state_ = {};
      prepare(true);
      const QString parent = QFileInfo(WithoutTrailingSlash(inst())).absolutePath();
      const QString faulty = level == kInstallFolder ? inst()
                             : level == kItsParent   ? parent
                                                     : updateFolder();
      ASSERT_TRUE(QDir().mkpath(faulty));
      const QByteArray path = QFile::encodeName(WithoutTrailingSlash(faulty));
      ASSERT_EQ(::chown(path.constData(), f.owner, f.group), 0);
      ASSERT_EQ(::chmod(path.constData(), f.mode), 0);
      const test::FolderSnapshot before = test::Snapshot(env.path());
      const InstallRunResult r = run();
      EXPECT_EQ(r.outcome, InstallOutcome::FolderRefused);
      EXPECT_TRUE(r.failures.join('\n').contains(f.says)) << r.failures.join('\n').toStdString();
      EXPECT_EQ(test::Snapshot(env.path()), before);
    }
  }
}

// The update folder is judged again once the install folder is made: one refused then (here a
// link of root's that leads through the new install folder to another user's folder, which
// could not be seen before that folder existed) refuses the run, and every folder the run made
// goes again.
TEST_F(InstallRunTest, AnUpdateFolderRefusedAfterTheInstallFolderWasMadeLeavesNoFolderMade) {
  if (::geteuid() != 0)
    GTEST_SKIP() << "needs root to make another user's folder";
  prepare(true);
  state_.installFolder = state_.rootFolder + QStringLiteral("/a/b/") + kProductName + u'/';
  ASSERT_TRUE(QDir().mkpath(state_.rootFolder + "/theirs"));
  ASSERT_EQ(::chown(QFile::encodeName(state_.rootFolder + "/theirs").constData(), 65534, 65534), 0);
  ASSERT_TRUE(QFile::link("a/../theirs", state_.rootFolder + "/hop"));
  settings_.writeText(SettingsRoot::CurrentUser, "Software\\Tarvix\\Update",
                      QStringLiteral("Diret\u00f3rio"), state_.rootFolder + "/hop/Update");
  const test::FolderSnapshot before = test::Snapshot(env_.path());
  const InstallRunResult r = run();
  EXPECT_EQ(r.outcome, InstallOutcome::FolderRefused);
  EXPECT_TRUE(r.failures.join('\n').contains("belong to another user"))
      << r.failures.join('\n').toStdString();
  EXPECT_FALSE(QFileInfo::exists(state_.rootFolder + "/a"));
  EXPECT_EQ(test::Snapshot(env_.path()), before);
}

}  // namespace
}  // namespace tvx::setup
