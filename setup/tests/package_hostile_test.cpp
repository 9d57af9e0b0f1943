// The setup stub carrying payloads it must not install: each ends at start-up with nothing
// written, and a damaged entry met while extracting fails the run with a log of what exists.
#include "setup/tests/package_sandbox.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "maintenance/update/tests/folder_snapshot.h"
#include "platform/ini_file.h"
#include "platform/tests/test_env.h"
#include "platform/tests/zip_maker.h"
#include "setup/common/install_log.h"

#include <QDirIterator>

#include <cstring>
#include <ctime>
#include <functional>
#include <iostream>

namespace tvx::setup {
namespace {

using test::Sandbox;
using test::ZipItem;

const QString kDist = QStringLiteral(TVX_DIST_DIR);

class PackageHostile : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    test::ensureApplication<QCoreApplication>();
    packages_ = new QTemporaryDir;
    // Written and started by the other user of the per-user sandboxes too, as /tmp is.
    ::chmod(QFile::encodeName(packages_->path()).constData(), 01777);
  }
  static void TearDownTestSuite() {
    delete packages_;
    packages_ = nullptr;
  }
  void SetUp() override {
    ASSERT_TRUE(QFileInfo(test::kStub).isExecutable()) << "the stub is not built";
  }

  // The stub followed by `zip`, beside the sandboxes, not inside one.
  static QString Package(const QString& name, const QByteArray& zip) {
    const QString path = packages_->filePath(name);
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(test::ReadAll(test::kStub) + zip);
    f.close();
    f.setPermissions(f.permissions() | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther);
    return path;
  }

  static QTemporaryDir* packages_;
};
QTemporaryDir* PackageHostile::packages_ = nullptr;

// The shipped rules and texts beside each hostile entry, so only that entry is wrong.
std::vector<ZipItem> WithRules(std::vector<ZipItem> items) {
  items.insert(items.begin(),
               {ZipItem("defregtvx.ini", test::ReadAll(kDist + "/defregtvx.ini")),
                ZipItem("InstRecENG.lce", test::ReadAll(kDist + "/InstRecENG.lce"))});
  return items;
}

