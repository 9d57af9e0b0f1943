/*
 * Drives a SimulatorWindow through its public hooks instead of real input, and checks the results
 * on the rendered canvas, on the display's world window and on named child widgets. Each test
 * builds its window with Open, which points it at a temporary program folder, at a settings store
 * kept in temp files and at a clock that reads the fixture's `now`. SetUp writes the drawing
 * tables: one under Backup with an underscore name and one under Install with a dotted name. The
 * tests show that a third argument of "1" picks the Backup table and "0" picks the Install table.
 * Most tests call openDrawingOfArguments, choose a zoom mode through the zoom menu, then press,
 * drag and release in screen pixels.
 */
#include "simulator/simulator_window.h"

#include "platform/tests/find_child.h"
#include "simulator/cad_pictures.h"
#include "simulator/drawing/display_window.h"
#include "simulator/sim_widgets.h"
#include "simulator/tests/sim_window_env.h"
#include "ui/texts.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QListWidget>
#include <QTest>
#include <QTimer>

namespace tvx::sim {
namespace {

using test::LitBox;
using test::LitPixels;
using tvx::test::Child;

// The display's world-coordinate bounds as one value, so a test can check with a single comparison
// that a view stayed the same or came back. The defaulted equality compares the floats exactly.
struct WorldWindow {
  float xmin, ymin, xmax, ymax;
  bool operator==(const WorldWindow&) const = default;
};

class SimWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Pins the default locale so formatted numbers and texts don't depend on the host machine's
    // settings.
    QLocale::setDefault(QLocale::c());
    program = env.path("prog");
    // Records whether the shipped language files could be copied; MenusAndHotSpots checks
    // translated menu texts and the title only when they could.
    haveLanguages = tvx::test::CopyShippedLanguages(program);
    folder = env.path("Palm/Handheld1");
    // ASSERT inside SetUp ends the test at once if either table can't be written, so no test runs
    // against a missing drawing.
    ASSERT_TRUE(test::MakeTable(test::kHouse, folder + "/Backup/plan_dwg.pdb"));
    ASSERT_TRUE(test::MakeTable(test::kPlate, folder + "/Install/plan.dwg.pdb"));
  }

  std::unique_ptr<SimulatorWindow> Open(QStringList args, bool listen = false) {
    SimulatorWindow::Options o;
    o.programFolder = program;
    o.arguments = std::move(args);
    o.store = SettingsStore(env.path("user.reg"), env.path("machine.reg"), env.path("cls.reg"));
    // The lambda reads `now` on every call, so a test changes the time by assigning `now` before
    // updateClock. It captures the fixture, so the window must not outlive it.
    o.clock = [this] { return now; };
    o.listen = listen;
    auto w = std::make_unique<SimulatorWindow>(std::move(o));
    // Shown at once, so the window's layout has real geometry and its visibility starts true,
    // which HomeAndCadButtonSpotsClose relies on.
    w->show();
    return w;
  }

  static QRect Screen(const SimulatorWindow& w) {
    // The screen rectangle placed at the origin: canvasImage holds the screen's pixels from (0,
    // 0), so this rectangle clips the canvas to the visible drawing.
    return QRect(QPoint(0, 0), Child<QWidget>(w, "screen").size());
  }
  static WorldWindow Window(SimulatorWindow& w) {
    return {w.display().Xmin(), w.display().Ymin(), w.display().Xmax(), w.display().Ymax()};
  }
  // A copy, so a test can keep a picture of one view and compare it pixel for pixel with a later
  // one.
  static QImage Shown(const SimulatorWindow& w) { return w.canvasImage().copy(Screen(w)); }

  // Chooses a row of the zoom menu as a click would.
  static void ChooseZoomRow(SimulatorWindow& w, int row) {
    // Spot 6 is the tool bar's third cell, which opens the zoom menu (MenusAndHotSpots maps cells
    // 0 to 2 to spots 4 to 6). The assertion stops the caller if the menu didn't open.
    w.pressHotSpot(6);
    ASSERT_TRUE(Child<QListWidget>(w, "zoomMenu").isVisible());
    Child<QListWidget>(w, "zoomMenu").setCurrentRow(row);
    // setCurrentRow only selects the row, and applyZoomMenuChoice acts on it. As the tests use
    // them, row 0 is pan, 1 zoom in, 2 zoom out, 3 zoom drag, 4 zoom window and 5 zoom extents.
    w.applyZoomMenuChoice();
  }

  tvx::test::TempEnv env;
  QString program;
  QString folder;
  bool haveLanguages = false;
  // Noon by default; Clock sets its own times.
  QTime now{12, 0, 0};
};

