// The skins in the simulator window: the menu, the remembered choice, the screen area and the
// drawing after a switch, the cut-options button, authoring, hostile skins and the window's
// own layout when no skin can be applied.
#include "simulator/simulator_window.h"

#include "platform/ini_file.h"
#include "platform/tests/find_child.h"
#include "platform/window_shape.h"
#include "simulator/cad_pictures.h"
#include "simulator/drawing/display_window.h"
#include "simulator/sim_widgets.h"
#include "simulator/skins.h"
#include "simulator/tests/sim_window_env.h"
#include "simulator/tests/skin_fixtures.h"

#include <QGuiApplication>
#include <QImageReader>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>

#include <gtest/gtest.h>

#include <functional>

namespace tvx::sim {
namespace {

using tvx::test::Child;
using tvx::test::kShippedSkins;

// Each test gets a program folder with an empty SkinPalm folder and house.dxf's table in Ann's
// Install folder, which page 0 reaches.
class SimSkinsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    program = env.path("prog");
    QDir().mkpath(SkinFolder());
    folder = env.path("Palm/Ann");
    ASSERT_TRUE(test::MakeTable(test::kHouse, folder + "/Install/house.dxf.pdb"));
  }

  QString SkinFolder() const { return program + "/SkinPalm"; }
  void CopySkins(const QStringList& names) {
    for (const QString& name : names)
      ASSERT_TRUE(tvx::test::CopyShippedSkin(name, SkinFolder()));
  }

  // A fresh store over the same three files each time, so settings written here are read by the
  // window, and the window's writes are read back here.
  SettingsStore Store() const {
    return SettingsStore(env.path("user.reg"), env.path("machine.reg"), env.path("cls.reg"));
  }
  void WriteSetting(const char* section, const char* name, const QString& value) {
    // Settings are under Software\Tarvix\Tarvix CAD\<section> for the current user.
    Store().writeText(SettingsRoot::CurrentUser,
                      QStringLiteral("Software\\Tarvix\\Tarvix CAD\\") + section, name, value);
  }
  QString ReadSetting(const char* section, const char* name) const {
    return Store().readText(SettingsRoot::CurrentUser,
                            QStringLiteral("Software\\Tarvix\\Tarvix CAD\\") + section, name, "");
  }

  // The window; with `drawing`, house.dxf open on its screen.
  std::unique_ptr<SimulatorWindow> Open(bool drawing = false) {
    SimulatorWindow::Options o;
    o.programFolder = program;
    o.store = Store();
    // Listening is off: these tests send no requests.
    o.listen = false;
    if (drawing)
      o.arguments = QStringList{"Ann", folder, "0", "house.dxf"};
    auto w = std::make_unique<SimulatorWindow>(std::move(o));
    w->show();
    if (drawing)
      w->openDrawingOfArguments();
    return w;
  }

  static QStringList SkinItems(const SimulatorWindow& w) {
    QStringList out;
    for (const QAction* a : Child<QMenu>(w, "skinMenu").actions())
      out << (a->isSeparator() ? QStringLiteral("-") : a->text());
    return out;
  }
  static QString Checked(const SimulatorWindow& w) {
    // Empty text when no item is checked.
    for (const QAction* a : Child<QMenu>(w, "skinMenu").actions())
      if (a->isChecked())
        return a->text();
    return {};
  }
  static QAction* Item(const SimulatorWindow& w, const QString& text) {
    for (QAction* a : Child<QMenu>(w, "skinMenu").actions())
      if (a->text() == text)
        return a;
    // Callers trigger the result directly, so an item that is missing stops the test with a null
    // pointer.
    return nullptr;
  }
  static QRect ScreenRect(const QString& skin) {
    const IniFile ini(kShippedSkins + "/" + skin + "/skin.ini");
    // The shipped skin's own screen rectangle, with an empty rectangle as the default.
    return ReadSkinRect(ini, "Screen", {});
  }
  // The drawing's pixels on the screen area's part of the canvas.
  static QRect DrawingBox(const SimulatorWindow& w) {
    // The screen area's part starts at the canvas's origin.
    const QRect screen(QPoint(0, 0), Child<QWidget>(w, "screen").size());
    return test::LitBox(w.canvasImage(), screen);
  }

  tvx::test::TempEnv env;
  QString program;
  QString folder;
};

