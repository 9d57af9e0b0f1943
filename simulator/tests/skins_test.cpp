/*
 * Tests Skins against skin folders written into a temporary "program/SkinPalm" folder and against
 * a TestWindow that records what it is asked to show. Skins reads a skin folder's skin.ini, its
 * picture and an optional mask, then places the window's part widgets from the ini rectangles and
 * sizes the window to the picture. It shapes the window with the mask, with a rounded outline or
 * with nothing, depending on the skin flag. Start reads the stored flag, then builds the skin
 * menu, which already applies the remembered or default skin. Menu choices apply and remember a
 * skin. Parameterised cases feed hostile skins, and the authoring tests rewrite a copy of shipped
 * skins with WriteSkin.
 */
#include "simulator/skins.h"

#include "platform/ini_file.h"
#include "platform/tests/test_env.h"
#include "platform/window_shape.h"
#include "simulator/skin_folder.h"
#include "simulator/tests/skin_fixtures.h"
#include "simulator/tests/skin_test_window.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QTimer>

#include <gtest/gtest.h>
#include <unistd.h>

#include <memory>

namespace tvx {
namespace {

// Registers an environment that creates the QApplication before any test runs; the pointer exists
// only to run the registration during static initialisation.
const auto* const kApp =
    ::testing::AddGlobalTestEnvironment(new test::ApplicationEnvironment<QApplication>);

using test::BodyMask;
using test::Filled;
using test::FullLayout;
using test::Rect;
using test::WithScreen;
const QString kData = test::kSkinData;
const QString kShipped = test::kShippedSkins;

class SkinsTest : public ::testing::Test {
 protected:
  // The skin folder always exists, even when empty, as
  // EmptySkinFolderOffersTwoItemsAndAppliesNothing needs.
  void SetUp() override { QDir().mkpath(folder()); }

  QString folder() const { return env.path("program/SkinPalm"); }
  QString skin(const QString& name) const { return folder() + "/" + name; }

  // A skin folder with a 300 x 400 picture of one colour, the layout and, for a layout
  // with a mask, a matching mask.
  void MakeSkin(const QString& name, const QByteArray& layout = FullLayout(),
                const QColor& colour = Qt::darkBlue) {
    ASSERT_TRUE(test::MakeSkinFolder(skin(name), layout, colour));
  }

  std::unique_ptr<Skins> Start(QMenu& menu) {
    // Reads the stored flag before building the menu, because building the menu already applies a
    // skin.
    auto s = std::make_unique<Skins>(window, folder());
    s->ReadSkinFlag();
    s->BuildSkinMenu(&menu);
    return s;
  }

  static QStringList Items(const QMenu& menu) {
    QStringList out;
    // Menu actions carry the skin's folder name in their data, which is what these helpers
    // compare, not the shown text.
    for (const QAction* a : menu.actions())
      out << a->data().toString();
    return out;
  }
  static QString Checked(const QMenu& menu) {
    for (const QAction* a : menu.actions())
      if (a->isChecked())
        return a->data().toString();
    return {};
  }
  static QAction* Item(const QMenu& menu, const QString& name) {
    for (QAction* a : menu.actions())
      if (a->data().toString() == name)
        return a;
    return nullptr;
  }

  // A throwaway Skins stores the name, so the next Start sees it as remembered.
  void Remember(const QString& name) { Skins(window, folder()).SaveSkinName(name); }
  void WriteFlag(bool flag) {
    // Stores the flag as the text "1" or "0" in the current user's settings, where ReadSkinFlag
    // finds it.
    SettingsStore().writeText(SettingsRoot::CurrentUser, "Software\\Tarvix\\Tarvix CAD\\SKIN",
                              "SKIN", flag ? "1" : "0");
  }

