// tvx-sim-open TABLE.pdb [REPEATS]
// Opens a handheld table in the simulator window (offscreen) as a request would, and times
// the opening (load, fit and first redraw) and the redraws after a pan, a zoom in and a zoom
// out. Prints one figure per line, in milliseconds.
#include "simulator/drawing/display_window.h"
#include "simulator/simulator_window.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>

#include <cstdio>
#include <cstdlib>

using tvx::sim::SimulatorWindow;

namespace {

template <typename F>
double TimeMs(F&& f, int repeats) {
  QElapsedTimer t;
  t.start();
  for (int i = 0; i < repeats; ++i)
    f();
  return t.nsecsElapsed() / 1e6 / repeats;
}

}  // namespace

int main(int argc, char* argv[]) {
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  if (argc < 2) {
    std::fprintf(stderr, "usage: tvx-sim-open TABLE.pdb [REPEATS]\n");
    return 2;
  }
  const QFileInfo table(QString::fromLocal8Bit(argv[1]));
  const int repeats = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
  // The table is opened as the install-page drawing of a user whose folder holds it.
  const QString folder = table.absolutePath().section(u'/', 0, -2);
  const QString name = table.fileName().chopped(4);

  SimulatorWindow::Options options;
  options.arguments = {QStringLiteral("Bench"), folder};
  options.listen = false;
  SimulatorWindow window(std::move(options));
  window.show();

  const double open = TimeMs([&] { window.openDrawing(0, name); }, 1);
  std::printf("open_ms %.1f\n", open);
  const double reopen = TimeMs([&] { window.openDrawing(0, name); }, repeats);
  std::printf("reopen_ms %.1f\n", reopen);
  const double pan = TimeMs(
      [&] {
        window.pressScreen(60, 60);
        window.releaseScreen(80, 90);
      },
      repeats);
  std::printf("pan_redraw_ms %.1f\n", pan);
  window.display().Mode = tvx::sim::ModeZoomIn;
  std::printf("zoom_in_redraw_ms %.1f\n", TimeMs([&] { window.pressScreen(80, 80); }, repeats));
  window.display().Mode = tvx::sim::ModeZoomOut;
  std::printf("zoom_out_redraw_ms %.1f\n", TimeMs([&] { window.pressScreen(80, 80); }, repeats));
  std::printf("redraw_ms %.1f\n", TimeMs([&] { window.redraw(); }, repeats));
  return 0;
}
