// tvx-render --size WxH [--user NAME] FILE.pdb OUT.png
// Loads a handheld table as the simulator does (the user's side file first
// when a user is named), fits what it draws to a screen area of W x H pixels, draws it
// and writes the picture. Prints the load and redraw times.
#include <QGuiApplication>
#include <QImage>

#include <chrono>
#include <cstdio>
#include <string>

#include "platform/canvas.h"
#include "simulator/drawing/load_drawing.h"
#include "simulator/drawing/traversal.h"
#include "simulator/screen_redraw.h"
#include "simulator/user_drawing.h"

namespace {

int Usage() {
  std::fprintf(stderr, "usage: tvx-render --size WxH [--user NAME] FILE.pdb OUT.png\n");
  return 2;
}

double MsSince(std::chrono::steady_clock::time_point Start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - Start)
      .count();
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication App(argc, argv);
  int W = 0, H = 0;
  QString User;
  QStringList Files;
  const QStringList Args = App.arguments();
  for (int I = 1; I < Args.size(); ++I) {
    if (Args[I] == QLatin1String("--size") && I + 1 < Args.size()) {
      const QStringList Parts = Args[++I].split(u'x');
      if (Parts.size() == 2) {
        W = Parts[0].toInt();
        H = Parts[1].toInt();
      }
    } else if (Args[I] == QLatin1String("--user") && I + 1 < Args.size()) {
      User = Args[++I];
    } else if (Args[I].startsWith(QLatin1String("--"))) {
      return Usage();
    } else {
      Files << Args[I];
    }
  }
  if (W < 1 || H < 1 || W > 16384 || H > 16384 || Files.size() != 2)
    return Usage();

  tvx::DrawingModel Model;
  const auto LoadStart = std::chrono::steady_clock::now();
  const tvx::LoadStatus Status = User.isEmpty()
                                     ? tvx::sim::LoadSimDrawing(Files[0].toStdString(), Model, {})
                                     : tvx::sim::LoadUserDrawing(Files[0], Model, User);
  const double LoadMs = MsSince(LoadStart);

  tvx::sim::DisplayWindow G;
  G.SetDeviceWidth(W);
  G.SetDeviceHeight(H);
  G.UpdateScale();
  QImage Image(W, H, QImage::Format_RGB32);
  tvx::Canvas C;
  // Zoom extents, as the simulator fits a drawing it opens.
  tvx::sim::ZoomToDrawing(C, Image, G, Model, tvx::sim::WholeDevice(G));
  const auto DrawStart = std::chrono::steady_clock::now();
  tvx::sim::RedrawScreen(C, Image, G, Model);
  const double DrawMs = MsSince(DrawStart);
  if (!Image.save(Files[1], "PNG")) {
    std::fprintf(stderr, "tvx-render: cannot write %s\n", Files[1].toLocal8Bit().constData());
    return 1;
  }
  std::printf("load status=%d ms=%.2f\n", static_cast<int>(Status), LoadMs);
  std::printf("redraw ms=%.2f\n", DrawMs);
  return Status == tvx::LoadStatus::Ok ? 0 : 1;
}
