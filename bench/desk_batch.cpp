// desk_batch [COUNT]
// Times a conversion run of COUNT (150) small drawings in the desktop window,
// offscreen, with HOME and the XDG folders in a temporary folder. Prints the
// run's time and the time per drawing.
#include "desktop/main_window.h"
#include "platform/tests/redirect_home.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <cstdio>
#include <cstdlib>

namespace {

// The window without its boxes: a bench has nobody to answer them.
class QuietWindow : public tvx::MainWindow {
 public:
  using MainWindow::MainWindow;
  int messages = 0;

 protected:
  bool askYesNo(const QString&) override { return true; }
  void showMessage(const QString&) override { ++messages; }
};

}  // namespace

int main(int argc, char** argv) {
  const int count = argc > 1 ? std::atoi(argv[1]) : 150;
  QTemporaryDir root;
  const QString r = root.path();
  tvx::test::RedirectHomeAndXdg(r);
  QApplication app(argc, argv);

  const QString drawings = r + QStringLiteral("/drawings/");
  QDir().mkpath(drawings);
  QStringList files;
  for (int i = 0; i < count; ++i) {
    const QString file = drawings + QStringLiteral("plate%1.dxf").arg(i, 3, 10, QChar(u'0'));
    QFile::copy(QStringLiteral(TVX_SOURCE_DIR "/desktop/tests/data/plate.dxf"), file);
    files << file;
  }

  tvx::MainWindow::Options options;
  options.programFolder = QStringLiteral(TVX_DIST_DIR);
  options.store =
      tvx::SettingsStore(r + QStringLiteral("/user.reg"), r + QStringLiteral("/machine.reg"),
                         r + QStringLiteral("/classes.reg"));
  QuietWindow window(std::move(options));
  window.show();
  window.refreshOnActivation();
  QApplication::processEvents();

  QElapsedTimer clock;
  clock.start();
  window.insertFiles(files);
  const double seconds = static_cast<double>(clock.nsecsElapsed()) / 1e9;
  const auto* sendList = window.findChild<QTreeWidget*>(QStringLiteral("sendList"));
  const int listed = sendList ? sendList->topLevelItemCount() : -1;
  std::printf("drawings %d\n", count);
  std::printf("listed %d\n", listed);
  std::printf("run_seconds %.3f\n", seconds);
  std::printf("ms_per_drawing %.1f\n", 1000.0 * seconds / count);
  return listed == count ? 0 : 1;
}
