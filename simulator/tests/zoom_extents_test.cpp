// Zoom extents and failed loads as the user meets them, in the window (offscreen) and in the
// drawing path tvx-render takes: a drawing whose lowest and highest entities are horizontal
// lines at its extents shows both lines, clear of the tool bar, on every shipped skin; a
// table that cannot be shown says why on the screen and leaves menus and skins usable; the
// CAD menus are as wide as their longest row in each language.
#include "simulator/simulator_window.h"

#include "engine/message_numbers.h"
#include "platform/ini_file.h"
#include "platform/tests/find_child.h"
#include "simulator/drawing/load_drawing.h"
#include "simulator/screen_redraw.h"
#include "simulator/sim_widgets.h"
#include "simulator/skin_layout.h"
#include "simulator/tests/line_drawings.h"
#include "simulator/tests/sim_window_env.h"
#include "simulator/tests/skin_fixtures.h"
#include "ui/texts.h"

#include <gtest/gtest.h>

#include <QListWidget>
#include <QStyle>

namespace tvx::sim {
namespace {

using test::LineDrawing;
using test::LitBox;
using test::LitPixels;
using tvx::test::Child;

const char* const kSkins[] = {"Birch", "Cedar", "Maple Tall", "Maple Wide", "Slate"};

// Rows of `area` in which at least `least` pixels are lit.
QList<int> LongRows(const QImage& image, const QRect& area, int least) {
  QList<int> rows;
  for (int y = area.top(); y <= area.bottom(); ++y) {
    int lit = 0;
    for (int x = area.left(); x <= area.right(); ++x)
      lit += (image.pixel(x, y) & 0xFFFFFF) != 0;
    if (lit >= least)
      rows << y;
  }
  return rows;
}

// Both edge lines in `area`: the top and bottom rows of what is lit are long lines, and the
// drawing fills the area across or down to within two pixels.
void ExpectEdgeLines(const QImage& image, const QRect& area, const std::string& what) {
  SCOPED_TRACE(what);
  const QRect box = LitBox(image, image.rect());
  ASSERT_FALSE(box.isEmpty());
  EXPECT_TRUE(area.contains(box)) << box.x() << "," << box.y() << " " << box.width() << "x"
                                  << box.height();
  const QList<int> rows = LongRows(image, area, box.width() * 9 / 10);
  ASSERT_GE(rows.size(), 2);
  EXPECT_EQ(rows.first(), box.top());
  EXPECT_EQ(rows.last(), box.bottom());
  EXPECT_TRUE(box.width() >= area.width() - 2 || box.height() >= area.height() - 2)
      << box.width() << "x" << box.height() << " in " << area.width() << "x" << area.height();
}

struct Shape {
  const char* name;
  LineDrawing drawing;
};
const Shape kShapes[] = {
    {"wide", {0, 0, 200, 100}},
    {"tall", {-50, -400, 100, 400}},
    {"far from the origin", {4.5e6, 3.2e6, 300, 120}},
    {"tiny", {10, 10, 0.5, 0.2}},
};

class ZoomExtentsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    QLocale::setDefault(QLocale::c());
    program = env.path("prog");
    ASSERT_TRUE(tvx::test::CopyShippedLanguages(program));
    QDir().mkpath(program + "/SkinPalm");
    for (const char* skin : kSkins)
      ASSERT_TRUE(tvx::test::CopyShippedSkin(skin, program + "/SkinPalm"));
    folder = env.path("Palm/Ann");
  }

  // The table of `drawing` as Install/<name>.pdb.
  void MakeLineTable(const QString& name, const LineDrawing& drawing) {
    const QString dxf = env.path("dxf/" + name);
    ASSERT_TRUE(test::WriteLineDrawing(dxf, drawing));
    ASSERT_TRUE(test::MakeTable(dxf, folder + "/Install/" + name + ".pdb"));
  }

  SettingsStore Store() const {
    return SettingsStore(env.path("user.reg"), env.path("machine.reg"), env.path("cls.reg"));
  }
  void Write(const QString& section, const QString& value, const QString& text) {
    Store().writeText(SettingsRoot::CurrentUser, "Software\\Tarvix\\Tarvix CAD\\" + section, value,
                      text);
  }

  std::unique_ptr<SimulatorWindow> Open(const QString& skin, QStringList args = {}) {
    Write("skin", "filename", skin);
    SimulatorWindow::Options o;
    o.programFolder = program;
    o.arguments = std::move(args);
    o.store = Store();
    o.listen = false;
    auto w = std::make_unique<SimulatorWindow>(std::move(o));
    w->show();
    w->openDrawingOfArguments();
    return w;
  }

  // The free part of the screen area, in the canvas's pixels.
  static QRect Free(const SimulatorWindow& w) {
    const PixelArea a = w.freeScreenArea();
    return QRect(QPoint(a.Left, a.Top), QPoint(a.Right, a.Bottom));
  }
  static QImage Screen(const SimulatorWindow& w) {
    return w.canvasImage().copy(QRect(QPoint(0, 0), Child<QWidget>(w, "screen").size()));
  }

