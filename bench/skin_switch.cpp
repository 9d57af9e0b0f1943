// skin_switch [ENTITIES] [REPEATS]
// Opens a drawing of ENTITIES short lines (60000 by default) in the simulator window
// (offscreen) with the staged skins, then times switching from the smallest skin to the
// largest one as the skin menu does: picture, layout, fit and redraw. Prints one figure per
// line, in milliseconds.
#include "platform/tests/find_child.h"
#include "simulator/drawing/drawing_session.h"
#include "simulator/sim_widgets.h"
#include "simulator/simulator_window.h"
#include "simulator/tests/sim_tables.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMenu>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

using tvx::sim::SimulatorWindow;
using tvx::test::Child;

namespace {

// Returns the action of the menu named skinMenu whose text matches name exactly, or nullptr when
// there is none, which main reports as missing skins.
QAction* SkinItem(const SimulatorWindow& w, const char* name) {
  for (QAction* a : Child<QMenu>(w, "skinMenu").actions())
    if (a->text() == QLatin1String(name))
      return a;
  return nullptr;
}

}  // namespace

int main(int argc, char* argv[]) {
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  // Text that atoi reads as 0 or less becomes 1. With no arguments the run uses 60000 lines and 10
  // repeats.
  const int entities = argc > 1 ? std::max(1, std::atoi(argv[1])) : 60000;
  const int repeats = argc > 2 ? std::max(1, std::atoi(argv[2])) : 10;

  QTemporaryDir temp;
  const QString dxf = temp.filePath(QStringLiteral("lines.dxf"));
  // The lines are written as a DXF, then converted into a table under Install in the Bench folder,
  // which is the folder the window gets in its arguments. Either step failing ends the run.
  if (!tvx::sim::test::WriteManyLines(dxf, entities) ||
      !tvx::sim::test::MakeTable(dxf,
                                 temp.filePath(QStringLiteral("Bench/Install/lines.dxf.pdb")))) {
    std::fprintf(stderr, "skin_switch: the drawing did not convert\n");
    return 1;
  }

  SimulatorWindow::Options options;
  options.programFolder = QStringLiteral(TVX_DIST_DIR);
  options.arguments = {QStringLiteral("Bench"), temp.filePath(QStringLiteral("Bench"))};
  // All three settings files lie in the temporary folder, so the run reads and writes none of the
  // user's own.
  options.store = tvx::SettingsStore(temp.filePath("user.reg"), temp.filePath("machine.reg"),
                                     temp.filePath("classes.reg"));
  options.listen = false;
  SimulatorWindow window(std::move(options));
  window.show();
  window.openDrawing(0, QStringLiteral("lines.dxf"));

  QAction* small = SkinItem(window, "Birch");
  QAction* large = SkinItem(window, "Maple Wide");
  if (!small || !large) {
    std::fprintf(stderr, "skin_switch: the staged skins Birch and Maple Wide are missing\n");
    return 1;
  }
  double worst = 0;
  double total = 0;
  // Each repeat first switches to the small skin, untimed, so every timed switch starts from the
  // same skin. Only the switch to the large one is timed, for the mean and the worst.
  for (int i = 0; i < repeats; ++i) {
    small->trigger();
    QElapsedTimer t;
    t.start();
    large->trigger();
    const double ms = t.nsecsElapsed() / 1e6;
    worst = std::max(worst, ms);
    total += ms;
  }
  // Printed beside the times, so a drawing that did not load whole shows in the output.
  std::printf("entities_loaded %d\n", window.session().Model().TotalEntityCount());
  const QWidget& screen = Child<QWidget>(window, "screen");
  std::printf("screen %dx%d\n", screen.width(), screen.height());
  std::printf("switch_to_largest_ms %.1f\n", total / repeats);
  std::printf("switch_to_largest_worst_ms %.1f\n", worst);
  return 0;
}
