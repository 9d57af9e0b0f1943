#include "simulator/simulator_window.h"

#include "simulator/cad_pictures.h"
#include "simulator/drawing/graphbasic.h"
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

struct WorldWindow {
  float xmin, ymin, xmax, ymax;
  bool operator==(const WorldWindow&) const = default;
};

class SimWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    QLocale::setDefault(QLocale::c());
    program = env.path("prog");
    haveLanguages = tvx::test::CopyShippedLanguages(program);
    folder = env.path("Palm/Handheld1");
    ASSERT_TRUE(test::MakeTable(test::kHouse, folder + "/Backup/plan_dwg.pdb"));
    ASSERT_TRUE(test::MakeTable(test::kPlate, folder + "/Install/plan.dwg.pdb"));
  }

  std::unique_ptr<TForSimulator> Open(QStringList args, bool listen = false) {
    TForSimulator::Options o;
    o.programFolder = program;
    o.arguments = std::move(args);
    o.store = SettingsStore(env.path("user.reg"), env.path("machine.reg"), env.path("cls.reg"));
    o.clock = [this] { return now; };
    o.listen = listen;
    auto w = std::make_unique<TForSimulator>(std::move(o));
    w->show();
    return w;
  }

  static QRect Screen(const TForSimulator& w) { return QRect(QPoint(0, 0), w.imaTrab->size()); }
  static WorldWindow Window(TForSimulator& w) {
    return {w.Display().Xmin(), w.Display().Ymin(), w.Display().Xmax(), w.Display().Ymax()};
  }
  static QImage Shown(const TForSimulator& w) { return w.CanvasImage().copy(Screen(w)); }

  // Chooses a row of the zoom menu as a click would.
  static void ChooseZoomRow(TForSimulator& w, int row) {
    w.HotSpotAction(6);
    ASSERT_TRUE(w.menuZoom->isVisible());
    w.menuZoom->setCurrentRow(row);
    w.menuZoomClick();
  }

  tvx::test::TempEnv env;
  QString program;
  QString folder;
  bool haveLanguages = false;
  QTime now{12, 0, 0};
};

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
    w->FormActivate();
    EXPECT_EQ(w->SimUser, c.user) << c.args.size();
    EXPECT_EQ(w->LoadedFile(), c.opened) << c.args.size();
    EXPECT_EQ(LitPixels(w->CanvasImage(), Screen(*w)) > 0, !c.opened.isEmpty()) << c.args.size();
  }
}

TEST_F(SimWindowTest, LaterActivationsKeepTheView) {
  auto w = Open({"Handheld1", folder, "0", "plan.dwg"});
  w->FormActivate();
  EXPECT_EQ(w->LoadedFile(), folder + "/Install/plan.dwg.pdb");
  ChooseZoomRow(*w, 1);
  w->imaTrabMouseDown(60, 70);
  const WorldWindow zoomed = Window(*w);
  const QImage shown = Shown(*w);
  // The about box closing, or any other return to the window, activates it again.
  QTimer::singleShot(0, [] {
    if (QWidget* box = QApplication::activeModalWidget())
      box->close();
  });
  w->SobreSistemaClick();
  w->FormActivate();
  EXPECT_EQ(Window(*w), zoomed);
  EXPECT_EQ(Shown(*w), shown);
}

TEST_F(SimWindowTest, OptimizingNoticeMeasuresTheFileThatLoads) {
  auto w = Open({"Handheld1", folder});
  tvx::test::writeFile(folder + "/Install/exact.dwg.pdb", QByteArray(150000, 'x'));
  tvx::test::writeFile(folder + "/Install/over.dwg.pdb", QByteArray(150001, 'x'));
  w->OpenDrawing(0, "exact.dwg");
  EXPECT_FALSE(w->OptimizingNoticeShown());
  w->OpenDrawing(0, "over.dwg");
  EXPECT_TRUE(w->OptimizingNoticeShown());
  // A bad table loads nothing: the tool bar is back, the screen says why.
  EXPECT_TRUE(w->imaCADbutton->isVisible());
  EXPECT_EQ(w->LastOutcome(), LoadOutcome::NotADrawing);
  EXPECT_GT(LitPixels(w->CanvasImage(), Screen(*w)), 0);

  auto fresh = Open({"Handheld1", folder});
  tvx::test::writeFile(folder + "/Install/plan2.dwg.pdb", QByteArray(150001, 'x'));
  test::MakeTable(test::kHouse, folder + "/Backup/plan2_dwg.pdb");
  fresh->OpenDrawing(1, "plan2.dwg");
  EXPECT_FALSE(fresh->OptimizingNoticeShown());
  EXPECT_GT(LitPixels(fresh->CanvasImage(), Screen(*fresh)), 0);
}