// Only the four-argument form opens a drawing. With no arguments the user keeps the default name.
// Two or three arguments set the user but open nothing, and five open nothing either.
TEST_F(SimWindowTest, ArgumentCounts) {
  struct Case {
    QStringList args;
    QString user;
    QString opened;
  };
  const QString backup = folder + "/Backup/plan_dwg.pdb";
  const Case cases[] = {
      {{}, "Emulador", ""},
      {{"Handheld1", folder}, "Handheld1", ""},
      {{"Handheld1", folder, "1"}, "Handheld1", ""},
      {{"Handheld1", folder, "1", "plan.dwg"}, "Handheld1", backup},
      {{"Handheld1", folder, "1", "plan.dwg", "x"}, "Handheld1", ""},
  };
  for (const Case& c : cases) {
    auto w = Open(c.args);
    w->openDrawingOfArguments();
    EXPECT_EQ(w->user(), c.user) << c.args.size();
    EXPECT_EQ(w->loadedFile(), c.opened) << c.args.size();
    // The screen has lit pixels exactly when a file was opened, so a failed open must leave the
    // screen black.
    EXPECT_EQ(LitPixels(w->canvasImage(), Screen(*w)) > 0, !c.opened.isEmpty()) << c.args.size();
  }
}

TEST_F(SimWindowTest, LaterActivationsKeepTheView) {
  auto w = Open({"Handheld1", folder, "0", "plan.dwg"});
  w->openDrawingOfArguments();
  EXPECT_EQ(w->loadedFile(), folder + "/Install/plan.dwg.pdb");
  ChooseZoomRow(*w, 1);
  w->pressScreen(60, 70);
  const WorldWindow zoomed = Window(*w);
  const QImage shown = Shown(*w);
  // The about box closing, or any other return to the window, activates it again.
  QTimer::singleShot(0, [] {
    if (QWidget* box = QApplication::activeModalWidget())
      box->close();
  });
  w->showAbout();
  // Stands for the window being activated again: this second call must not reload the drawing or
  // reset the zoomed view and its picture.
  w->openDrawingOfArguments();
  EXPECT_EQ(Window(*w), zoomed);
  EXPECT_EQ(Shown(*w), shown);
}

// The notice threshold is 150000 bytes: a file of exactly 150000 gives no notice, and one of
// 150001 gives one. Both files are filled with 'x', so neither is a drawing.
TEST_F(SimWindowTest, OptimizingNoticeMeasuresTheFileThatLoads) {
  auto w = Open({"Handheld1", folder});
  tvx::test::writeFile(folder + "/Install/exact.dwg.pdb", QByteArray(150000, 'x'));
  tvx::test::writeFile(folder + "/Install/over.dwg.pdb", QByteArray(150001, 'x'));
  w->openDrawing(0, "exact.dwg");
  EXPECT_FALSE(w->optimizingNoticeShown());
  w->openDrawing(0, "over.dwg");
  EXPECT_TRUE(w->optimizingNoticeShown());
  // A bad table loads nothing: the tool bar is back, the screen says why.
  EXPECT_TRUE(Child<QWidget>(*w, "toolBar").isVisible());
  EXPECT_EQ(w->lastOutcome(), LoadOutcome::NotADrawing);
  EXPECT_GT(LitPixels(w->canvasImage(), Screen(*w)), 0);

  // Install holds an oversized plan2, but openDrawing(1, ...) loads the small Backup table, so no
  // notice appears. This shows the notice measures the file that loads, not its namesake.
  auto fresh = Open({"Handheld1", folder});
  tvx::test::writeFile(folder + "/Install/plan2.dwg.pdb", QByteArray(150001, 'x'));
  test::MakeTable(test::kHouse, folder + "/Backup/plan2_dwg.pdb");
  fresh->openDrawing(1, "plan2.dwg");
  EXPECT_FALSE(fresh->optimizingNoticeShown());
  EXPECT_GT(LitPixels(fresh->canvasImage(), Screen(*fresh)), 0);
}

