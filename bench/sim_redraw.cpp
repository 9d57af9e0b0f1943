// sim_redraw: full redraws of a 60,000-entity drawing on a 320 x 480 screen
// area, as the simulator draws it. Prints, one per line: the entities, the
// cold (fresh canvas, no fonts yet) and warm redraw at zoom extents, the
// baseline (the same line and polyline segments, already mapped, drawn by a
// plain QPainter with one pen), the lines-and-polylines redraw and its ratio
// to the baseline, milliseconds per 10,000 entities, and a deep-zoom redraw.
#include <QGuiApplication>
#include <QImage>
#include <QLine>
#include <QPainter>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <random>
#include <vector>

#include "engine/model/geometry.h"
#include "platform/canvas.h"
#include "simulator/drawing/traversal.h"
#include "simulator/screen_redraw.h"

namespace {

// The one screen area shared by the display window and the image that every redraw and the
// baseline paint into.
constexpr int kW = 320, kH = 480;
// Odd, so the median is a single run: of 15 sorted times, Median returns index 7.
constexpr int kRuns = 15;

// Times Run kRuns times on the steady clock and returns the middle of the sorted times, so a few
// slow runs do not move the figure. The first call counts as one of the 15.
double Median(const std::function<void()>& Run) {
  std::vector<double> Ms;
  for (int I = 0; I < kRuns; ++I) {
    const auto Start = std::chrono::steady_clock::now();
    Run();
    Ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - Start)
                     .count());
  }
  std::sort(Ms.begin(), Ms.end());
  return Ms[Ms.size() / 2];
}

// Entities in runs of one layer, as drawings group them; every drawn kind.
void MakeDrawing(tvx::DrawingModel& M, tvx::DrawingModel& Straight) {
  // Both models get the same eight layers and block 0, so a layer index means the same layer in
  // each.
  for (tvx::DrawingModel* D : {&M, &Straight}) {
    D->Precision = tvx::GeometryPrecision::Extended;
    for (int L = 0; L < 8; ++L)
      D->AddLayer("L" + std::to_string(L), 1 + L * 20, true, true, L % 5);
    D->AddBlock("0");
  }
  // The fixed seed builds the same drawing on every run, so figures from separate runs compare.
  std::mt19937 Rng(7);
  std::uniform_real_distribution<double> X(0, 1000), Y(0, 1500), Size(1, 12), Turn(0, 6.28);
  int Made = 0;
  // A shared counter puts entities in runs of 500 per layer, cycling over 8 layers: entities 0 to
  // 499 go on layer 0, 500 to 999 on layer 1, and entity 4000 wraps back to layer 0.
  const auto Layer = [&] { return (Made++ / 500) % 8; };
  tvx::InlineFont Font;
  Font.FontName = "txt";
  // Each line is drawn once from Rng and added to both models, so Straight's lines match M's
  // exactly.
  for (int I = 0; I < 20000; ++I) {
    const double X0 = X(Rng), Y0 = Y(Rng), A = Turn(Rng), S = Size(Rng);
    const int L = Layer();
    for (tvx::DrawingModel* D : {&M, &Straight})
      D->AddLine(0, 0, X0, Y0, 0, X0 + S * std::cos(A), Y0 + S * std::sin(A), 0, 256, L, 0);
  }
  for (int I = 0; I < 10000; ++I) {
    std::vector<tvx::PolylineVertex> V;
    double Px = X(Rng), Py = Y(Rng);
    // Every fifth polyline has bulges on vertices 0, 2 and 4. These stay out of Straight, which
    // keeps 8000 of the 10000 polylines, all plain segments.
    const bool Bulged = I % 5 == 0;
    for (int K = 0; K < 5; ++K) {
      V.push_back({Px, Py, Bulged && K % 2 == 0 ? 0.4f : 0.0f});
      // Each step moves between -5 and +6 units per axis, so the five vertices stay close
      // together.
      Px += Size(Rng) - 6;
      Py += Size(Rng) - 6;
    }
    const int L = Layer();
    M.AddPolyline(V, 0, 0, 256, L, 0, I % 3 == 0);
    if (!Bulged)
      Straight.AddPolyline(V, 0, 0, 256, L, 0, I % 3 == 0);
  }
  // From here on only M receives entities, so Straight holds 20000 lines and 8000 polylines.
  for (int I = 0; I < 1000; ++I) {
    const double X0 = X(Rng), Y0 = Y(Rng);
    M.AddMLine({{X0, Y0, 0}, {X0 + 8, Y0, 0}, {X0 + 8, Y0 + 6, 0}}, 0.5, 0, 0, 256, Layer(), 0,
               false);
  }
  for (int I = 0; I < 4000; ++I) {
    const double X0 = X(Rng), Y0 = Y(Rng), S = Size(Rng);
    M.AddRectangle(0, 0, X0, Y0, 0, X0 + S, Y0 + S / 2, 0, S, S / 2, 0, 256, Layer(), 0);
  }
  for (int I = 0; I < 6000; ++I)
    M.AddArc(0, 256, X(Rng), Y(Rng), Size(Rng), Turn(Rng), Turn(Rng), Layer(), 0);
  for (int I = 0; I < 6000; ++I)
    M.AddCircle(0, 256, X(Rng), Y(Rng), Size(Rng), Layer(), 0);
  for (int I = 0; I < 3000; ++I) {
    const double S = Size(Rng);
    M.AddEllipse(0, 256, X(Rng), Y(Rng), S, S / 2, Turn(Rng), 0, tvx::kTwoPi, Layer(), 0);
  }
  for (int I = 0; I < 1000; ++I) {
    const double X0 = X(Rng), Y0 = Y(Rng);
    M.AddDimension("12.5000", "", X0 + 6, Y0 + 3, X0, Y0 + 2, 0, X0, Y0, 0, X0 + 12, Y0, 0, X0 + 12,
                   Y0 + 2, 0, 2, 0.5, 256, 256, 256, 256, Layer(), 0);
  }
  for (int I = 0; I < 3000; ++I)
    M.AddPoint(0, 256, X(Rng), Y(Rng), 0, Layer(), 0);
  for (int I = 0; I < 6000; ++I)
    M.AddText("Room " + std::to_string(I), Font, X(Rng), Y(Rng), Size(Rng) / 2, I % 4 * 30, 256,
              Layer(), 0);
  // Extents are computed once every entity is in place, so they cover them all.
  for (tvx::DrawingModel* D : {&M, &Straight})
    D->ComputeExtents(false);
}

