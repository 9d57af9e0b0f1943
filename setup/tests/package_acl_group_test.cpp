// The real package against write that the mode alone does not show: an access ACL entry
// letting another user write a place root's programs act in, and a user's own folders made
// group-writable under a umask of 002 for that user's private group.
#include "setup/tests/package_test.h"

#include <gtest/gtest.h>

#include "maintenance/update/tests/folder_snapshot.h"
#include "platform/tests/test_accounts.h"

#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <optional>
#include <set>

namespace tvx::setup {
namespace {

using test::Sandbox;

const QString kProductKey = QStringLiteral("Software\\Tarvix\\Tarvix CAD for Palm");
const QString kUpdateKey = QStringLiteral("Software\\Tarvix\\Update");

QString Joined(const test::ProcessResult& r) {
  return QStringLiteral("exit %1\nout: %2\nerr: %3").arg(r.code).arg(r.out, r.err);
}

// The paths added, changed or gone since `before`.
std::set<std::string> Changed(const test::FolderSnapshot& before,
                              const test::FolderSnapshot& after) {
  std::set<std::string> changed;
  for (const auto& [path, content] : after) {
    if (!before.count(path) || before.at(path) != content)
      changed.insert(path);
  }
  for (const auto& [path, content] : before) {
    if (!after.count(path))
      changed.insert(path);
  }
  return changed;
}

// The write entries another user may be given.
const struct {
  const char* what;
  const char* entry;
} kEntries[] = {
    {"a user entry for nobody", "u:65534:rwx"},
    {"a group entry for nogroup", "g:65534:rwx"},
};

// A sandbox other users reach, as a real machine's folders are: below a folder of root's of
// mode 0755 made for it, whatever temporary folder the tests run with.
class ReachableSandbox {
 public:
  explicit ReachableSandbox(bool machine)
      : tmp_(qgetenv("TMPDIR")), hadTmp_(qEnvironmentVariableIsSet("TMPDIR")) {
    ::chmod(QFile::encodeName(base_.path()).constData(), 0755);
    qputenv("TMPDIR", QFile::encodeName(base_.path()));
    box_ = std::make_unique<Sandbox>(machine);
    ::chmod(QFile::encodeName(box_->root()).constData(), 0755);
  }
  ~ReachableSandbox() {
    box_.reset();
    if (hadTmp_)
      qputenv("TMPDIR", tmp_);
    else
      qunsetenv("TMPDIR");
  }
  ReachableSandbox(const ReachableSandbox&) = delete;
  ReachableSandbox& operator=(const ReachableSandbox&) = delete;
  Sandbox* operator->() const { return box_.get(); }

 private:
  const QByteArray tmp_;
  const bool hadTmp_;
  QTemporaryDir base_{QStringLiteral("/tmp/tvx-box-XXXXXX")};
  std::unique_ptr<Sandbox> box_;
};

// Root installs for the machine into a program folder two levels below the sandbox
// (machine/programs), so a folder above it is none of the other variables' folders.
class RootAclTest : public test::PackageFixture {
 protected:
  void SetUp() override {
    PackageFixture::SetUp();
    if (IsSkipped() || HasFatalFailure())
      return;
    if (::geteuid() != 0)
      GTEST_SKIP() << "root's programs are tried: run the tests as root";
    box_ = std::make_unique<Sandbox>(true);
    programs_ = box_->path("machine/programs");
    ASSERT_TRUE(QDir().mkpath(programs_));
    qputenv("TVX_PROGRAM_FILES", QFile::encodeName(programs_));
    folder_ = programs_ + "/tarvix/" + test::kProduct;
    log_ = folder_ + "/" + test::kProduct + ".ini";
  }

  // The sandbox as it is, but the temporary folder.
  test::FolderSnapshot everything() const {
    test::FolderSnapshot all = test::Snapshot(box_->root());
    std::erase_if(all, [](const auto& e) { return e.first.rfind("tmp", 0) == 0; });
    return all;
  }