TEST_F(SimWindowTest, ZoomAndPanChangeTheDrawing) {
  auto w = Open({"Handheld1", folder, "1", "plan.dwg"});
  w->openDrawingOfArguments();
  const WorldWindow fitted = Window(*w);
  const QRect fittedBox = LitBox(w->canvasImage(), Screen(*w));
  ASSERT_TRUE(fittedBox.isValid());
  EXPECT_TRUE(Screen(*w).contains(fittedBox));

  // Zoom in at a point: a narrower window, a larger drawing.
  ChooseZoomRow(*w, 1);
  EXPECT_EQ(w->display().Mode, ModeZoomIn);
  EXPECT_EQ(w->modeIconPicture(), ModeIcon(1, Child<QWidget>(*w, "modeIcon").size()));
  QImage before = Shown(*w);
  w->pressScreen(80, 80);
  // Zoom in at a point narrows the world window.
  EXPECT_LT(Window(*w).xmax - Window(*w).xmin, fitted.xmax - fitted.xmin);
  EXPECT_NE(Shown(*w), before);

  // Zoom out twice: wider than the fitted window.
  ChooseZoomRow(*w, 2);
  EXPECT_EQ(w->modeIconPicture(), ModeIcon(2, Child<QWidget>(*w, "modeIcon").size()));
  w->pressScreen(80, 80);
  // Two zoom-out presses at the same point must more than undo the one zoom-in, leaving the world
  // window wider than the fitted one.
  w->pressScreen(80, 80);
  EXPECT_GT(Window(*w).xmax - Window(*w).xmin, fitted.xmax - fitted.xmin);
  const QRect smallBox = LitBox(w->canvasImage(), Screen(*w));
  EXPECT_LT(smallBox.width(), fittedBox.width());

  // Pan by drag: the line follows the pointer, the drawing moves with it.
  ChooseZoomRow(*w, 0);
  EXPECT_EQ(w->display().Mode, ModePan);
  w->pressScreen(50, 50);
  w->dragOnScreen(60, 70);
  ASSERT_TRUE(w->panLine());
  EXPECT_EQ(*w->panLine(), QLine(50, 50, 60, 70));
  // The pan line exists only while dragging. Release applies the shift of (10, 20) pixels, which
  // the lit box must follow within one pixel of rounding.
  w->releaseScreen(60, 70);
  EXPECT_FALSE(w->panLine());
  const QRect moved = LitBox(w->canvasImage(), Screen(*w));
  EXPECT_NEAR(moved.left() - smallBox.left(), 10, 1);
  EXPECT_NEAR(moved.top() - smallBox.top(), 20, 1);

  // Zoom extents from the menu: back to the fitted view, in pan mode.
  ChooseZoomRow(*w, 5);
  EXPECT_EQ(Window(*w), fitted);
  EXPECT_EQ(w->display().Mode, ModePan);
  EXPECT_EQ(w->modeIconPicture(), ModeIcon(0, Child<QWidget>(*w, "modeIcon").size()));
  EXPECT_EQ(LitBox(w->canvasImage(), Screen(*w)), fittedBox);

  // Zoom drag: upwards zooms in.
  ChooseZoomRow(*w, 3);
  EXPECT_EQ(w->modeIconPicture(), ModeIcon(3, Child<QWidget>(*w, "modeIcon").size()));
  // Pressing at y 120 and releasing at y 60 drags upwards by 60 pixels.
  w->pressScreen(80, 120);
  w->releaseScreen(80, 60);
  EXPECT_LT(Window(*w).xmax - Window(*w).xmin, fitted.xmax - fitted.xmin);
  EXPECT_GT(LitBox(w->canvasImage(), Screen(*w)).width(), fittedBox.width());
}

TEST_F(SimWindowTest, ZoomWindow) {
  auto w = Open({"Handheld1", folder, "1", "plan.dwg"});
  w->openDrawingOfArguments();
  const WorldWindow fitted = Window(*w);
  ChooseZoomRow(*w, 4);
  EXPECT_EQ(w->display().Mode, ModeZoomWindow);
  EXPECT_EQ(w->modeIconPicture(), ModeIcon(4, Child<QWidget>(*w, "modeIcon").size()));

  // A press starts a 5 x 5 band at the pressed point, offset by the screen widget's place in the
  // window.
  w->pressScreen(40, 40);
  ASSERT_TRUE(w->zoomBand().has_value());
  EXPECT_EQ(w->zoomBand().value_or(QRect()), QRect(Child<QWidget>(*w, "screen").x() + 40,
                                                   Child<QWidget>(*w, "screen").y() + 40, 5, 5));
  // The drag spans 80 x 60 pixels, and the band becomes 80 x 80 to match the 160 x 160 screen.
  w->dragOnScreen(120, 100);
  // The band keeps the screen's shape (square here): the larger side wins.
  EXPECT_EQ(w->zoomBand().value_or(QRect()), QRect(Child<QWidget>(*w, "screen").x() + 40,
                                                   Child<QWidget>(*w, "screen").y() + 40, 80, 80));
  const QImage before = Shown(*w);
  // Release zooms to the band: 80 of 160 screen pixels gives half the world width, within 0.02.
  w->releaseScreen(120, 100);
  EXPECT_FALSE(w->zoomBand().has_value());
  const WorldWindow zoomed = Window(*w);
  EXPECT_NEAR((zoomed.xmax - zoomed.xmin) / (fitted.xmax - fitted.xmin), 0.5, 0.02);
  EXPECT_NE(Shown(*w), before);

  // Too small a window: unchanged, band gone, redrawn the same.
  w->display().SetWindow(zoomed.xmin, zoomed.ymin, zoomed.xmin + 1, zoomed.ymin + 1);
  w->redraw();
  const WorldWindow tiny = Window(*w);
  const QImage tinyShown = Shown(*w);
  w->pressScreen(40, 40);
  w->releaseScreen(40, 40);
  EXPECT_FALSE(w->zoomBand().has_value());
  EXPECT_EQ(Window(*w), tiny);
  EXPECT_EQ(Shown(*w), tinyShown);
}

