/*
 * Tests LoadSettings, SaveSettings, LoadUserAccess and SaveUserAccess against a SettingsStore
 * backed by three files in a temporary folder made fresh for each test. Put and Get write and read
 * raw text under kKey joined with a section name, so the tests can check the stored form directly
 * and plant bad values. The cases cover defaults on an empty store, a round trip that stores every
 * value as decimal text, and a fall back to defaults for text that does not parse or is out of
 * range.
 */
#include "desktop/desk_settings.h"
#include "desktop/tests/desk_test_env.h"
#include "platform/places.h"
#include "platform/settings_store.h"

#include <QDir>

namespace tvx {
namespace {

const QString kKey = QStringLiteral("Software\\Tarvix\\Tarvix CAD");

class DeskSettingsTest : public ::testing::Test {
 protected:
  // dir is declared before store, so the folder exists by the time SetUp points the store's three
  // files into it. A fresh folder for each test keeps values from leaking between tests.
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    store = SettingsStore(dir.filePath(QStringLiteral("user.reg")),
                          dir.filePath(QStringLiteral("machine.reg")),
                          dir.filePath(QStringLiteral("classes.reg")));
  }
  void Put(const char* section, const char* name, const QString& value) {
    ASSERT_EQ(store.writeText(SettingsRoot::CurrentUser,
                              SettingsStore::join(kKey, QString::fromLatin1(section)),
                              QString::fromLatin1(name), value),
              SettingsStatus::Ok);
  }
  // A missing value reads as "<absent>". That lets a test tell a value that was never written from
  // one written as empty text.
  QString Get(const char* section, const char* name) {
    return store.readText(SettingsRoot::CurrentUser,
                          SettingsStore::join(kKey, QString::fromLatin1(section)),
                          QString::fromLatin1(name), QStringLiteral("<absent>"));
  }
  QTemporaryDir dir;
  SettingsStore store;
};

TEST_F(DeskSettingsTest, DefaultsWhenNothingIsStored) {
  const DeskSettings s = LoadSettings(store);
  EXPECT_TRUE(s.LayersOnly);
  EXPECT_EQ(s.ExportFormat, 2);
  EXPECT_EQ(s.ExportVersion, 8);
  EXPECT_TRUE(s.ShowSimulatorNotice);
  EXPECT_EQ(s.ExportFolder, DefaultExportFolder());
  EXPECT_TRUE(s.ExportFolder.startsWith(Places::desktopFolder()));
  EXPECT_TRUE(s.ExportFolder.endsWith(QStringLiteral("Export - Tarvix CAD for Palm/")));
  // The export folder is made with its missing parents; the key exists.
  EXPECT_TRUE(QDir(s.ExportFolder).exists());
  EXPECT_TRUE(store.keyExists(SettingsRoot::CurrentUser, kKey));
  EXPECT_EQ(LoadUserAccess(store), 0);
}

TEST_F(DeskSettingsTest, SavedValuesComeBackAsText) {
  DeskSettings s;
  s.LayersOnly = false;
  s.ExportFormat = 1;
  s.ExportVersion = 3;
  // The nested path does not exist before saving. The check at the end of the test shows that
  // loading creates it.
  s.ExportFolder = dir.filePath(QStringLiteral("out/deep/er"));
  s.ShowSimulatorNotice = false;
  SaveSettings(store, s);
  SaveUserAccess(store, 2);

  EXPECT_EQ(Get("CADTOHH", "layers"), QStringLiteral("0"));
  EXPECT_EQ(Get("HHTOCAD", "DWGDXF"), QStringLiteral("1"));
  EXPECT_EQ(Get("HHTOCAD", "Version"), QStringLiteral("3"));
  EXPECT_EQ(Get("HHTOCAD", "Dir"), s.ExportFolder);
  EXPECT_EQ(Get("Simulator", "check"), QStringLiteral("0"));
  EXPECT_EQ(Get("User", "Access"), QStringLiteral("2"));

  const DeskSettings back = LoadSettings(store);
  EXPECT_FALSE(back.LayersOnly);
  EXPECT_EQ(back.ExportFormat, 1);
  EXPECT_EQ(back.ExportVersion, 3);
  EXPECT_EQ(back.ExportFolder, s.ExportFolder);
  EXPECT_FALSE(back.ShowSimulatorNotice);
  EXPECT_EQ(LoadUserAccess(store), 2);
  EXPECT_TRUE(QDir(s.ExportFolder).exists());
}

TEST_F(DeskSettingsTest, UnreadableOrOutOfRangeValuesGiveDefaults) {
  struct Case {
    const char* section;
    const char* name;
    const char* text;
  };
  // Each text is meant to be rejected: "yes" and "first" are not numbers, the string is empty, and
  // 7 for the format and 9 for the version are expected to fall outside the accepted values, since
  // the defaults 2 and 8 come back.
  const Case cases[] = {{"CADTOHH", "layers", "yes"},
                        {"HHTOCAD", "DWGDXF", "7"},
                        {"HHTOCAD", "Version", "9"},
                        {"Simulator", "check", ""},
                        {"User", "Access", "first"}};
  for (const Case& c : cases)
    Put(c.section, c.name, QString::fromLatin1(c.text));
  const DeskSettings s = LoadSettings(store);
  EXPECT_TRUE(s.LayersOnly);
  EXPECT_EQ(s.ExportFormat, 2);
  EXPECT_EQ(s.ExportVersion, 8);
  EXPECT_TRUE(s.ShowSimulatorNotice);
  EXPECT_EQ(LoadUserAccess(store), 0);

  // Any non-zero number is true, as the settings were always read.
  Put("CADTOHH", "layers", QStringLiteral("2"));
  // Here "2" for layers reads as true, but "-1" for Version still gives the default 8. Booleans
  // accept any non-zero number, while the version is checked against a range.
  Put("HHTOCAD", "Version", QStringLiteral("-1"));
  EXPECT_TRUE(LoadSettings(store).LayersOnly);
  EXPECT_EQ(LoadSettings(store).ExportVersion, 8);
}

}  // namespace
}  // namespace tvx