TEST_F(SimWindowTest, ZoomAndPanChangeTheDrawing) {
  auto w = Open({"Handheld1", folder, "1", "plan.dwg"});
  w->FormActivate();
  const WorldWindow fitted = Window(*w);
  const QRect fittedBox = LitBox(w->CanvasImage(), Screen(*w));
  ASSERT_TRUE(fittedBox.isValid());
  EXPECT_TRUE(Screen(*w).contains(fittedBox));

  // Zoom in at a point: a narrower window, a larger drawing.
  ChooseZoomRow(*w, 1);
  EXPECT_EQ(w->Display().Mode, ModeZoomIn);
  EXPECT_EQ(w->imaCADSel->Picture(), ModeIcon(1, w->imaCADSel->size()));
  QImage before = Shown(*w);
  w->imaTrabMouseDown(80, 80);
  EXPECT_LT(Window(*w).xmax - Window(*w).xmin, fitted.xmax - fitted.xmin);
  EXPECT_NE(Shown(*w), before);

  // Zoom out twice: wider than the fitted window.
  ChooseZoomRow(*w, 2);
  EXPECT_EQ(w->imaCADSel->Picture(), ModeIcon(2, w->imaCADSel->size()));
  w->imaTrabMouseDown(80, 80);
  w->imaTrabMouseDown(80, 80);
  EXPECT_GT(Window(*w).xmax - Window(*w).xmin, fitted.xmax - fitted.xmin);
  const QRect smallBox = LitBox(w->CanvasImage(), Screen(*w));
  EXPECT_LT(smallBox.width(), fittedBox.width());

  // Pan by drag: the line follows the pointer, the drawing moves with it.
  ChooseZoomRow(*w, 0);
  EXPECT_EQ(w->Display().Mode, ModePan);
  w->imaTrabMouseDown(50, 50);
  w->imaTrabMouseMove(60, 70);
  ASSERT_TRUE(w->PaintBox1->Line());
  EXPECT_EQ(*w->PaintBox1->Line(), QLine(50, 50, 60, 70));
  w->imaTrabMouseUp(60, 70);
  EXPECT_FALSE(w->PaintBox1->Line());
  const QRect moved = LitBox(w->CanvasImage(), Screen(*w));
  EXPECT_NEAR(moved.left() - smallBox.left(), 10, 1);
  EXPECT_NEAR(moved.top() - smallBox.top(), 20, 1);

  // Zoom extents from the menu: back to the fitted view, in pan mode.
  ChooseZoomRow(*w, 5);
  EXPECT_EQ(Window(*w), fitted);
  EXPECT_EQ(w->Display().Mode, ModePan);
  EXPECT_EQ(w->imaCADSel->Picture(), ModeIcon(0, w->imaCADSel->size()));
  EXPECT_EQ(LitBox(w->CanvasImage(), Screen(*w)), fittedBox);

  // Zoom drag: upwards zooms in.
  ChooseZoomRow(*w, 3);
  EXPECT_EQ(w->imaCADSel->Picture(), ModeIcon(3, w->imaCADSel->size()));
  w->imaTrabMouseDown(80, 120);
  w->imaTrabMouseUp(80, 60);
  EXPECT_LT(Window(*w).xmax - Window(*w).xmin, fitted.xmax - fitted.xmin);
  EXPECT_GT(LitBox(w->CanvasImage(), Screen(*w)).width(), fittedBox.width());
}