TEST_F(SimWindowTest, AScreenWithoutSizeHasNoBand) {
  auto w = Open({"Handheld1", folder, "1", "plan.dwg"});
  w->openDrawingOfArguments();
  ChooseZoomRow(*w, 4);
  Child<QWidget>(*w, "screen").resize(0, 160);
  // applyLayout lays the window out again after the screen was resized by hand to zero width.
  w->applyLayout(true);
  w->pressScreen(0, 0);
  // A screen with zero width gives no band from the press, and the drag and release that follow
  // must go through without one.
  EXPECT_FALSE(w->zoomBand().has_value());
  w->dragOnScreen(10, 10);
  w->releaseScreen(10, 10);
  // The window still covers its screen area and tool bar.
  EXPECT_TRUE(QRect(QPoint(0, 0), w->size()).contains(Child<QWidget>(*w, "toolBar").geometry()));
}

TEST_F(SimWindowTest, MenusAndHotSpots) {
  auto w = Open({"Handheld1", folder});
  const QSize cell = Child<QWidget>(*w, "modeIcon").size();
  // Each cell's spot opens its menu; a second click on any cell closes them all.
  const QPoint cells[3] = {
      Child<QWidget>(*w, "toolBar").geometry().topLeft() + QPoint(2, 4),
      Child<QWidget>(*w, "toolBar").geometry().topLeft() + QPoint(cell.width() + 3, 4),
      Child<QWidget>(*w, "toolBar").geometry().topLeft() + QPoint(2 * cell.width() + 4, 4)};
  QListWidget* menus[3] = {&Child<QListWidget>(*w, "entityMenu"),
                           &Child<QListWidget>(*w, "toolMenu"),
                           &Child<QListWidget>(*w, "zoomMenu")};
  for (int k = 0; k < 3; ++k) {
    // Each computed point must hit hot spot 4 + k before it is clicked.
    EXPECT_EQ(HotSpotIndexAt(w->hotSpots(), cells[k]), 4 + k);
    QTest::mouseClick(&Child<QWidget>(*w, "toolBar"), Qt::LeftButton, {},
                      Child<QWidget>(*w, "toolBar").mapFrom(w.get(), cells[k]));
    EXPECT_TRUE(menus[k]->isVisible()) << k;
    // The open menu sits directly on top of the tool bar: its last row is the row just above the
    // bar.
    EXPECT_EQ(menus[k]->geometry().bottom() + 1, Child<QWidget>(*w, "toolBar").y()) << k;
    // The cell is highlighted.
    const QImage bar = w->toolBarPicture();
    // Cell k of the bar, taken from its row 1, must equal picture k + 3 in small-cell size, which
    // is the highlighted form of that cell.
    EXPECT_EQ(bar.copy(k * cell.width(), 1, cell.width(), cell.height()),
              CadCellImage(k + 3, kSmallCell));
    QTest::mouseClick(&Child<QWidget>(*w, "toolBar"), Qt::LeftButton, {},
                      Child<QWidget>(*w, "toolBar").mapFrom(w.get(), cells[(k + 1) % 3]));
    for (QListWidget* m : menus)
      EXPECT_FALSE(m->isVisible()) << k;
  }
  // No drawing is loaded in this window: only the zoom menu is enabled.
  EXPECT_FALSE(Child<QListWidget>(*w, "entityMenu").isEnabled());
  EXPECT_FALSE(Child<QListWidget>(*w, "toolMenu").isEnabled());
  EXPECT_TRUE(Child<QListWidget>(*w, "zoomMenu").isEnabled());
  if (haveLanguages) {
    EXPECT_EQ(Child<QListWidget>(*w, "zoomMenu").item(4)->text(), "Zoom Window");
    EXPECT_EQ(Child<QListWidget>(*w, "toolMenu").item(10)->text(), "----------------------------");
    EXPECT_EQ(Child<QListWidget>(*w, "entityMenu").item(11)->text(), "Perpend. Line to Straight");
    EXPECT_EQ(w->windowTitle(), "Tarvix CAD for Palm - Simulator");
  }

  // Overlapping spots act on the lower index.
  QList<HotSpot> spots = w->hotSpots();
  // The list is a copy, so these overlapping spots change nothing in the window.
  spots[5] = {0, 0, 10, 10};
  spots[6] = {5, 5, 20, 20};
  EXPECT_EQ(HotSpotIndexAt(spots, QPoint(7, 7)), 5);
  EXPECT_EQ(HotSpotIndexAt(spots, QPoint(10, 10)), 5);  // edges included
  EXPECT_EQ(HotSpotIndexAt(spots, QPoint(15, 15)), 6);
  EXPECT_EQ(HotSpotIndexAt(spots, QPoint(-50, -50)), -1);
}

