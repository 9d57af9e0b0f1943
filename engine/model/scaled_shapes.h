// Shapes under a scale that is uneven or mirrors: an ellipse stays an
// ellipse with new axes, circles and arcs become ellipses, and polyline arcs
// become short straight segments (a polyline holds no elliptic segment).
#pragma once

#include <vector>

#include "engine/model/model.h"

namespace tvx {

// The ellipse scaled by (Sx, Sy) about its own centre (the centre itself
// is left where it is).
EllipseEntity ScaledEllipse(const EllipseEntity& Ellipse, long double Sx, long double Sy);

// The same curve as an ellipse of equal axes.
EllipseEntity EllipseOfCircle(const CircleEntity& Circle);
EllipseEntity EllipseOfArc(const ArcEntity& Arc);

// The vertices with every arc segment replaced by straight segments close
// to it (within a thousandth of its radius).
std::vector<PolylineVertex> FlattenedBulges(const std::vector<PolylineVertex>& Vertices, bool Closed);

}  // namespace tvx
