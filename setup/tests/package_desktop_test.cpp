// The real package writing the desktop's menus, icons and file types: root never writes
// through another user's folder or link, a home whose path holds a space and accented letters
// gets its file types registered and removed again, and a registration that cannot be made
// fails the run by name.
#include "setup/tests/package_test.h"

#include "platform/ini_file.h"

#include <gtest/gtest.h>

#include <QImage>

#include <sys/stat.h>
#include <unistd.h>

namespace tvx::setup {
namespace {

using test::Sandbox;

const QStringList kUnattended{"--unattended", "--language", "English", "--users", "none"};

QStringList EntriesOf(const QString& folder) {
  return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                QDir::NoDotAndDotDot);
}

struct ForeignPlace {
  const char* what;
  const char* folder;  // below the sandbox, given to the other user
  const char* file;    // the name of a file of ours there, where that user puts a link
};

class PackageDesktop : public test::PackageFixture {};

// Each of the machine's desktop folders given to another user, who puts a link named as our
// file there, pointing to a file of root's: root's install names the folder among its
// failures and exits 1, root's file is untouched and nothing of ours lands in that folder.
TEST_F(PackageDesktop, RootWritesNothingThroughAnotherUsersDesktopFolderOrLink) {
  if (::geteuid() != 0)
    GTEST_SKIP() << "needs root to give folders to another user";
  const ForeignPlace places[] = {
      {"icons", "usr/share/icons/hicolor/48x48/apps", "tarvix-tvxdesk.png"},
      {"MIME packages", "usr/share/mime/packages", "tarvix-dxf.xml"},
      {"applications", "usr/share/applications", "tarvix-dxffile.desktop"},
      {"menu directories", "usr/share/desktop-directories", "tarvix-tarvix.directory"},
      {"merged menus", "etc/xdg/menus/applications-merged",
       "tarvix-tarvix-tarvix-cad-for-palm.menu"},
  };
  for (const ForeignPlace& p : places) {
    SCOPED_TRACE(p.what);
    Sandbox box(true);
    const QString victim = box.path("root-file");
    const QString folder = box.path(p.folder);
    ASSERT_TRUE(test::WriteAll(victim, "root's own\n"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QByteArray link = QFile::encodeName(folder + "/" + p.file);
    ASSERT_EQ(::symlink(QFile::encodeName(victim).constData(), link.constData()), 0);
    ASSERT_EQ(::lchown(link.constData(), test::kOtherUser, test::kOtherGroup), 0);
    ASSERT_EQ(::chown(QFile::encodeName(folder).constData(), test::kOtherUser, test::kOtherGroup),
              0);
    struct stat before {};
    ASSERT_EQ(::stat(QFile::encodeName(victim).constData(), &before), 0);

    const test::ProcessResult r = Sandbox::Run(test::kPackage, kUnattended);
    EXPECT_EQ(r.code, 1) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains("belongs to another user (nobody): " + folder))
        << r.err.toStdString();
    struct stat after {};
    ASSERT_EQ(::stat(QFile::encodeName(victim).constData(), &after), 0);
    EXPECT_EQ(test::ReadAll(victim), "root's own\n");
    EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
    EXPECT_EQ(after.st_uid, 0u);
    EXPECT_EQ(EntriesOf(folder), QStringList{p.file});
  }
}

// A user whose home path holds a space and accented letters, its XDG folders below it.
class AccentedHome {
 public:
  explicit AccentedHome(const Sandbox& box) : home_(box.path(QString::fromUtf8("José Ñandú"))) {
    for (const char* sub : {".config", ".local/share", ".cache"})
      QDir().mkpath(home_ + "/" + sub);
    qputenv("HOME", QFile::encodeName(home_));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config()));
    qputenv("XDG_DATA_HOME", QFile::encodeName(data()));
    qputenv("XDG_CACHE_HOME", QFile::encodeName(home_ + "/.cache"));
  }
  QString config() const { return home_ + "/.config"; }
  QString data() const { return home_ + "/.local/share"; }
  QString log() const {
    return data() + "/tarvix/" + test::kProduct + "/" + test::kProduct + ".ini";
  }
  QString remover() const { return data() + "/tarvix/Update/tvxremove"; }

 private:
  QString home_;  // the sandbox puts the variables back
};

TEST_F(PackageDesktop, AHomeWithASpaceAndAccentsGetsItsFileTypesAndLosesThemOnRemoval) {
  Sandbox box(false);
  const AccentedHome home(box);
  const test::ProcessResult r = Sandbox::Run(test::kPackage, kUnattended);
  ASSERT_EQ(r.code, 0) << r.err.toStdString();

  const QString data = home.data();
  const QString package = data + "/mime/packages/tarvix-dxf.xml";
  const QString handler = data + "/applications/tarvix-dxffile.desktop";
  const QString list = home.config() + "/mimeapps.list";
  QStringList icons;
  for (const char* icon : {"mimetypes/tarvix-dxf.png", "mimetypes/gnome-mime-tarvix-dxf.png",
                           "apps/tarvix-tvxdesk.png"})
    icons << data + "/icons/hicolor/48x48/" + icon;
  EXPECT_TRUE(test::ReadAll(package).contains("<glob pattern=\"*.dxf\"/>"));
  for (const QString& icon : icons)
    EXPECT_FALSE(QImage(icon).isNull()) << icon.toStdString();
  EXPECT_TRUE(test::ReadAll(handler).contains("\nMimeType=image/vnd.dxf;\n"));
  EXPECT_EQ(
      IniFile(list, IniEncoding::Utf8).readString("Default Applications", "image/vnd.dxf", ""),
      "tarvix-dxffile.desktop");
  // The caches the desktop reads, rebuilt over these folders.
  EXPECT_TRUE(test::ReadAll(data + "/mime/globs2").contains(":image/vnd.dxf:*.dxf"));
  EXPECT_TRUE(test::ReadAll(data + "/applications/mimeinfo.cache").contains("tarvix-dxffile"));
  EXPECT_TRUE(QFileInfo(data + "/icons/hicolor/icon-theme.cache").isFile());

  const test::ProcessResult removed = Sandbox::Run(home.remover(), {"--silent", home.log()});
  EXPECT_EQ(removed.code, 0) << removed.err.toStdString();
  for (const QString& file : QStringList{package, handler} + icons)
    EXPECT_FALSE(QFileInfo::exists(file)) << file.toStdString();
  EXPECT_FALSE(QFileInfo::exists(data + "/mime"));
  EXPECT_FALSE(QFileInfo::exists(data + "/icons"));
  EXPECT_EQ(
      IniFile(list, IniEncoding::Utf8).readString("Default Applications", "image/vnd.dxf", ""), "");
}

TEST_F(PackageDesktop, AFileTypeThatCannotBeRegisteredFailsTheRunByName) {
  Sandbox box(false);
  const AccentedHome home(box);
  // The user's own file where the MIME packages folder goes.
  const QString blocker = home.data() + "/mime/packages";
  ASSERT_TRUE(test::WriteAll(blocker, "not a folder"));
  const test::ProcessResult r = Sandbox::Run(test::kPackage, kUnattended);
  EXPECT_EQ(r.code, 1) << r.err.toStdString();
  EXPECT_TRUE(r.err.contains("Assoc .DXF: cannot be registered: ")) << r.err.toStdString();
  EXPECT_TRUE(r.err.contains(blocker)) << r.err.toStdString();
  EXPECT_EQ(test::ReadAll(blocker), "not a folder");
}

}  // namespace
}  // namespace tvx::setup