  std::unique_ptr<Sandbox> box_;
  QString programs_, folder_, log_;
};

struct AclPlace {
  const char* what;
  QString path;
  int code;       // the exit code of the refusal
  QString named;  // what the refusal names
};

// An install as root meets a write entry for another user on the program folder, a folder
// above it, the family's folder or the install folder made beforehand: it is refused, naming
// the place (or the variable that leads there), and nothing is written.
TEST_F(RootAclTest, TheInstallerRefusesAPlaceAnAclLetsAnotherUserWrite) {
  const AclPlace places[] = {
      {"TVX_PROGRAM_FILES", programs_, 2, "TVX_PROGRAM_FILES"},
      {"a folder above it", box_->path("machine"), 2, "TVX_PROGRAM_FILES"},
      {"the family's folder", programs_ + "/tarvix", 3, programs_ + "/tarvix"},
      {"the install folder", folder_, 3, folder_},
  };
  ASSERT_TRUE(QDir().mkpath(folder_));
  for (const auto& entry : kEntries) {
    for (const AclPlace& place : places) {
      SCOPED_TRACE(std::string(entry.what) + " on " + place.what);
      ASSERT_EQ(test::SetFacl({"-m", entry.entry}, place.path), "");
      const test::FolderSnapshot before = everything();
      const test::ProcessResult r =
          Sandbox::Run(test::kPackage, {"--unattended", "--users", "none"});
      EXPECT_EQ(r.code, place.code) << Joined(r).toStdString();
      EXPECT_TRUE(r.err.contains(place.named)) << Joined(r).toStdString();
      EXPECT_EQ(Changed(before, everything()), std::set<std::string>());
      ASSERT_EQ(test::SetFacl({"-b"}, place.path), "");
    }
  }
}

// Root's machine install, its update server set.
class RootMaintenanceAclTest : public RootAclTest {
 protected:
  void SetUp() override {
    RootAclTest::SetUp();
    if (IsSkipped() || HasFatalFailure())
      return;
    const test::ProcessResult installed =
        Sandbox::Run(test::kPackage, {"--unattended", "--users", "none"});
    ASSERT_EQ(installed.code, 0) << Joined(installed).toStdString();
    server_ = std::make_unique<test::UpdateServer>();
    ASSERT_EQ(SettingsStore::forTheMachine().writeText(SettingsRoot::LocalMachine, kUpdateKey,
                                                       "Servidor", server_->base()),
              SettingsStatus::Ok);
  }
  void TearDown() override { server_.reset(); }

  std::unique_ptr<test::UpdateServer> server_;
};

// After the install, a write entry for another user on a place the uninstaller reads: root's
// uninstaller removes nothing, naming the place (or the variable that leads there).
TEST_F(RootMaintenanceAclTest, TheUninstallerRefusesAPlaceAnAclLetsAnotherUserWrite) {
  const AclPlace places[] = {
      {"TVX_PROGRAM_FILES", programs_, 2, "TVX_PROGRAM_FILES"},
      {"a folder above it", box_->path("machine"), 2, "TVX_PROGRAM_FILES"},
      {"the family's folder", programs_ + "/tarvix", 1, programs_ + "/tarvix"},
      {"the install folder", folder_, 1, folder_},
      {"the install log", log_, 1, log_},
  };
  const QString remover = programs_ + "/tarvix/Update/tvxremove";
  for (const auto& entry : kEntries) {
    for (const AclPlace& place : places) {
      SCOPED_TRACE(std::string(entry.what) + " on " + place.what);
      ASSERT_EQ(test::SetFacl({"-m", entry.entry}, place.path), "");
      const test::FolderSnapshot before = everything();
      const test::ProcessResult removed = Sandbox::Run(remover, {"--silent", log_});
      EXPECT_EQ(removed.code, place.code) << Joined(removed).toStdString();
      EXPECT_TRUE(removed.err.contains(place.named)) << Joined(removed).toStdString();
      EXPECT_EQ(Changed(before, everything()), std::set<std::string>());
      ASSERT_EQ(test::SetFacl({"-b"}, place.path), "");
    }
  }
}

// The same for the program folder, a folder above it, the product's folders or its log before
// an update: root's updater fetches nothing and changes nothing.
TEST_F(RootMaintenanceAclTest, TheUpdaterRefusesAPlaceAnAclLetsAnotherUserWrite) {
  const AclPlace places[] = {
      {"TVX_PROGRAM_FILES", programs_, 2, "TVX_PROGRAM_FILES"},
      {"a folder above it", box_->path("machine"), 2, "TVX_PROGRAM_FILES"},
      {"the family's folder", programs_ + "/tarvix", 1, programs_ + "/tarvix"},
      {"the install folder", folder_, 1, folder_},
      {"the install log", log_, 1, log_},
  };
  for (const auto& entry : kEntries) {
    for (const AclPlace& place : places) {
      SCOPED_TRACE(std::string(entry.what) + " on " + place.what);
      ASSERT_EQ(test::SetFacl({"-m", entry.entry}, place.path), "");
      const test::FolderSnapshot before = everything();
      const test::ProcessResult updated = Sandbox::Run(folder_ + "/tvxupdate", {"--silent"});
      EXPECT_EQ(updated.code, place.code) << Joined(updated).toStdString();
      EXPECT_TRUE(updated.err.contains(place.named)) << Joined(updated).toStdString();
      EXPECT_EQ(Changed(before, everything()), std::set<std::string>());
      ASSERT_EQ(test::SetFacl({"-b"}, place.path), "");
    }
  }
  EXPECT_EQ(server_->packageRequests, 0);
  EXPECT_EQ(SettingsStore::forTheMachine().readText(SettingsRoot::LocalMachine, kProductKey,
                                                    QString::fromUtf8("Versão")),
            TVX_PRODUCT_VERSION);
}

// Takes a user's identity (real and effective, root kept as the saved id) while it lives, so
// the settings this process writes and reads are that user's own.
class ActingAs {
 public:
  explicit ActingAs(const test::Account& user) {
    taken_ = ::setresgid(user.gid, user.gid, 0) == 0 && ::setresuid(user.uid, user.uid, 0) == 0;
  }
  ~ActingAs() {
    if (::setresuid(0, 0, 0) != 0 || ::setresgid(0, 0, 0) != 0)
      std::abort();  // the rest of the tests must not run as someone else
  }
  ActingAs(const ActingAs&) = delete;
  ActingAs& operator=(const ActingAs&) = delete;
  bool taken() const { return taken_; }

