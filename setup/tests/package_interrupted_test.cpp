// The real package installed as a user and stopped part way, a first install or a reinstall:
// the uninstaller removes what the run left from the log it had written so far. And the folders
// an install made above its folder go with the removal, while those it found stay.
#include "setup/tests/package_test.h"

#include "maintenance/update/tests/folder_snapshot.h"
#include "platform/ini_file.h"
#include "platform/zip.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <csignal>
#include <set>
#include <string>

namespace tvx {
namespace {

using test::Sandbox;

const QString kUninstaller = QStringLiteral(TVX_DIST_DIR "/tvxremove");

std::string Joined(const test::ProcessResult& r) {
  return QStringLiteral("exit %1\nout: %2\nerr: %3").arg(r.code).arg(r.out, r.err).toStdString();
}

// The files in the sandbox, folders aside, and the temporary and runtime folders: a killed
// installer cannot remove its private temporary folder nor its session's instance channel,
// neither of them part of the installation.
std::set<std::string> Files(const Sandbox& box) {
  std::set<std::string> out;
  for (const auto& [path, content] : test::Snapshot(box.root())) {
    if (content.rfind("mode 4", 0) != 0 && path.rfind("tmp/", 0) != 0 &&
        path.rfind("run/", 0) != 0)
      out.insert(path);
  }
  return out;
}

ino_t InodeOf(const QString& path) {
  struct stat st {};
  return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : 0;
}

class PackageInterrupted : public test::PackageFixture {
 protected:
  void SetUp() override {
    PackageFixture::SetUp();
    if (IsSkipped() || HasFatalFailure())
      return;
    const ZipListing listing = ListZip(test::kPackage);
    ASSERT_EQ(listing.status, ZipStatus::Ok);
    for (const ZipListEntry& e : listing.entries) {
      if (e.type == ZipEntryType::File)
        payloadFiles_ << e.name;
    }
    ASSERT_GE(payloadFiles_.size(), 10);
  }

  // Starts the installer and sends `signal` once `reached` says so; empty when it was stopped
  // that way, else what went otherwise.
  static std::string StopInstall(int signal, const std::function<bool()>& reached) {
    QProcess installer;
    installer.setProcessEnvironment(QProcessEnvironment::systemEnvironment());
    installer.start(test::kPackage, {"--unattended", "--users", "none"});
    if (!installer.waitForStarted(10000))
      return "the installer did not start";
    while (installer.state() == QProcess::Running && !reached())
      QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    if (installer.state() != QProcess::Running)
      return "the installer ended first: " + installer.readAllStandardError().toStdString();
    ::kill(pid_t(installer.processId()), signal);
    if (!installer.waitForFinished(30000))
      return "the installer did not end";
    if (installer.exitStatus() != QProcess::CrashExit)
      return "the installer ended by itself";
    return {};
  }

  QStringList payloadFiles_;
};

// Killed while the log is new and at several files of the payload (in payload order), by a
// signal it handles and one it cannot: the removal exits 0 and no file of the run stays.
TEST_F(PackageInterrupted, AKilledInstallOrReinstallIsRemovedWhole) {
  enum Stop { kLogWritten, kFirstFile, kMiddleFile, kLateFile };
  const struct {
    bool reinstall;
    int signal;
    Stop stop;
  } cases[] = {
      {false, SIGKILL, kLogWritten}, {false, SIGTERM, kFirstFile}, {false, SIGKILL, kMiddleFile},
      {false, SIGTERM, kLateFile},   {true, SIGTERM, kLogWritten}, {true, SIGKILL, kFirstFile},
      {true, SIGTERM, kMiddleFile},  {true, SIGKILL, kLateFile},
  };
  const char* const stopNames[] = {"the log written", "the first file", "a middle file",
                                   "a late file"};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.reinstall ? "reinstall" : "first install") + ", signal " +
                 std::to_string(c.signal) + ", at " + stopNames[c.stop]);
    Sandbox box(false);
    const QString folder = box.path("home/.local/share/tarvix/") + test::kProduct;
    const QString log = folder + "/" + test::kProduct + ".ini";
    const std::set<std::string> before = Files(box);
    if (c.reinstall) {
      const test::ProcessResult first =
          Sandbox::Run(test::kPackage, {"--unattended", "--users", "none"}, 120000);
      ASSERT_EQ(first.code, 0) << Joined(first);
    }
    const QString file = c.stop == kFirstFile    ? payloadFiles_.front()
                         : c.stop == kMiddleFile ? payloadFiles_[payloadFiles_.size() / 2]
                                                 : payloadFiles_[payloadFiles_.size() - 3];
    const QString watched = c.stop == kLogWritten ? log : folder + "/" + file;
    // A reinstall writes a new log and new copies: each is another file at the same name.
    const ino_t old = InodeOf(watched);
    ASSERT_EQ(StopInstall(c.signal,
                          [&] {
                            const ino_t now = InodeOf(watched);
                            return now != 0 && now != old;
                          }),
              "");
    ASSERT_TRUE(QFileInfo(log).isFile());
    EXPECT_FALSE(IniFile(log, IniEncoding::Utf8).keyExists("Dados", "Nome"));

    const test::ProcessResult removed = Sandbox::Run(kUninstaller, {"--silent", log});
    EXPECT_EQ(removed.code, 0) << Joined(removed);
    EXPECT_FALSE(QFileInfo::exists(folder));
    std::string left;
    for (const std::string& path : Files(box)) {
      if (!before.contains(path))
        left += path + "\n";
    }
    EXPECT_EQ(left, "");
  }
}

// `--folder` below folders the install makes: they go with the removal, deepest first, and one
// that was there before stays; a reinstall into the folder keeps them in its log.
TEST_F(PackageInterrupted, FoldersTheInstallMadeAboveItsFolderGoWithTheRemoval) {
  const struct {
    const char* what;
    bool existed;  // "pub/tarvix" was there before
    bool reinstall;
  } cases[] = {{"made", false, false},
               {"there before", true, false},
               {"made, then reinstalled", false, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Sandbox box(false);
    ASSERT_TRUE(QDir().mkpath(box.path(c.existed ? "pub/tarvix" : "pub")));
    const QString folder = box.path("pub/tarvix/inst");
    const QString log = folder + "/" + test::kProduct + ".ini";
    const std::set<std::string> before = Files(box);
    for (int run = 0; run < (c.reinstall ? 2 : 1); ++run) {
      const test::ProcessResult installed = Sandbox::Run(
          test::kPackage, {"--unattended", "--folder", folder, "--users", "none"}, 120000);
      ASSERT_EQ(installed.code, 0) << Joined(installed);
    }
    const IniFile written(log, IniEncoding::Utf8);
    bool logged = false;
    for (const auto& [key, value] : written.entries("Dir"))
      logged = logged || value == box.path("pub/tarvix/");
    EXPECT_EQ(logged, !c.existed);

    const test::ProcessResult removed =
        Sandbox::Run(box.path("home/.local/share/tarvix/Update/tvxremove"), {"--silent", log});
    EXPECT_EQ(removed.code, 0) << Joined(removed);
    EXPECT_FALSE(QFileInfo::exists(folder));
    EXPECT_EQ(QFileInfo::exists(box.path("pub/tarvix")), c.existed);
    EXPECT_TRUE(QFileInfo(box.path("pub")).isDir());
    EXPECT_EQ(Files(box), before);
  }
}

}  // namespace
}  // namespace tvx
