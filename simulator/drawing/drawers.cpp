/*
 * Draws the model's entities on the display window's canvas. Each public drawer moves the entity's
 * points through the insert transform, sets the pen, maps world coordinates to pixels through the
 * window, and passes the result to a clipped segment, to the canvas's own ellipse or arc call, or
 * to WalkEllipse for curves too large or too far off the surface. Texts pass cheap reach and
 * finiteness tests before they are measured, and texts too small to read become boxes. DrawText
 * sets the font that DrawTextAt measures with, so it must be set before a text is placed.
 */
#include "simulator/drawing/drawers.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "engine/model/geometry.h"
#include "simulator/drawing/curve_walk.h"
#include "simulator/drawing/display_window.h"
#include "simulator/drawing/draw_surface.h"
#include "simulator/drawing/draw_trig.h"
#include "simulator/drawing/sim_geometry.h"

namespace tvx::sim {

namespace {

// Curves up to this radius in pixels go to the canvas's own ellipse and arc
// calls; larger ones, which mostly lie off the screen, are walked here.
constexpr long double kNativeCurveLimit = 4096;
// Text anchors beyond this many pixels cannot be handed to the canvas.
constexpr long double kTextReach = 1 << 30;

bool Finite(long double A, long double B) {
  return std::isfinite(A) && std::isfinite(B);
}

// True when the canvas may draw the curve itself: a radius of at most 4096 pixels and a box
// reaching no more than 8192 pixels past any edge. On a 320 x 240 surface, Left may go down to
// -8192 and Right up to 8512.
bool NativeBox(const DrawSurface& S, long double RadiusPx, long double Left, long double Top,
               long double Right, long double Bottom) {
  const long double Reach = 2 * kNativeCurveLimit;
  return RadiusPx <= kNativeCurveLimit && Left >= -Reach && Top >= -Reach &&
         Right <= S.Width() + Reach && Bottom <= S.Height() + Reach;
}

// Box of a text Width x Height pixels with its top-left corner at (X, Y),
// turned counter-clockwise on the screen by Degrees.
bool TextBoxMeetsSurface(const DrawSurface& S, long double X, long double Y, long double Width,
                         long double Height, long double Degrees) {
  const long double A = Degrees * kPi / 180;
  const long double C = Cos(A), Sn = Sin(A);
  long double MinX = X, MaxX = X, MinY = Y, MaxY = Y;
  for (const auto& [Dx, Dy] :
       {std::pair<long double, long double>{Width, 0}, {0, Height}, {Width, Height}}) {
    // Screen y grows downwards, so a counter-clockwise turn subtracts from y. At 90 degrees C is 0
    // and Sn is 1: corner (Width, 0) lands at (X, Y - Width), above the anchor, and (0, Height)
    // lands at (X + Height, Y).
    const long double Px = X + Dx * C + Dy * Sn;
    const long double Py = Y - Dx * Sn + Dy * C;
    MinX = std::min(MinX, Px);
    MaxX = std::max(MaxX, Px);
    MinY = std::min(MinY, Py);
    MaxY = std::max(MaxY, Py);
  }
  return BoxMeetsSurface(S, MinX, MinY, MaxX, MaxY);
}

// False when a text anchored at pixel (X, Y) cannot reach the surface,
// whatever its angle: each character advances far less than four cells
// (tabs 128 pixels more), and the leading is less than a few cells. Checked
// before the font is made and the text measured, which cost the most in deep
// zooms, where every text has a cell height of its own.
bool TextMayMeetSurface(const DrawSurface& S, long double X, long double Y, std::size_t Characters,
                        int32_t CellHeight) {
  // Worked: 10 characters at a cell height of 12 give 11 * (48 + 128) = 1936 pixels on each side
  // of the anchor. A cell height below 1 counts as 1.
  const long double Reach =
      (static_cast<long double>(Characters) + 1) * (4.0L * std::max(CellHeight, 1) + 128);
  return BoxMeetsSurface(S, X - Reach, Y - Reach, X + Reach, Y + Reach);
}

void DrawTextAt(const DisplayWindow& G, DrawSurface& S, int32_t CellHeight, int32_t Degrees,
                const std::string& Text, long double X, long double Y) {
  const long double Px = G.MapX(X);
  if (!TextMayMeetSurface(S, Px, G.MapY(Y), Text.size(), CellHeight))
    return;
  const long double Py = G.MapY(Y) - S.ExternalLeading();
  // Anchors that are not finite or lie beyond 2^30 pixels are dropped here, before SaturatedPixel.
  if (!Finite(Px, Py) || std::fabs(Px) > kTextReach || std::fabs(Py) > kTextReach)
    return;
  if (!TextBoxMeetsSurface(S, Px, Py, S.TextWidth(Text), CellHeight, Degrees))
    return;
  // The canvas takes the angle in tenths of a degree, so 45 becomes 450. The last argument is
  // false here and true for the opaque dimension text.
  S.TextOut(SaturatedPixel(Px), SaturatedPixel(Py), Text, Degrees * 10, false);
}

// Texts too small to read: one box per character, as wide as the text is
// high, spanning world y from Y to Y + Height.
void DrawCharacterBoxes(const DisplayWindow& G, DrawSurface& S, const std::string& Text,
                        long double X, long double Y, long double Height) {
  const long double Top = G.MapY(Y + Height);
  const long double Bottom = G.MapY(Y);
  for (std::size_t I = 0; I < Text.size(); ++I) {
    const long double Left = G.MapX(X + static_cast<long double>(I) * Height);
    const long double Right = G.MapX(X + static_cast<long double>(I + 1) * Height);
    // A box that is not finite or misses the surface is skipped on its own; the other characters
    // are still drawn.
    if (!Finite(Left, Right) || !Finite(Top, Bottom) ||
        !BoxMeetsSurface(S, Left, Top, Right, Bottom))
      continue;
    S.Rectangle(SaturatedPixel(Left), SaturatedPixel(Top), SaturatedPixel(Right),
                SaturatedPixel(Bottom));
  }
}

}  // namespace

// Block 0 leaves the point as it is. Otherwise the point is scaled and then taken as a direction
// and a distance from the origin. Rotation is added to the direction, the distance is rounded to a
// 32-bit float, and the point is rebuilt about (Tx, Ty).
void TransformPoint(const InsertTransform& T, long double& X, long double& Y) {
  if (T.Block == 0)
    return;
  X *= T.Sx;
  Y *= T.Sy;
  const long double A = LineAngle(0, 0, X, Y) + T.Rotation;
  const long double R =
      static_cast<float>(PointDistanceAt(GeometryPrecision::Extended, 0, 0, X, std::fabs(Y)));
  X = T.Tx + R * Cos(A);
  Y = T.Ty + R * Sin(A);
}

// A mapped height below one pixel, or NaN (which fails the comparison), becomes 1. The cell is Px
// * 4 / 3 rounded half up: 9 pixels give floor(900 / 72) = 12. The 1e9 cap keeps the result within
// int32_t.
int32_t FitFontHeight(const DisplayWindow& G, long double H) {
  long double Px = std::fabs(G.MapLengthY(H));
  if (!(Px >= 1))
    Px = 1;
  // The cell grows by 96 / 72; past a few million pixels no text is drawn.
  const long double Cell = std::floor((std::min(Px, 1e9L) * 96 + 36) / 72);
  return static_cast<int32_t>(Cell);
}

void DrawWorldSegment(const DisplayWindow& G, long double X1, long double Y1, long double X2,
                      long double Y2) {
  DrawClippedSegment(*G.Canvas, G.MapX(X1), G.MapY(Y1), G.MapX(X2), G.MapY(Y2));
}

// Each axis maps the radius separately. A box that is not finite or misses the surface draws
// nothing. A small, near box goes to the canvas's Ellipse; any other is walked with the world
// radius on both axes over the full turn.
void DrawWorldCircle(const DisplayWindow& G, float Cx, float Cy, float R) {
  DrawSurface& S = *G.Canvas;
  const long double X = G.MapX(Cx), Y = G.MapY(Cy);
  const long double Rx = std::fabs(G.MapLengthX(R)), Ry = std::fabs(G.MapLengthY(R));
  if (!Finite(X, Y) || !Finite(Rx, Ry) || !BoxMeetsSurface(S, X - Rx, Y - Ry, X + Rx, Y + Ry))
    return;
  if (NativeBox(S, Rx, X - Rx, Y - Ry, X + Rx, Y + Ry)) {
    S.Ellipse(SaturatedPixel(X - Rx), SaturatedPixel(Y - Ry), SaturatedPixel(X + Rx),
              SaturatedPixel(Y + Ry));
    return;
  }
  WalkEllipse(G, S, X, Y, R, R, 0, 0, kTwoPi);
}

// R is made positive and non-finite inputs are dropped. The pixel radius uses the x scale only.
// The box's top is mapped from Cy + R, and the end points are mapped from the world angles.
void DrawArcAtCentre(const DisplayWindow& G, float Cx, float Cy, float R, float A1, float A2) {
  DrawSurface& S = *G.Canvas;
  R = std::fabs(R);
  if (!std::isfinite(R) || !std::isfinite(A1) || !std::isfinite(A2))
    return;
  const long double X = G.MapX(Cx), Y = G.MapY(Cy);
  const long double Rp = G.MapLengthX(R);
  const long double Left = G.MapX(static_cast<long double>(Cx) - R);
  const long double Right = G.MapX(static_cast<long double>(Cx) + R);
  const long double Top = G.MapY(static_cast<long double>(Cy) + R);
  const long double Bottom = G.MapY(static_cast<long double>(Cy) - R);
  if (!Finite(X, Y) || !Finite(Left, Right) || !Finite(Top, Bottom) ||
      !BoxMeetsSurface(S, Left, Top, Right, Bottom))
    return;
  const long double Sx = G.MapX(Cx + R * Cos(static_cast<long double>(A1)));
  const long double Sy = G.MapY(Cy + R * Sin(static_cast<long double>(A1)));
  long double Ex = G.MapX(Cx + R * Cos(static_cast<long double>(A2)));
  long double Ey = G.MapY(Cy + R * Sin(static_cast<long double>(A2)));
  // Span is A2 - A1 brought into [0, 2 pi): with A1 = 5 and A2 = 1, fmod gives -4, which becomes
  // about 2.28.
  long double Span = std::fmod(static_cast<long double>(A2) - A1, kTwoPi);
  if (Span < 0)
    Span += kTwoPi;
  if (std::fabs(Sx - Ex) <= 1 && std::fabs(Sy - Ey) <= 1) {
    // Ends on one pixel: a short arc is a dot, a nearly full one the circle.
    if (Span < kPi) {
      // Under half a turn, the short segment between the two ends stands for the arc.
      DrawClippedSegment(S, Sx, Sy, Ex, Ey);
      return;
    }
    Span = kTwoPi;
    Ex = Sx;
    Ey = Sy;
  }
  // The canvas arc takes the bounding box and the start and end points, under the same limits as
  // the circle.
  if (NativeBox(S, Rp, Left, Top, Right, Bottom)) {
    S.Arc(SaturatedPixel(Left), SaturatedPixel(Top), SaturatedPixel(Right), SaturatedPixel(Bottom),
          SaturatedPixel(Sx), SaturatedPixel(Sy), SaturatedPixel(Ex), SaturatedPixel(Ey));
    return;
  }
  // A zero span left here, when A2 - A1 is a whole number of turns, is walked as the full circle.
  if (Span == 0)
    Span = kTwoPi;
  // Counter-clockwise in the world from A1 is towards smaller screen angles.
  WalkEllipse(G, S, X, Y, R, R, 0, -static_cast<long double>(A1) - Span,
              -static_cast<long double>(A1));
}

// Both ends are transformed before mapping. The pen width is reset to 0 afterwards, so drawers
// that never set a width do not inherit this one.
void DrawLine(const DisplayWindow& G, const InsertTransform& T, const LineEntity& L, int32_t Colour,
              int32_t Style, int32_t Width) {
  DrawSurface& S = *G.Canvas;
  long double X1 = L.X1, Y1 = L.Y1, X2 = L.X2, Y2 = L.Y2;
  TransformPoint(T, X1, Y1);
  TransformPoint(T, X2, Y2);
  S.SetBrush(0, false);
  S.SetPenColour(Colour);
  S.SetPenStyle(Style);
  S.SetPenWidth(Width);
  DrawWorldSegment(G, X1, Y1, X2, Y2);
  S.SetPenWidth(0);
}

// All values are narrowed to 32-bit floats first. From (X1, Y1), one side runs W along Angle and
// another runs H at Angle + pi / 2. The opposite corner is read from (X2, Y2) rather than
// computed. Each side is drawn as a DrawLine of width 1, so each side is transformed on its own.
void DrawRectangle(const DisplayWindow& G, const InsertTransform& T, const RectangleEntity& R,
                   int32_t Colour, int32_t Style) {
  const long double X1 = static_cast<float>(R.X1), Y1 = static_cast<float>(R.Y1);
  const long double Angle = static_cast<float>(R.Angle);
  const long double W = static_cast<float>(R.RectWidth), H = static_cast<float>(R.RectHeight);
  const long double C1x = X1 + W * Cos(Angle), C1y = Y1 + W * Sin(Angle);
  const long double C2x = static_cast<float>(R.X2), C2y = static_cast<float>(R.Y2);
  const long double C3x = X1 + H * Cos(Angle + kPi / 2);
  const long double C3y = Y1 + H * Sin(Angle + kPi / 2);
  const auto Side = [&](long double Ax, long double Ay, long double Bx, long double By) {
    LineEntity L;
    L.X1 = Ax;
    L.Y1 = Ay;
    L.X2 = Bx;
    L.Y2 = By;
    DrawLine(G, T, L, Colour, Style, 1);
  };
  Side(X1, Y1, C1x, C1y);
  Side(X1, Y1, C3x, C3y);
  Side(C2x, C2y, C1x, C1y);
  Side(C2x, C2y, C3x, C3y);
}

// Draws one pixel, only when the mapped point is finite and lies in [0, Width) x [0, Height); the
// coordinates are truncated.
void DrawPoint(const DisplayWindow& G, const InsertTransform& T, const PointEntity& P, int32_t Colour) {
  DrawSurface& S = *G.Canvas;
  long double X = P.X, Y = P.Y;
  TransformPoint(T, X, Y);
  S.SetPenColour(Colour);
  const long double Px = G.MapX(X), Py = G.MapY(Y);
  if (Finite(Px, Py) && Px >= 0 && Py >= 0 && Px < S.Width() && Py < S.Height())
    S.SetPixel(static_cast<int32_t>(Px), static_cast<int32_t>(Py), Colour);
}

void DrawCircle(const DisplayWindow& G, const InsertTransform& T, const CircleEntity& C, int32_t Colour,
                int32_t Style) {
  DrawSurface& S = *G.Canvas;
  S.SetBrush(Colour, false);
  S.SetPenColour(Colour);
  S.SetPenStyle(Style);
  long double X = C.X, Y = C.Y;
  TransformPoint(T, X, Y);
  DrawWorldCircle(G, static_cast<float>(X), static_cast<float>(Y),
                  static_cast<float>(C.Radius * T.Sx));
}

void DrawArcEntity(const DisplayWindow& G, const InsertTransform& T, const ArcEntity& A, int32_t Colour,
                   int32_t Style) {
  DrawSurface& S = *G.Canvas;
  S.SetPenColour(Colour);
  long double X = A.X, Y = A.Y;
  TransformPoint(T, X, Y);
  S.SetPenStyle(Style);
  DrawArcAtCentre(G, static_cast<float>(X), static_cast<float>(Y),
                  static_cast<float>(A.Radius * T.Sx),
                  NormalizeAngle(static_cast<float>(A.StartAngle + T.Rotation)),
                  NormalizeAngle(static_cast<float>(A.EndAngle + T.Rotation)));
}

void DrawEllipse(const DisplayWindow& G, const InsertTransform& T, const EllipseEntity& E,
                 int32_t Colour, int32_t Style) {
  DrawSurface& S = *G.Canvas;
  S.SetPenColour(Colour);
  long double X = E.X, Y = E.Y;
  TransformPoint(T, X, Y);
  const long double Phi = NormalizeAngle(static_cast<float>(E.Rotation + T.Rotation));
  long double T1 = E.StartAngle, T2 = E.EndAngle;
  // When the start and end angles are nearly equal, the whole ellipse from 0 to 2 pi is drawn.
  if (NearlyEqual(100, E.EndAngle, E.StartAngle)) {
    T1 = 0;
    T2 = kTwoPi;
  }
  S.SetPenStyle(Style);
  WalkEllipse(G, S, G.MapX(X), G.MapY(Y), static_cast<float>(E.MajorRadius),
              static_cast<float>(E.MinorRadius), Phi, T1, T2);
}

void DrawPolyline(const DisplayWindow& G, const InsertTransform& T,
                  const std::vector<PolylineVertex>& Vertices, bool Closed, int32_t Colour,
                  int32_t Style) {
  if (Vertices.empty())
    return;
  DrawSurface& S = *G.Canvas;
  S.SetPenStyle(Style);
  S.SetPenColour(Colour);
  // Offsets from the first vertex are mapped as lengths, so that large
  // coordinates keep their precision.
  long double X0 = Vertices[0].X, Y0 = Vertices[0].Y;
  TransformPoint(T, X0, Y0);
  const long double Px0 = G.MapX(X0), Py0 = G.MapY(Y0);
  std::vector<std::pair<long double, long double>> Pixels;
  Pixels.reserve(Vertices.size() + 1);
  for (const PolylineVertex& V : Vertices) {
    long double X = V.X, Y = V.Y;
    TransformPoint(T, X, Y);
    Pixels.emplace_back(Px0 + G.MapLengthX(X - X0), Py0 - G.MapLengthY(Y - Y0));
  }
  if (Closed)
    Pixels.push_back(Pixels[0]);

  const auto Segment = [&](std::size_t I, std::size_t J, std::size_t PixelJ) {
    const PolylineVertex& A = Vertices[I];
    const PolylineVertex& B = Vertices[J];
    if (std::fabs(A.Bulge) <= 1e-10f) {
      DrawClippedSegment(S, Pixels[I].first, Pixels[I].second, Pixels[PixelJ].first,
                         Pixels[PixelJ].second);
      return true;
    }
    long double Cx, Cy, R, Start, End;
    ArcFromBulge(A.X, A.Y, B.X, B.Y, A.Bulge, Cx, Cy, R, Start, End, GeometryPrecision::Extended);
    if (!Finite(Cx, Cy) || !Finite(R, Start) || !std::isfinite(End))
      return false;
    TransformPoint(T, Cx, Cy);
    DrawArcAtCentre(G, static_cast<float>(Cx), static_cast<float>(Cy), static_cast<float>(R * T.Sx),
                    static_cast<float>(Start), static_cast<float>(End));
    return true;
  };
  const std::size_t N = Vertices.size();
  for (std::size_t I = 0; I + 1 < N; ++I)
    if (!Segment(I, I + 1, I + 1))
      return;  // an arc that cannot be computed ends the polyline
  // If the closing edge's arc cannot be computed, the straight chord back to the first vertex is
  // drawn instead. A single vertex draws nothing.
  if (Closed && N > 1 && !Segment(N - 1, 0, N))
    DrawClippedSegment(S, Pixels[N - 1].first, Pixels[N - 1].second, Pixels[N].first,
                       Pixels[N].second);
}

// Draws the centre line in Colour, then a second line Offset to its right in the offset colour
// with the same style. Fewer than two vertices draw nothing.
void DrawMultiline(const DisplayWindow& G, const InsertTransform& T,
                   const std::vector<MultilinePoint>& Vertices, long double Offset, bool Closed,
                   int32_t Colour, int32_t Style) {
  if (Vertices.size() < 2)
    return;
  DrawSurface& S = *G.Canvas;
  std::vector<std::pair<long double, long double>> P;
  P.reserve(Vertices.size() + 2);
  for (const MultilinePoint& V : Vertices) {
    long double X = V.X, Y = V.Y;
    TransformPoint(T, X, Y);
    P.emplace_back(X, Y);
  }
  // Repeating the first two vertices gives the first vertex an interior corner like every other.
  if (Closed) {
    P.push_back(P[0]);
    P.push_back(P[1]);
  }
  S.SetPenColour(Colour);
  S.SetPenStyle(Style);
  for (std::size_t I = 0; I + 1 < P.size(); ++I)
    DrawWorldSegment(G, P[I].first, P[I].second, P[I + 1].first, P[I + 1].second);

  // The offset line, Offset to the right of each segment.
  const long double C = Offset;
  const std::size_t N = P.size();
  std::vector<long double> A(N - 1);
  for (std::size_t I = 0; I + 1 < N; ++I)
    A[I] = LineAngle(P[I].first, P[I].second, P[I + 1].first, P[I + 1].second);
  // For a segment heading along angle 0 with C = 1, the point (x, y) becomes (x, y - 1), which is
  // to the right of the heading.
  const auto Right = [&](std::size_t Seg, long double X, long double Y) {
    return std::pair<long double, long double>{X + C * Sin(A[Seg]), Y - C * Cos(A[Seg])};
  };
  std::vector<std::pair<long double, long double>> Q;
  Q.reserve(N);
  Q.push_back(Right(0, P[0].first, P[0].second));
  for (std::size_t I = 1; I + 1 < N; ++I) {
    const auto [M1x, M1y] =
        Right(I - 1, (P[I - 1].first + P[I].first) / 2, (P[I - 1].second + P[I].second) / 2);
    const auto [M2x, M2y] =
        Right(I, (P[I].first + P[I + 1].first) / 2, (P[I].second + P[I + 1].second) / 2);
    long double X = 0, Y = 0;
    const int32_t Case = IntersectRays(X, Y, M1x, M1y, A[I - 1], M2x, M2y, A[I]);
    // Collinear or reversing segments have parallel offsets that meet
    // nowhere: the shared vertex moved by the offset stands for the corner.
    if (Case == 0 && Finite(X, Y))
      Q.emplace_back(X, Y);
    else
      Q.push_back(Right(I - 1, P[I].first, P[I].second));
  }
  Q.push_back(Right(N - 2, P[N - 1].first, P[N - 1].second));
  // The unjoined offset at the first vertex is dropped, and the line returns to the first corner
  // that was kept.
  if (Closed) {
    Q.erase(Q.begin());
    Q.push_back(Q[0]);
  }
  S.SetPenColour(kMultilineOffsetColour);
  for (std::size_t I = 0; I + 1 < Q.size(); ++I)
    DrawWorldSegment(G, Q[I].first, Q[I].second, Q[I + 1].first, Q[I + 1].second);
}

// The anchor is transformed, and the cell size comes from the world height; the font takes only
// the low four bits of the flags. Cells above 2 pixels draw the text; smaller cells draw character
// boxes. The angle keeps its sign modulo 360, so -450 gives -90.
void DrawText(const DisplayWindow& G, const InsertTransform& T, long double X, long double Y,
              long double Height, int32_t AngleDegrees, const std::string& Text, const InlineFont& Font,
              int32_t Colour) {
  // A text too large for the memory left is skipped; the rest of the drawing goes on.
  try {
    DrawSurface& S = *G.Canvas;
    TransformPoint(T, X, Y);
    const int32_t Cell = FitFontHeight(G, Height);
    S.SetFont(Font.FontName, Cell, static_cast<uint8_t>(Font.Flags & 15), Colour);
    S.SetPenColour(Colour);
    if (Cell > 2)
      DrawTextAt(G, S, Cell, AngleDegrees % 360, Text, X, Y);
    else
      DrawCharacterBoxes(G, S, Text, X, Y, Height);
  } catch (const std::bad_alloc&) {
  }
}

// Extension lines run from P0 to P2 and from P1 to P3, and the dimension line runs from P0 to P3.
// The text is then measured, centred on its mapped position with half its width rounded, and drawn
// only when its box meets the surface.
void DrawDimension(const DisplayWindow& G, const InsertTransform& T, const DimensionEntity& D,
                   const std::string& Text, int32_t DimLineColour, int32_t ExtLineColour,
                   int32_t TextColour) {
  DrawSurface& S = *G.Canvas;
  long double P[4][2] = {{D.P0.X, D.P0.Y}, {D.P1.X, D.P1.Y}, {D.P2.X, D.P2.Y}, {D.P3.X, D.P3.Y}};
  for (auto& Pt : P)
    TransformPoint(T, Pt[0], Pt[1]);
  const int32_t Cell = FitFontHeight(G, D.TextHeight);
  S.SetFont("txt", Cell, 0, TextColour);
  S.SetPenStyle(PenSolid);
  S.SetPenColour(ExtLineColour);
  DrawWorldSegment(G, P[0][0], P[0][1], P[2][0], P[2][1]);
  DrawWorldSegment(G, P[1][0], P[1][1], P[3][0], P[3][1]);
  S.SetPenColour(DimLineColour);
  DrawWorldSegment(G, P[0][0], P[0][1], P[3][0], P[3][1]);
  // Always horizontal, centred on the text position, on an opaque box.
  if (!TextMayMeetSurface(S, G.MapX(D.TextX), G.MapY(D.TextY), Text.size(), Cell))
    return;
  const int32_t Width = S.TextWidth(Text);
  const long double X = G.MapX(D.TextX) - std::rint(static_cast<long double>(Width) / 2);
  const long double Y = G.MapY(D.TextY);
  if (!Finite(X, Y) || std::fabs(X) > kTextReach || std::fabs(Y) > kTextReach ||
      !BoxMeetsSurface(S, X, Y, X + Width, Y + Cell))
    return;
  S.TextOut(SaturatedPixel(X), SaturatedPixel(Y), Text, 0, true);
}

}  // namespace tvx::sim