TEST_F(SimWindowTest, ZoomWindow) {
  auto w = Open({"Handheld1", folder, "1", "plan.dwg"});
  w->FormActivate();
  const WorldWindow fitted = Window(*w);
  ChooseZoomRow(*w, 4);
  EXPECT_EQ(w->Display().Mode, ModeZoomWindow);
  EXPECT_EQ(w->imaCADSel->Picture(), ModeIcon(4, w->imaCADSel->size()));

  w->imaTrabMouseDown(40, 40);
  ASSERT_TRUE(w->sha_zoom->isVisible());
  EXPECT_EQ(w->sha_zoom->geometry(), QRect(w->imaTrab->x() + 40, w->imaTrab->y() + 40, 5, 5));
  w->imaTrabMouseMove(120, 100);
  // The band keeps the screen's shape (square here): the larger side wins.
  EXPECT_EQ(w->sha_zoom->geometry(), QRect(w->imaTrab->x() + 40, w->imaTrab->y() + 40, 80, 80));
  const QImage before = Shown(*w);
  w->imaTrabMouseUp(120, 100);
  EXPECT_FALSE(w->sha_zoom->isVisible());
  const WorldWindow zoomed = Window(*w);
  EXPECT_NEAR((zoomed.xmax - zoomed.xmin) / (fitted.xmax - fitted.xmin), 0.5, 0.02);
  EXPECT_NE(Shown(*w), before);

  // Too small a window: unchanged, band gone, redrawn the same.
  w->Display().SetWindow(zoomed.xmin, zoomed.ymin, zoomed.xmin + 1, zoomed.ymin + 1);
  w->ClearAndRedraw();
  const WorldWindow tiny = Window(*w);
  const QImage tinyShown = Shown(*w);
  w->imaTrabMouseDown(40, 40);
  w->imaTrabMouseUp(40, 40);
  EXPECT_FALSE(w->sha_zoom->isVisible());
  EXPECT_EQ(Window(*w), tiny);
  EXPECT_EQ(Shown(*w), tinyShown);
}

TEST_F(SimWindowTest, AScreenWithoutSizeHasNoBand) {
  auto w = Open({"Handheld1", folder, "1", "plan.dwg"});
  w->FormActivate();
  ChooseZoomRow(*w, 4);
  w->imaTrab->resize(0, 160);
  w->ApplyLayout(true);
  w->imaTrabMouseDown(0, 0);
  EXPECT_FALSE(w->sha_zoom->isVisible());
  w->imaTrabMouseMove(10, 10);
  w->imaTrabMouseUp(10, 10);
  // The window still covers its screen area and tool bar.
  EXPECT_TRUE(QRect(QPoint(0, 0), w->size()).contains(w->imaCADbutton->geometry()));
}