  test::TempEnv env;
  test::TestWindow window;
};

TEST_F(SkinsTest, RectangleEdgesPlaceAndSizeTheControls) {
  // Rect writes right and bottom edges into the width and height keys. ApplySkin turns edges into
  // sizes: (10, 20, 110, 70) becomes 100 x 50 at (10, 20).
  MakeSkin("A", Rect("Screen", 10, 20, 110, 70) + "[Skin]\r\nMask=0\r\n");
  Skins skins(window, folder());
  ASSERT_EQ(skins.ApplySkin("A"), SkinStatus::Ok);
  EXPECT_EQ(window.part(SkinPart::Screen)->geometry(), QRect(10, 20, 100, 50));
  // Sections the file lacks keep their controls where they were.
  EXPECT_EQ(window.part(SkinPart::PalmClock)->geometry(), QRect(50, 70, 20, 30));
  EXPECT_EQ(window.part(SkinPart::Home)->geometry(), QRect(5, 7, 11, 21));
  // The picture gives the window its size.
  EXPECT_EQ(window.size(), QSize(300, 400));

  MakeSkin("B");
  ASSERT_EQ(skins.ApplySkin("B"), SkinStatus::Ok);
  EXPECT_EQ(window.part(SkinPart::Screen)->geometry(), QRect(20, 30, 240, 240));
  // Skin C has no Screen section, so the screen keeps skin B's 240 x 240 place, while home gets
  // (1, 2) to (3, 4), a 2 x 2 rectangle.
  MakeSkin("C", Rect("home", 1, 2, 3, 4));
  ASSERT_EQ(skins.ApplySkin("C"), SkinStatus::Ok);
  EXPECT_EQ(window.part(SkinPart::Screen)->geometry(), QRect(20, 30, 240, 240));
  EXPECT_EQ(window.part(SkinPart::Home)->geometry(), QRect(1, 2, 2, 2));
}

TEST_F(SkinsTest, ModeIconAndWhiteStripFollowTheToolBar) {
  MakeSkin("A");
  Skins skins(window, folder());
  ASSERT_EQ(skins.ApplySkin("A"), SkinStatus::Ok);
  // Tool bar (20, 250) 118 wide: the icon 3 pixels right of it, the strip right at its end.
  EXPECT_EQ(window.part(SkinPart::CADSel)->pos(), QPoint(141, 250));
  EXPECT_EQ(window.part(SkinPart::CADExt)->pos(), QPoint(138, 250));
}

TEST_F(SkinsTest, ScreenHeightPicksTheMenuSize) {
  struct Case {
    int height;
    bool small;
    QSize icon;
  };
  // FullLayout's screen runs from 30 to 30 + height, so the height is the value given here.
  // Heights of 232 and below give small menus with a 19 x 15 icon, and 233 and above give 39 x 30.
  for (const Case& c : {Case{232, true, {19, 15}}, Case{233, false, {39, 30}},
                        Case{16, true, {19, 15}}, Case{300, false, {39, 30}}}) {
    const QString name = QString::number(c.height);
    MakeSkin(name, FullLayout(c.height));
    Skins skins(window, folder());
    ASSERT_EQ(skins.ApplySkin(name), SkinStatus::Ok) << c.height;
    EXPECT_EQ(window.small, c.small) << c.height;
    EXPECT_EQ(window.part(SkinPart::CADSel)->size(), c.icon) << c.height;
  }
}

TEST_F(SkinsTest, WindowShapeFollowsMaskAndFlag) {
  MakeSkin("Masked");
  MakeSkin("Plain", FullLayout(240, 0));
  window.show();
  Skins skins(window, folder());
  const QRegion rounded = Skins::RoundedWindowRegion({300, 400});
  const QRegion masked = MaskRegion(BodyMask({300, 400}));
  struct Case {
    const char* skin;
    bool flag;
    QRegion region;
  };
  for (const Case& c : {Case{"Plain", true, {}}, Case{"Plain", false, rounded},
                        Case{"Masked", true, {}}, Case{"Masked", false, masked}}) {
    // The flag is rewritten and read again before each apply. A true flag gives no mask and a
    // framed window; a false flag gives a frameless window cut by skinS.bmp, or by the rounded
    // outline when the layout says Mask=0.
    WriteFlag(c.flag);
    skins.ReadSkinFlag();
    ASSERT_EQ(skins.ApplySkin(c.skin), SkinStatus::Ok);
    EXPECT_EQ(window.mask(), c.region) << c.skin << " " << c.flag;
    EXPECT_EQ(window.windowFlags().testFlag(Qt::FramelessWindowHint), !c.flag);
    // Whether a skin has a mask depends on the skin alone, not on the flag.
    EXPECT_EQ(skins.SkinHasMask(), QString(c.skin) == "Masked");
  }
  // The cut-options button flips the flag and reshapes at once; the flag is kept at close.
  skins.ToggleSkinFlag();
  EXPECT_TRUE(window.mask().isEmpty());
  skins.WriteSkinFlag();
  Skins again(window, folder());
  again.ReadSkinFlag();
  EXPECT_TRUE(again.SkinFlag());
}

TEST_F(SkinsTest, RoundedOutlineHasItsFortyThreePoints) {
  const QPolygon p = Skins::RoundedWindowPolygon({400, 550});
  const QPolygon expected({{63, 0},    {54, 1},    {45, 3},    {37, 6},    {29, 10},   {22, 15},
                           {15, 22},   {10, 29},   {6, 37},    {3, 45},    {1, 54},    {0, 63},
                           {0, 487},   {2, 497},   {4, 506},   {8, 515},   {13, 523},  {19, 531},
                           {27, 537},  {35, 542},  {44, 546},  {53, 548},  {63, 550},  {337, 550},
                           {348, 548}, {358, 545}, {368, 541}, {377, 534}, {384, 527}, {391, 518},
                           {395, 508}, {398, 498}, {400, 487}, {400, 63},  {399, 52},  {396, 41},
                           {392, 31},  {385, 23},  {377, 15},  {369, 8},   {359, 4},   {348, 1},
                           {337, 0}});
  EXPECT_EQ(p, expected);
  EXPECT_EQ(Skins::RoundedWindowRegion({400, 550}), PolygonRegion(expected));
  // Narrower or lower than 126 pixels the arcs would cross: the plain rectangle instead.
  EXPECT_EQ(Skins::RoundedWindowRegion({125, 300}), QRegion(0, 0, 125, 300));
  EXPECT_EQ(Skins::RoundedWindowRegion({300, 100}), QRegion(0, 0, 300, 100));
  EXPECT_TRUE(Skins::RoundedWindowRegion({126, 126}).contains(QPoint(63, 63)));
}

TEST_F(SkinsTest, EmptySkinFolderOffersTwoItemsAndAppliesNothing) {
  QMenu menu;
  auto skins = Start(menu);
  // Even with no skins the menu offers these two fixed items, and choosing one applies nothing:
  // the window keeps TestWindow's 200 x 150 size and no mask.
  EXPECT_EQ(Items(menu), QStringList({"Treo", "TX hor"}));
  EXPECT_EQ(Checked(menu), QString());
  EXPECT_EQ(window.shown, 0);
  EXPECT_TRUE(window.mask().isEmpty());
  EXPECT_EQ(window.size(), QSize(200, 150));
  // Choosing either does nothing.
  Item(menu, "Treo")->trigger();
  EXPECT_EQ(window.shown, 0);
  EXPECT_EQ(Checked(menu), QString());
}

TEST_F(SkinsTest, RememberedSkinIsAppliedAndChecked) {
  MakeSkin("Alder", FullLayout(), Qt::red);
  MakeSkin("beech", FullLayout(), Qt::green);
  MakeSkin("Cherry", FullLayout(), Qt::blue);
  // The first time, the second item.
  {
    QMenu menu;
    auto skins = Start(menu);
    EXPECT_EQ(Items(menu), QStringList({"Alder", "beech", "Cherry"}));
    // With nothing remembered and three skins, the second one listed is taken.
    EXPECT_EQ(skins->CurrentSkinName(), "beech");
    EXPECT_EQ(Checked(menu), "beech");
  }
  Remember("CHERRY");  // names ignore case, as the menu does
  QMenu menu;
  auto skins = Start(menu);
  EXPECT_EQ(skins->CurrentSkinName(), "Cherry");
  EXPECT_EQ(Checked(menu), "Cherry");
  // Cherry's picture is blue, so a strong blue at the centre shows its picture was loaded.
  EXPECT_GT(skins->Picture().pixelColor(150, 200).blue(), 200);
}

TEST_F(SkinsTest, MenuChoiceAppliesAndRemembers) {
  MakeSkin("Alder");
  MakeSkin("Beech");
  QDir().mkpath(skin("Bare"));  // no skin.ini: cannot be chosen
  QMenu menu;
  auto skins = Start(menu);
  // The second item has no skin.ini: the first is taken.
  EXPECT_EQ(Items(menu), QStringList({"Alder", "Bare", "Beech"}));
  EXPECT_EQ(skins->CurrentSkinName(), "Alder");
  Item(menu, "Beech")->trigger();
  EXPECT_EQ(skins->CurrentSkinName(), "Beech");
  EXPECT_EQ(Checked(menu), "Beech");
  EXPECT_EQ(skins->RememberedSkinName({}), "Beech");

  const int shown = window.shown;
  // Choosing a skin that can't apply shows nothing and keeps both the check mark and the
  // remembered name on Beech.
  Item(menu, "Bare")->trigger();
  EXPECT_EQ(window.shown, shown);
  EXPECT_EQ(Checked(menu), "Beech");
  EXPECT_EQ(skins->RememberedSkinName({}), "Beech");
}

TEST_F(SkinsTest, GoneRememberedSkinFallsBackToSecondThenFirst) {
  MakeSkin("Alder");
  MakeSkin("Beech");
  // A remembered name with no folder falls back to the second skin, and that one is then
  // remembered.
  Remember("Gone");
  {
    QMenu menu;
    auto skins = Start(menu);
    EXPECT_EQ(skins->CurrentSkinName(), "Beech");
    EXPECT_EQ(Checked(menu), "Beech");
    EXPECT_EQ(skins->RememberedSkinName({}), "Beech");
  }
  // The second one's picture is gone: the first.
  QFile::remove(skin("Beech") + "/skin.JPG");
  // Beech can't load without its picture, and the relative path doesn't count as a skin name, so
  // the first skin is taken.
  Remember("../SkinPalm/Beech");  // names outside the skin folder are no skins
  QMenu menu;
  auto skins = Start(menu);
  EXPECT_EQ(skins->CurrentSkinName(), "Alder");
  EXPECT_EQ(Checked(menu), "Alder");
}

TEST_F(SkinsTest, SingleSkinIsTakenAsTheDefault) {
  MakeSkin("Only");
  QMenu menu;
  auto skins = Start(menu);
  EXPECT_EQ(skins->CurrentSkinName(), "Only");
  EXPECT_EQ(Checked(menu), "Only");
}

TEST_F(SkinsTest, FileNamesMatchWithoutRegardToCase) {
  MakeSkin("A");
  QFile::rename(skin("A") + "/skin.JPG", skin("A") + "/SKIN.jpg");
  QFile::rename(skin("A") + "/skin.ini", skin("A") + "/Skin.INI");
  QFile::rename(skin("A") + "/skinS.bmp", skin("A") + "/SKINs.BMP");
  // The flag is false so the mask is used, proving that the renamed SKINs.BMP was found.
  WriteFlag(false);
  Skins skins(window, folder());
  skins.ReadSkinFlag();
  ASSERT_EQ(skins.ApplySkin("A"), SkinStatus::Ok);
  EXPECT_TRUE(skins.SkinHasMask());
}

TEST(SkinFolderTest, ListsSubfoldersInNameOrder) {
  test::TempEnv env;
  for (const char* d : {"b", "A", ".hidden", "c d", "B"})
    QDir().mkpath(env.path(QString("f/") + d));
  test::writeFile(env.path("f/a file"), "x");
  // Only folders are listed, hidden ones included; "a file" is left out.
  EXPECT_EQ(SubfolderNames(env.path("f")), QStringList({".hidden", "A", "B", "b", "c d"}));
  QString name;
  // Positions count from 1, and 0 also gives the first folder. Past the last folder the call fails
  // and clears the name, and a missing folder fails too.
  EXPECT_TRUE(NthSubfolder(1, env.path("f"), name));
  EXPECT_EQ(name, ".hidden");
  EXPECT_TRUE(NthSubfolder(0, env.path("f"), name));
  EXPECT_EQ(name, ".hidden");
  EXPECT_TRUE(NthSubfolder(5, env.path("f"), name));
  EXPECT_EQ(name, "c d");
  EXPECT_FALSE(NthSubfolder(6, env.path("f"), name));
  EXPECT_EQ(name, QString());
  EXPECT_FALSE(NthSubfolder(1, env.path("missing"), name));
}

// Hostile skins: each is refused or applied within the picture, and the window stays
// reachable: of sane size and never cut to nothing.
using test::Hostile;
// Runs each kHostile case through the SkinsTest fixture.
class HostileSkinTest : public SkinsTest, public ::testing::WithParamInterface<Hostile> {};

TEST_P(HostileSkinTest, LeavesTheWindowReachable) {
  const Hostile h = GetParam();
  MakeSkin("Good");
  ASSERT_TRUE(test::MakeHostileSkin(skin("Bad"), h));
  WriteFlag(false);
  window.show();
  Skins skins(window, folder());
  skins.ReadSkinFlag();
  // A good skin goes first with the flag false, so a refused skin can be checked against the mask
  // it leaves in place.
  ASSERT_EQ(skins.ApplySkin("Good"), SkinStatus::Ok);
  const QRegion before = window.mask();
  EXPECT_EQ(skins.ApplySkin("Bad"), h.status);
  EXPECT_LE(window.width(), kMaxPictureSide);
  EXPECT_LE(window.height(), kMaxPictureSide);
  // Whatever happens, the window stays no larger than kMaxPictureSide on each side and is never
  // cut to an empty shape.
  EXPECT_FALSE(window.mask().isEmpty());
  if (h.status != SkinStatus::Ok) {
    EXPECT_EQ(skins.CurrentSkinName(), "Good");
    EXPECT_EQ(window.mask(), before);
    return;
  }
  const QRect picture(QPoint(0, 0), window.size());
  for (int i = 0; i < kSkinPartCount; ++i) {
    const QRect r = window.part(static_cast<SkinPart>(i))->geometry();
    // Edges are summed from left and width, not taken from QRect::right(), which is one pixel
    // short; a part may end exactly at the picture's edge.
    EXPECT_TRUE(r.width() >= 0 && r.height() >= 0 && picture.contains(r.topLeft()) &&
                r.left() + r.width() <= picture.width() && r.top() + r.height() <= picture.height())
        << SkinSection(static_cast<SkinPart>(i));
  }
  // A broken mask counts as none: the rounded outline.
  if (h.mask) {
    EXPECT_FALSE(skins.SkinHasMask());
    EXPECT_EQ(window.mask(), Skins::RoundedWindowRegion(window.size()));
  }
}

// Cases are named after Hostile::name.
INSTANTIATE_TEST_SUITE_P(Skins, HostileSkinTest, ::testing::ValuesIn(test::kHostile),
                         [](const auto& info) { return std::string(info.param.name); });

// Skin authoring in a copy of two shipped skins.
class SkinAuthoringTest : public SkinsTest {
 protected:
  // Replaces SkinsTest's SetUp, but CopyShippedSkin makes the folders itself.
  void SetUp() override {
    for (const char* name : {"Cedar", "Slate"})
      ASSERT_TRUE(test::CopyShippedSkin(name, folder()));
  }
  // Maps each file name in a skin folder to its bytes, so a whole folder can be compared before
  // and after a write.
  std::map<QString, QByteArray> Files(const QString& name) {
    std::map<QString, QByteArray> out;
    for (const QString& f : QDir(skin(name)).entryList(QDir::Files))
      out[f] = test::readFile(skin(name) + "/" + f);
    return out;
  }
};

TEST_F(SkinAuthoringTest, WritesTheAppliedSkinAndKeepsItsMask) {
  Remember("Cedar");
  QMenu menu;
  auto skins = Start(menu);
  ASSERT_EQ(skins->CurrentSkinName(), "Cedar");
  // Cedar is applied first from the remembered name, then Slate from the menu; only the applied
  // skin may be written.
  Item(menu, "Slate")->trigger();
  ASSERT_EQ(skins->CurrentSkinName(), "Slate");
  const auto cedar = Files("Cedar");

  // The clock is moved by hand, the way an author would drag it, so the written ini must carry the
  // new rectangle.
  window.part(SkinPart::PalmClock)->setGeometry(100, 12, 40, 30);
  ASSERT_EQ(skins->WriteSkin(), SkinStatus::Ok);
  EXPECT_EQ(Files("Cedar"), cedar);
  const IniFile ini(skin("Slate") + "/skin.ini");
  EXPECT_EQ(ReadSkinRect(ini, "PalmClock", {}), QRect(100, 12, 40, 30));
  EXPECT_EQ(ini.readString("Skin", "Mask", "?"), "0");
  EXPECT_EQ(ini.readString("Create", "Company", ""), "Tarvix");
  // The written layout says Mask=0 and leaves no mask file. The rewritten picture keeps the
  // shipped picture's size.
  EXPECT_FALSE(QFile::exists(skin("Slate") + "/skinS.bmp"));
  EXPECT_EQ(QImage(skin("Slate") + "/skin.JPG").size(),
            QImage(kShipped + "/Slate/skin.JPG").size());
  // What was written applies again as it was.
  const QRect screen = window.part(SkinPart::Screen)->geometry();
  // Reading the written ini back must reproduce the screen and clock places.
  ASSERT_EQ(skins->ApplySkin("Slate"), SkinStatus::Ok);
  EXPECT_EQ(window.part(SkinPart::Screen)->geometry(), screen);
  EXPECT_EQ(window.part(SkinPart::PalmClock)->geometry(), QRect(100, 12, 40, 30));
}

TEST_F(SkinAuthoringTest, FailedWriteKeepsTheOldFilesAndSaysSo) {
  QMenu menu;
  auto skins = Start(menu);
  // With nothing remembered, the second skin, Slate, is the default.
  ASSERT_EQ(skins->CurrentSkinName(), "Slate");
  // A read-only folder; root writes anyway, so for root a folder stands where a file goes.
  QFile::setPermissions(skin("Slate"), QFile::ReadOwner | QFile::ExeOwner);
  if (::geteuid() == 0) {
    QFile::remove(skin("Slate") + "/PalmButton.JPG");
    QDir().mkpath(skin("Slate") + "/PalmButton.JPG");
  }
  // Taken after the folder has been made unwritable, so it records exactly what the failed write
  // must leave.
  const auto before = Files("Slate");
  window.part(SkinPart::PalmClock)->setGeometry(100, 12, 40, 30);
  EXPECT_EQ(skins->WriteSkin(), SkinStatus::WriteFailed);
  EXPECT_EQ(Files("Slate"), before);

  QString shown;
  // Closes the modal box that WriteSkinOrWarn opens and records whether it was a warning.
  QTimer::singleShot(0, [&] {
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
      shown = box->icon() == QMessageBox::Warning ? "warning" : "other";
      box->close();
    }
  });
  window.setWindowTitle("Simulator");
  skins->WriteSkinOrWarn();
  EXPECT_EQ(shown, "warning");
  EXPECT_EQ(Files("Slate"), before);
  // Gives the owner write permission again so the temporary folder can be removed afterwards.
  QFile::setPermissions(skin("Slate"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

}  // namespace
}  // namespace tvx
