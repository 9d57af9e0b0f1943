#include "simulator/drawing/curve_walk.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/model/geometry.h"
#include "simulator/drawing/display_window.h"
#include "simulator/drawing/draw_surface.h"
#include "simulator/drawing/draw_trig.h"

namespace tvx::sim {

namespace {

// Segments over a whole turn for a curve of radius R pixels: enough that a
// chord leaves the curve by far less than a pixel, and no more.
long double SegmentCap(long double RadiusPx) {
  return 40 + 8 * std::sqrt(RadiusPx);
}

// Upper bound on the points of one walk, whatever the input.
constexpr int64_t kMaxPoints = 200000;

struct CurvePiece {
  const DisplayWindow& G;
  long double Cx, Cy, A, B, Phi;

  long double Radius(long double T) const {
    const long double U = static_cast<float>(T + Phi);
    const long double Sa = A * Sin(U);
    const long double Cb = B * Cos(U);
    return A * B / std::sqrt(Sa * Sa + Cb * Cb);
  }
  void Point(long double T, long double R, long double& X, long double& Y) const {
    X = Cx + G.MapLengthX(R * Cos(T));
    Y = Cy + G.MapLengthY(R * Sin(T));
  }
};

// Roots of P x^2 + 2 Q x + R = 0.
int Roots(long double P, long double Q, long double R, long double Out[2]) {
  if (P == 0)
    return 0;
  const long double D = Q * Q - P * R;
  if (D < 0)
    return 0;
  const long double S = std::sqrt(D);
  Out[0] = (-Q - S) / P;
  Out[1] = (-Q + S) / P;
  return 2;
}

// Screen directions in which the curve crosses a border line of the area.
void BorderCrossings(const DrawSurface& Surface, const DisplayWindow& G, const CurvePiece& C,
                     std::vector<long double>& Angles) {
  const long double Ap = std::fabs(C.A) * G.ScaleX();
  const long double Bp = std::fabs(C.B) * G.ScaleY();
  // The major axis lies along screen direction -Phi.
  const long double Ca = Cos(-C.Phi), Sa = Sin(-C.Phi);
  const long double IA = 1 / (Ap * Ap), IB = 1 / (Bp * Bp);
  const long double Pxx = Ca * Ca * IA + Sa * Sa * IB;
  const long double Pyy = Sa * Sa * IA + Ca * Ca * IB;
  const long double Pxy = Ca * Sa * (IA - IB);
  const long double Lo = -kClipMargin;
  long double R[2];
  for (const long double Xl : {Lo, Surface.Width() + kClipMargin}) {
    const long double X = Xl - C.Cx;
    const int N = Roots(Pyy, X * Pxy, X * X * Pxx - 1, R);
    for (int K = 0; K < N; ++K)
      Angles.push_back(std::atan2(R[K], X));
  }
  for (const long double Yl : {Lo, Surface.Height() + kClipMargin}) {
    const long double Y = Yl - C.Cy;
    const int N = Roots(Pxx, Y * Pxy, Y * Y * Pyy - 1, R);
    for (int K = 0; K < N; ++K)
      Angles.push_back(std::atan2(Y, R[K]));
  }
}

bool Inside(const DrawSurface& Surface, long double X, long double Y) {
  return X >= -kClipMargin && X <= Surface.Width() + kClipMargin && Y >= -kClipMargin &&
         Y <= Surface.Height() + kClipMargin;
}

}  // namespace

bool BoxMeetsSurface(const DrawSurface& Surface, long double Left, long double Top,
                     long double Right, long double Bottom) {
  if (Left > Right)
    std::swap(Left, Right);
  if (Top > Bottom)
    std::swap(Top, Bottom);
  return Right >= -kClipMargin && Left <= Surface.Width() + kClipMargin && Bottom >= -kClipMargin &&
         Top <= Surface.Height() + kClipMargin;
}

void WalkEllipse(const DisplayWindow& G, DrawSurface& Surface, long double Cx, long double Cy,
                 long double A, long double B, long double Phi, long double T1, long double T2) {
  A = std::fabs(A);
  B = std::fabs(B);
  if (!(A > 0) || !(B > 0) || !std::isfinite(A) || !std::isfinite(B) || !std::isfinite(Cx) ||
      !std::isfinite(Cy) || !std::isfinite(Phi) || !std::isfinite(T1) || !std::isfinite(T2))
    return;
  const CurvePiece C{G, Cx, Cy, A, B, Phi};
  if (T2 <= T1) {
    // Nothing to walk: the plain walk joins the two end points.
    long double X1, Y1, X2, Y2;
    C.Point(T1, C.Radius(T1), X1, Y1);
    C.Point(T2, C.Radius(T2), X2, Y2);
    DrawClippedSegment(Surface, X1, Y1, X2, Y2);
    return;
  }
  T2 = std::min(T2, T1 + kTwoPi);
  const long double Range = T2 - T1;

  // Segments over the range: the larger of 40 and a * b * 2 pi^2 / 18000 in
  // pixels, bounded by what the curve's size needs.
  const long double Ap = G.MapLengthX(A), Bp = G.MapLengthX(B);
  long double S = Ap * kPi;
  if (S == 0)
    S = Range / 10;
  long double N = S == 0 ? 40 : Bp * 2 * kPi / (18000 / S);
  const long double Rpx = std::max(std::fabs(A), std::fabs(B)) * G.ScaleX();
  N = std::min(N, SegmentCap(Rpx) * Range / kTwoPi);
  if (!(N >= 40))
    N = 40;
  const long double Seg = Range / N;
  const long double Step = Seg * 2 / (A + B);

  // Pieces of the range that lie on the surface: all of it when the curve's
  // box is inside, none when the box misses, else cut where it crosses.
  std::vector<std::pair<long double, long double>> Pieces;
  const long double Reach = Rpx + 1;
  if (!BoxMeetsSurface(Surface, Cx - Reach, Cy - Reach, Cx + Reach, Cy + Reach))
    return;
  if (Inside(Surface, Cx - Reach, Cy - Reach) && Inside(Surface, Cx + Reach, Cy + Reach)) {
    Pieces.emplace_back(T1, T2);
  } else {
    std::vector<long double> Cuts;
    BorderCrossings(Surface, G, C, Cuts);
    for (long double& T : Cuts) {
      T = std::fmod(T - T1, kTwoPi);
      if (T < 0)
        T += kTwoPi;
      T += T1;
    }
    Cuts.push_back(T1);
    Cuts.push_back(T2);
    std::sort(Cuts.begin(), Cuts.end());
    for (std::size_t K = 0; K + 1 < Cuts.size(); ++K) {
      const long double Lo = Cuts[K], Hi = std::min(Cuts[K + 1], T2);
      if (Hi <= Lo || Lo >= T2)
        continue;
      long double X, Y;
      const long double Mid = (Lo + Hi) / 2;
      C.Point(Mid, C.Radius(Mid), X, Y);
      if (!Inside(Surface, X, Y))
        continue;
      if (!Pieces.empty() && Pieces.back().second == Lo)
        Pieces.back().second = Hi;
      else
        Pieces.emplace_back(Lo, Hi);
    }
  }

  int64_t Budget = kMaxPoints;
  for (const auto& [Lo, Hi] : Pieces) {
    long double X0, Y0, X, Y;
    long double R = C.Radius(Lo);
    C.Point(Lo, R, X0, Y0);
    long double T = Lo + std::max((A + B - R) * Step, Seg / 4);
    while (T < Hi && --Budget > 0) {
      R = C.Radius(T);
      C.Point(T, R, X, Y);
      DrawClippedSegment(Surface, X0, Y0, X, Y);
      X0 = X;
      Y0 = Y;
      T += std::max((A + B - R) * Step, Seg / 4);
    }
    C.Point(Hi, C.Radius(Hi), X, Y);
    DrawClippedSegment(Surface, X0, Y0, X, Y);
  }
}

}  // namespace tvx::sim