TEST_F(PackageHostile, UnsafePayloadsEndTheStartUpWithNothingWritten) {
  struct Case {
    const char* name;
    std::function<QByteArray(const Sandbox&)> payload;  // empty: the stub alone
  };
  const Case cases[] = {
      {"stub alone", nullptr},
      {"parent folder",
       [](const Sandbox&) { return test::MakeZip(WithRules({ZipItem("../escape.txt", "x")})); }},
      {"absolute path",
       [](const Sandbox& box) {
         return test::MakeZip(
             WithRules({ZipItem(QFile::encodeName(box.path("home/planted")), "x")}));
       }},
      {"link then a file through it",
       [](const Sandbox& box) {
         return test::MakeZip(
             WithRules({ZipItem("link", QFile::encodeName(box.path("home")), 0120777),
                        ZipItem("link/planted", "x")}));
       }},
      {"backslashes",
       [](const Sandbox&) { return test::MakeZip(WithRules({ZipItem("a\\..\\..\\x", "x")})); }},
      {"a NUL in a name",
       [](const Sandbox&) {
         return test::MakeZip(WithRules({ZipItem(QByteArray("ok\0.txt", 7), "cut")}));
       }},
      {"a FIFO",
       [](const Sandbox&) { return test::MakeZip(WithRules({ZipItem("pipe", "", 010644)})); }},
      // Names the install folder keeps: a payload file would replace the lock the installer
      // holds, the updater's work, or the log itself.
      {"the updater's lock file",
       [](const Sandbox&) { return test::MakeZip(WithRules({ZipItem(".tvxupdate.lock", "")})); }},
      {"the updater's work folder",
       [](const Sandbox&) {
         return test::MakeZip(WithRules({ZipItem(".tvxupdate/journal", "x")}));
       }},
      {"the install log",
       [](const Sandbox&) {
         return test::MakeZip(WithRules({ZipItem("Tarvix CAD for Palm.ini", "[Files]\n")}));
       }},
      // The log's keys ignore letter case: it would name only one of the two.
      {"names differing only in case",
       [](const Sandbox&) {
         return test::MakeZip(
             WithRules({ZipItem("Help/Read Me.txt", "a"), ZipItem("help/read me.TXT", "b")}));
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Sandbox box(false);
    const QString package =
        c.payload ? Package(QString::fromUtf8(c.name), c.payload(box)) : test::kStub;
    const auto before = test::Snapshot(box.root());
    const test::ProcessResult r = Sandbox::Run(package, {"--unattended"});
    EXPECT_EQ(r.code, 2) << r.err.toStdString();
    EXPECT_FALSE(r.err.isEmpty());
    EXPECT_EQ(test::Snapshot(box.root()), before);
  }
}

// Every path the rules join to a folder must stay below it: one that is absolute or climbs out
// refuses the install (exit 3) with the rule named, before anything is written, for the machine
// as for a user.
TEST_F(PackageHostile, RulePathsLeavingTheirFolderAreRefusedWithNothingWritten) {
  const struct {
    const char* what;
    QByteArray from;    // a line of the shipped rules, or the section it goes before
    QByteArray to;      // "@BOX@" stands for the sandbox
    const char* named;  // the rule as the refusal names it
  } cases[] = {
      {"absolute Dir", "Dir=Tarvix CAD for Palm", "Dir=@BOX@/elsewhere/Tarvix CAD",
       "[Principal] Dir=@BOX@/elsewhere/Tarvix CAD"},
      {"Dir climbing out", "Dir=Tarvix CAD for Palm", "Dir=../../elsewhere",
       "[Principal] Dir=../../elsewhere"},
      {"Dir climbing out past a folder", "Dir=Tarvix CAD for Palm", "Dir=Tarvix/../../../elsewhere",
       "[Principal] Dir=Tarvix/../../../elsewhere"},
      {"Dir climbing out with backslashes", "Dir=Tarvix CAD for Palm", "Dir=..\\..\\elsewhere",
       "[Principal] Dir=..\\..\\elsewhere"},
      {"log outside the install folder", "Ini=Tarvix CAD for Palm", "Ini=../Tarvix CAD for Palm",
       "[Principal] Ini=../Tarvix CAD for Palm"},
      {"absolute main program", "Princ=tvxdesk", "Princ=/bin/sh", "[Principal] Princ=/bin/sh"},
      {"shortcut target", "Tarvix CAD for Palm - Desktop=tvxdesk#111",
       "Tarvix CAD for Palm - Desktop=../../../outside#111",
       "[Atalhos] Tarvix CAD for Palm - Desktop=../../../outside#111"},
      {"Send To target", "[SendTo]\nTarvix CAD for Palm - Desktop=tvxdesk",
       "[SendTo]\nTarvix CAD for Palm - Desktop=@BOX@/outside",
       "[SendTo] Tarvix CAD for Palm - Desktop=@BOX@/outside"},
      {"handheld file", "1=Sample.dxf.pdb", "1=..\\..\\outside.pdb",
       "[Palm] 1=..\\..\\outside.pdb"},
      {"association icon", ".DWG=dwg_icon.png;0", ".DWG=../../outside.png;0",
       "[Assoc] .DWG=../../outside.png;0"},
      {"Mover target", "[Assoc]", "[Mover]\ntvxdesk=@BOX@/outside;1\n[Assoc]",
       "[Mover] tvxdesk=@BOX@/outside;1"},
      {"library", "[Assoc]", "[DLL]\n1=../outside.so\n[Assoc]", "[DLL] 1=../outside.so"},
      {"service program", "[Assoc]", "[WinService]\n../outside;svc=1\n[Assoc]",
       "[WinService] ../outside;svc=1"},
      {"updater file", "[Assoc]", "[Update]\n../outside=9.0.0.0\n[Assoc]",
       "[Update] ../outside=9.0.0.0"},
  };
  const QByteArray shipped = test::ReadAll(kDist + "/defregtvx.ini");
  for (const bool machine : {false, true}) {
    if (machine && ::geteuid() != 0)
      continue;  // only root installs for the machine
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(machine ? "machine: " : "user: ") + c.what);
      Sandbox box(machine);
      const QByteArray root = QFile::encodeName(box.root());
      QByteArray to = c.to;
      to.replace("@BOX@", root);
      QByteArray rules = shipped;
      ASSERT_TRUE(rules.contains(c.from));
      rules.replace(c.from, to);
      const QString package = Package(
          machine ? "rules-machine" : "rules-user",
          test::MakeZip({ZipItem("defregtvx.ini", rules),
                         ZipItem("InstRecENG.lce", test::ReadAll(kDist + "/InstRecENG.lce")),
                         ZipItem("tvxdesk", "#!/bin/sh\n", 0100755)}));
      const auto before = test::Snapshot(box.root());
      const test::ProcessResult r = Sandbox::Run(package, {"--unattended", "--users", "none"});
      EXPECT_EQ(r.code, 3) << r.err.toStdString();
      EXPECT_TRUE(r.err.contains(QString::fromUtf8(QByteArray(c.named).replace("@BOX@", root))))
          << r.err.toStdString();
      EXPECT_EQ(test::Snapshot(box.root()), before);
    }
  }
}