TEST_F(SimSkinsTest, RememberedSkinShapesTheWindow) {
  CopySkins({"Birch", "Cedar", "Maple Wide"});
  WriteSetting("skin", "filename", "Maple Wide");
  auto w = Open();
  // The three skin folders, a separator, then one more action whose text is read back from the
  // menu itself.
  EXPECT_EQ(SkinItems(*w), QStringList({"Birch", "Cedar", "Maple Wide", "-",
                                        Child<QMenu>(*w, "skinMenu").actions().last()->text()}));
  EXPECT_EQ(Checked(*w), "Maple Wide");
  const QString dir = kShippedSkins + "/Maple Wide";
  const QImage picture(dir + "/skin.JPG");
  // The window, the picture widget, the screen, the mouse layer and the clock all take their sizes
  // from the skin's picture and ini.
  EXPECT_EQ(w->size(), picture.size());
  EXPECT_EQ(Child<QWidget>(*w, "handheldPicture").geometry(), QRect(QPoint(0, 0), picture.size()));
  const IniFile ini(dir + "/skin.ini");
  EXPECT_EQ(Child<QWidget>(*w, "screen").geometry(), ReadSkinRect(ini, "Screen", {}));
  EXPECT_EQ(Child<QWidget>(*w, "mouseLayer").geometry(), Child<QWidget>(*w, "screen").geometry());
  EXPECT_EQ(Child<QWidget>(*w, "clock").geometry(), ReadSkinRect(ini, "PalmClock", {}));
  // Maple Wide's screen area makes a device 480 wide and 320 high.
  EXPECT_EQ(w->display().DeviceWidth(), 480);
  EXPECT_EQ(w->display().DeviceHeight(), 320);
  // Large menus for a screen 320 high; the hot spots sit on the skin's buttons.
  EXPECT_EQ(Child<QWidget>(*w, "modeIcon").size(), kLargeCell);
  EXPECT_EQ(Child<QListWidget>(*w, "entityMenu").size(),
            w->cadMenuTemplateSize(CadMenu::Entities, false));
  const QRect cut = ReadSkinRect(ini, "CutOptions", {});
  // The cut-options rectangle's centre is hot spot 3; the tool bar's corner is hot spot 4.
  EXPECT_EQ(HotSpotIndexAt(w->hotSpots(), cut.center()), 3);
  EXPECT_EQ(HotSpotIndexAt(w->hotSpots(),
                           Child<QWidget>(*w, "toolBar").geometry().topLeft() + QPoint(1, 1)),
            4);
  // The authoring button lies beyond the picture.
  EXPECT_FALSE(QRect(QPoint(0, 0), w->size())
                   .intersects(Child<QPushButton>(*w, "skinAuthoringButton").geometry()));
}

// Each shipped skin chosen in turn with a drawing open: the screen area takes the skin's
// size, the drawing is fitted to it and drawn anew, the menus open above its tool bar.
TEST_F(SimSkinsTest, SwitchingSkinsRefitsTheDrawing) {
  struct Case {
    const char* skin;
    QSize screen;
    QSize cell;
  };
  // Each skin's screen size and the cell size it brings; only the 160 by 160 screen uses the small
  // cells.
  const Case cases[] = {
      {"Birch", {160, 160}, kSmallCell},      {"Cedar", {320, 320}, kLargeCell},
      {"Maple Tall", {320, 480}, kLargeCell}, {"Maple Wide", {480, 320}, kLargeCell},
      {"Slate", {320, 320}, kLargeCell},
  };
  CopySkins({"Birch", "Cedar", "Maple Tall", "Maple Wide", "Slate"});
  auto w = Open(true);
  ASSERT_FALSE(w->loadedFile().isEmpty());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.skin);
    Item(*w, c.skin)->trigger();
    EXPECT_EQ(Checked(*w), c.skin);
    EXPECT_EQ(Child<QWidget>(*w, "screen").geometry(), ScreenRect(c.skin));
    EXPECT_EQ(Child<QWidget>(*w, "screen").size(), c.screen);
    EXPECT_EQ(w->size(), QImage(kShippedSkins + "/" + c.skin + "/skin.JPG").size());
    EXPECT_EQ(QSize(w->display().DeviceWidth(), w->display().DeviceHeight()), c.screen);
    EXPECT_EQ(Child<QWidget>(*w, "modeIcon").size(), c.cell);
    // The tool bar is three cells wide plus one pixel.
    EXPECT_EQ(Child<QWidget>(*w, "toolBar").width(), 3 * c.cell.width() + 1);
    // Fitted: the house fills the screen area in one direction.
    const QRect box = DrawingBox(*w);
    // For Birch, more than 160 * 3 / 4 = 120 pixels of the drawing in either direction counts as
    // fitted.
    EXPECT_TRUE(box.width() > c.screen.width() * 3 / 4 || box.height() > c.screen.height() * 3 / 4)
        << box.width() << " x " << box.height();
    // An 8-pixel strip starting one pixel right of the screen area must stay dark, so nothing is
    // drawn outside the area.
    EXPECT_EQ(test::LitPixels(w->canvasImage(),
                              QRect(QPoint(c.screen.width() + 1, 0), QSize(8, c.screen.height()))),
              0);
    // Hot spot 6 opens the zoom menu, whose bottom edge sits right above the tool bar; the second
    // press closes it again.
    w->pressHotSpot(6);
    EXPECT_TRUE(Child<QListWidget>(*w, "zoomMenu").isVisible());
    EXPECT_EQ(Child<QListWidget>(*w, "zoomMenu").geometry().bottom() + 1,
              Child<QWidget>(*w, "toolBar").y());
    w->pressHotSpot(6);
  }
  // The last skin chosen, Slate, is the one remembered.
  EXPECT_EQ(ReadSetting("skin", "filename"), "Slate");
}

