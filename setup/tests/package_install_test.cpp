// The real package, build/package/tvxsetup, installing unattended into temporary homes: as
// root for the machine and for one user, then used, installed again and removed.
#include "setup/tests/package_test.h"

#include <gtest/gtest.h>

#include "maintenance/update/tests/folder_snapshot.h"
#include "platform/associations.h"
#include "platform/desktop_places.h"
#include "platform/freedesktop_tools.h"
#include "platform/handheld_sync.h"
#include "platform/ini_file.h"
#include "platform/instance_channel.h"
#include "platform/places.h"
#include "platform/tests/http_test_server.h"
#include "platform/tests/test_env.h"
#include "setup/common/install_log.h"
#include "ui/texts.h"

#include <QDirIterator>
#include <QImage>
#include <QRegularExpression>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <iostream>
#include <iterator>
#include <set>

namespace tvx::setup {
namespace {

using test::Sandbox;

const QString kDist = QStringLiteral(TVX_DIST_DIR);
const QString kProductKey = QStringLiteral("Software\\Tarvix\\Tarvix CAD for Palm");
const QString kUninstallKey =
    QStringLiteral("Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Tarvix CAD for Palm");

QString NoSlash(QString path) {
  while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
    path.chop(1);
  return path;
}

// Where one installation went.
struct Installed {
  QString folder;  // install folder, no trailing "/"
  QString update;
  QString log;
  SettingsRoot root = SettingsRoot::CurrentUser;
};

// Paths added or changed since `before`.
std::set<std::string> ChangedPaths(const test::FolderSnapshot& before,
                                   const test::FolderSnapshot& after) {
  std::set<std::string> changed;
  for (const auto& [path, content] : after) {
    if (!before.count(path) || before.at(path) != content)
      changed.insert(path);
  }
  return changed;
}

// What removing the family's last product leaves, exactly: the standard folders the install
// made for its entries (now empty). The chosen folder's parent, which the install made, goes.
std::set<std::string> FamilyLeftovers() {
  return {"home/.local/share/applications", "home/Desktop"};
}

struct InstallCase {
  const char* name;
  bool machine;
  const char* language;
  const char* languageFile;  // the payload's file that becomes instlng.lce
  bool chosenFolder;         // --folder below the sandbox, else the default folder
};

class PackageTest : public test::PackageFixture {
 protected:
  // Two handheld users and a running sync manager, as the HotSync software records them.
  void FakeSyncManager(const Sandbox& box) {
    SettingsStore store;
    const QString core = QString::fromLatin1(HandheldSync::kCoreKey);
    store.writeText(SettingsRoot::CurrentUser, core, "Path", box.path("palm"));
    store.writeText(SettingsRoot::CurrentUser, core, "UserCount", "2");
    store.writeText(SettingsRoot::CurrentUser, core, "User0", "Handheld1");
    store.writeText(SettingsRoot::CurrentUser, core, "User1", "Handheld2");
    sync_ = std::make_unique<InstanceChannel>(QString::fromLatin1(HandheldSync::kManagerClass));
    ASSERT_TRUE(sync_->listen([](const QByteArray&) { return 0u; }));
  }

  Installed Install(const Sandbox& box, const InstallCase& c, const QStringList& extra = {}) {
    Installed i;
    QStringList args{"--unattended", "--language", QString::fromUtf8(c.language)};
    const QString rootFolder =
        c.machine ? box.path("opt/tarvix") : box.path("home/.local/share/tarvix");
    i.folder = rootFolder + "/" + test::kProduct;
    if (c.chosenFolder) {
      i.folder = box.path("prefix/") + test::kProduct;
      args << "--folder" << i.folder;
    }
    i.update = rootFolder + "/Update";
    i.log = i.folder + "/" + test::kProduct + ".ini";
    i.root = c.machine ? SettingsRoot::LocalMachine : SettingsRoot::CurrentUser;
    const test::ProcessResult r = Sandbox::Run(test::kPackage, args + extra);
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    return i;
  }

