#include "engine/model/multiline.h"

#include <algorithm>
#include <cmath>

namespace tvx {

namespace {

struct Vec2 {
  long double X = 0, Y = 0;
};

Vec2 Unit(long double X, long double Y) {
  const long double n = std::hypot(X, Y);
  return n > 0 ? Vec2{X / n, Y / n} : Vec2{};
}

bool IsZero(const Vec2& V) {
  return V.X == 0 && V.Y == 0;
}

// Direction of the segment from vertex A to vertex B.
Vec2 Along(const MultilineVertex& A, const MultilineVertex& B) {
  return Unit(B.X - A.X, B.Y - A.Y);
}

// The line's direction and miter at vertex K worked out from its neighbours:
// the miter halves the turn, square to the mean of the two directions.
void ShapeAt(const std::vector<MultilineVertex>& V, std::size_t K, bool Closed,
             Vec2& Direction, Vec2& Miter) {
  const std::size_t n = V.size();
  const bool hasNext = K + 1 < n || Closed;
  const bool hasPrevious = K > 0 || Closed;
  const Vec2 out = hasNext ? Along(V[K], V[(K + 1) % n]) : Vec2{};
  const Vec2 in = hasPrevious ? Along(V[(K + n - 1) % n], V[K]) : Vec2{};
  Direction = IsZero(out) ? in : out;
  Vec2 mean = Unit(in.X + out.X, in.Y + out.Y);
  if (IsZero(mean))
    mean = Direction;
  Miter = {-mean.Y, mean.X};
}

// How far along the miter the centre passes when no element distances are
// stored: the standard style's elements shifted by the justification and
// stretched where the miter leans.
long double StandardCentre(long double Scale, MultilineJustification J, const Vec2& Direction,
                           const Vec2& Miter) {
  long double across = 0;
  if (J == MultilineJustification::Top)
    across = -0.5L;
  else if (J == MultilineJustification::Bottom)
    across = 0.5L;
  const Vec2 d = Unit(Direction.X, Direction.Y);
  const long double sine = std::fabs(d.X * Miter.Y - d.Y * Miter.X);
  return sine > 1e-9L ? across * Scale / sine : across * Scale;
}

}  // namespace

std::vector<MultilinePoint> MultilineCentreLine(const std::vector<MultilineVertex>& Vertices,
                                              long double Scale,
                                              MultilineJustification Justification,
                                              bool Closed) {
  std::vector<MultilinePoint> centre;
  centre.reserve(Vertices.size());
  for (std::size_t k = 0; k < Vertices.size(); ++k) {
    const MultilineVertex& v = Vertices[k];
    long double mx = v.MiterX, my = v.MiterY, mz = v.MiterZ;
    long double along = 0;
    if (!v.ElementOffsets.empty()) {
      const auto [low, high] = std::minmax_element(v.ElementOffsets.begin(),
                                                   v.ElementOffsets.end());
      along = (*low + *high) / 2;
    } else {
      Vec2 direction{v.DirectionX, v.DirectionY}, miter{mx, my};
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
