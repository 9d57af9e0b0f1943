#include "engine/model/multiline.h"

#include <algorithm>
#include <cmath>

namespace tvx {

namespace {

struct TVector {
  long double X = 0, Y = 0;
};

TVector Unit(long double X, long double Y) {
  const long double n = std::hypot(X, Y);
  return n > 0 ? TVector{X / n, Y / n} : TVector{};
}

bool IsZero(const TVector& V) {
  return V.X == 0 && V.Y == 0;
}

// Direction of the segment from vertex A to vertex B.
TVector Along(const TMultilineVertex& A, const TMultilineVertex& B) {
  return Unit(B.X - A.X, B.Y - A.Y);
}

// The line's direction and miter at vertex K worked out from its neighbours:
// the miter halves the turn, square to the mean of the two directions.
void ShapeAt(const std::vector<TMultilineVertex>& V, std::size_t K, bool Closed,
             TVector& Direction, TVector& Miter) {
  const std::size_t n = V.size();
  const bool hasNext = K + 1 < n || Closed;
  const bool hasPrevious = K > 0 || Closed;
  const TVector out = hasNext ? Along(V[K], V[(K + 1) % n]) : TVector{};
  const TVector in = hasPrevious ? Along(V[(K + n - 1) % n], V[K]) : TVector{};
  Direction = IsZero(out) ? in : out;
  TVector mean = Unit(in.X + out.X, in.Y + out.Y);
  if (IsZero(mean))
    mean = Direction;
  Miter = {-mean.Y, mean.X};
}

// How far along the miter the centre passes when no element distances are
// stored: the standard style's elements shifted by the justification and
// stretched where the miter leans.
long double StandardCentre(long double Scale, TMultilineJustification J, const TVector& Direction,
                           const TVector& Miter) {
  long double across = 0;
  if (J == TMultilineJustification::Top)
    across = -0.5L;
  else if (J == TMultilineJustification::Bottom)
    across = 0.5L;
  const TVector d = Unit(Direction.X, Direction.Y);
  const long double sine = std::fabs(d.X * Miter.Y - d.Y * Miter.X);
  return sine > 1e-9L ? across * Scale / sine : across * Scale;
}

}  // namespace

std::vector<RMLineVertex> MultilineCentreLine(const std::vector<TMultilineVertex>& Vertices,
                                              long double Scale,
                                              TMultilineJustification Justification,
                                              bool Closed) {
  std::vector<RMLineVertex> centre;
  centre.reserve(Vertices.size());
  for (std::size_t k = 0; k < Vertices.size(); ++k) {
    const TMultilineVertex& v = Vertices[k];
    long double mx = v.MiterX, my = v.MiterY, mz = v.MiterZ;
    long double along = 0;
    if (!v.ElementOffsets.empty()) {
      const auto [low, high] = std::minmax_element(v.ElementOffsets.begin(),
                                                   v.ElementOffsets.end());
      along = (*low + *high) / 2;
    } else {
      TVector direction{v.DirectionX, v.DirectionY}, miter{mx, my};
      if (IsZero(direction) || IsZero(miter))
        ShapeAt(Vertices, k, Closed, direction, miter);
      miter = Unit(miter.X, miter.Y);
      mx = miter.X, my = miter.Y, mz = 0;
      along = StandardCentre(Scale, Justification, direction, miter);
    }
    centre.push_back({v.X + mx * along, v.Y + my * along, v.Z + mz * along});
  }
  return centre;
}

}  // namespace tvx