TEST_F(SimSkinsTest, MenuChoiceAppliesAndIsRememberedNextTime) {
  CopySkins({"Birch", "Cedar"});
  {
    auto w = Open();
    // With nothing remembered, the second item is the one checked.
    EXPECT_EQ(Checked(*w), "Cedar");  // the second item the first time
    Item(*w, "Birch")->trigger();
    EXPECT_EQ(Checked(*w), "Birch");
    EXPECT_EQ(Child<QWidget>(*w, "screen").size(), QSize(160, 160));
    EXPECT_EQ(Child<QWidget>(*w, "modeIcon").size(), kSmallCell);
    EXPECT_EQ(ReadSetting("skin", "filename"), "Birch");
  }
  auto w = Open();
  EXPECT_EQ(Checked(*w), "Birch");
}

TEST_F(SimSkinsTest, CutOptionsButtonCutsAndUncutsAndIsKeptAtClose) {
  CopySkins({"Cedar", "Slate"});
  // A stored "0" starts the window cut: skinFlag is false and the mask is the rounded region of
  // its size.
  WriteSetting("SKIN", "SKIN", "0");
  WriteSetting("skin", "filename", "Slate");
  auto w = Open();
  EXPECT_FALSE(w->skinFlag());
  EXPECT_EQ(w->mask(), Skins::RoundedWindowRegion(w->size()));
  // Cut, the picture drags the window.
  const QPoint start = w->pos();
  QMouseEvent press(QEvent::MouseButtonPress, QPointF(30, 200), QPointF(30, 200), Qt::LeftButton,
                    Qt::LeftButton, Qt::NoModifier);
  QMouseEvent move(QEvent::MouseMove, QPointF(40, 215), QPointF(40, 215), Qt::LeftButton,
                   Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(&Child<QWidget>(*w, "handheldPicture"), &press);
  QCoreApplication::sendEvent(&Child<QWidget>(*w, "handheldPicture"), &move);
  // The drag moves the window by the mouse's own step, (10, 15).
  EXPECT_EQ(w->pos(), start + QPoint(10, 15));

  const QPoint cut = Child<QWidget>(*w, "cutButton").geometry().center();
  // Each press of the cut button flips the flag. While the flag is set, the window has no mask.
  w->pressHotSpot(HotSpotIndexAt(w->hotSpots(), cut));
  EXPECT_TRUE(w->skinFlag());
  EXPECT_TRUE(w->mask().isEmpty());
  w->pressHotSpot(HotSpotIndexAt(w->hotSpots(), cut));
  EXPECT_FALSE(w->skinFlag());
  Item(*w, "Cedar")->trigger();
  // Cedar, applied while cut, brings its own mask bitmap.
  EXPECT_EQ(w->mask(), MaskRegion(QImage(kShippedSkins + "/Cedar/skinS.bmp")));
  w->pressHotSpot(
      HotSpotIndexAt(w->hotSpots(), Child<QWidget>(*w, "cutButton").geometry().center()));
  w->close();
  // The final press set the flag again, and closing stores it as "1".
  EXPECT_EQ(ReadSetting("SKIN", "SKIN"), "1");
}

// No skin to apply: the own layout, whole, with a screen, tool bar and menu that work.
TEST_F(SimSkinsTest, NoSkinKeepsTheOwnLayout) {
  // A window with no skin in the folder gives the size and screen area of the window's own layout.
  auto reference = Open();
  const QSize own = reference->size();
  const QRect screen = Child<QWidget>(*reference, "screen").geometry();
  reference->close();
  reference.reset();
  struct Case {
    const char* name;
    std::function<void(const QString&)> make;  // fills the skin folder
    QStringList items;
  };
  // An empty folder still shows "Treo" and "TX hor". A skin with a 5 by 5 screen and a folder with
  // no layout are listed, yet neither is applied.
  const Case cases[] = {
      {"empty", [](const QString&) {}, {"Treo", "TX hor"}},
      {"broken",
       [](const QString& skins) {
         ASSERT_TRUE(
             tvx::test::MakeSkinFolder(skins + "/Broken", tvx::test::WithScreen(0, 0, 5, 5)));
         QDir().mkpath(skins + "/No layout");
       },
       {"Broken", "No layout"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from a rebuilt skin folder.
    QDir(SkinFolder()).removeRecursively();
    QDir().mkpath(SkinFolder());
    c.make(SkinFolder());
    WriteSetting("SKIN", "SKIN", "0");
    auto w = Open(true);
    EXPECT_EQ(SkinItems(*w).mid(0, 3), c.items + QStringList{"-"});
    EXPECT_EQ(Checked(*w), QString());
    EXPECT_EQ(w->size(), own);
    EXPECT_EQ(Child<QWidget>(*w, "screen").geometry(), screen);
    EXPECT_TRUE(w->mask().isEmpty());
    EXPECT_GT(test::LitPixels(w->canvasImage(), QRect(QPoint(0, 0), screen.size())), 100);
    // Choosing a listed skin that cannot be applied checks nothing and keeps the window's size.
    Item(*w, c.items[0])->trigger();
    EXPECT_EQ(Checked(*w), QString());
    EXPECT_EQ(w->size(), own);
    // The zoom menu still opens from hot spot 6 in the window's own layout.
    w->pressHotSpot(6);
    EXPECT_TRUE(Child<QListWidget>(*w, "zoomMenu").isVisible());
  }
}

// Hostile skins remembered from the last run, with the window cut: each is applied within
// its picture or passed over for the good one, and the window stays of sane size and never
// cut to nothing.
TEST_F(SimSkinsTest, HostileRememberedSkinLeavesTheWindowReachable) {
  const QString bad = SkinFolder() + "/Bad";
  // A good skin to fall back on, with a full layout.
  ASSERT_TRUE(
      tvx::test::MakeSkinFolder(SkinFolder() + "/Good", tvx::test::FullLayout(), Qt::darkGreen));
  WriteSetting("SKIN", "SKIN", "0");
  for (const tvx::test::Hostile& c : tvx::test::kHostile) {
    SCOPED_TRACE(c.name);
    // A hostile skin is applied only when its status is Ok; otherwise the window picks Good.
    const bool applied = c.status == SkinStatus::Ok;
    QDir(bad).removeRecursively();
    ASSERT_TRUE(tvx::test::MakeHostileSkin(bad, c));
    WriteSetting("skin", "filename", "Bad");
    auto w = Open(true);
    EXPECT_EQ(Checked(*w), applied ? "Bad" : "Good");
    EXPECT_EQ(ReadSetting("skin", "filename"), applied ? "Bad" : "Good");
    // When Bad is passed over, the window takes Good's picture, expected to be 300 by 400.
    EXPECT_EQ(w->size(), applied ? QImageReader(bad + "/skin.JPG").size() : QSize(300, 400));
    EXPECT_FALSE(w->mask().isEmpty());
    const QRect inside(QPoint(0, 0), w->size());
    EXPECT_TRUE(inside.contains(Child<QWidget>(*w, "screen").geometry()));
    // The clock either lies inside the window or is left with no size.
    EXPECT_TRUE(inside.contains(Child<QWidget>(*w, "clock").geometry()) ||
                Child<QWidget>(*w, "clock").size().isEmpty());
    EXPECT_GE(Child<QWidget>(*w, "screen").width(), kMinScreenSide);
    EXPECT_GT(DrawingBox(*w).width(), 10);
    // An applied hostile skin that asks for a mask gets the rounded region of the window's size.
    if (c.mask && applied) {
      EXPECT_EQ(w->mask(), Skins::RoundedWindowRegion(w->size()));
    }
    // Choosing the bad skin from the good one changes nothing when it cannot be applied.
    Item(*w, "Good")->trigger();
    const QRect goodScreen = Child<QWidget>(*w, "screen").geometry();
    Item(*w, "Bad")->trigger();
    EXPECT_EQ(Checked(*w), applied ? "Bad" : "Good");
    if (!applied) {
      EXPECT_EQ(Child<QWidget>(*w, "screen").geometry(), goodScreen);
    }
    EXPECT_FALSE(w->mask().isEmpty());
  }
}

// A screen area larger than the display the window started on: the drawing surface grows
// with it, so the drawing reaches the screen's far corner.
TEST_F(SimSkinsTest, ScreenLargerThanTheDisplayGetsAWholeCanvas) {
  const QSize display = QGuiApplication::primaryScreen()->size();
  // The picture and the screen area are 200 pixels larger than the primary display in each
  // direction.
  const QSize picture = display + QSize(200, 200);
  const QString dir = SkinFolder() + "/Large";
  ASSERT_TRUE(tvx::test::MakeSkinFolder(
      dir, tvx::test::WithScreen(0, 0, picture.width(), picture.height())));
  ASSERT_TRUE(tvx::test::Filled(picture, Qt::darkBlue).save(dir + "/skin.JPG", "jpeg"));
  auto w = Open(true);
  ASSERT_EQ(Checked(*w), "Large");
  EXPECT_EQ(Child<QWidget>(*w, "screen").size(), picture);
  // The canvas covers the whole screen area, not just the display's size.
  EXPECT_TRUE(QRect(QPoint(0, 0), w->canvasImage().size()).contains(QRect(QPoint(0, 0), picture)));
  const QRect box = DrawingBox(*w);
  // The drawing reaches past the display's width or height.
  EXPECT_TRUE(box.right() > display.width() || box.bottom() > display.height());
}

// The tool bar shows skingen's pictures, compiled in: every cell and mode icon in both sizes.
TEST_F(SimSkinsTest, ToolBarPicturesAreCompiledIn) {
  for (const QSize size : {kSmallCell, kLargeCell}) {
    // Six cells and every mode icon come in both sizes, and distinct pictures differ.
    for (int k = 0; k < 6; ++k)
      EXPECT_EQ(CadCellImage(k, size).size(), size) << k;
    for (int k = 0; k < kModeIconCount; ++k)
      EXPECT_EQ(ModeIcon(k, size).size(), size) << k;
    EXPECT_NE(CadCellImage(0, size), CadCellImage(3, size));
    EXPECT_NE(ModeIcon(0, size), ModeIcon(1, size));
  }
}

TEST_F(SimSkinsTest, AuthoringWritesTheAppliedSkin) {
  CopySkins({"Cedar", "Slate"});
  WriteSetting("skin", "filename", "Cedar");
  auto w = Open();
  Item(*w, "Slate")->trigger();
  // Cedar's ini is read before authoring, to show it stays untouched.
  const QByteArray cedar = tvx::test::readFile(SkinFolder() + "/Cedar/skin.ini");
  // The clock is moved so that authoring has a new rectangle to write for Slate, the applied skin.
  Child<QWidget>(*w, "clock").setGeometry(90, 14, 40, 30);
  Child<QPushButton>(*w, "skinAuthoringButton").click();
  EXPECT_EQ(tvx::test::readFile(SkinFolder() + "/Cedar/skin.ini"), cedar);
  const IniFile ini(SkinFolder() + "/Slate/skin.ini");
  EXPECT_EQ(ReadSkinRect(ini, "PalmClock", {}), QRect(90, 14, 40, 30));
  EXPECT_EQ(ReadSkinRect(ini, "Screen", {}), ScreenRect("Slate"));
  // Slate's ini also gets "0" under Mask.
  EXPECT_EQ(ini.readString("Skin", "Mask", "?"), "0");
}

}  // namespace
}  // namespace tvx::sim