// A suite whose rules ask for nothing but its files: it installs wherever its folder is allowed.
std::vector<ZipItem> SmallSuite() {
  const QByteArray rules =
      "[Principal]\nNome=Tarvix CAD for Palm\nPrinc=tvxdesk\nDir=Tarvix CAD for Palm\n"
      "Ini=Tarvix CAD for Palm\nVer=2.0.4.3\nPastaIni=Tarvix\nClass=TFordeskmain\nPalm=False\n"
      "Reboot=0\n";
  return {ZipItem("defregtvx.ini", rules),
          ZipItem("InstRecENG.lce", test::ReadAll(kDist + "/InstRecENG.lce")),
          ZipItem("tvxdesk", "#!/bin/sh\n", 0100755), ZipItem("tvxremove", "#!/bin/sh\n", 0100755)};
}

// A folder of the install folder's chain, given another owner or mode than it should have.
struct FolderFault {
  const char* what;
  bool otherOwner;  // owned by the other user
  bool otherGroup;  // group-writable for the other user's group
  mode_t mode;
};

// Every existing folder from the one installed into up to two above it must be the installing
// user's or root's and writable by no one else: one that another user owns or can write is
// refused with exit 3 and nothing written. Root installs for every user, so any other user is
// "another"; a user installing for themselves trusts root's folders, not a third user's.
TEST_F(PackageHostile, FoldersAnotherUserOwnsOrCanWriteAreRefusedAtEachLevel) {
  if (::geteuid() != 0)
    GTEST_SKIP() << "needs root to give folders to other users";
  constexpr uid_t kThirdUser = 4242;
  const FolderFault faults[] = {
      {"no fault", false, false, 0755},
      {"owned by another user", true, false, 0755},
      {"writable by all", false, false, 0777},
      {"writable by another group", false, true, 0775},
  };
  const char* const levels[] = {"inst", "inst/..", "inst/../.."};
  const QString package = Package("small-suite", test::MakeZip(SmallSuite()));
  for (const bool machine : {true, false}) {
    const uid_t installer = machine ? 0 : test::kOtherUser;
    const uid_t other = machine ? test::kOtherUser : kThirdUser;
    for (const FolderFault& f : faults) {
      for (int level = 0; level < 3; ++level) {
        if (!f.otherOwner && !f.otherGroup && f.mode == 0755 && level > 0)
          continue;  // the case without a fault once is enough
        SCOPED_TRACE(std::string(machine ? "root: " : "user: ") + f.what + " at " + levels[level]);
        // Root's folder, reachable by everyone, holding the installing user's chain a/b/inst.
        QTemporaryDir planted;
        ASSERT_EQ(::chmod(QFile::encodeName(planted.path()).constData(), 0755), 0);
        const QString inst = planted.path() + "/a/b/inst";
        ASSERT_TRUE(QDir().mkpath(inst));
        for (const QString& folder : {planted.path() + "/a", planted.path() + "/a/b", inst})
          ASSERT_EQ(::chown(QFile::encodeName(folder).constData(), installer, installer), 0);
        const QByteArray faulty =
            QFile::encodeName(QDir::cleanPath(planted.path() + "/a/b/" + levels[level]));
        ASSERT_EQ(::chown(faulty.constData(), f.otherOwner ? other : installer,
                          f.otherGroup ? other : installer),
                  0);
        ASSERT_EQ(::chmod(faulty.constData(), f.mode), 0);

        Sandbox box(machine);
        const auto before = test::Snapshot(planted.path());
        const auto boxBefore = test::Snapshot(box.root());
        const test::ProcessResult r = Sandbox::Run(
            package, {"--unattended", "--users", "none", "--shortcuts", "none", "--folder", inst});
        if (f.otherOwner || f.otherGroup || f.mode != 0755) {
          EXPECT_EQ(r.code, 3) << r.err.toStdString();
          EXPECT_TRUE(r.err.contains(QString::fromUtf8(faulty))) << r.err.toStdString();
          EXPECT_EQ(test::Snapshot(planted.path()), before);
          EXPECT_EQ(test::Snapshot(box.root()), boxBefore);
        } else {
          EXPECT_EQ(r.code, 0) << r.err.toStdString();
          EXPECT_TRUE(QFileInfo(inst + "/tvxdesk").isFile());
        }
      }
    }
  }
}

