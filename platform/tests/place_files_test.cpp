#include "platform/place_files.h"

#include "platform/tests/test_env.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <unistd.h>

namespace tvx {
namespace {

constexpr uid_t kOtherUser = 65534;
constexpr gid_t kOtherGroup = 65534;

QStringList EntriesOf(const QString& folder) {
  return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                QDir::NoDotAndDotDot);
}

class PlaceFilesTest : public ::testing::Test {
 protected:
  void SetUp() override { test::writeFile(path("victim"), "root's own"); }
  QString path(const QString& rel) const { return dir_.path() + "/" + rel; }
  // A folder of the other user's holding that user's link `name` to the victim.
  void PlantForeignLink(const QString& folder, const QString& name) {
    ASSERT_TRUE(QDir().mkpath(folder));
    const QByteArray link = QFile::encodeName(folder + "/" + name);
    ASSERT_EQ(::symlink(QFile::encodeName(path("victim")).constData(), link.constData()), 0);
    ASSERT_EQ(::lchown(link.constData(), kOtherUser, kOtherGroup), 0);
    ASSERT_EQ(::chown(QFile::encodeName(folder).constData(), kOtherUser, kOtherGroup), 0);
  }
  QTemporaryDir dir_;
};

// Root writing, removing and clearing caches where another user owns the folder and has put a
// link named as root's file: each refused by name, the link and what it points to untouched.
TEST_F(PlaceFilesTest, AnotherUsersFolderIsRefusedAndItsLinkNeverFollowed) {
  if (::geteuid() != 0)
    GTEST_SKIP() << "folders of another user are made by root: run the tests as root";
  const QString theme = path("icons/hicolor");
  const QString folder = theme + "/48x48/apps";
  PlantForeignLink(folder, "icon-theme.cache");
  const QString named = "belongs to another user (nobody): " + folder;

  const PlaceFileResult written = WritePlaceFile(folder, "icon-theme.cache", "ours", ::geteuid());
  EXPECT_EQ(written.status, PlaceFileStatus::Refused);
  EXPECT_EQ(written.problem, named);
  const PlaceFileResult removed = RemovePlaceFile(folder + "/icon-theme.cache", ::geteuid());
  EXPECT_EQ(removed.status, PlaceFileStatus::Refused);
  EXPECT_EQ(removed.problem, named);
  EXPECT_EQ(RemoveCacheTree(theme, {"icon-theme.cache"}, path("icons"), ::geteuid()),
            QStringList{named});

  EXPECT_EQ(test::readFile(path("victim")), "root's own");
  EXPECT_EQ(EntriesOf(folder), QStringList{"icon-theme.cache"});
  EXPECT_TRUE(QFileInfo(folder + "/icon-theme.cache").isSymLink());
}

// In a folder of one's own a link at the name is replaced by a plain file, never written
// through; the file is everyone's to read whatever the umask, its new folders 0755, and a path
// with a space and accents is no different.
TEST_F(PlaceFilesTest, AFileReplacesALinkAndKeepsItsModes) {
  const QString folder = path(QString::fromUtf8("José Ñandú/mime/packages"));
  ASSERT_TRUE(QDir().mkpath(folder));
  ASSERT_TRUE(QFile::link(path("victim"), folder + "/tarvix-dxf.xml"));
  const mode_t umask = ::umask(077);
  const PlaceFileResult replaced = WritePlaceFile(folder, "tarvix-dxf.xml", "<xml/>", ::geteuid());
  const PlaceFileResult made =
      WritePlaceFile(folder + "/new/deeper", "tarvix-dwg.xml", "<dwg/>", ::geteuid());
  ::umask(umask);
  ASSERT_TRUE(replaced.ok()) << replaced.problem.toStdString();
  ASSERT_TRUE(made.ok()) << made.problem.toStdString();
  EXPECT_EQ(test::readFile(path("victim")), "root's own");
  EXPECT_FALSE(QFileInfo(folder + "/tarvix-dxf.xml").isSymLink());
  EXPECT_EQ(test::readFile(folder + "/tarvix-dxf.xml"), "<xml/>");
  EXPECT_EQ(test::readFile(folder + "/new/deeper/tarvix-dwg.xml"), "<dwg/>");
  for (const auto& [file, mode] :
       {std::pair{folder + "/tarvix-dxf.xml", 0100644u}, std::pair{folder + "/new", 040755u},
        std::pair{folder + "/new/deeper", 040755u}}) {
    struct stat st {};
    ASSERT_EQ(::lstat(QFile::encodeName(file).constData(), &st), 0);
    EXPECT_EQ(st.st_mode, mode) << file.toStdString();
  }
  EXPECT_EQ(EntriesOf(folder), (QStringList{"new", "tarvix-dxf.xml"}));

  // A link at the name goes, what it points to stays.
  ASSERT_TRUE(QFile::link(path("victim"), folder + "/link.xml"));
  EXPECT_TRUE(RemovePlaceFile(folder + "/link.xml", ::geteuid()).ok());
  EXPECT_TRUE(RemovePlaceFile(folder + "/link.xml", ::geteuid()).ok()) << "gone is removed";
  EXPECT_EQ(test::readFile(path("victim")), "root's own");
  // A file where the folder goes stops the write, by name.
  test::writeFile(path("blocked"), "a file");
  const PlaceFileResult blocked = WritePlaceFile(path("blocked/sub"), "f", "x", ::geteuid());
  EXPECT_EQ(blocked.status, PlaceFileStatus::Refused);
  EXPECT_TRUE(blocked.problem.endsWith(path("blocked"))) << blocked.problem.toStdString();
}

// A tree of nothing but caches goes with its empty parents, up to the stop; a kept folder
// loses only its caches; a tree holding anything else stays whole.
TEST_F(PlaceFilesTest, CacheTreesGoOnlyWhenTheyHoldNothingElse) {
  const QString data = path("share");
  test::writeFile(data + "/a/icons/hicolor/icon-theme.cache", "cache");
  ASSERT_TRUE(QDir().mkpath(data + "/a/icons/hicolor/48x48/apps"));
  test::writeFile(data + "/b/hicolor/icon-theme.cache", "cache");
  test::writeFile(data + "/b/hicolor/48x48/apps/other.png", "png");
  test::writeFile(data + "/applications/mimeinfo.cache", "cache");
  ASSERT_TRUE(QDir().mkpath(data + "/applications/sub"));
  const QStringList caches{"icon-theme.cache", "mimeinfo.cache"};

  EXPECT_EQ(RemoveCacheTree(data + "/a/icons/hicolor", caches, data, ::geteuid()), QStringList{});
  EXPECT_FALSE(QFileInfo::exists(data + "/a"));
  EXPECT_TRUE(QFileInfo::exists(data));
  EXPECT_TRUE(RemoveCacheTree(data + "/b/hicolor", caches, data, ::geteuid()).isEmpty());
  EXPECT_TRUE(QFileInfo(data + "/b/hicolor/icon-theme.cache").isFile());
  EXPECT_TRUE(RemoveCacheTree(data + "/applications", caches, data, ::geteuid(), CacheFolder::Keep)
                  .isEmpty());
  EXPECT_EQ(EntriesOf(data + "/applications"), QStringList{"sub"});
}

}  // namespace
}  // namespace tvx
