/*
 * Tests InstallLog against files in a temporary environment. They cover the order of the folder
 * list, the order and encoding of sections, and folders above the install folder surviving
 * AddFilesToInstallLog. They also cover how rule lines map to sections, refused keys, batch adds,
 * the largest package, and a failed save. inst() is a folder whose name has spaces and ends in
 * "/", and the log is the .ini file inside it.
 */
#include "setup/common/install_log.h"

#include "maintenance/update/package_extract.h"
#include "platform/tests/test_env.h"
#include "setup/common/product_work_area.h"

#include <gtest/gtest.h>

namespace tvx::setup {
namespace {

class InstallLogTest : public ::testing::Test {
 protected:
  // The trailing "/" lets each test build paths by plain concatenation.
  QString inst() const { return env.path("opt/Tarvix CAD for Palm/"); }
  QString logPath() const { return inst() + "Tarvix CAD for Palm.ini"; }
  test::TempEnv env;
};

TEST_F(InstallLogTest, FolderListIsDeepestFirstAndKeepsFirstMetOrder) {
  const QString i = "/opt/T/";
  // Files directly in the install folder give an empty list, because only folders below it are
  // listed.
  EXPECT_EQ(InstallLog::BuildFolderList({i + "a.exe", i + "b.dll"}, i), QStringList());
  // Every ancestor is listed, even A/B/, which holds no file, and the deepest comes first.
  EXPECT_EQ(InstallLog::BuildFolderList({i + "A/B/C/deep.txt", i + "A/top.txt"}, i),
            (QStringList{i + "A/B/C/", i + "A/B/", i + "A/"}));
  // Y/Z/ is the only depth-2 folder, so it comes first. The depth-1 folders follow in the order
  // first met: X, Y, W. The path outside the install folder gives nothing, and Y/4 adds nothing
  // because Y/ is already listed.
  EXPECT_EQ(InstallLog::BuildFolderList(
                {i + "X/1", i + "Y/Z/2", i + "W/3", "/home/u/.local/share/x/moved", i + "Y/4"}, i),
            (QStringList{i + "Y/Z/", i + "X/", i + "Y/", i + "W/"}));
  // The install folder given without its trailing "/" means the same.
  EXPECT_EQ(InstallLog::BuildFolderList({i + "A/x"}, "/opt/T"), QStringList{i + "A/"});
}

TEST_F(InstallLogTest, SectionsStandInTheOrderFirstWrittenAndReadBack) {
  QDir().mkpath(inst() + "Palm Files");
  InstallLog log(logPath());
  ASSERT_EQ(log.addFile(inst() + "tvxdesk"), IniStatus::Ok);
  ASSERT_EQ(log.addFile(inst() + "Language/Español.lce"), IniStatus::Ok);
  ASSERT_EQ(log.addFile(inst() + "Help/A/B/C/m.pdf"), IniStatus::Ok);
  // A file moved into the update folder: listed under its new path, no folder entry.
  ASSERT_EQ(log.addFile(env.path("home/.local/share/tarvix/Update/tvxupdate"), 2), IniStatus::Ok);
  ASSERT_EQ(log.addShortcut(env.path("home/Desktop/Tarvix.desktop")), IniStatus::Ok);
  ASSERT_EQ(log.addRegistry("HKEY_CURRENT_USER\\Software\\Tarvix\\X", 0), IniStatus::Ok);
  ASSERT_EQ(log.addPalm(inst() + "Palm Files/x.pdb"), IniStatus::Ok);
  ASSERT_EQ(log.addFile(inst() + "instlng.lce", 0), IniStatus::Ok);
  ASSERT_EQ(log.writeFolders(inst()), IniStatus::Ok);
  ASSERT_EQ(log.writeProductData("Tarvix CAD for Palm", "2.0.4.3"), IniStatus::Ok);
  ASSERT_EQ(log.save(), IniStatus::Ok);

  const IniFile back(logPath(), IniEncoding::Utf8);
  // Files stays first although instlng.lce is added to it after the other sections are begun.
  EXPECT_EQ(back.sections(), (QStringList{"Files", "Atalho", "Registry", "Palm", "Dir", "Dados"}));
  EXPECT_EQ(back.readInteger("Files", inst() + "Language/Español.lce", -1), 1);
  EXPECT_EQ(back.readInteger("Files", env.path("home/.local/share/tarvix/Update/tvxupdate"), -1),
            2);
  // Numbers 0 to 2 are Help/A/B/C/, Help/A/B/ and Help/A/. Then come the depth-1 folders:
  // Language/ was met before Help/, so Language/ is 3 and Help/ is 4. Palm Files holds only a Palm
  // entry, so it gets no number.
  EXPECT_EQ(back.keys("Dir"), (QStringList{"0", "1", "2", "3", "4", "Inst", "Palm"}));
  EXPECT_EQ(back.readString("Dir", "0", ""), inst() + "Help/A/B/C/");
  EXPECT_EQ(back.readString("Dir", "3", ""), inst() + "Language/");
  EXPECT_EQ(back.readString("Dir", "Inst", ""), inst());
  EXPECT_EQ(back.readString("Dir", "Palm", ""), inst() + "Palm Files");
  EXPECT_FALSE(back.keyExists("Dir", "PalmT3"));
  EXPECT_EQ(back.readString("Dados", "VERSÃO", ""), "2.0.4.3");
  // The raw file holds the name as UTF-8 bytes, with no spaces around "=" and a "\n" line end.
  EXPECT_TRUE(test::readFile(logPath()).contains("Espa\xC3\xB1ol.lce=1\n"));
}

// The folders an install made above its folder follow those below it, deepest first, and stay
// when an update writes the section again with the folders its files added.
TEST_F(InstallLogTest, FoldersMadeAboveTheInstallFolderComeLastAndOutliveAnUpdate) {
  QDir().mkpath(inst());
  {
    InstallLog log(logPath());
    ASSERT_EQ(log.addFile(inst() + "Help/m.pdf"), IniStatus::Ok);
    // Outermost first, as a walk makes them; one that is not above the folder is not taken.
    ASSERT_EQ(log.writeFolders(inst(), {env.path(""), env.path("opt"), env.path("elsewhere")}),
              IniStatus::Ok);
    ASSERT_EQ(log.save(), IniStatus::Ok);
  }
  // The given folders come out in reverse of their walk order, opt/ before the root, with "opt"
  // gaining its "/", and Inst comes last.
  const QStringList written{inst() + "Help/", env.path("opt/"), env.path(""), inst()};
  // The numbered entries in their order, then `Inst`.
  const auto folders = [&] {
    const IniFile back(logPath(), IniEncoding::Utf8);
    QStringList out;
    for (int i = 0; back.keyExists("Dir", QString::number(i)); ++i)
      out << back.readString("Dir", QString::number(i), "");
    return out << back.readString("Dir", "Inst", "");
  };
  EXPECT_EQ(folders(), written);
  // The added path is relative to inst(). The new depth-2 folder Extras/Deep/ goes first, then
  // Help/, already logged, before Extras/. The folders above stay put.
  ASSERT_TRUE(AddFilesToInstallLog(logPath(), inst(), {"Extras/Deep/x.txt"}));
  EXPECT_EQ(folders(), (QStringList{inst() + "Extras/Deep/", inst() + "Help/", inst() + "Extras/",
                                    env.path("opt/"), env.path(""), inst()}));
  // Only the folders above the install folder are returned, in their stored order.
  EXPECT_EQ(InstallLog::FoldersAbove(IniFile(logPath(), IniEncoding::Utf8), inst()),
            (QStringList{env.path("opt/"), env.path("")}));
}

TEST_F(InstallLogTest, RuleLinesAreCopiedWithTheInstallRootsWord) {
  QDir().mkpath(inst());
  InstallLog log(logPath());
  const QString product = "HKEY_LOCAL_MACHINE\\Software\\Tarvix\\Tarvix CAD for Palm";
  // The key's trailing number is dropped to name the section, and the text after ";" becomes the
  // integer value.
  EXPECT_EQ(log.addRuleLine("Registry3", product + ";0", SettingsRoot::LocalMachine),
            IniStatus::Ok);
  // With the user root, the line's HKEY_LOCAL_MACHINE is written as HKEY_CURRENT_USER, as the read
  // on the next lines shows.
  EXPECT_EQ(log.addRuleLine("Registry12", product + "\\Class;1", SettingsRoot::CurrentUser),
            IniStatus::Ok);
  EXPECT_EQ(
      log.addRuleLine("Registry4", "HKEY_CURRENT_USER\\Software\\Y;0", SettingsRoot::CurrentUser),
      IniStatus::Ok);
  // Dir lines, in either letter case, give no section: only Registry and Outro appear.
  EXPECT_EQ(log.addRuleLine("Dir17", "rDir17;\\Default\\Backup", SettingsRoot::LocalMachine),
            IniStatus::Ok);
  EXPECT_EQ(log.addRuleLine("dir3", "x;1", SettingsRoot::LocalMachine), IniStatus::Ok);
  // A line without ";" is written with an empty value.
  EXPECT_EQ(log.addRuleLine("Outro1", "chave", SettingsRoot::LocalMachine), IniStatus::Ok);
  ASSERT_EQ(log.save(), IniStatus::Ok);
  const IniFile back(logPath(), IniEncoding::Utf8);
  EXPECT_EQ(back.sections(), (QStringList{"Registry", "Outro"}));
  EXPECT_EQ(back.readInteger("Registry", product, -1), 0);
  EXPECT_EQ(back.readInteger("Registry",
                             "HKEY_CURRENT_USER\\Software\\Tarvix\\Tarvix CAD for Palm\\Class", -1),
            1);
  EXPECT_EQ(back.readInteger("Registry", "HKEY_CURRENT_USER\\Software\\Y", -1), 0);
  EXPECT_EQ(back.readString("Outro", "chave", "-"), "");
}

TEST_F(InstallLogTest, KeysThatWouldSplitTheLineAreRefused) {
  QDir().mkpath(inst());
  InstallLog log(logPath());
  // Each would break a key=value line: an "=", a line break, a trailing space, or a leading "["
  // that reads as a section header.
  for (const QString& bad : {inst() + "a=b", inst() + "line\nbreak", inst() + "cr\rx",
                             inst() + "trailing ", QString("[x]y")})
    EXPECT_EQ(log.addFile(bad), IniStatus::InvalidName) << bad.toStdString();
  EXPECT_EQ(log.addService("svc", inst() + "svc\n[Dir]"), IniStatus::InvalidName);
  EXPECT_EQ(log.addFile(inst() + "ok"), IniStatus::Ok);
  EXPECT_EQ(log.save(), IniStatus::Ok);
  // Refused names do not count as a failure of the log itself.
  EXPECT_EQ(log.status(), IniStatus::Ok);
  EXPECT_EQ(IniFile(logPath(), IniEncoding::Utf8).keys("Files"), QStringList{inst() + "ok"});
}

// Many files at once: the ones the log can name are written in their order, each once, and a
// name it cannot hold fails alone.
TEST_F(InstallLogTest, FilesAddedAtOnceAreWrittenExceptTheUnnameable) {
  QDir().mkpath(inst());
  InstallLog log(logPath());
  ASSERT_EQ(log.addFile(inst() + "b", 0), IniStatus::Ok);
  // The batch reports InvalidName, yet the good names are written. "a" is written once, and "B"
  // matches the existing "b" ignoring case, which keeps its name but takes the value 1.
  EXPECT_EQ(log.addFiles({inst() + "a", inst() + "a=b", inst() + "B", inst() + "trailing ",
                          inst() + "c/d", inst() + "a"}),
            IniStatus::InvalidName);
  // An empty batch succeeds and writes nothing.
  EXPECT_EQ(log.addFiles({}), IniStatus::Ok);
  ASSERT_EQ(log.save(), IniStatus::Ok);
  const IniFile back(logPath(), IniEncoding::Utf8);
  EXPECT_EQ(back.entries("Files"),
            (QList<QPair<QString, QString>>{
                {inst() + "b", "1"}, {inst() + "a", "1"}, {inst() + "c/d", "1"}}));
}

// An update may add as many files as a package may hold, at long paths: the log takes them all
// in one pass and reads back whole, as the uninstaller reads it.
TEST_F(InstallLogTest, TheLargestUpdateFitsInTheLogAndReadsBack) {
  QDir().mkpath(inst());
  {
    InstallLog log(logPath());
    ASSERT_EQ(log.addFile(inst() + "tvxdesk"), IniStatus::Ok);
    ASSERT_EQ(log.writeFolders(inst()), IniStatus::Ok);
    ASSERT_EQ(log.save(), IniStatus::Ok);
  }
  QStringList added;
  // i / 100 spreads the files over folders of 100 files each.
  for (int i = 0; i < update::kMaxPackageEntries; ++i)
    added << QString("Drawings/Set %1/drawing number %2.dxf").arg(i / 100).arg(i);
  ASSERT_TRUE(AddFilesToInstallLog(logPath(), inst(), added));
  // The resulting log is over 4 MiB, so it is read back with InstallLog::kMaxSize as the size
  // limit.
  EXPECT_GT(QFileInfo(logPath()).size(), 4 << 20);
  const IniFile back(logPath(), IniEncoding::Utf8, InstallLog::kMaxSize);
  ASSERT_EQ(back.loadStatus(), IniStatus::Ok);
  const QStringList files = back.keys("Files");
  // The extra entry is the tvxdesk file logged before the update.
  ASSERT_EQ(files.size(), update::kMaxPackageEntries + 1);
  EXPECT_EQ(files.first(), inst() + "tvxdesk");
  EXPECT_EQ(files.last(), inst() + added.last());
  // Each "Set" folder, deepest first, then "Drawings"; the install folder as before.
  const QStringList folders = back.keys("Dir");
  // One entry per Set folder, plus Drawings/ and Inst.
  ASSERT_EQ(folders.size(), update::kMaxPackageEntries / 100 + 2);
  EXPECT_EQ(back.readString("Dir", "0", ""), inst() + "Drawings/Set 0/");
  // Drawings/, the only shallower folder, comes right after the last Set folder.
  EXPECT_EQ(back.readString("Dir", QString::number(update::kMaxPackageEntries / 100), ""),
            inst() + "Drawings/");
  EXPECT_EQ(back.readString("Dir", "Inst", ""), inst());
}

TEST_F(InstallLogTest, AFailedWriteIsReportedAndKeepsTheOldLog) {
  QDir().mkpath(inst());
  test::writeFile(logPath(), "[Files]\nold=1\n");
  InstallLog log(logPath());
  // 200 names of about 50 characters make a log well over 2048 bytes, so the limit below makes the
  // save fail.
  for (int i = 0; i < 200; ++i)
    ASSERT_EQ(log.addFile(inst() + QString("file%1-").arg(i) + QString(40, 'x')), IniStatus::Ok);
  {
    const test::FileSizeLimit limit(2048);
    ASSERT_TRUE(limit.ok());
    EXPECT_EQ(log.save(), IniStatus::WriteFailed);
  }
  EXPECT_EQ(log.status(), IniStatus::WriteFailed);
  // The old content is intact: the failed save left no partial file.
  EXPECT_EQ(test::readFile(logPath()), "[Files]\nold=1\n");
  // A later good save does not hide the earlier failure.
  EXPECT_EQ(log.save(), IniStatus::Ok);
  // The status keeps the first failure even after a later save succeeds.
  EXPECT_EQ(log.status(), IniStatus::WriteFailed);
}

}  // namespace
}  // namespace tvx::setup
