// What root's installer, updater and uninstaller take from the caller: another user's folders in
// the environment are refused before anything is read or written, the caller's umask does not
// choose the modes of what a machine install and its update make, and no plugin or helper
// program comes from folders the caller's variables name.
#include "setup/tests/package_test.h"

#include <QDirIterator>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

namespace tvx::setup {
namespace {

using test::Sandbox;

const QString kUpdateKey = QStringLiteral("Software\\Tarvix\\Update");

QString Joined(const test::ProcessResult& r) {
  return QStringLiteral("exit %1\nout: %2\nerr: %3").arg(r.code).arg(r.out, r.err);
}

void GiveToOtherUser(const QString& path) {
  ASSERT_EQ(::lchown(QFile::encodeName(path).constData(), test::kOtherUser, test::kOtherGroup), 0)
      << path.toStdString();
}

// The marker plugins: each adds the path of the program that loads it to "loaded" beside itself.
// The image format is looked for as a PNG picture is read, the theme as a window application
// starts on the offscreen platform.
const QString kImagePlugin = QStringLiteral(TVX_MARKER_IMAGE_PLUGIN);
const QString kThemePlugin = QStringLiteral(TVX_MARKER_THEME_PLUGIN);

// The helper programs the three programs start by name, and the one those start.
const char* const kHelpers[] = {"xdg-icon-resource",       "xdg-mime",
                                "update-desktop-database", "update-mime-database",
                                "gtk-update-icon-cache",   "systemctl"};

// Puts the marker plugin of `kind` ("imageformats" or "platformthemes") into the plugin folder
// `folder`; the marker it writes when loaded.
QString PlacePlugin(const QString& folder, const QString& kind) {
  const QString plugin = kind == u"imageformats" ? kImagePlugin : kThemePlugin;
  const QString target = folder + u'/' + kind;
  EXPECT_TRUE(QDir().mkpath(target));
  EXPECT_TRUE(QFile::copy(plugin, target + u'/' + QFileInfo(plugin).fileName()));
  return target + QStringLiteral("/loaded");
}

// A caller's folders below `folder`: `plugins`, named by QT_PLUGIN_PATH, with both marker plugins,
// and `bin`, first on PATH, with a script for each helper that adds its name to "ran" there.
struct CallersFolders {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  QString imageLoaded, themeLoaded, helperRan;
  QStringList markers() const { return {imageLoaded, themeLoaded, helperRan}; }
};

CallersFolders OfferCallersFolders(const QString& folder) {
  CallersFolders offered;
  offered.imageLoaded = PlacePlugin(folder + "/plugins", "imageformats");
  offered.themeLoaded = PlacePlugin(folder + "/plugins", "platformthemes");
  const QString bin = folder + "/bin";
  for (const char* helper : kHelpers) {
    const QString script = bin + u'/' + QLatin1String(helper);
    EXPECT_TRUE(test::WriteAll(script, "#!/bin/sh\necho \"${0##*/}\" >> \"${0%/*}/ran\"\n"));
    EXPECT_TRUE(QFile::setPermissions(
        script, QFile::permissions(script) | QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther));
  }
  offered.helperRan = bin + "/ran";
  offered.env.insert("QT_PLUGIN_PATH", folder + "/plugins");
  offered.env.insert("PATH", bin + u':' + offered.env.value("PATH"));
  return offered;
}

struct WindowRun {
  bool open = false;  // still open when a marker was written
  QString err;
};

// Starts a window and waits until one of `markers` is written or the window ends, then stops it.
// The time-out only guards against a hang.
WindowRun RunWindowUntilMarked(const QProcessEnvironment& env, const QString& program,
                               const QStringList& args, const QStringList& markers) {
  QProcess window;
  window.setProcessEnvironment(env);
  window.start(program, args);
  WindowRun run;
  if (!window.waitForStarted(10000))
    return run;
  // A marker counts once written, not as soon as it is made: the window is stopped right after.
  auto marked = [&markers] {
    return std::ranges::any_of(markers, [](const QString& m) { return QFileInfo(m).size() > 0; });
  };
  QElapsedTimer clock;
  clock.start();
  while (!marked() && window.state() != QProcess::NotRunning && clock.elapsed() < 60000)
    window.waitForFinished(20);
  run.open = marked() && window.state() == QProcess::Running;
  window.terminate();
  if (!window.waitForFinished(10000)) {
    window.kill();
    window.waitForFinished(5000);
  }
  run.err = QString::fromLocal8Bit(window.readAllStandardError());
  return run;
}

class RootEnvironmentTest : public test::PackageFixture {
 protected:
  void SetUp() override {
    if (::geteuid() != 0)
      GTEST_SKIP() << "root's programs are tried: run the tests as root to check them";
    PackageFixture::SetUp();
  }
};

// One of root's three programs run as the refusal tests run it: the updater and the
// uninstaller silent, the installer unattended; whether the sandbox stayed as it was, the
// runtime folder aside, where the installer claims its single copy before it looks.
struct RefusedRun {
  test::ProcessResult ran;
  bool unchanged = false;
};
RefusedRun RunRefused(const Sandbox& box, const QProcessEnvironment& env, const QString& program,
                      const QString& log) {
  auto fingerprint = [&box] {
    auto all = test::Fingerprint(box.root());
    std::erase_if(all, [&](const auto& e) { return e.first.startsWith(box.path("run")); });
    return all;
  };
  const auto before = fingerprint();
  QStringList args{"--silent"};
  if (program.endsWith("tvxremove"))
    args << log;
  if (program == test::kPackage)
    args = {"--unattended", "--users", "none"};
  RefusedRun out;
  out.ran = Sandbox::RunWith(env, program, args);
  out.unchanged = fingerprint() == before;
  return out;
}

// Root with another user's HOME, XDG folder or temporary folder (as `su` without "-" or
// `sudo -E` leave them): the user's settings would send root's updater to the user's server
// and into the machine's program folder. Every program refuses, and nothing anywhere changes.
TEST_F(RootEnvironmentTest, AnotherUsersFoldersInRootsEnvironmentAreRefused) {
  Sandbox box(true);
  ASSERT_TRUE(box.openToEveryone());
  const QString folder = box.path("opt/tarvix/") + test::kProduct;
  const QString log = folder + "/" + test::kProduct + ".ini";
  const test::ProcessResult installed =
      Sandbox::Run(test::kPackage, {"--unattended", "--users", "none"});
  ASSERT_EQ(installed.code, 0) << Joined(installed).toStdString();

  // The other user's home, with settings that name the machine's product folder and his server.
  test::UpdateServer server;
  const QString other = box.path("other");
  for (const char* sub : {".config/tarvix", ".local/share/tarvix", "tmp", "xdg", "owned-by-root"})
    ASSERT_TRUE(QDir().mkpath(other + "/" + sub));
  {
    SettingsStore users(other + "/.config/tarvix/user.reg", other + "/xdg/machine.reg",
                        other + "/.config/tarvix/classes.reg");
    const QString product = QStringLiteral("Software\\Tarvix\\") + test::kProduct;
    users.writeText(SettingsRoot::CurrentUser, product, QString::fromUtf8("Diretório"), folder);
    users.writeText(SettingsRoot::CurrentUser, product, QString::fromUtf8("Versão"), "1.0.0.0");
    users.writeText(SettingsRoot::CurrentUser, product, "CodProduto", "1");
    users.writeText(SettingsRoot::CurrentUser, kUpdateKey, "Servidor", server.base());
  }
  QDirIterator it(other, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                  QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString path = it.next();
    if (!path.startsWith(other + "/owned-by-root"))
      GiveToOtherUser(path);
  }
  GiveToOtherUser(other);
  // A link of the other user's in a shared sticky folder, to root's own program folder.
  const QString shared = box.path("pub");
  ASSERT_TRUE(QDir().mkpath(shared));
  ASSERT_EQ(::chmod(QFile::encodeName(shared).constData(), 01777), 0);
  ASSERT_TRUE(QFile::link(box.path("opt"), shared + "/opt"));
  GiveToOtherUser(shared + "/opt");

  const struct {
    const char* variable;
    QString value;
  } cases[] = {
      {"HOME", other},
      {"XDG_CONFIG_HOME", other + "/.config"},
      {"XDG_DATA_HOME", other + "/.local/share"},
      // Root's own folder, but in a folder the user may rename it out of.
      {"XDG_CONFIG_HOME", other + "/owned-by-root"},
      {"TMPDIR", other + "/tmp"},
      {"XDG_CONFIG_DIRS", other + "/xdg"},
      {"TVX_PROGRAM_FILES", shared + "/opt"},
  };
  const QString programs[] = {folder + "/tvxupdate", box.path("opt/tarvix/Update/tvxremove"),
                              test::kPackage};
  for (const auto& c : cases) {
    for (const QString& program : programs) {
      SCOPED_TRACE(QStringLiteral("%1=%2, %3").arg(c.variable, c.value, program).toStdString());
      QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
      env.insert(c.variable, c.value);
      const RefusedRun r = RunRefused(box, env, program, log);
      EXPECT_EQ(r.ran.code, 2) << Joined(r.ran).toStdString();
      EXPECT_TRUE(r.ran.err.contains(QString::fromLatin1(c.variable) + " belongs to another user"))
          << r.ran.err.toStdString();
      // How to start it with root's own environment, not the other user's.
      EXPECT_TRUE(r.ran.err.contains("from a root login shell (su -) or with sudo without -E"))
          << r.ran.err.toStdString();
      EXPECT_TRUE(r.unchanged);
    }
  }
  EXPECT_EQ(server.packageRequests, 0);
  EXPECT_TRUE(QFileInfo::exists(log));
}

// Root's machine settings in a place another user controls: the user has pointed the updater at
// his own server and the uninstaller's folder at one of root's elsewhere. Every program refuses
// before it reads them, names the place, and nothing anywhere changes.
TEST_F(RootEnvironmentTest, MachineSettingsAnotherUserControlsAreRefused) {
  const struct {
    const char* what;
    const char* handed;  // below etc/xdg: what the other user is given
  } cases[] = {
      {"nobody owns the settings folder", "tarvix"},
      {"nobody owns the settings file", "tarvix/machine.reg"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Sandbox box(true);
    ASSERT_TRUE(box.openToEveryone());
    const QString folder = box.path("opt/tarvix/") + test::kProduct;
    const QString log = folder + "/" + test::kProduct + ".ini";
    const test::ProcessResult installed =
        Sandbox::Run(test::kPackage, {"--unattended", "--users", "none"});
    ASSERT_EQ(installed.code, 0) << Joined(installed).toStdString();

    // Root's own files in a folder of root's elsewhere, which the planted folder names.
    const QString elsewhere = box.path("elsewhere");
    ASSERT_TRUE(test::WriteAll(elsewhere + "/tvxremove", "root's own program"));
    ASSERT_TRUE(test::WriteAll(elsewhere + "/instlng.lce", "root's own texts"));
    test::UpdateServer server;
    {
      SettingsStore machine = SettingsStore::forTheMachine();
      ASSERT_EQ(
          machine.writeText(SettingsRoot::LocalMachine, kUpdateKey, "Servidor", server.base()),
          SettingsStatus::Ok);
      ASSERT_EQ(machine.writeText(SettingsRoot::LocalMachine, kUpdateKey,
                                  QString::fromUtf8("Diretório"), elsewhere),
                SettingsStatus::Ok);
    }
    const QString handed = box.path("etc/xdg/") + c.handed;
    GiveToOtherUser(handed);

    const QString programs[] = {folder + "/tvxupdate", box.path("opt/tarvix/Update/tvxremove"),
                                test::kPackage};
    for (const QString& program : programs) {
      SCOPED_TRACE(program.toStdString());
      const RefusedRun r = RunRefused(box, QProcessEnvironment::systemEnvironment(), program, log);
      EXPECT_EQ(r.ran.code, 2) << Joined(r.ran).toStdString();
      EXPECT_TRUE(r.ran.err.contains("settings another user controls are not used"))
          << r.ran.err.toStdString();
      EXPECT_TRUE(r.ran.err.contains(handed)) << r.ran.err.toStdString();
      EXPECT_TRUE(r.unchanged);
    }
    EXPECT_EQ(server.requests, 0);
    EXPECT_TRUE(QFileInfo::exists(log));
  }
}

// What root's programs make is theirs to shape: under umask 000 nothing becomes writable by
// others, under umask 077 nothing becomes unusable by them.
TEST_F(RootEnvironmentTest, AMachineInstallAndItsUpdateKeepTheirModesWhateverTheUmask) {
  for (const mode_t mask : {mode_t(0), mode_t(077)}) {
    SCOPED_TRACE(QStringLiteral("umask %1").arg(mask, 3, 8, QLatin1Char('0')).toStdString());
    Sandbox box(true);
    ASSERT_TRUE(box.openToEveryone());
    const QString folder = box.path("opt/tarvix/") + test::kProduct;
    test::UpdateServer server;
    const mode_t old = ::umask(mask);
    const test::ProcessResult installed =
        Sandbox::Run(test::kPackage, {"--unattended", "--users", "none"});
    SettingsStore::forTheMachine().writeText(SettingsRoot::LocalMachine, kUpdateKey, "Servidor",
                                             server.base());
    const test::ProcessResult updated = Sandbox::Run(folder + "/tvxupdate", {"--silent"});
    ::umask(old);
    ASSERT_EQ(installed.code, 0) << Joined(installed).toStdString();
    ASSERT_EQ(updated.code, 0) << Joined(updated).toStdString();
    ASSERT_EQ(server.packageRequests, 1);
    ASSERT_TRUE(QFileInfo::exists(folder + "/Help/new/guide.txt"));

    // Everything the install and the update made in the machine's folders.
    int looked = 0;
    for (const char* shared : {"opt", "usr/share", "etc/xdg"}) {
      QDirIterator it(box.path(shared), QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                      QDirIterator::Subdirectories);
      while (it.hasNext()) {
        const QString path = it.next();
        struct stat st {};
        ASSERT_EQ(::lstat(QFile::encodeName(path).constData(), &st), 0);
        if (S_ISLNK(st.st_mode))
          continue;
        ++looked;
        const mode_t mode = st.st_mode & 07777;
        EXPECT_EQ(mode & 022, 0u) << path.toStdString() << " " << std::oct << mode;
        const mode_t everyone = S_ISDIR(st.st_mode) ? 05 : 04;
        EXPECT_EQ(mode & everyone, everyone) << path.toStdString() << " " << std::oct << mode;
      }
    }
    EXPECT_GT(looked, 30);

    // Another user runs every program of the installation, the uninstaller included.
    QStringList programs{box.path("opt/tarvix/Update/tvxremove")};
    for (const QString& name : QDir(folder).entryList(QDir::Files | QDir::Executable)) {
      if (!name.endsWith(".so"))
        programs << folder + "/" + name;
    }
    EXPECT_GE(programs.size(), 4) << programs.join(' ').toStdString();
    for (const QString& program : programs) {
      const test::ProcessResult r =
          Sandbox::RunWith(QProcessEnvironment::systemEnvironment(), "setpriv",
                           {"--reuid=" + QString::number(test::kOtherUser),
                            "--regid=" + QString::number(test::kOtherGroup), "--clear-groups", "--",
                            program, "--version"});
      EXPECT_EQ(r.code, 0) << program.toStdString() << "\n" << Joined(r).toStdString();
    }
  }
}

// The way the test below tells a plugin was loaded or a helper run: a caller who is not root
// gets his own plugins and helpers, in an install and in the installer's window.
TEST_F(RootEnvironmentTest, ACallersOwnRunsTakeThePluginsAndHelpersHisVariablesName) {
  Sandbox box(false);
  const CallersFolders offered = OfferCallersFolders(box.path("theirs"));
  const test::ProcessResult installed =
      Sandbox::RunWith(offered.env, test::kPackage, {"--unattended", "--users", "none"});
  EXPECT_EQ(installed.code, 0) << Joined(installed).toStdString();
  EXPECT_TRUE(QFileInfo::exists(offered.imageLoaded));
  const QByteArray ran = test::ReadAll(offered.helperRan);
  EXPECT_TRUE(ran.contains("update-mime-database")) << ran.data();

  const WindowRun window =
      RunWindowUntilMarked(offered.env, test::kPackage, {}, {offered.themeLoaded});
  EXPECT_TRUE(window.open) << window.err.toStdString();
  EXPECT_EQ(test::ReadAll(offered.themeLoaded).toStdString(), test::kPackage.toStdString() + "\n");
}

// Root started with a caller's QT_PLUGIN_PATH and a PATH that first names folders of another
// user's (as `su` without "-" or `sudo -E` leave them): no program loads a plugin or runs a
// helper from there, and each still installs, opens its window, updates and removes. A
// program's own folder holds the marker plugin it is known to look for, so the run shows it
// looked (and a window, that it has come up).
TEST_F(RootEnvironmentTest, RootsProgramsTakeNoPluginOrHelperFromACallersFolders) {
  Sandbox box(true);
  ASSERT_TRUE(box.openToEveryone());
  const CallersFolders offered = OfferCallersFolders(box.path("theirs"));
  QDirIterator it(box.path("theirs"), QDir::AllEntries | QDir::NoDotAndDotDot,
                  QDirIterator::Subdirectories);
  while (it.hasNext())
    GiveToOtherUser(it.next());
  GiveToOtherUser(box.path("theirs"));
  // Each run on its own: a marker found is named, then removed.
  auto expectNothingOfTheirs = [&offered] {
    for (const QString& marker : offered.markers()) {
      EXPECT_FALSE(QFileInfo::exists(marker)) << marker.toStdString() << ":\n"
                                              << test::ReadAll(marker).data();
      QFile::remove(marker);
    }
  };
  // Its own copy of the package, in a folder where it may hold a plugin of root's.
  const QString package = box.path("package/tvxsetup");
  ASSERT_TRUE(QDir().mkpath(box.path("package")));
  ASSERT_TRUE(QFile::copy(test::kPackage, package));

  const QString folder = box.path("opt/tarvix/") + test::kProduct;
  const QString log = folder + "/" + test::kProduct + ".ini";
  const QString remover = box.path("opt/tarvix/Update/tvxremove");
  test::UpdateServer server;
  ASSERT_EQ(SettingsStore::forTheMachine().writeText(SettingsRoot::LocalMachine, kUpdateKey,
                                                     "Servidor", server.base()),
            SettingsStatus::Ok);
  const struct {
    const char* run;
    QString program;
    QStringList args;
    const char* looksFor;  // the plugin folder the run is known to look in; null for none
    bool window;
  } runs[] = {
      {"install", package, {"--unattended", "--users", "none"}, "imageformats", false},
      {"installer window", package, {}, "platformthemes", true},
      {"updater window", folder + "/tvxupdate", {}, "platformthemes", true},
      {"uninstaller window", remover, {log}, "platformthemes", true},
      {"update", folder + "/tvxupdate", {"--silent"}, nullptr, false},
      {"removal", remover, {"--silent", log}, nullptr, false},
  };
  for (const auto& r : runs) {
    SCOPED_TRACE(r.run);
    const QString own = QFileInfo(r.program).path();
    const QString looked = r.looksFor ? PlacePlugin(own, r.looksFor) : QString();
    if (r.window) {
      const WindowRun window =
          RunWindowUntilMarked(offered.env, r.program, r.args, offered.markers() << looked);
      EXPECT_TRUE(window.open) << window.err.toStdString();
      EXPECT_FALSE(window.err.contains(QFileInfo(r.program).fileName() + ": "))
          << window.err.toStdString();
    } else {
      const test::ProcessResult ended = Sandbox::RunWith(offered.env, r.program, r.args);
      EXPECT_EQ(ended.code, 0) << Joined(ended).toStdString();
    }
    if (r.looksFor) {
      EXPECT_EQ(test::ReadAll(looked).toStdString(), r.program.toStdString() + "\n");
      EXPECT_TRUE(QDir(own + u'/' + QLatin1String(r.looksFor)).removeRecursively());
    }
    expectNothingOfTheirs();
  }
  EXPECT_EQ(server.packageRequests, 1);
  EXPECT_FALSE(QFileInfo::exists(folder));
}

}  // namespace
}  // namespace tvx::setup