  tvx::test::TempEnv env;
  QString program;
  QString folder;
};

// tvx-render's path: zoom extents, then a redraw, on the screen sizes of the shipped skins.
TEST_F(ZoomExtentsTest, RenderShowsBothEdgeLines) {
  for (const Shape& shape : kShapes) {
    MakeLineTable(shape.name, shape.drawing);
    DrawingModel model;
    ASSERT_EQ(LoadSimDrawing((folder + "/Install/" + shape.name + ".pdb").toStdString(), model, {}),
              LoadStatus::Ok);
    for (const char* skin : kSkins) {
      const QRect screen =
          ReadSkinRect(IniFile(program + "/SkinPalm/" + skin + "/skin.ini"), "Screen", {});
      DisplayWindow g;
      g.SetDeviceWidth(screen.width());
      g.SetDeviceHeight(screen.height());
      g.UpdateScale();
      QImage image(screen.size(), QImage::Format_RGB32);
      Canvas c;
      ASSERT_TRUE(ZoomToDrawing(c, image, g, model, WholeDevice(g)));
      RedrawScreen(c, image, g, model);
      ExpectEdgeLines(image, image.rect(), std::string(shape.name) + " on " + skin);
    }
  }
}

// The window fits the drawing above the tool bar on every shipped skin, at the start and
// after zoom extents.
TEST_F(ZoomExtentsTest, WindowShowsBothEdgeLinesAboveTheToolBar) {
  for (const Shape& shape : kShapes)
    MakeLineTable(shape.name, shape.drawing);
  for (const char* skin : kSkins) {
    for (const Shape& shape : kShapes) {
      auto w = Open(skin, {"Ann", folder, "0", shape.name});
      ASSERT_EQ(w->lastOutcome(), LoadOutcome::Shown);
      const QRect free = Free(*w);
      const QRect bar = Child<QWidget>(*w, "toolBarFrame")
                            .geometry()
                            .translated(-Child<QWidget>(*w, "screen").pos());
      // Every skin puts its tool bar over the bottom of the screen area.
      EXPECT_LT(free.bottom(), bar.top()) << skin;
      EXPECT_EQ(free.top(), 0);
      ExpectEdgeLines(Screen(*w), free, std::string(shape.name) + " on " + skin);
      w->display().ZoomOutAt(3, 3);
      w->redraw();
      w->pressHotSpot(6);
      Child<QListWidget>(*w, "zoomMenu").setCurrentRow(5);
      w->applyZoomMenuChoice();
      ExpectEdgeLines(Screen(*w), free,
                      std::string(shape.name) + " zoomed out and back on " + skin);
    }
  }
}

// A text counts one cell per character in the model's extents but is drawn narrower: zoom
// extents takes what is drawn.
TEST_F(ZoomExtentsTest, ExtentsOfWhatIsDrawnNotOfTheTextCells) {
  const QString dxf = env.path("dxf/text.dxf");
  // A 40-character text 100 high: its cells reach 4000 units, its letters about half.
  ASSERT_TRUE(test::WriteDxf(dxf, test::DxfLine(0, 0, 500, 0) +
                                      "0\nTEXT\n8\n0\n10\n0\n20\n50\n40\n100\n1\n" +
                                      QByteArray(40, 'n') + "\n"));
  ASSERT_TRUE(test::MakeTable(dxf, folder + "/Install/text.dxf.pdb"));
  auto w = Open("Cedar", {"Ann", folder, "0", "text.dxf"});
  ASSERT_EQ(w->lastOutcome(), LoadOutcome::Shown);
  const QRect free = Free(*w);
  const QRect box = LitBox(Screen(*w), free);
  EXPECT_TRUE(free.contains(box));
  // The letters' advances end a pixel or so past their ink: well over the half that the
  // cells would leave.
  EXPECT_GE(box.width(), free.width() * 4 / 5) << box.width() << " of " << free.width();
}

struct Damage {
  const char* name;
  LoadOutcome outcome;
  int text;
};