 private:
  bool taken_ = false;
};

// A user made as a distribution makes one (useradd -m -U: a private group of the same name,
// no other member) whose ~/.local/share and ~/.config other tools made under a umask of 002:
// 0775, group-writable for that group alone.
class PrivateGroupTest : public test::PackageFixture {
 protected:
  void SetUp() override {
    PackageFixture::SetUp();
    if (IsSkipped() || HasFatalFailure())
      return;
    if (::geteuid() != 0)
      GTEST_SKIP() << "a user of its own is made: run the tests as root";
    box_ = std::make_unique<ReachableSandbox>(true);
    const QString homes = (*box_)->path("homes");
    ASSERT_TRUE(QDir().mkpath(homes));
    const std::optional<test::Account> user =
        accounts_.addUser("tvxhome", {"-m", "-U", "-b", homes, "-s", "/bin/sh"});
    ASSERT_TRUE(user) << accounts_.error().toStdString();
    user_ = *user;
    home_ = homes + "/" + user_.name;
    // The user's own environment, in the user's home.
    for (const auto& [name, value] : {std::pair{"HOME", home_},
                                      {"XDG_CONFIG_HOME", home_ + "/.config"},
                                      {"XDG_DATA_HOME", home_ + "/.local/share"},
                                      {"XDG_CACHE_HOME", home_ + "/.cache"},
                                      {"XDG_RUNTIME_DIR", home_ + "/run"},
                                      {"TMPDIR", home_ + "/tmp"}})
      qputenv(name, QFile::encodeName(value));
    const test::ProcessResult made =
        runAsUser("/bin/sh", {"-c",
                              "mkdir -p ~/.local/share ~/.config ~/.cache ~/tmp && "
                              "mkdir -m 0700 ~/run"});
    ASSERT_EQ(made.code, 0) << Joined(made).toStdString();
    for (const char* folder : {"/.local", "/.local/share", "/.config"}) {
      struct stat st {};
      ASSERT_EQ(::stat(QFile::encodeName(home_ + folder).constData(), &st), 0);
      ASSERT_EQ(st.st_mode & 07777, 0775u) << folder;
      ASSERT_EQ(st.st_gid, user_.gid) << folder;
    }
    folder_ = home_ + "/.local/share/tarvix/" + test::kProduct;
    log_ = folder_ + "/" + test::kProduct + ".ini";
    remover_ = home_ + "/.local/share/tarvix/Update/tvxremove";
  }