// Sums every list MakeDrawing fills in block 0. For M that is
// 20000+10000+1000+4000+6000+6000+3000+1000+3000+6000 = 60000.
int Entities(const tvx::DrawingModel& M) {
  const tvx::EntityLists& E = M.Blocks[0].Entities;
  return static_cast<int>(E.Lines.size() + E.Polylines.size() + E.MLines.size() +
                          E.Rectangles.size() + E.Arcs.size() + E.Circles.size() +
                          E.Ellipses.size() + E.Dimensions.size() + E.Points.size() +
                          E.Texts.size());
}

// The straight segments of lines and polylines, mapped once.
std::vector<QLine> MappedSegments(const tvx::DrawingModel& M, const tvx::sim::DisplayWindow& G) {
  // Each line gives one segment and each polyline one per consecutive vertex pair, plus a closing
  // one back to vertex 0 when Closed. A five-vertex polyline gives 4 segments when open and 5 when
  // closed.
  std::vector<QLine> Out;
  const auto P = [&](long double X, long double Y) {
    return QPoint(G.WorldToScreenX(static_cast<float>(X)), G.WorldToScreenY(static_cast<float>(Y)));
  };
  for (const tvx::LineEntity& L : M.Blocks[0].Entities.Lines)
    Out.emplace_back(P(L.X1, L.Y1), P(L.X2, L.Y2));
  for (const tvx::PolylineEntity& Pl : M.Blocks[0].Entities.Polylines) {
    const auto& V = Pl.Vertices;
    for (std::size_t K = 0; K + 1 < V.size(); ++K)
      Out.emplace_back(P(V[K].X, V[K].Y), P(V[K + 1].X, V[K + 1].Y));
    if (Pl.Closed)
      Out.emplace_back(P(V.back().X, V.back().Y), P(V[0].X, V[0].Y));
  }
  return Out;
}

}  // namespace

int main(int argc, char** argv) {
  // Falls back to offscreen only when the caller set no platform, so the bench runs without a
  // display.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication App(argc, argv);
  tvx::DrawingModel M, Straight;
  MakeDrawing(M, Straight);

  tvx::sim::DisplayWindow G;
  G.SetDeviceWidth(kW);
  G.SetDeviceHeight(kH);
  // Size and scale are set before FitModel, so M is fitted to the 320 x 480 area.
  G.UpdateScale();
  tvx::sim::FitModel(G, M);
  QImage Image(kW, kH, QImage::Format_RGB32);

  double Cold = 0;
  {
    // A Canvas made only for this single run, so the cost of a first redraw is counted. The block
    // ends it before the warm runs.
    tvx::Canvas Fresh;
    const auto Start = std::chrono::steady_clock::now();
    tvx::sim::RedrawScreen(Fresh, Image, G, M);
    Cold =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - Start).count();
  }
  // One Canvas serves every later redraw, so those runs are warm.
  tvx::Canvas C;
  const double Warm = Median([&] { tvx::sim::RedrawScreen(C, Image, G, M); });
  const double LinesOnly = Median([&] { tvx::sim::RedrawScreen(C, Image, G, Straight); });
  // Mapped outside the timed lambda, so the baseline times drawing alone, over exactly Straight's
  // segments under G.
  const std::vector<QLine> Segments = MappedSegments(Straight, G);
  // Clears to black and draws every segment with one zero-width white pen. The ratio printed below
  // divides the lines-and-polylines redraw by this.
  const double Baseline = Median([&] {
    QPainter P(&Image);
    P.fillRect(Image.rect(), Qt::black);
    P.setPen(QPen(Qt::white, 0));
    for (const QLine& L : Segments)
      P.drawLine(L);
  });

  // A copy, so G keeps its fit for the other figures. Only the copy gets a window far smaller than
  // the 1000 by 1500 spread of the entities.
  tvx::sim::DisplayWindow Deep = G;
  Deep.SetWindow(611.3f, 702.9f, 611.36f, 703.0f);
  const double DeepMs = Median([&] { tvx::sim::RedrawScreen(C, Image, Deep, M); });

  const int N = Entities(M);
  std::printf("entities %d\n", N);
  std::printf("cold_redraw_ms %.2f\n", Cold);
  std::printf("warm_redraw_ms %.2f\n", Warm);
  std::printf("baseline_ms %.2f\n", Baseline);
  std::printf("lines_polylines_redraw_ms %.2f\n", LinesOnly);
  std::printf("ratio %.2f\n", LinesOnly / Baseline);
  // The warm time scaled to 10000 entities: 30 ms over 60000 entities prints 5.00.
  std::printf("ms_per_10000_entities %.2f\n", Warm * 10000 / N);
  std::printf("deep_zoom_redraw_ms %.2f\n", DeepMs);
  return 0;
}