TEST_F(SimWindowTest, MenusAndHotSpots) {
  auto w = Open({"Handheld1", folder});
  const QSize cell = w->imaCADSel->size();
  // Each cell's spot opens its menu; a second click on any cell closes them all.
  const QPoint cells[3] = {w->imaCADbutton->geometry().topLeft() + QPoint(2, 4),
                           w->imaCADbutton->geometry().topLeft() + QPoint(cell.width() + 3, 4),
                           w->imaCADbutton->geometry().topLeft() + QPoint(2 * cell.width() + 4, 4)};
  QListWidget* menus[3] = {w->MenuEntidades, w->Menutools, w->menuZoom};
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(w->HotSpotAt(cells[k]), 4 + k);
    QTest::mouseClick(w->imaCADbutton, Qt::LeftButton, {},
                      w->imaCADbutton->mapFrom(w.get(), cells[k]));
    EXPECT_TRUE(menus[k]->isVisible()) << k;
    EXPECT_EQ(menus[k]->geometry().bottom() + 1, w->imaCADbutton->y()) << k;
    // The cell is highlighted.
    const QImage bar = w->imaCADbutton->Picture();
    EXPECT_EQ(bar.copy(k * cell.width(), 1, cell.width(), cell.height()),
              CadCellImage(k + 3, kSmallCell));
    QTest::mouseClick(w->imaCADbutton, Qt::LeftButton, {},
                      w->imaCADbutton->mapFrom(w.get(), cells[(k + 1) % 3]));
    for (QListWidget* m : menus)
      EXPECT_FALSE(m->isVisible()) << k;
  }
  EXPECT_FALSE(w->MenuEntidades->isEnabled());
  EXPECT_FALSE(w->Menutools->isEnabled());
  EXPECT_TRUE(w->menuZoom->isEnabled());
  if (haveLanguages) {
    EXPECT_EQ(w->menuZoom->item(4)->text(), "Zoom Window");
    EXPECT_EQ(w->Menutools->item(10)->text(), "----------------------------");
    EXPECT_EQ(w->MenuEntidades->item(11)->text(), "Perpend. Line to Straight");
    EXPECT_EQ(w->windowTitle(), "Tarvix CAD for Palm - Simulator");
  }

  // Overlapping spots act on the lower index.
  w->HotSpots[5] = {0, 0, 10, 10};
  w->HotSpots[6] = {5, 5, 20, 20};
  EXPECT_EQ(w->HotSpotAt(QPoint(7, 7)), 5);
  EXPECT_EQ(w->HotSpotAt(QPoint(10, 10)), 5);  // edges included
  EXPECT_EQ(w->HotSpotAt(QPoint(15, 15)), 6);
  EXPECT_EQ(w->HotSpotAt(QPoint(-50, -50)), -1);
}

TEST_F(SimWindowTest, HomeAndCadButtonSpotsClose) {
  for (int spot : {1, 2}) {
    auto w = Open({"Handheld1", folder});
    ASSERT_TRUE(w->isVisible());
    w->HotSpotAction(spot);
    EXPECT_FALSE(w->isVisible()) << spot;
  }
  auto w = Open({"Handheld1", folder});
  QTest::mouseClick(w->imacasa, Qt::LeftButton, {}, QPoint(5, 5));
  EXPECT_FALSE(w->isVisible());
}

TEST_F(SimWindowTest, Clock) {
  auto w = Open({});
  now = QTime(10, 0, 59);
  w->Timer1Timer();
  EXPECT_EQ(w->Timer1->interval(), 1000);
  now = QTime(14, 35, 7);
  w->Timer1Timer();
  EXPECT_EQ(w->Labelrelogio->text(), "14 35");
  EXPECT_EQ(w->Timer1->interval(), 53000);
}

TEST_F(SimWindowTest, OwnLayoutShowsTheScreenAndToolBar) {
  auto w = Open({});
  EXPECT_EQ(w->imaTrab->size(), QSize(160, 160));
  EXPECT_EQ(w->PaintBox1->geometry(), w->imaTrab->geometry());
  EXPECT_GT(w->imaCADbutton->y(), w->imaTrab->geometry().bottom());
  EXPECT_EQ(w->imaCADbutton->width(), 3 * kSmallCell.width() + 1);
  EXPECT_EQ(w->imaCADSel->x(), w->imaCADbutton->geometry().right() + 4);
  EXPECT_EQ(w->ImaComplementoCAD->x(), w->imaCADbutton->geometry().right() + 1);
  const QRect client(QPoint(0, 0), w->size());
  for (QWidget* c : {static_cast<QWidget*>(w->imaTrab), static_cast<QWidget*>(w->imaCADbutton),
                     static_cast<QWidget*>(w->imaCADSel)})
    EXPECT_TRUE(client.contains(c->geometry()));
  EXPECT_EQ(w->HotSpots.size(), 7);
  EXPECT_EQ(w->Display().DeviceWidth(), 160);
  EXPECT_EQ(w->Display().DeviceHeight(), 160);
  // Nothing drawn yet: a black screen.
  EXPECT_EQ(LitPixels(w->CanvasImage(), Screen(*w)), 0);
}

}  // namespace
}  // namespace tvx::sim
