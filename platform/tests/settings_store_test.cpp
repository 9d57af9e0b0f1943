/*
 * Exercises SettingsStore, which keeps keys and values in text files, one file per root, with
 * every file here under a TempEnv. The tests cover case-insensitive names that keep their first
 * spelling, text and 32-bit binary values, key trees, and separate user, machine and classes
 * roots. They also cover damaged files, which are read as far as they parse and kept aside as
 * .damaged on the next change, and the removal of an emptied root together with files left by
 * killed writers. Further tests refuse a machine place another user controls, check the follow of
 * a user's own link, and check the file lock shared by writers in threads and processes.
 */
#include "platform/settings_store.h"

#include "platform/settings_lock.h"
#include "platform/tests/test_env.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <thread>
#include <vector>

namespace tvx {
namespace {

// Key paths separate their parts with backslashes.
const QString kKey = QStringLiteral("Software\\Tarvix\\Tarvix CAD");
constexpr auto kUser = SettingsRoot::CurrentUser;
constexpr auto kMachine = SettingsRoot::LocalMachine;

class SettingsStoreTest : public ::testing::Test {
 protected:
  test::TempEnv env;
};

TEST_F(SettingsStoreTest, ValuesSurviveAcrossStoresWithNamesMatchedWithoutCase) {
  {
    // Scoped so this store is gone before the file is checked and a new store reads it back.
    SettingsStore s;
    EXPECT_EQ(s.writeText(kUser, kKey + "\\Config", "Language", QString::fromUtf8("Português")),
              SettingsStatus::Ok);
    // A value with quotes, a backslash, a newline and a tab must come back the same, so the file
    // format has to escape them.
    EXPECT_EQ(s.writeText(kUser, kKey + "\\HHTOCAD", "Dir", "/home/a \"b\"\\c\nd\te"),
              SettingsStatus::Ok);
    // The value is stored as four bytes, least significant first, as the hex:02,00,00,80 check
    // below shows.
    EXPECT_EQ(s.writeBinary32(kUser, "Software\\Tarvix\\Tarvix CAD for Palm", "HKEY", 0x80000002u),
              SettingsStatus::Ok);
    // An empty value name gives the key's default value.
    EXPECT_EQ(s.writeText(kUser, ".dwg", "", "dwgfile"), SettingsStatus::Ok);
  }
  EXPECT_TRUE(QFileInfo::exists(env.path("home/.config/tarvix/user.reg")));

  SettingsStore s;
  // Key parts and value names match without case, and leading and trailing backslashes in a path
  // are ignored.
  EXPECT_EQ(s.readText(kUser, "SOFTWARE\\tarvix\\TARVIX cad\\config", "LANGUAGE"),
            QString::fromUtf8("Português"));
  EXPECT_EQ(s.readText(kUser, kKey + "\\HHTOCAD", "Dir"), QString("/home/a \"b\"\\c\nd\te"));
  EXPECT_EQ(s.readBinary32(kUser, "\\Software\\Tarvix\\Tarvix CAD for Palm\\", "hkey"),
            0x80000002u);
  EXPECT_EQ(s.readText(kUser, ".DWG", ""), QString("dwgfile"));

  // A later write with other letter case updates the same value and keeps the first spelling.
  EXPECT_EQ(s.writeText(kUser, kKey + "\\CONFIG", "language", "English"), SettingsStatus::Ok);
  EXPECT_EQ(s.readText(kUser, kKey + "\\Config", "Language"), QString("English"));
  // Subkeys keep the spelling written first, Config, not the CONFIG of the later write.
  EXPECT_EQ(s.subkeys(kUser, kKey), QStringList({"Config", "HHTOCAD"}));
  const QByteArray file = test::readFile(s.fileOf(kUser));
  EXPECT_TRUE(file.contains("\"Language\"=\"English\"")) << file.constData();
  EXPECT_TRUE(file.contains("\"HKEY\"=hex:02,00,00,80")) << file.constData();
}

TEST_F(SettingsStoreTest, MissingAndMistypedValuesGiveNothing) {
  SettingsStore s;
  // readText answers nullopt for a missing value, or the fallback when one is given, and the read
  // creates no key.
  EXPECT_EQ(s.readText(kUser, kKey, "Nothing"), std::nullopt);
  EXPECT_EQ(s.readText(kUser, kKey, "Nothing", "fallback"), QString("fallback"));
  EXPECT_FALSE(s.keyExists(kUser, kKey));
  ASSERT_EQ(s.writeBinary32(kUser, kKey, "Bin", 7), SettingsStatus::Ok);
  ASSERT_EQ(s.writeText(kUser, kKey, "Text", "7"), SettingsStatus::Ok);
  // A value read as the other type answers nothing although it exists: Bin is binary and Text is
  // text. The parent key software exists once a key below it is written.
  EXPECT_EQ(s.readText(kUser, kKey, "Bin"), std::nullopt);
  EXPECT_EQ(s.readBinary32(kUser, kKey, "Text"), std::nullopt);
  EXPECT_TRUE(s.valueExists(kUser, kKey, "bin"));
  EXPECT_TRUE(s.keyExists(kUser, "software"));
}

TEST_F(SettingsStoreTest, InvalidNamesAreRefusedAndWriteNothing) {
  SettingsStore s;
  // Empty paths, paths made only of backslashes and names holding a newline are refused, and none
  // of these calls creates the file.
  EXPECT_EQ(s.writeText(kUser, "", "a", "b"), SettingsStatus::InvalidName);
  EXPECT_EQ(s.writeText(kUser, "\\\\", "a", "b"), SettingsStatus::InvalidName);
  EXPECT_EQ(s.writeText(kUser, "Soft\nware", "a", "b"), SettingsStatus::InvalidName);
  EXPECT_EQ(s.writeText(kUser, "Software", "a\nb", "b"), SettingsStatus::InvalidName);
  EXPECT_EQ(s.createKey(kUser, ""), SettingsStatus::InvalidName);
  EXPECT_EQ(s.deleteKey(kUser, ""), SettingsStatus::InvalidName);
  EXPECT_FALSE(QFileInfo::exists(s.fileOf(kUser)));
}

TEST_F(SettingsStoreTest, SubkeysAreListedByNameAndDeletedAsATree) {
  SettingsStore s;
  // Keys created in any order are listed sorted by name without regard to case.
  for (const char* name : {"update", "Beta", "alpha", "Tarvix CAD"})
    ASSERT_EQ(s.createKey(kUser, QString("Software\\Tarvix\\") + name), SettingsStatus::Ok);
  // Writing a value deep under Beta makes Deep and Deeper too, so deleting Beta has to remove a
  // whole tree.
  ASSERT_EQ(s.writeText(kUser, "Software\\Tarvix\\Beta\\Deep\\Deeper", "v", "1"),
            SettingsStatus::Ok);
  EXPECT_EQ(s.subkeys(kUser, "Software\\Tarvix"),
            QStringList({"alpha", "Beta", "Tarvix CAD", "update"}));
  EXPECT_TRUE(s.keyExists(kUser, "Software\\Tarvix\\alpha"));  // empty keys are kept

  // deleteKey matches without case and removes every key below. Deleting again answers NotFound,
  // and a missing key lists no subkeys.
  EXPECT_EQ(s.deleteKey(kUser, "SOFTWARE\\TARVIX\\BETA"), SettingsStatus::Ok);
  EXPECT_FALSE(s.keyExists(kUser, "Software\\Tarvix\\Beta\\Deep"));
  EXPECT_EQ(s.subkeys(kUser, "Software\\Tarvix"), QStringList({"alpha", "Tarvix CAD", "update"}));
  EXPECT_EQ(s.deleteKey(kUser, "Software\\Tarvix\\Beta"), SettingsStatus::NotFound);
  EXPECT_TRUE(s.subkeys(kUser, "Software\\Nothing").isEmpty());
}

TEST_F(SettingsStoreTest, RootsAreSeparateFiles) {
  SettingsStore s;
  ASSERT_EQ(s.writeText(kUser, kKey + "\\Config", "Language", "Español"), SettingsStatus::Ok);
  ASSERT_EQ(s.writeText(kMachine, kKey + "\\Config", "Language", "English"), SettingsStatus::Ok);
  // ClassesRoot is a third root, and its .dxf key is not seen under the user root.
  ASSERT_EQ(s.writeText(SettingsRoot::ClassesRoot, ".dxf", "", "dxffile"), SettingsStatus::Ok);
  // The machine file is machine.reg in the program folder of the first config dir, here etc/xdg
  // under the test root.
  EXPECT_EQ(s.fileOf(kMachine), env.path("etc/xdg/tarvix/machine.reg"));
  EXPECT_TRUE(QFileInfo::exists(s.fileOf(kMachine)));
  EXPECT_EQ(s.readText(kUser, kKey + "\\Config", "Language"), QString("Español"));
  EXPECT_EQ(s.readText(kMachine, kKey + "\\Config", "Language"), QString("English"));
  EXPECT_FALSE(s.keyExists(kUser, ".dxf"));
}

TEST_F(SettingsStoreTest, MachineProbeCreatesTheKeyOnlyWhereWritable) {
  SettingsStore s;
  // The probe leaves Software and its child key in the machine root, and a second probe succeeds
  // with the key already there.
  EXPECT_TRUE(s.canCreateMachineKey());
  EXPECT_TRUE(s.keyExists(kMachine, "Software\\Tarvix"));
  EXPECT_TRUE(s.canCreateMachineKey());  // again, with the key already there

  // A machine folder that cannot be made (its parent is a file), as for a user without rights.
  test::writeFile(env.path("blocked"), "x");
  // With XDG_CONFIG_DIRS under a plain file, the machine folder cannot be created. A store made
  // after the change fails the probe, denies the write with AccessDenied, and leaves no key.
  env.set("XDG_CONFIG_DIRS", env.path("blocked/xdg"));
  SettingsStore denied;
  EXPECT_FALSE(denied.canCreateMachineKey());
  EXPECT_EQ(denied.writeText(kMachine, kKey, "a", "b"), SettingsStatus::AccessDenied);
  EXPECT_FALSE(denied.keyExists(kMachine, "Software\\Tarvix"));
}

TEST_F(SettingsStoreTest, DamagedFileIsReadAsFarAsPossibleAndKeptAsideOnWrite) {
  // Each line tries one kind of parse failure: a value before any header, an unterminated string,
  // bad hex, an unknown escape, trailing text, a header without its closing bracket, and a stray
  // line. Short is valid hex but only two bytes long.
  const QByteArray damaged =
      "; Tarvix settings\n"
      "\"Orphan\"=\"before any key\"\n"
      "[Software\\Tarvix\\Tarvix CAD\\Config]\n"
      "\"Language\"=\"English\"\n"
      "\"Unterminated\"=\"abc\n"
      "\"BadHex\"=hex:0g,01\n"
      "\"BadEscape\"=\"a\\qb\"\n"
      "\"Trailing\"=\"a\" junk\n"
      "\"Short\"=hex:01,02\n"
      "[Software\\Broken\n"
      "\"Lost\"=\"under a bad header\"\n"
      "garbage line\n"
      "[Software\\Tarvix\\Tarvix CAD\\User]\n"
      "\"Access\"=\"1\"\n";
  SettingsStore s;
  test::writeFile(s.fileOf(kUser), damaged);

  // Good lines before and after the bad ones are still read, including those under the header that
  // follows the broken one.
  EXPECT_EQ(s.readText(kUser, kKey + "\\Config", "Language"), QString("English"));
  EXPECT_EQ(s.readText(kUser, kKey + "\\User", "Access"), QString("1"));
  for (const char* name : {"Orphan", "Unterminated", "BadHex", "BadEscape", "Trailing", "Lost"})
    EXPECT_FALSE(s.valueExists(kUser, kKey + "\\Config", name)) << name;
  EXPECT_TRUE(s.valueExists(kUser, kKey + "\\Config", "Short"));
  EXPECT_EQ(s.readBinary32(kUser, kKey + "\\Config", "Short"), std::nullopt);  // not 4 bytes
  EXPECT_FALSE(s.keyExists(kUser, "Software\\Broken"));

  // The first write keeps the damaged bytes unchanged beside the file as .damaged, then writes the
  // values it could read plus the new one.
  ASSERT_EQ(s.writeText(kUser, kKey + "\\Config", "Language", "Español"), SettingsStatus::Ok);
  EXPECT_EQ(test::readFile(s.fileOf(kUser) + ".damaged"), damaged);
  EXPECT_EQ(s.readText(kUser, kKey + "\\User", "Access"), QString("1"));
  EXPECT_EQ(s.readText(kUser, kKey + "\\Config", "Language"), QString("Español"));
}

// A file that is not settings reads as nothing, and nothing replaces or removes it unseen: a
// write and the removal of a root left empty both keep it aside.
TEST_F(SettingsStoreTest, BinaryFileIsNotTakenForSettingsAndIsKeptAside) {
  // 4096 bytes of a repeating pattern that includes NUL bytes, written as the machine file.
  QByteArray junk(4096, '\0');
  for (int i = 0; i < junk.size(); ++i)
    junk[i] = static_cast<char>(i * 37);
  // Each case makes the store change the file. A write keeps a new file in its place, while a
  // removal of empty keys deletes it, since nothing in it parsed.
  const struct {
    const char* what;
    std::function<SettingsStatus(SettingsStore&)> change;
    bool fileStays;
  } cases[] = {
      {"a write", [](SettingsStore& s) { return s.writeText(kMachine, kKey, "a", "b"); }, true},
      {"a removal", [](SettingsStore& s) { return s.removeEmptyKeys(kMachine); }, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SettingsStore s;
    test::writeFile(s.fileOf(kMachine), junk);
    // Any .damaged copy left by the previous case is removed, so the check below sees this case's
    // copy.
    QFile::remove(s.fileOf(kMachine) + ".damaged");
    EXPECT_FALSE(s.keyExists(kMachine, "Software"));
    ASSERT_EQ(c.change(s), SettingsStatus::Ok);
    EXPECT_EQ(QFileInfo::exists(s.fileOf(kMachine)), c.fileStays);
    EXPECT_EQ(test::readFile(s.fileOf(kMachine) + ".damaged"), junk);
  }
}

TEST_F(SettingsStoreTest, ARootLeftEmptyGoesWithWhatKilledWritersLeft) {
  // Each case may add a value outside the program's key and may place a file beside the settings
  // file, then removes empty keys.
  const struct {
    const char* what;
    bool valueLeft;       // a key outside ours keeps a value
    const char* besides;  // a file beside the settings file
    bool besidesStays;
  } cases[] = {
      {"only empty keys", false, nullptr, false},
      {"a killed writer's file", false, ".machine.reg.tvx-unsaved-lCBTyP", false},
      {"a damaged copy kept aside", false, "machine.reg.damaged", true},
      {"another program's file", false, "notes.txt", true},
      {"the user's backup", false, "machine.reg.backup", true},
      {"the user's note", false, "machine.reg.mynote", true},
      {"the user's numbered copy", false, "machine.reg.orig01", true},
      {"a value left: a writer's file may be under way", true, ".machine.reg.tvx-unsaved-lCBTyP",
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SettingsStore s;
    const QString folder = env.path("etc/xdg/tarvix");
    ASSERT_EQ(s.createKey(kMachine, kKey + "\\Config"), SettingsStatus::Ok);
    if (c.valueLeft) {
      ASSERT_EQ(s.writeText(kMachine, "Software\\Other", "a", "b"), SettingsStatus::Ok);
    }
    // Every beside file holds the same settings text, so only its name decides whether the store
    // takes it. Its own unsaved-file name is taken, while .damaged, .backup, other suffixes and
    // unrelated names stay.
    if (c.besides)
      test::writeFile(folder + "/" + c.besides, "; Tarvix settings\n[Software]\n");
    EXPECT_EQ(s.removeEmptyKeys(kMachine), SettingsStatus::Ok);
    EXPECT_FALSE(s.keyExists(kMachine, "Software\\Tarvix"));
    // The settings file stays only when a value keeps the root non-empty. In that case even a
    // writer's unsaved file stays, as another write may be making it.
    EXPECT_EQ(QFileInfo::exists(s.fileOf(kMachine)), c.valueLeft);
    if (c.besides) {
      EXPECT_EQ(QFileInfo::exists(folder + "/" + c.besides), c.besidesStays);
    }
    // The folder goes only when nothing is left in it.
    EXPECT_EQ(QFileInfo::exists(folder), c.valueLeft || c.besidesStays);
    // Each case starts from an empty machine folder.
    QDir(folder).removeRecursively();
  }
}

// Writers killed at any moment (as the programs may be): in the middle of a write, or anywhere
// while they hold the lock. The next writer does not wait for them, and the removal of the
// emptied root takes what they left, found by the store's own names alone.
TEST_F(SettingsStoreTest, AWriterKilledAtAnyMomentNeitherBlocksNorLeavesAnything) {
  const QString file = SettingsStore().fileOf(kMachine);
  const QString folder = QFileInfo(file).absolutePath();
  const struct {
    const char* what;
    // Inside a write: a file with tvx-unsaved in its name exists. Holding the lock: a take with no
    // wait answers Busy.
    std::function<bool()> killNow;  // asked while the writer is stopped
  } cases[] = {
      {"inside a write",
       [&] {
         return !QDir(folder).entryList({"*tvx-unsaved*"}, QDir::Files | QDir::Hidden).isEmpty();
       }},
      {"holding the lock",
       [&] { return settings::FileLock(file).take(0) == settings::LockStatus::Busy; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SettingsStore s;
    ASSERT_EQ(s.createKey(kMachine, kKey), SettingsStatus::Ok);
    test::writeFile(folder + "/machine.reg.backup", "the user's own copy");
    // The writer is stopped now and then, and killed where it stands once the moment is right.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      SettingsStore writer;
      for (int i = 0;; ++i)
        writer.writeText(kMachine, kKey, "V", QString(QLatin1Char('x')).repeated(i % 200000));
    }
    bool killed = false;
    // Up to 20000 looks, each after a pause of 200 to 800 µs: the child is stopped, the condition
    // is checked, and the child is then killed or let go on.
    for (int look = 0; look < 20000 && !killed; ++look) {
      ::usleep(static_cast<useconds_t>(200 + look % 7 * 100));
      ::kill(child, SIGSTOP);
      killed = c.killNow();
      ::kill(child, killed ? SIGKILL : SIGCONT);
    }
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    // waitpid reaps the child, so its files remain exactly as a killed writer leaves them.
    ASSERT_TRUE(killed) << "the writer was never caught at that moment";
    // A lock wait of 0 shows that the next calls do not wait for the dead writer.
    s.setLockWait(0);
    ASSERT_EQ(s.deleteKey(kMachine, "Software"), SettingsStatus::Ok);
    EXPECT_EQ(s.removeEmptyKeys(kMachine), SettingsStatus::Ok);
    // Only the user's backup copy is left, and everything the writer and the store made is gone.
    EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{"machine.reg.backup"});
    QFile::remove(folder + "/machine.reg.backup");
  }
}

// Each entry below `root` with its type, mode, owner, size, change time and inode.
std::map<QString, QByteArray> Snapshot(const QString& root) {
  std::map<QString, QByteArray> out;
  QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                  QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString path = it.next();
    struct stat st {};
    ::lstat(QFile::encodeName(path).constData(), &st);
    // lstat describes a link itself rather than its target. The change time and inode also catch a
    // chmod, a chown or a file replaced by rename, even when size and mode stay the same.
    out[path] = QByteArray::number(st.st_mode, 8) + ' ' + QByteArray::number(st.st_uid) + ' ' +
                QByteArray::number(qint64(st.st_size)) + ' ' +
                QByteArray::number(qint64(st.st_ctim.tv_sec)) + '.' +
                QByteArray::number(qint64(st.st_ctim.tv_nsec)) + ' ' +
                QByteArray::number(qulonglong(st.st_ino));
  }
  return out;
}

constexpr uid_t kNobody = 65534;

bool GiveToNobody(const QString& path) {
  // lchown changes a link itself, not the file it leads to.
  return ::lchown(QFile::encodeName(path).constData(), kNobody, kNobody) == 0;
}

// Root's programs read the machine's settings: a settings folder or file another user controls
// is neither read (a value planted there is not returned) nor written, nor written through.
TEST_F(SettingsStoreTest, AMachineSettingsPlaceAnotherUserControlsIsNeitherReadNorWritten) {
  // Giving files to another user needs root, so the test is skipped otherwise.
  if (::geteuid() != 0)
    GTEST_SKIP() << "another user's files are made as root: run the tests as root";
  const QString planted = QStringLiteral("http://planted.example/");
  const struct {
    const char* what;
    // hand gets the folder, the file, and the root-only path that the link case moves the real
    // file to.
    std::function<bool(const QString& folder, const QString& file, const QString& aside)> hand;
  } cases[] = {
      {"nobody owns the tarvix folder",
       [](const QString& folder, const QString&, const QString&) { return GiveToNobody(folder); }},
      {"nobody owns the file",
       [](const QString&, const QString& file, const QString&) { return GiveToNobody(file); }},
      {"the file is writable by another group",
       [](const QString&, const QString& file, const QString&) {
         // Root owns the file, but group kNobody may write it.
         return ::chown(QFile::encodeName(file).constData(), 0, kNobody) == 0 &&
                ::chmod(QFile::encodeName(file).constData(), 0664) == 0;
       }},
      {"the file is writable by everyone",
       [](const QString&, const QString& file, const QString&) {
         return ::chmod(QFile::encodeName(file).constData(), 0646) == 0;
       }},
      {"an ACL entry lets nobody write the file",
       [](const QString&, const QString& file, const QString&) {
         return std::system(("setfacl -m u:nobody:rw '" + file.toStdString() + "'").c_str()) == 0;
       }},
      {"a link of nobody's to a file of root's",
       [](const QString&, const QString& file, const QString& target) {
         // The file it leads to holds the planted value and must stay as it is.
         return QDir().mkpath(QFileInfo(target).absolutePath()) && QFile::rename(file, target) &&
                QFile::link(target, file) && GiveToNobody(file);
       }},
      {"a FIFO of nobody's",
       [](const QString&, const QString& file, const QString&) {
         // A FIFO replaces the file; opening it to read would block until a writer comes.
         return QFile::remove(file) && ::mkfifo(QFile::encodeName(file).constData(), 0644) == 0 &&
                GiveToNobody(file);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    test::TempEnv fresh;
    SettingsStore s;
    const QString file = s.fileOf(kMachine);
    const QString folder = QFileInfo(file).absolutePath();
    // The value is written and read back while the place is still root's, so the later nullopt
    // shows the refusal and not a missing value.
    ASSERT_EQ(s.writeText(kMachine, "Software\\Tarvix\\Update", "Servidor", planted),
              SettingsStatus::Ok);
    ASSERT_EQ(s.readText(kMachine, "Software\\Tarvix\\Update", "Servidor"), planted);
    const QString aside = fresh.path("root-only/machine.reg");
    ASSERT_TRUE(c.hand(folder, file, aside));
    // Every entry under the test root is recorded after the change. The same snapshot at the end
    // shows that no call touched any file, link or folder.
    const auto before = Snapshot(fresh.path());
    const QByteArray kept = test::readFile(aside);

    // Reads answer nothing, and every change answers AccessDenied.
    EXPECT_EQ(s.readText(kMachine, "Software\\Tarvix\\Update", "Servidor"), std::nullopt);
    EXPECT_FALSE(s.keyExists(kMachine, "Software\\Tarvix"));
    EXPECT_TRUE(s.subkeys(kMachine, "Software\\Tarvix").isEmpty());
    EXPECT_EQ(s.writeText(kMachine, "Software\\Tarvix\\Update", "Servidor", "x"),
              SettingsStatus::AccessDenied);
    EXPECT_EQ(s.writeBinary32(kMachine, kKey, "HKEY", 1), SettingsStatus::AccessDenied);
    EXPECT_EQ(s.createKey(kMachine, kKey), SettingsStatus::AccessDenied);
    EXPECT_EQ(s.deleteKey(kMachine, "Software\\Tarvix\\Update"), SettingsStatus::AccessDenied);
    EXPECT_EQ(s.removeEmptyKeys(kMachine), SettingsStatus::AccessDenied);
    EXPECT_FALSE(s.canCreateMachineKey());
    EXPECT_FALSE(s.canWrite(kMachine));
    // foreignPlace is non-empty for the refused machine root and empty for the user root.
    EXPECT_FALSE(s.foreignPlace(kMachine).isEmpty());
    EXPECT_EQ(Snapshot(fresh.path()), before);
    // The root-only file the link leads to keeps its bytes.
    EXPECT_EQ(test::readFile(aside), kept);
    // The user's own root beside it is untouched by the refusal.
    EXPECT_TRUE(s.foreignPlace(kUser).isEmpty());
    EXPECT_EQ(s.writeText(kUser, kKey, "v", "1"), SettingsStatus::Ok);
  }
}

// The user's own settings reached through a link of the user's (as a dotfiles folder makes)
// are read, and written by replacing the link, as before.
TEST_F(SettingsStoreTest, ALinkOfTheUsersOwnAtTheFileIsFollowed) {
  SettingsStore s;
  const QString elsewhere = env.path("dotfiles/user.reg");
  test::writeFile(elsewhere, "[Software\\Tarvix]\n\"Language\"=\"English\"\n");
  QDir().mkpath(QFileInfo(s.fileOf(kUser)).absolutePath());
  // The user's own settings file is a link into the dotfiles folder.
  ASSERT_TRUE(QFile::link(elsewhere, s.fileOf(kUser)));
  EXPECT_TRUE(s.foreignPlace(kUser).isEmpty());
  EXPECT_EQ(s.readText(kUser, "Software\\Tarvix", "Language"), QString("English"));
  // After the write, both the old value and the new one are read.
  EXPECT_EQ(s.writeText(kUser, "Software\\Tarvix", "Other", "1"), SettingsStatus::Ok);
  EXPECT_EQ(s.readText(kUser, "Software\\Tarvix", "Language"), QString("English"));
  EXPECT_EQ(s.readText(kUser, "Software\\Tarvix", "Other"), QString("1"));
}

TEST_F(SettingsStoreTest, LockHeldElsewhereMakesAWriteWaitThenGiveUpUntouched) {
  SettingsStore s;
  ASSERT_EQ(s.writeText(kUser, kKey, "v", "old"), SettingsStatus::Ok);
  // A separate FileLock on the same file, taken with no wait, holds it as another writer would.
  auto other = std::make_unique<settings::FileLock>(s.fileOf(kUser));
  ASSERT_EQ(other->take(0), settings::LockStatus::Held);
  // With a 50 ms lock wait, the write gives up as Busy and the old value stays.
  s.setLockWait(50);
  EXPECT_EQ(s.writeText(kUser, kKey, "v", "new"), SettingsStatus::Busy);
  EXPECT_EQ(s.readText(kUser, kKey, "v"), QString("old"));  // reads do not wait
  // Releasing that lock lets the next write through.
  other.reset();
  EXPECT_EQ(s.writeText(kUser, kKey, "v", "new"), SettingsStatus::Ok);
}

TEST_F(SettingsStoreTest, ConcurrentWritersLoseNoValue) {
  // The desktop program and the simulator write the same file; each update must survive.
  constexpr int kWriters = 4, kValues = 15;
  std::vector<std::thread> threads;
  for (int w = 0; w < kWriters; ++w) {
    threads.emplace_back([w] {
      SettingsStore s;
      for (int i = 0; i < kValues; ++i)
        s.writeText(kUser, kKey + "\\W" + QString::number(w), "V" + QString::number(i), "x");
    });
  }
  for (auto& t : threads)
    t.join();
  SettingsStore s;
  for (int w = 0; w < kWriters; ++w)
    for (int i = 0; i < kValues; ++i)
      EXPECT_TRUE(s.valueExists(kUser, kKey + "\\W" + QString::number(w), "V" + QString::number(i)))
          << w << " " << i;
  // No write made during the others was mistaken for a damaged file.
  EXPECT_FALSE(QFileInfo::exists(s.fileOf(kUser) + ".damaged"));
}

}  // namespace
}  // namespace tvx