// Another user making and removing the install folder in a loop, in a sticky folder of root's
// as /tmp is, while root installs there: each run either refuses (exit 3) with nothing of
// root's in that user's folder, or installs into a folder root made itself.
TEST_F(PackageHostile, AFolderAnotherUserMakesInARaceIsNeverInstalledInto) {
  ASSERT_TRUE(QFileInfo(test::kPackage).isFile());
  if (!test::kInstallRunBuilt)
    GTEST_SKIP() << "the install run is not built yet";
  if (::geteuid() != 0)
    GTEST_SKIP() << "the race is against root's install";
  constexpr int kAttempts = 12;
  int refused = 0;
  int installed = 0;
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    SCOPED_TRACE(attempt);
    Sandbox box(true);
    ASSERT_EQ(::chmod(QFile::encodeName(box.root()).constData(), 0755), 0);
    const QString pub = box.path("pub");
    ASSERT_TRUE(QDir().mkpath(pub));
    ASSERT_EQ(::chmod(QFile::encodeName(pub).constData(), 01777), 0);
    const QString folder = pub + "/tarvix";
    const QByteArray target = QFile::encodeName(folder);
    const auto before = test::Snapshot(box.root());

    const pid_t racer = ::fork();
    ASSERT_GE(racer, 0);
    if (racer == 0) {
      // Only calls that are safe after fork: the other user makes and removes the folder.
      ::prctl(PR_SET_PDEATHSIG, SIGKILL);
      if (::setgroups(0, nullptr) != 0 ||
          ::setresgid(test::kOtherGroup, test::kOtherGroup, test::kOtherGroup) != 0 ||
          ::setresuid(test::kOtherUser, test::kOtherUser, test::kOtherUser) != 0)
        ::_exit(1);
      // Each attempt starts the loop at another point of the installer's start.
      const timespec first{0, long(attempt) * 5000000};
      const timespec made{0, 35000000};
      const timespec gone{0, 25000000};
      ::nanosleep(&first, nullptr);
      for (int i = 0; i < 100000; ++i) {
        ::mkdir(target.constData(), 0777);
        ::nanosleep(&made, nullptr);
        ::rmdir(target.constData());
        ::nanosleep(&gone, nullptr);
      }
      ::_exit(0);
    }
    const test::ProcessResult r = Sandbox::Run(
        test::kPackage,
        {"--unattended", "--users", "none", "--shortcuts", "none", "--folder", folder});
    ::kill(racer, SIGKILL);
    ::waitpid(racer, nullptr, 0);

    struct stat st {};
    const bool exists = ::lstat(target.constData(), &st) == 0;
    if (r.code == 3) {
      ++refused;
      // At most the other user's own empty folder is there; nothing else changed.
      if (exists) {
        EXPECT_EQ(st.st_uid, test::kOtherUser);
        EXPECT_TRUE(QDir(folder).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System |
                                         QDir::NoDotAndDotDot));
        ASSERT_EQ(::rmdir(target.constData()), 0);
      }
      EXPECT_EQ(test::Snapshot(box.root()), before);
    } else {
      EXPECT_EQ(r.code, 0) << r.err.toStdString();
      ++installed;
      ASSERT_TRUE(exists);
      EXPECT_EQ(st.st_uid, 0u);
      EXPECT_EQ(st.st_mode & 07777, 0755u);
      struct stat program {};
      ASSERT_EQ(::lstat(QFile::encodeName(folder + "/tvxdesk").constData(), &program), 0);
      EXPECT_EQ(program.st_uid, 0u);
    }
  }
  std::cout << "refused " << refused << ", installed " << installed << " of " << kAttempts << "\n";
}