TEST_F(SimWindowTest, HomeAndCadButtonSpotsClose) {
  // Spots 1 and 2 each hide the window; each gets a fresh window, since the first one is hidden
  // afterwards.
  for (int spot : {1, 2}) {
    auto w = Open({"Handheld1", folder});
    ASSERT_TRUE(w->isVisible());
    w->pressHotSpot(spot);
    EXPECT_FALSE(w->isVisible()) << spot;
  }
  auto w = Open({"Handheld1", folder});
  QTest::mouseClick(&Child<QWidget>(*w, "homeButton"), Qt::LeftButton, {}, QPoint(5, 5));
  EXPECT_FALSE(w->isVisible());
}

TEST_F(SimWindowTest, Clock) {
  auto w = Open({});
  now = QTime(10, 0, 59);
  w->updateClock();
  // At 10:00:59 the next minute is one second away, so the interval is 1000 ms.
  EXPECT_EQ(w->clockInterval(), 1000);
  now = QTime(14, 35, 7);
  w->updateClock();
  EXPECT_EQ(w->clockText(), "14 35");
  // At 14:35:07 the interval is (60 - 7) s = 53000 ms. The clock text gives hours and minutes
  // separated by a space.
  EXPECT_EQ(w->clockInterval(), 53000);
}

TEST_F(SimWindowTest, OwnLayoutShowsTheScreenAndToolBar) {
  auto w = Open({});
  EXPECT_EQ(Child<QWidget>(*w, "screen").size(), QSize(160, 160));
  EXPECT_EQ(Child<QWidget>(*w, "mouseLayer").geometry(), Child<QWidget>(*w, "screen").geometry());
  EXPECT_GT(Child<QWidget>(*w, "toolBar").y(), Child<QWidget>(*w, "screen").geometry().bottom());
  // Three small cells side by side plus one pixel.
  EXPECT_EQ(Child<QWidget>(*w, "toolBar").width(), 3 * kSmallCell.width() + 1);
  // right() is the tool bar's last pixel column, so the mode icon starts after a 3-pixel gap,
  // while the filler starts right next to the bar.
  EXPECT_EQ(Child<QWidget>(*w, "modeIcon").x(),
            Child<QWidget>(*w, "toolBar").geometry().right() + 4);
  EXPECT_EQ(Child<QWidget>(*w, "toolBarFiller").x(),
            Child<QWidget>(*w, "toolBar").geometry().right() + 1);
  const QRect client(QPoint(0, 0), w->size());
  for (QWidget* c : {&Child<QWidget>(*w, "screen"), &Child<QWidget>(*w, "toolBar"),
                     &Child<QWidget>(*w, "modeIcon")})
    EXPECT_TRUE(client.contains(c->geometry()));
  // Seven hot spots in all, and the display draws at the screen widget's 160 x 160 size.
  EXPECT_EQ(w->hotSpots().size(), 7);
  EXPECT_EQ(w->display().DeviceWidth(), 160);
  EXPECT_EQ(w->display().DeviceHeight(), 160);
  // Nothing drawn yet: a black screen.
  EXPECT_EQ(LitPixels(w->canvasImage(), Screen(*w)), 0);
}

}  // namespace
}  // namespace tvx::sim