  std::unique_ptr<InstanceChannel> sync_;
};

class PackageInstall : public PackageTest, public ::testing::WithParamInterface<InstallCase> {};

// Every payload entry in the install folder as stored, but the rules and the installer's
// language files, which go, and tvxremove, which goes to the update folder.
void ExpectPayloadInstalled(const Installed& i) {
  const ZipListing payload = ListZip(test::kPackage);
  ASSERT_EQ(payload.status, ZipStatus::Ok) << payload.problem.toStdString();
  const QRegularExpression installerTexts(QStringLiteral("^instrec.*\\.lce$"),
                                          QRegularExpression::CaseInsensitiveOption);
  int checked = 0;
  for (const ZipListEntry& e : payload.entries) {
    if (e.type != ZipEntryType::File)
      continue;
    SCOPED_TRACE(e.name.toStdString());
    QString at = i.folder + "/" + e.name;
    if (e.name == "defregtvx.ini" || installerTexts.match(e.name).hasMatch()) {
      EXPECT_FALSE(QFileInfo::exists(at));
      continue;
    }
    if (e.name == "tvxremove") {
      EXPECT_FALSE(QFileInfo::exists(at));
      at = i.update + "/tvxremove";
    }
    struct stat st {};
    ASSERT_EQ(::lstat(QFile::encodeName(at).constData(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_mode & 07777, (e.mode & 0111) ? 0755u : 0644u);
    EXPECT_EQ(st.st_mtim.tv_sec, e.mtime);
    EXPECT_EQ(st.st_size, e.size);
    EXPECT_TRUE(test::ReadAll(at) == test::ReadAll(kDist + "/" + e.name));
    ++checked;
  }
  EXPECT_GT(checked, 100);
  const QStringList leftovers{"defregtvx.ini", "instrec*.lce", "InstRec*.lce", "InstrecPT.lce"};
  for (const QString& folder : {i.folder, i.update})
    EXPECT_TRUE(QDir(folder).entryList(leftovers, QDir::Files).isEmpty()) << folder.toStdString();
}

void ExpectSettings(const Installed& i, bool machine) {
  // Root's install keeps what goes to the user's root in the machine's settings too.
  const SettingsStore s = machine ? SettingsStore::forTheMachine() : SettingsStore();
  auto text = [&](SettingsRoot root, const QString& key, const char* name) {
    return s.readText(root, key, QString::fromUtf8(name)).value_or("<missing>");
  };
  EXPECT_EQ(NoSlash(text(i.root, kProductKey, "Diretório")), i.folder);
  EXPECT_EQ(NoSlash(text(SettingsRoot::CurrentUser, kProductKey, "Diretório")), i.folder);
  EXPECT_EQ(text(i.root, kProductKey, "Versão"), TVX_PRODUCT_VERSION);
  EXPECT_EQ(text(i.root, kProductKey, "CodProduto"), "3");
  EXPECT_EQ(text(i.root, kProductKey, "INIFile"), test::kProduct);
  EXPECT_EQ(text(i.root, kProductKey, "Class"), "TFordeskmain");
  EXPECT_EQ(text(i.root, kProductKey, "PalmUsers"), "Handheld1;Handheld2;");
  EXPECT_EQ(s.readBinary32(SettingsRoot::CurrentUser, kProductKey, "HKEY"),
            machine ? 0x80000002u : 0x80000001u);
  for (SettingsRoot root : {SettingsRoot::CurrentUser, i.root})
    EXPECT_EQ(NoSlash(text(root, "Software\\Tarvix\\Update", "Diretório")), i.update);
  const std::optional<QString> next =
      s.readText(SettingsRoot::CurrentUser, "Software\\Tarvix\\Update", "Prox");
  if (next) {  // written with an updater file; never in the system's date format
    EXPECT_TRUE(QRegularExpression("^\\d{4}-\\d{2}-\\d{2}$").match(*next).hasMatch());
  }
  EXPECT_EQ(text(i.root, kUninstallKey, "DisplayName"), test::kProduct);
  EXPECT_EQ(text(i.root, kUninstallKey, "UninstallString"),
            QString("\"%1/tvxremove\" \"%2\"").arg(i.update, i.log));
}

// The handheld files went to both users' queues.
void ExpectQueued(const Sandbox& box) {
  for (const char* user : {"Handheld1", "Handheld2"}) {
    for (const char* file : {"Sample.dxf.pdb", "DbCategorias.pdb", "DbProjCat.pdb"}) {
      const QString queued = box.path(QString("palm/%1/Install/%2").arg(user, file));
      EXPECT_TRUE(test::ReadAll(queued) == test::ReadAll(kDist + "/Palm Files/" + file))
          << queued.toStdString();
    }
  }
}

void ExpectLog(const Installed& i) {
  const IniFile log(i.log, IniEncoding::Utf8, InstallLog::kMaxSize);
  ASSERT_EQ(log.loadStatus(), IniStatus::Ok);
  EXPECT_EQ(log.sections(), (QStringList{"Files", "Atalho", "Registry", "Palm", "Dir", "Dados"}));
  EXPECT_EQ(log.readString("Dados", "Nome", ""), test::kProduct);
  EXPECT_EQ(log.readString("Dados", QString::fromUtf8("Versão"), ""), TVX_PRODUCT_VERSION);
  for (const QString& file : log.keys("Files"))
    EXPECT_TRUE(QFileInfo(file).isFile()) << file.toStdString();

  // [Dir]: every folder below the install folder, then the one above it that the install made
  // (no sandbox holds it before), deepest first, then the special ones.
  std::set<QString> expected{QFileInfo(i.folder).path()};
  for (const QString& file : log.keys("Files")) {
    for (QString f = QFileInfo(file).path(); f.startsWith(i.folder + "/"); f = QFileInfo(f).path())
      expected.insert(f);
  }
  std::set<QString> listed;
  int lastDepth = 1000;
  for (const QString& key : log.keys("Dir")) {
    const QString folder = NoSlash(log.readString("Dir", key, ""));
    if (key == "Inst") {
      EXPECT_EQ(folder, i.folder);
    } else if (key == "Palm") {
      EXPECT_EQ(folder, i.folder + "/Palm Files");
    } else {
      const int depth = folder.count(QLatin1Char('/'));
      EXPECT_LE(depth, lastDepth) << folder.toStdString();
      lastDepth = depth;
      listed.insert(folder);
    }
  }
  EXPECT_EQ(listed, expected);
  EXPECT_TRUE(log.keyExists("Dir", "Inst"));
  EXPECT_TRUE(log.keyExists("Dir", "Palm"));
  EXPECT_EQ(log.keys("Palm").size(), 3);
}

QString EntryValue(const QString& file, const QString& key) {
  for (const QByteArray& line : test::ReadAll(file).split('\n'))
    if (line.startsWith(key.toUtf8() + "="))
      return QString::fromUtf8(line.mid(key.size() + 1));
  return {};
}

// Runs a freedesktop tool in this environment; its standard output, trimmed.
QString Ask(const QString& tool, const QStringList& args) {
  const test::ProcessResult r = Sandbox::Run(tool, args);
  EXPECT_EQ(r.code, 0) << tool.toStdString() << " " << args.join(' ').toStdString() << ": "
                       << r.err.toStdString();
  return r.out.trimmed();
}

// Each desktop entry written (places, group, Send To, handlers) passes the freedesktop checker
// and shows an icon in a category; the group is a submenu holding the program, the manuals,
// the updater and the uninstaller; the desktop's own tools find our handler for drawings.
void ExpectDesktopEntries(const Installed& i, bool machine) {
  const DesktopPlaces places = machine ? DesktopPlaces::forMachine() : DesktopPlaces::forUser();
  const IniFile log(i.log, IniEncoding::Utf8, InstallLog::kMaxSize);
  QStringList entries = log.keys("Atalho");
  for (const QString& file : log.keys("Files")) {
    if (file.endsWith(".desktop"))
      entries << file;
  }
  // The desktop (a user's only), the menu, six group entries and Send To; three handlers.
  EXPECT_EQ(log.keys("Atalho").size(), machine ? 8 : 9);
  EXPECT_EQ(entries.size(), machine ? 11 : 12);
  EXPECT_EQ(std::count_if(entries.cbegin(), entries.cend(),
                          [](const QString& e) {
                            const QByteArray text = test::ReadAll(e);
                            return text.contains("MimeType=") && text.contains("NoDisplay=true");
                          }),
            4)
      << "Send To and the three handlers offer the program for drawings";
  for (const QString& entry : entries) {
    SCOPED_TRACE(entry.toStdString());
    ASSERT_TRUE(QFileInfo(entry).isFile());
    EXPECT_TRUE(entry.startsWith(places.applications() + "/") ||
                (!machine && entry.startsWith(Places::desktopFolder() + "/")));
    const test::ProcessResult v = Sandbox::Run("desktop-file-validate", {entry});
    EXPECT_EQ(v.code, 0) << v.out.toStdString() << v.err.toStdString();
    EXPECT_FALSE(v.out.contains("error:")) << v.out.toStdString();
    EXPECT_FALSE(EntryValue(entry, "Icon").isEmpty());
    EXPECT_FALSE(EntryValue(entry, "Categories").isEmpty());
  }

  // The submenu: its directory files and the merge file naming its entries.
  const QString merge = places.mergedMenus() + "/tarvix-tarvix-tarvix-cad-for-palm.menu";
  const QByteArray menu = test::ReadAll(merge);
  EXPECT_TRUE(menu.contains("<Directory>tarvix-tarvix-tarvix-cad-for-palm.directory</Directory>"))
      << menu.toStdString();
  QStringList names;
  for (const QByteArray& line : menu.split('\n')) {
    const QByteArray t = line.trimmed();
    if (t.startsWith("<Filename>"))
      names << EntryValue(places.applications() + "/" + QString::fromUtf8(t.mid(10, t.size() - 21)),
                          "Name");
  }
  names.sort();
  EXPECT_EQ(names,
            (QStringList{"Tarvix CAD for Palm - Desktop", "Tarvix CAD for Palm - Manual (English)",
                         "Tarvix CAD for Palm - Manual (Español)",
                         "Tarvix CAD for Palm - Manual (Português)",
                         "Uninstall Tarvix CAD for Palm", "Update Tarvix CAD for Palm"}));
  for (const char* directory :
       {"tarvix-tarvix.directory", "tarvix-tarvix-tarvix-cad-for-palm.directory"}) {
    const QString file = places.desktopDirectories() + "/" + directory;
    EXPECT_EQ(Sandbox::Run("desktop-file-validate", {file}).code, 0) << directory;
    EXPECT_EQ(log.readString("Files", file, ""), "1") << directory;
  }
  EXPECT_EQ(log.readString("Files", merge, ""), "1");

  // Icons in the theme; the drawing types known with their icons.
  for (const char* icon : {"apps/tarvix-tvxdesk.png", "mimetypes/tarvix-dxf.png"})
    for (const int size : FreedesktopTools::iconSizes())
      EXPECT_EQ(QImage(places.iconTheme() + QString("/%1x%1/").arg(size) + icon).size(),
                QSize(size, size))
          << icon << size;
  const QString drawing = Places::homeFolder() + "/../plan.dxf";
  test::WriteAll(drawing, "  0\nSECTION\n  2\nHEADER\n  0\nENDSEC\n  0\nEOF\n");
  const QString type = Ask("xdg-mime", {"query", "filetype", drawing});
  EXPECT_EQ(type, "image/vnd.dxf");
  EXPECT_EQ(Ask("xdg-mime", {"query", "default", type}), Associations::handlerId("dxf"));
  EXPECT_TRUE(test::ReadAll(places.mimeFolder() + "/icons").contains("image/vnd.dxf:tarvix-dxf"));
  QFile::remove(drawing);

  const IniFile defaults(places.mimeDefaults(), IniEncoding::Utf8);
  for (const char* ext : {"dwg", "dxf", "dwt"}) {
    SCOPED_TRACE(ext);
    const QString handler =
        defaults.readString("Default Applications", Associations::mimeTypeOf(ext), "");
    EXPECT_TRUE(handler.contains(Associations::handlerId(ext))) << handler.toStdString();
  }
}

TEST_P(PackageInstall, InstallsEveryEntryAndRecordsIt) {
  const InstallCase& c = GetParam();
  Sandbox box(c.machine);
  FakeSyncManager(box);
  const Installed i = Install(box, c);
  ASSERT_TRUE(QFileInfo::exists(i.log)) << i.log.toStdString();

  ExpectPayloadInstalled(i);
  const QByteArray texts = test::ReadAll(kDist + "/" + c.languageFile);
  EXPECT_FALSE(texts.isEmpty());
  for (const QString& folder : {i.folder, i.update})
    EXPECT_TRUE(test::ReadAll(folder + "/instlng.lce") == texts) << folder.toStdString();
  ExpectSettings(i, c.machine);
  ExpectQueued(box);
  ExpectLog(i);
  ExpectDesktopEntries(i, c.machine);
  EXPECT_TRUE(QDir(box.path("tmp"))
                  .isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot));
}

INSTANTIATE_TEST_SUITE_P(
    Roots, PackageInstall,
    ::testing::Values(InstallCase{"Machine", true, "English", "InstRecENG.lce", false},
                      InstallCase{"User", false, "Português", "InstrecPT.lce", true}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tvx::setup

namespace tvx::setup {
namespace {

const InstallCase kUserInstall{"User", false, "English", "InstRecENG.lce", true};

TEST_F(PackageTest, ASecondInstallLeavesOneLog) {
  Sandbox box(false);
  const Installed first = Install(box, kUserInstall, {"--users", "none"});
  const QStringList logged =
      IniFile(first.log, IniEncoding::Utf8, InstallLog::kMaxSize).keys("Files");
  const Installed second = Install(box, kUserInstall, {"--users", "none"});
  EXPECT_EQ(QDir(second.folder).entryList({"*.ini"}, QDir::Files),
            QStringList{test::kProduct + ".ini"});
  const IniFile log(second.log, IniEncoding::Utf8, InstallLog::kMaxSize);
  EXPECT_EQ(log.keys("Files"), logged);
  EXPECT_EQ(log.sections().count("Files"), 1);
  EXPECT_EQ(QDir(box.path("tmp")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
            QStringList{});
}

// An installer killed between locking a new folder and writing its log leaves the lock file
// there alone: the next install takes it over, and the removal leaves nothing of the folder.
TEST_F(PackageTest, ALockFileLeftByAKilledInstallerIsTakenOverAndGoesWithTheFolder) {
  Sandbox box(false);
  const QString lockFile = box.path("prefix/") + test::kProduct + "/.tvxupdate.lock";
  ASSERT_TRUE(test::WriteAll(lockFile, {}));
  ASSERT_EQ(::chmod(QFile::encodeName(lockFile).constData(), 0600), 0);
  const Installed i = Install(box, kUserInstall, {"--users", "none"});
  EXPECT_TRUE(QFileInfo(i.log).isFile());
  EXPECT_FALSE(QFileInfo::exists(lockFile));
  const test::ProcessResult r = Sandbox::Run(i.update + "/tvxremove", {"--silent", i.log});
  EXPECT_EQ(r.code, 0) << r.err.toStdString();
  EXPECT_FALSE(QFileInfo::exists(i.folder));
}

TEST_F(PackageTest, TheInstalledDesktopConvertsADrawing) {
  Sandbox box(false);
  const Installed i = Install(box, kUserInstall, {"--users", "none"});
  const QString drawing = box.path("drawings/plate.dxf");
  QDir().mkpath(box.path("drawings"));
  ASSERT_TRUE(QFile::copy(QStringLiteral(TVX_SOURCE_DIR "/desktop/tests/data/plate.dxf"), drawing));
  // Named on the command line, the drawing is converted once the window is up.
  QProcess desk;
  desk.setProcessEnvironment(QProcessEnvironment::systemEnvironment());
  desk.start(i.folder + "/tvxdesk", {drawing});
  ASSERT_TRUE(desk.waitForStarted(10000));
  const QString table = Places::defaultFolder() + "/Install/plate.dxf.pdb";
  const bool converted = QTest::qWaitFor([&] { return QFileInfo(table).size() > 78; }, 15000);
  desk.kill();
  desk.waitForFinished(5000);
  ASSERT_TRUE(converted) << QString::fromLocal8Bit(desk.readAllStandardError()).toStdString();
  EXPECT_EQ(test::ReadAll(table).mid(60, 8), "DATACADv");
}

// Removed by the uninstaller the install registered: everything the install made goes; what
// the product family keeps and the user's own data stay, the data going only when asked.
TEST_F(PackageTest, TheUninstallerRemovesWhatTheInstallMade) {
  Sandbox box(false);
  const QString drawing = Places::defaultFolder() + "/Install/house.dxf.pdb";
  const QString sideFile = Places::simfileFolder() + "/CAD/house.dxf.csx";
  ASSERT_TRUE(test::WriteAll(drawing, "pdb") && test::WriteAll(sideFile, "csx"));
  const QString deskKey = QString::fromLatin1(kSettingsKey) + "\\Options";
  SettingsStore settings;
  settings.writeText(SettingsRoot::CurrentUser, deskKey, "Language", "English");
  const QString settingsFile = settings.fileOf(SettingsRoot::CurrentUser);
  auto snapshot = [&] {
    auto s = test::Snapshot(box.root());
    s.erase(QDir(box.root()).relativeFilePath(settingsFile).toStdString());
    return s;
  };
  const auto before = snapshot();

  for (const bool userDataToo : {false, true}) {
    SCOPED_TRACE(userDataToo ? "with the user's data" : "without the user's data");
    const Installed i = Install(box, kUserInstall, {"--users", "none"});
    QStringList args{"--silent"};
    if (userDataToo)
      args << "--remove-user-data";
    const test::ProcessResult r = Sandbox::Run(i.update + "/tvxremove", args << i.log);
    EXPECT_EQ(r.code, 0) << r.err.toStdString();

    const auto after = snapshot();
    EXPECT_EQ(ChangedPaths(before, after), FamilyLeftovers());
    std::set<std::string> gone;
    for (const auto& [path, content] : before) {
      if (!after.count(path))
        gone.insert(path);
    }
    if (!userDataToo) {
      EXPECT_TRUE(gone.empty());
      EXPECT_TRUE(settings.keyExists(SettingsRoot::CurrentUser, deskKey));
    } else {
      EXPECT_FALSE(QFileInfo::exists(drawing));
      EXPECT_FALSE(QFileInfo::exists(sideFile));
      EXPECT_FALSE(settings.keyExists(SettingsRoot::CurrentUser, deskKey));
    }
    EXPECT_FALSE(settings.keyExists(SettingsRoot::CurrentUser, kProductKey));
    EXPECT_FALSE(settings.keyExists(SettingsRoot::CurrentUser, kUninstallKey));
    // The family's last product takes its update folder and keys along.
    EXPECT_FALSE(settings.keyExists(SettingsRoot::CurrentUser, "Software\\Tarvix\\Update"));
    // The user's settings keys, exactly: the desktop's unless removed, nothing else.
    QStringList keys;
    for (const QByteArray& line : test::ReadAll(settingsFile).split('\n')) {
      if (line.startsWith('['))
        keys << QString::fromUtf8(line.mid(1, line.size() - 2));
    }
    QStringList expectedKeys;
    if (!userDataToo)
      expectedKeys << "Software"
                   << "Software\\Tarvix"
                   << "Software\\Tarvix\\Tarvix CAD" << deskKey;
    EXPECT_EQ(keys, expectedKeys) << keys.join(" | ").toStdString();
    EXPECT_FALSE(test::ReadAll(Places::configHome() + "/mimeapps.list").contains("tarvix"));
    for (const char* key : {".DWG", "DWGfile", ".DXF", "DXFfile", ".DWT", "DWTfile"})
      EXPECT_FALSE(settings.keyExists(SettingsRoot::ClassesRoot, key)) << key;
  }
}

// A folder reached through a link is installed at its real path, and the log names only real
// paths, so the uninstaller removes it whole: a link higher up the folder, and /proc/self/cwd,
// for a user and (as root) for the machine.
TEST_F(PackageTest, AFolderReachedThroughALinkIsInstalledAtItsRealPathAndRemovedWhole) {
  for (const bool machine : {false, true}) {
    if (machine && ::geteuid() != 0)
      continue;  // only root installs for the machine
    for (const bool throughProc : {false, true}) {
      SCOPED_TRACE(std::string(machine ? "machine" : "user") +
                   (throughProc ? ", /proc/self/cwd/x" : ", a link above the folder"));
      Sandbox box(machine);
      for (const char* folder : {"realp", "work"})
        ASSERT_TRUE(QDir().mkpath(box.path(folder)));
      ASSERT_TRUE(QFile::link(box.path("realp"), box.path("opt/lp")));
      const QString typed =
          throughProc ? QStringLiteral("/proc/self/cwd/x") : box.path("opt/lp/inst");
      const QString real = QFileInfo(box.path(throughProc ? "work" : "realp")).canonicalFilePath() +
                           (throughProc ? "/x" : "/inst");
      const QString settingsFile =
          (machine ? SettingsStore::forTheMachine() : SettingsStore())
              .fileOf(machine ? SettingsRoot::LocalMachine : SettingsRoot::CurrentUser);
      // What is there before, but the settings file and the folders the entries go into.
      auto files = [&] {
        std::set<std::string> out;
        for (const auto& [path, content] : test::Snapshot(box.root())) {
          if (content.rfind("mode 4", 0) != 0 &&
              box.path(QString::fromStdString(path)) != settingsFile)
            out.insert(path);
        }
        return out;
      };
      const std::set<std::string> before = files();

      const test::ProcessResult r = Sandbox::RunWith(
          QProcessEnvironment::systemEnvironment(), test::kPackage,
          {"--unattended", "--folder", typed, "--users", "none"}, 60000, box.path("work"));
      ASSERT_EQ(r.code, 0) << r.err.toStdString();
      const QString log = real + "/" + test::kProduct + ".ini";
      ASSERT_TRUE(QFileInfo(log).isFile());
      const QByteArray text = test::ReadAll(log);
      EXPECT_FALSE(text.contains("/proc/")) << text.toStdString();
      EXPECT_FALSE(text.contains(QFile::encodeName(box.path("opt/lp")))) << text.toStdString();
      const IniFile logFile(log, IniEncoding::Utf8, InstallLog::kMaxSize);
      EXPECT_EQ(logFile.readString("Dir", "Inst", {}), real + "/");
      const SettingsRoot root = machine ? SettingsRoot::LocalMachine : SettingsRoot::CurrentUser;
      EXPECT_EQ((machine ? SettingsStore::forTheMachine() : SettingsStore())
                    .readText(root, kProductKey, QString::fromUtf8("Diretório"), {}),
                real + "/");

      const QString update =
          box.path(machine ? "opt/tarvix/Update" : "home/.local/share/tarvix/Update");
      const test::ProcessResult removed = Sandbox::Run(update + "/tvxremove", {"--silent", log});
      EXPECT_EQ(removed.code, 0) << removed.err.toStdString();
      EXPECT_FALSE(QFileInfo::exists(log));
      EXPECT_FALSE(QFileInfo::exists(real));
      EXPECT_FALSE(QFileInfo::exists(update));
      EXPECT_TRUE(QFileInfo(box.path("opt/lp")).isSymLink());
      std::set<std::string> left;
      std::ranges::set_difference(files(), before, std::inserter(left, left.end()));
      EXPECT_TRUE(left.empty()) << *left.begin();
    }
  }
}

// The family's own folder reached through a link of the installing user's (a data folder or a
// program folder set that way): the link is followed once, the product and its update folder
// go where it leads, and the removal takes them again.
TEST_F(PackageTest, AFamilyFolderReachedThroughALinkIsInstalledIntoAndRemovedWhole) {
  for (const bool machine : {false, true}) {
    if (machine && ::geteuid() != 0)
      continue;  // only root installs for the machine
    SCOPED_TRACE(machine ? "machine" : "user");
    Sandbox box(machine);
    ASSERT_TRUE(QDir().mkpath(box.path("real")));
    ASSERT_TRUE(QFile::link(box.path("real"), box.path("linked")));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(machine ? "TVX_PROGRAM_FILES" : "XDG_DATA_HOME", box.path("linked"));
    const QString real = QFileInfo(box.path("real")).canonicalFilePath() + "/tarvix/";
    const test::ProcessResult r =
        Sandbox::RunWith(env, test::kPackage, {"--unattended", "--users", "none"});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    const QString log = real + test::kProduct + "/" + test::kProduct + ".ini";
    ASSERT_TRUE(QFileInfo(log).isFile());
    ASSERT_TRUE(QFileInfo(real + "Update/tvxremove").isFile());

    const test::ProcessResult removed =
        Sandbox::RunWith(env, real + "Update/tvxremove", {"--silent", log});
    EXPECT_EQ(removed.code, 0) << removed.err.toStdString();
    EXPECT_FALSE(QFileInfo::exists(real)) << removed.err.toStdString();
    EXPECT_TRUE(QFileInfo(box.path("linked")).isSymLink());
    // Only the desktop's own folders stay, empty.
    QDirIterator left(box.path("real"), QDir::Files | QDir::Hidden | QDir::System,
                      QDirIterator::Subdirectories);
    EXPECT_FALSE(left.hasNext()) << left.next().toStdString();
  }
}

// The installed updater, pointed at a server in this test: a truncated package and a server
// that is down change nothing; a newer package replaces, adds and logs files.
TEST_F(PackageTest, TheInstalledUpdaterUpdatesARealInstall) {
  Sandbox box(false);
  const QString settingsFile = SettingsStore().fileOf(SettingsRoot::CurrentUser);
  auto snapshot = [&] {
    auto s = test::Snapshot(box.root());
    s.erase(QDir(box.root()).relativeFilePath(settingsFile).toStdString());
    return s;
  };
  const auto before = snapshot();
  const Installed i = Install(box, kUserInstall, {"--users", "none"});
  QMap<QByteArray, test::HttpAnswer> packages;
  auto server = std::make_unique<test::HttpTestServer>([&](const QByteArray& target) {
    const QByteArray path = target.split('?').first();
    if (path == "/site/tracker2.php" && target.contains("chave1=3"))
      return test::Answer(200, "<html><body>retorno=2.0.5.0&pack205.zip&1 kb'</body></html>");
    if (path == "/site/email.php")
      return test::Answer(200, "ok");
    return packages.value(path, test::Answer(404, "<html>not found</html>"));
  });
  SettingsStore settings;
  settings.writeText(SettingsRoot::CurrentUser, "Software\\Tarvix\\Update", "Servidor",
                     QString::fromLatin1(server->base()));
  auto version = [&] {
    return settings.readText(SettingsRoot::CurrentUser, kProductKey, QString::fromUtf8("Versão"))
        .value_or("<missing>");
  };
  const QString updater = i.folder + "/tvxupdate";
  ASSERT_TRUE(QFileInfo(updater).isExecutable());
  const test::HttpAnswer zip = test::Answer(
      200, test::ReadAll(QStringLiteral(TVX_SOURCE_DIR "/maintenance/update/tests/data/good.zip")),
      "Content-Type: application/zip\r\n");
  const auto installed = test::Fingerprint(i.folder);
  {
    SCOPED_TRACE("truncated");
    test::HttpAnswer cut = zip;
    cut.bytes.chop(10);
    packages["/atualizacao/pack205.zip"] = cut;
    const test::ProcessResult r = Sandbox::Run(updater, {"--silent"});
    EXPECT_EQ(r.code, 1) << r.out.toStdString() << r.err.toStdString();
    EXPECT_EQ(test::Fingerprint(i.folder), installed);
    EXPECT_EQ(version(), TVX_PRODUCT_VERSION);
  }
  {
    SCOPED_TRACE("newer");
    packages["/atualizacao/pack205.zip"] = zip;
    const test::ProcessResult r = Sandbox::Run(updater, {"--silent"});
    EXPECT_EQ(r.code, 0) << r.out.toStdString() << r.err.toStdString();
    EXPECT_EQ(test::ReadAll(i.folder + "/a.txt"), "new a\n");
    EXPECT_EQ(version(), "2.0.5.0");
    const IniFile log(i.log, IniEncoding::Utf8, InstallLog::kMaxSize);
    EXPECT_TRUE(log.keyExists("Files", i.folder + "/Help/new/guide.txt"));
  }
  {
    SCOPED_TRACE("server down");
    const auto updated = test::Fingerprint(i.folder);
    server.reset();
    const test::ProcessResult r = Sandbox::Run(updater, {"--silent"});
    EXPECT_EQ(r.code, 1) << r.out.toStdString() << r.err.toStdString();
    EXPECT_EQ(test::Fingerprint(i.folder), updated);
  }
  {
    SCOPED_TRACE("removed after the update");
    const test::ProcessResult r = Sandbox::Run(i.update + "/tvxremove", {"--silent", i.log});
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_FALSE(QFileInfo::exists(i.folder));
    EXPECT_EQ(ChangedPaths(before, snapshot()), FamilyLeftovers());
    EXPECT_FALSE(settings.keyExists(SettingsRoot::CurrentUser, kProductKey));
  }
}

}  // namespace
}  // namespace tvx::setup

namespace tvx::setup {
namespace {

// Every entry below `root`, relative, with a "/" after folders; for the record and the checks.
QStringList Listing(const QString& root) {
  QStringList out;
  QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                  QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString path = it.next();
    out << QDir(root).relativeFilePath(path) + (QFileInfo(path).isDir() ? "/" : "");
  }
  out.sort();
  return out;
}

// Runs a program as the other user with `env`, the event loop turning meanwhile.
test::ProcessResult RunAsOtherUser(const QString& program, const QStringList& args,
                                   const QProcessEnvironment& env) {
  return test::Sandbox::RunWith(env, "setpriv",
                                QStringList{"--reuid=" + QString::number(test::kOtherUser),
                                            "--regid=" + QString::number(test::kOtherGroup),
                                            "--clear-groups", "--", program} +
                                    args);
}

// Root installs for the machine: the menus, icons, file types and settings go into the shared
// folders, nothing into root's own home; another user finds the product; the uninstaller
// takes everything back.
TEST_F(PackageTest, AMachineInstallServesEveryUserAndLeavesNothingBehind) {
  if (::geteuid() != 0)
    GTEST_SKIP() << "only root installs for the machine: run the tests as root to check it";
  Sandbox box(true);
  // The other user reaches the shared folders.
  QFile::setPermissions(box.root(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                        QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther |
                                        QFile::ExeOther);
  const QString machineSettings = box.path("etc/xdg/tarvix/machine.reg");

  // A start refused as root writes nothing, the machine's settings included.
  const test::ProcessResult refused =
      Sandbox::Run(test::kPackage, {"--unattended", "--folder", "relative/folder"});
  EXPECT_EQ(refused.code, 3) << refused.err.toStdString();
  EXPECT_FALSE(QFileInfo::exists(machineSettings));

  const QStringList homeBefore = Listing(box.path("home"));
  const Installed i =
      Install(box, {"Machine", true, "English", "InstRecENG.lce", false}, {"--users", "none"});
  ASSERT_TRUE(QFileInfo::exists(i.log));
  ExpectDesktopEntries(i, true);
  EXPECT_TRUE(QFileInfo::exists(machineSettings));
  EXPECT_EQ(Listing(box.path("home")), homeBefore) << "root's own home is not the machine's";

  // Another user, with the same shared folders and a home of their own, finds the product.
  auto server = std::make_unique<test::HttpTestServer>([](const QByteArray& target) {
    if (target.startsWith("/site/tracker2.php"))
      return test::Answer(200, "<html><body>retorno=9.9.9.9&pack.zip&1 kb'</body></html>");
    // No package: the other user could not write the machine's folder anyway.
    return test::Answer(404, "<html>not found</html>");
  });
  SettingsStore::forTheMachine().writeText(SettingsRoot::LocalMachine, "Software\\Tarvix\\Update",
                                           "Servidor", QString::fromLatin1(server->base()));
  const QString other = box.path("other");
  for (const char* sub : {"", "/.config", "/.local/share", "/.cache"})
    QDir().mkpath(other + sub);
  for (const QString& path : QStringList{other, other + "/.config", other + "/.local",
                                         other + "/.local/share", other + "/.cache"})
    ASSERT_EQ(::chown(QFile::encodeName(path).constData(), test::kOtherUser, test::kOtherGroup), 0);
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("HOME", other);
  env.insert("XDG_CONFIG_HOME", other + "/.config");
  env.insert("XDG_DATA_HOME", other + "/.local/share");
  env.insert("XDG_CACHE_HOME", other + "/.cache");
  env.remove("XDG_RUNTIME_DIR");
  const test::ProcessResult found = RunAsOtherUser(i.folder + "/tvxupdate", {"--silent"}, env);
  EXPECT_FALSE(found.out.contains("None installed product!")) << found.out.toStdString();
  EXPECT_TRUE(found.out.contains(test::kProduct + "\t" TVX_PRODUCT_VERSION "\t9.9.9.9\t"))
      << found.out.toStdString() << found.err.toStdString();
  server.reset();

  // Removed by root: nothing of ours stays in the machine's folders or in root's home.
  const test::ProcessResult removed = Sandbox::Run(i.update + "/tvxremove", {"--silent", i.log});
  EXPECT_EQ(removed.code, 0) << removed.err.toStdString();
  const IniFile log(i.log, IniEncoding::Utf8, InstallLog::kMaxSize);
  EXPECT_FALSE(QFileInfo::exists(i.log));
  for (const char* shared : {"usr/share", "etc/xdg", "opt"}) {
    const QStringList left = Listing(box.path(shared));
    std::cout << "after the removal, " << shared << ": " << left.join(' ').toStdString() << "\n";
    for (const QString& entry : left)
      EXPECT_TRUE(entry.endsWith('/')) << shared << "/" << entry.toStdString();
    for (const QString& entry : left)
      EXPECT_FALSE(entry.contains("tarvix", Qt::CaseInsensitive)) << entry.toStdString();
  }
  EXPECT_EQ(Listing(box.path("home")), homeBefore);
  std::cout << "after the removal, root's home: "
            << Listing(box.path("home")).join(' ').toStdString() << "\n";
}

}  // namespace
}  // namespace tvx::setup