// Offset of a stored entry's data in `package` (the ZIP starts after the stub), or -1.
qsizetype EntryData(const QByteArray& package, qsizetype zipStart, const QByteArray& name,
                    quint32* compressed) {
  auto u16 = [&](qsizetype at) {
    return quint32(quint8(package[at])) | quint32(quint8(package[at + 1])) << 8;
  };
  auto u32 = [&](qsizetype at) { return u16(at) | u16(at + 2) << 16; };
  const qsizetype end = package.lastIndexOf("PK\x05\x06");
  if (end < 0)
    return -1;
  qsizetype at = zipStart + u32(end + 16);
  for (quint32 n = u16(end + 10); n > 0; --n) {
    const quint32 nameLength = u16(at + 28);
    if (package.mid(at + 46, nameLength) == name) {
      *compressed = u32(at + 20);
      const qsizetype local = zipStart + u32(at + 42);
      return local + 30 + u16(local + 26) + u16(local + 28);
    }
    at += 46 + nameLength + u16(at + 30) + u16(at + 32);
  }
  return -1;
}

TEST_F(PackageHostile, ADamagedMiddleEntryFailsTheRunAndTheLogNamesWhatWasWritten) {
  ASSERT_TRUE(QFileInfo(test::kPackage).isFile());
  if (!test::kInstallRunBuilt)
    GTEST_SKIP() << "the install run is not built yet";
  const ZipListing listing = ListZip(test::kPackage);
  ASSERT_EQ(listing.status, ZipStatus::Ok);
  const QString victim = listing.entries[listing.entries.size() / 2].name;
  ASSERT_TRUE(victim.startsWith("SkinPalm/") || victim.startsWith("node_modules/") ||
              victim.startsWith("Palm Files/"))
      << victim.toStdString();
  QByteArray package = test::ReadAll(test::kPackage);
  quint32 size = 0;
  const qsizetype data = EntryData(package, QFileInfo(test::kStub).size(), victim.toUtf8(), &size);
  ASSERT_GT(data, 0);
  ASSERT_GT(size, 8u);
  for (quint32 k = size / 2; k < size / 2 + 4; ++k)
    package[data + k] = char(package[data + k] ^ 0x5A);
  const QString damaged = Package("damaged", package.mid(QFileInfo(test::kStub).size()));

  Sandbox box(false);
  const QString folder = box.path("prefix/Tarvix");
  const test::ProcessResult r = Sandbox::Run(damaged, {"--unattended", "--folder", folder});
  EXPECT_EQ(r.code, 1) << r.err.toStdString();
  EXPECT_TRUE(r.err.contains(victim)) << r.err.toStdString();
  EXPECT_FALSE(QFileInfo::exists(folder + "/" + victim));

  const QString logPath = folder + "/Tarvix CAD for Palm.ini";
  const IniFile log(logPath, IniEncoding::Utf8, InstallLog::kMaxSize);
  ASSERT_EQ(log.loadStatus(), IniStatus::Ok);
  // Every file the log names exists, and every file in the install folder is named.
  const QStringList logged = log.keys("Files");
  QStringList missing;
  for (const QString& file : logged) {
    if (!QFileInfo(file).isFile())
      missing << file;
  }
  EXPECT_TRUE(missing.isEmpty()) << missing.join("\n").toStdString();
  QStringList unlogged;
  QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString file = it.next();
    if (file != logPath && !logged.contains(file))
      unlogged << file;
  }
  EXPECT_TRUE(unlogged.isEmpty()) << unlogged.join("\n").toStdString();
  EXPECT_FALSE(logged.contains(folder + "/" + victim));
  for (const char* section : {"Dir", "Dados"})
    EXPECT_TRUE(log.sectionExists(section)) << section;
}

}  // namespace
}  // namespace tvx::setup
