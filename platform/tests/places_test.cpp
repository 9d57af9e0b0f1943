/*
 * Checks that Places builds every folder from the environment that test::TempEnv sets up, so each
 * expected path comes from env.path under the same temporary root. The tests cover the XDG
 * fallbacks for unset or relative variables, the desktop and documents entries of user-dirs.dirs,
 * the folder of the running executable, and a file lookup inside one folder that ignores case.
 * Several tests change variables with setenv partway through, and the expectations after each
 * change depend on it.
 */
#include "platform/places.h"

#include "platform/tests/test_env.h"

#include <gtest/gtest.h>

namespace tvx {
namespace {

// Each test gets a fresh TempEnv member, built before the test body runs, so every Places call
// inside the test sees that environment.
class PlacesTest : public ::testing::Test {
 protected:
  test::TempEnv env;
};

TEST_F(PlacesTest, EveryFolderFollowsTheEnvironment) {
  EXPECT_EQ(Places::homeFolder(), env.path("home"));
  EXPECT_EQ(Places::userConfigFolder(), env.path("home/.config/tarvix"));
  EXPECT_EQ(Places::machineConfigFolder(), env.path("etc/xdg/tarvix"));
  // The data folders nest: Simfile, Default and temp are each the user data folder plus one more
  // part, e.g. home/.local/share/tarvix/temp.
  EXPECT_EQ(Places::userDataFolder(), env.path("home/.local/share/tarvix"));
  EXPECT_EQ(Places::simfileFolder(), env.path("home/.local/share/tarvix/Simfile"));
  EXPECT_EQ(Places::defaultFolder(), env.path("home/.local/share/tarvix/Default"));
  EXPECT_EQ(Places::tempFolder(), env.path("home/.local/share/tarvix/temp"));
  EXPECT_EQ(Places::runtimeFolder(), env.path("run"));
  EXPECT_EQ(Places::desktopFolder(), env.path("home/Desktop"));
  EXPECT_EQ(Places::documentsFolder(), env.path("home/Documents"));
}

TEST_F(PlacesTest, InstallFoldersFollowTheEnvironment) {
  // isolateSystemFolders is called before the install folders are read, and the opt and usr/share
  // expectations below rely on it.
  env.isolateSystemFolders();
  EXPECT_EQ(Places::programFilesFolder(), env.path("opt"));
  EXPECT_EQ(Places::commonDataFolder(), env.path("usr/share/tarvix"));
  EXPECT_EQ(Places::startMenuFolder(), env.path("home/.local/share/applications"));
  // Relative values are ignored, as XDG says of its own variables.
  ::setenv("TVX_PROGRAM_FILES", "opt", 1);
  ::setenv("XDG_DATA_DIRS", "relative::/usr/share", 1);
  // The relative value "opt" is dropped and the answer falls back to /opt. Of
  // "relative::/usr/share", the relative and empty pieces are skipped, so /usr/share is the first
  // piece used.
  EXPECT_EQ(Places::programFilesFolder(), QString("/opt"));
  EXPECT_EQ(Places::commonDataFolder(), QString("/usr/share/tarvix"));
  ::unsetenv("XDG_DATA_DIRS");
  // With XDG_DATA_DIRS unset, the first data folder is /usr/local/share, the first entry of the
  // XDG default list.
  EXPECT_EQ(Places::firstDataDir(), QString("/usr/local/share"));
}

TEST_F(PlacesTest, UnsetOrRelativeVariablesFallBackUnderHome) {
  ::unsetenv("XDG_CONFIG_HOME");
  env.set("XDG_DATA_HOME", "relative/data");
  ::setenv("XDG_CONFIG_DIRS", "relative:", 1);
  // An unset XDG_CONFIG_HOME and a relative XDG_DATA_HOME both fall back to the fixed folders
  // under HOME.
  EXPECT_EQ(Places::configHome(), env.path("home/.config"));
  EXPECT_EQ(Places::dataHome(), env.path("home/.local/share"));
  // "relative:" holds one relative piece and one empty piece, and neither is taken, so the default
  // /etc/xdg is answered. In the next case the leading empty piece is skipped and /opt/a, the
  // first absolute piece, wins.
  EXPECT_EQ(Places::firstConfigDir(), QString("/etc/xdg"));
  ::setenv("XDG_CONFIG_DIRS", ":/opt/a:/opt/b", 1);
  EXPECT_EQ(Places::firstConfigDir(), QString("/opt/a"));
}

TEST_F(PlacesTest, UserDirsFileNamesTheDesktopAndDocuments) {
  // The file sits in the user's config home, home/.config. $HOME in an entry becomes the home
  // folder, and the music entry is there only as a line that no call below asks about.
  test::writeFile(env.path("home/.config/user-dirs.dirs"),
                  "# written by xdg-user-dirs-update\n"
                  "XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n"
                  "XDG_DOCUMENTS_DIR=\"/srv/docs\"\n"
                  "XDG_MUSIC_DIR=\"$HOME/Musik\"\n");
  EXPECT_EQ(Places::desktopFolder(), env.path("home/Schreibtisch"));
  EXPECT_EQ(Places::documentsFolder(), QString("/srv/docs"));

  // Entries that are neither under $HOME nor absolute are not taken.
  test::writeFile(env.path("home/.config/user-dirs.dirs"),
                  "XDG_DESKTOP_DIR=\"relative/Desk\"\nXDG_DOCUMENTS_DIR=\"$HOMEX/d\"\n");
  // "$HOMEX" only begins like $HOME, so it does not count as under home; both calls fall back to
  // Desktop and Documents under home.
  EXPECT_EQ(Places::desktopFolder(), env.path("home/Desktop"));
  EXPECT_EQ(Places::documentsFolder(), env.path("home/Documents"));
}

TEST_F(PlacesTest, ProgramFolderIsTheFolderOfTheRunningProgram) {
  // The expected value is the folder of the file the /proc/self/exe link leads to, so the test
  // holds wherever the binary runs from.
  EXPECT_EQ(Places::programFolder(),
            QFileInfo(QFile::symLinkTarget("/proc/self/exe")).absolutePath());
}

TEST_F(PlacesTest, ShippedFilesAreFoundRegardlessOfCase) {
  // skin.JPG differs from the name asked for only in case, while both skin.ini and Skin.ini match
  // skin.ini.
  test::writeFile(env.path("skin/skin.JPG"), "j");
  test::writeFile(env.path("skin/Skin.ini"), "i");
  test::writeFile(env.path("skin/skin.ini"), "exact");
  EXPECT_EQ(Places::findCaseInsensitive(env.path("skin"), "skin.jpg"), env.path("skin/skin.JPG"));
  // When an exact spelling exists, it wins over a name that matches only when case is ignored.
  EXPECT_EQ(Places::findCaseInsensitive(env.path("skin"), "skin.ini"), env.path("skin/skin.ini"));
  EXPECT_TRUE(Places::findCaseInsensitive(env.path("skin"), "none.bmp").isEmpty());
  // A name with a path part is refused even when it leads back to an existing file, and a missing
  // folder gives an empty answer.
  EXPECT_TRUE(Places::findCaseInsensitive(env.path("skin"), "../skin/skin.JPG").isEmpty());
  EXPECT_TRUE(Places::findCaseInsensitive(env.path("nothing"), "skin.jpg").isEmpty());
}

}  // namespace
}  // namespace tvx