// Every way a table can fail to show: the screen says it (in the language in use) where the
// drawing would be, the menus still open and another skin keeps the message.
TEST_F(ZoomExtentsTest, FailedLoadsSayWhyAndKeepTheWindowUsable) {
  QDir().mkpath(folder + "/Install");
  ASSERT_TRUE(test::MakeTable(test::kHouse, folder + "/Install/house.dxf.pdb"));
  QFile whole(folder + "/Install/house.dxf.pdb");
  ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
  const QByteArray table = whole.readAll();
  tvx::test::writeFile(folder + "/Install/cut.dxf.pdb", table.left(table.size() / 2));
  tvx::test::writeFile(folder + "/Install/empty.dxf.pdb", QByteArray());
  QByteArray garbage(4000, '\0');
  for (int i = 0; i < garbage.size(); ++i)
    garbage[i] = static_cast<char>((i * 7919 + 13) & 0xFF);
  tvx::test::writeFile(folder + "/Install/garbage.dxf.pdb", garbage);
  ASSERT_TRUE(test::WriteHiddenDrawing(env.path("dxf/hidden.dxf")));
  ASSERT_TRUE(test::MakeTable(env.path("dxf/hidden.dxf"), folder + "/Install/hidden.dxf.pdb"));

  const Damage cases[] = {
      {"cut.dxf", LoadOutcome::NotADrawing, message::kNotADrawing},
      {"empty.dxf", LoadOutcome::NotADrawing, message::kNotADrawing},
      {"garbage.dxf", LoadOutcome::NotADrawing, message::kNotADrawing},
      {"gone.dxf", LoadOutcome::FileMissing, message::kFileNotFound},
      {"hidden.dxf", LoadOutcome::NothingToDraw, message::kNothingToDraw},
  };
  for (const char* language : {"English", "Español", "Português"}) {
    Write("Config", "Language", QString::fromUtf8(language));
    for (const Damage& d : cases) {
      SCOPED_TRACE(std::string(d.name) + " in " + language);
      auto w = Open("Cedar", {"Ann", folder, "0", d.name});
      EXPECT_EQ(w->lastOutcome(), d.outcome);
      EXPECT_EQ(w->screenText(), Msg(d.text));
      EXPECT_FALSE(Msg(d.text).isEmpty());
      EXPECT_GT(LitPixels(Screen(*w), Free(*w)), 50);
      // The menus open and choose; another skin shows the message on its own screen.
      w->pressHotSpot(6);
      EXPECT_TRUE(Child<QListWidget>(*w, "zoomMenu").isVisible());
      Child<QListWidget>(*w, "zoomMenu").setCurrentRow(5);
      w->applyZoomMenuChoice();
      EXPECT_FALSE(Child<QListWidget>(*w, "zoomMenu").isVisible());
      ASSERT_EQ(w->skins().ApplySkin("Birch"), SkinStatus::Ok);
      EXPECT_EQ(Child<QWidget>(*w, "screen").size(),
                ReadSkinRect(IniFile(program + "/SkinPalm/Birch/skin.ini"), "Screen", {}).size());
      EXPECT_EQ(w->lastOutcome(), d.outcome);
      EXPECT_GT(LitPixels(Screen(*w), Free(*w)), 50);
    }
  }
  // A folder that does not exist is named as such; a good table afterwards clears the text.
  Write("Config", "Language", "English");
  auto w = Open("Cedar", {"Ann", env.path("Palm/Nobody"), "0", "house.dxf"});
  EXPECT_EQ(w->lastOutcome(), LoadOutcome::FolderMissing);
  EXPECT_EQ(w->screenText(), "Folder not found");
  w->openDrawing(0, "house.dxf");  // still the missing folder
  EXPECT_EQ(w->lastOutcome(), LoadOutcome::FolderMissing);
  w->takeRequest(SimulatorArgs({"Ann", folder, 0, "house.dxf"}));
  EXPECT_EQ(w->lastOutcome(), LoadOutcome::Shown);
  EXPECT_TRUE(w->screenText().isEmpty());
}

// No row of a CAD menu is cut short, in any language, with the small and the large menus;
// the menus stay inside the window. Screenshots of the open menus go to the build folder.
TEST_F(ZoomExtentsTest, MenuRowsFitTheirTexts) {
  const QString shots = QStringLiteral(TVX_SHOT_DIR "/../menus");
  QDir().mkpath(shots);
  for (const char* language : {"English", "Español", "Português"}) {
    Write("Config", "Language", QString::fromUtf8(language));
    for (const char* skin : {"Birch", "Cedar"}) {
      auto w = Open(skin);
      for (int cell = 4; cell <= 6; ++cell) {
        w->pressHotSpot(cell);
        QListWidget* menu = cell == 4   ? &Child<QListWidget>(*w, "entityMenu")
                            : cell == 5 ? &Child<QListWidget>(*w, "toolMenu")
                                        : &Child<QListWidget>(*w, "zoomMenu");
        ASSERT_TRUE(menu->isVisible());
        const QFontMetrics metrics(menu->font());
        const int margin =
            menu->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, menu) + 1;
        for (int row = 0; row < menu->count(); ++row) {
          const QString text = menu->item(row)->text();
          EXPECT_FALSE(text.isEmpty());
          EXPECT_LE(metrics.horizontalAdvance(text) + 2 * margin, menu->viewport()->width())
              << language << " " << skin << " '" << text.toStdString() << "'";
          EXPECT_LE(menu->visualItemRect(menu->item(row)).bottom(), menu->viewport()->height())
              << text.toStdString();
        }
        EXPECT_TRUE(w->rect().contains(menu->geometry()));
        w->grab().save(shots + QStringLiteral("/%1 %2 %3.png").arg(language, skin).arg(cell));
        w->hideCadMenus();
      }
    }
  }
}

}  // namespace
}  // namespace tvx::sim