  // Runs `program` as the user, with the user's groups and a umask of 002.
  test::ProcessResult runAsUser(const QString& program, const QStringList& args) const {
    return Sandbox::RunWith(
        QProcessEnvironment::systemEnvironment(), QStringLiteral("setpriv"),
        QStringList{"--reuid=" + QString::number(user_.uid),
                    "--regid=" + QString::number(user_.gid), "--init-groups", "--", "/bin/sh", "-c",
                    "umask 002 && exec \"$@\"", "sh", program} +
            args,
        120000);
  }

  // The user's home but its settings file.
  test::FolderSnapshot home() const {
    test::FolderSnapshot all = test::Snapshot(home_);
    const QString settings = SettingsStore().fileOf(SettingsRoot::CurrentUser);
    all.erase(QDir(home_).relativeFilePath(settings).toStdString());
    std::erase_if(all, [](const auto& e) { return e.first.rfind("tmp/", 0) == 0; });
    return all;
  }

  test::TestAccounts accounts_;
  std::unique_ptr<ReachableSandbox> box_;
  test::Account user_;
  QString home_, folder_, log_, remover_;
};

TEST_F(PrivateGroupTest, TheUserInstallsUpdatesAndRemoves) {
  const test::FolderSnapshot before = home();
  const test::ProcessResult installed =
      runAsUser(test::kPackage, {"--unattended", "--users", "none"});
  ASSERT_EQ(installed.code, 0) << Joined(installed).toStdString();
  ASSERT_TRUE(QFileInfo(log_).isFile());

  test::UpdateServer server;
  {
    const ActingAs user(user_);
    ASSERT_TRUE(user.taken());
    ASSERT_EQ(
        SettingsStore().writeText(SettingsRoot::CurrentUser, kUpdateKey, "Servidor", server.base()),
        SettingsStatus::Ok);
  }
  const test::ProcessResult updated = runAsUser(folder_ + "/tvxupdate", {"--silent"});
  EXPECT_EQ(updated.code, 0) << Joined(updated).toStdString();
  EXPECT_EQ(server.packageRequests, 1);
  EXPECT_EQ(test::ReadAll(folder_ + "/a.txt"), "new a\n");
  {
    const ActingAs user(user_);
    EXPECT_EQ(SettingsStore().readText(SettingsRoot::CurrentUser, kProductKey,
                                       QString::fromUtf8("Versão")),
              "9.0.0.0");
  }

  const test::ProcessResult removed = runAsUser(remover_, {"--silent", log_});
  EXPECT_EQ(removed.code, 0) << Joined(removed).toStdString();
  EXPECT_FALSE(QFileInfo::exists(home_ + "/.local/share/tarvix"));
  // Nothing of the product stays: at most the empty standard folders its entries went to.
  EXPECT_EQ(Changed(before, home()),
            (std::set<std::string>{".local/share/applications", "Desktop"}));
  const ActingAs user(user_);
  EXPECT_FALSE(SettingsStore().keyExists(SettingsRoot::CurrentUser, kProductKey));
}

// The same group listing another member is no longer the user's alone: the settings folder it
// can write stops the installer from starting, and with that folder the user's alone the install
// folder's way is refused at ~/.local; nothing is written either way.
TEST_F(PrivateGroupTest, AnotherMemberOfTheGroupIsAnotherUser) {
  const std::optional<test::Account> member = accounts_.addUser("tvxmember", {"-M", "-U"});
  ASSERT_TRUE(member) << accounts_.error().toStdString();
  ASSERT_TRUE(accounts_.addMember(member->name, user_.name)) << accounts_.error().toStdString();
  const struct {
    mode_t configMode;
    int code;
    QString says;
  } cases[] = {
      {0775, 2, "other users can write it: " + home_ + "/.config"},
      {0755, 3, "no folder on the way may be writable by other users: " + home_ + "/.local"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    ASSERT_EQ(::chmod(QFile::encodeName(home_ + "/.config").constData(), c.configMode), 0);
    const test::FolderSnapshot before = home();
    const test::ProcessResult r = runAsUser(test::kPackage, {"--unattended", "--users", "none"});
    EXPECT_EQ(r.code, c.code) << Joined(r).toStdString();
    EXPECT_TRUE(r.err.contains(c.says)) << Joined(r).toStdString();
    EXPECT_EQ(Changed(before, home()), std::set<std::string>());
  }
}

}  // namespace
}  // namespace tvx::setup
