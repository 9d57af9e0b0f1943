// Entity readers for geometry: LINE, POINT, ARC, CIRCLE, ELLIPSE, 3DFACE,
// SOLID, LWPOLYLINE, POLYLINE, MLINE and INSERT.
#include <array>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <initializer_list>
#include <set>
#include <tuple>
#include <utility>

#include "engine/dxf/dxf_internal.h"
#include "engine/dxf/dxf_numbers.h"
#include "engine/model/geometry.h"
#include "engine/model/multiline.h"

namespace tvx::dxf {

namespace {

// A bulge is kept in 32 bits: beyond that range it is no number.
float ToBulge(long double V) {
  if (!(std::fabs(V) <= static_cast<long double>(FLT_MAX)))
    throw EntityFailure{};
  return static_cast<float>(V);
}

// How an entity's own plane lies: the drawing plane seen from above (the
// default extrusion 0, 0, 1), seen from below (0, 0, -1: what mirroring
// makes of arcs, circles and polylines, whose X then runs the other way),
// or tilted out of the drawing plane.
enum class Plane { Above, Below, Tilted };

Plane PlaneOf(long double X, long double Y, long double Z) {
  const long double Along = std::fabs(Z);
  if (Along > 0 && std::fabs(X) <= 1e-9L * Along && std::fabs(Y) <= 1e-9L * Along)
    return Z > 0 ? Plane::Above : Plane::Below;
  return Plane::Tilted;
}

// The plane of an entity whose extrusion direction is in three fields from
// `First` on.
template <std::size_t N>
Plane OwnPlane(const GroupFields<long double, N>& G, uint8_t First) {
  return PlaneOf(G[First], G[First + 1], G[First + 2]);
}

// X of a point of a plane seen from below, in the drawing, for a value from
// which the base point's X was already taken.
long double FromBelow(long double X, const BasePoint& B) {
  return -X - 2 * B.X;
}

// A vertex count given ahead only sizes the list; the vertices are taken as
// they come.
template <typename Vertex>
void SizeAhead(std::vector<Vertex>& Vertices, int32_t Count) {
  if (Count > 0)
    Vertices.reserve(std::min<std::size_t>(static_cast<std::size_t>(Count), 4096));
}

// The vertices of a polyline seen from below as the drawing shows them: X
// the other way round, and every arc segment turning the other way.
void TurnOver(std::vector<PolylineVertex>& Vertices, const BasePoint& B) {
  for (PolylineVertex& p : Vertices) {
    p.X = FromBelow(p.X, B);
    p.Bulge = -p.Bulge;
  }
}

using V = GroupValue;
using U = GroupUse;

namespace line {
enum Field : uint8_t { X1, Y1, Z1, X2, Y2, Z2, Count };
constexpr GroupTable kGroups{PointGroups(10, X1), PointGroups(11, X2)};
}  // namespace line

namespace point {
enum Field : uint8_t { X, Y, Z, Count };
constexpr GroupTable kGroups{PointGroups(10, X)};
}  // namespace point

// Arcs and circles: the centre's Z is an elevation, the block's base aside.
namespace arc {
enum Field : uint8_t { X, Y, Elevation, Radius, Start, End, NormalX, NormalY, NormalZ, Count };
constexpr GroupRule kRules[] = {FieldGroup(30, V::Length, Elevation),
                                FieldGroup(40, V::Length, Radius), FieldGroup(50, V::Angle, Start),
                                FieldGroup(51, V::Angle, End)};
constexpr GroupTable kArc{PlanePointGroups(10, X), kRules, ExtrusionGroups(NormalX)};
constexpr GroupTable kCircle{PlanePointGroups(10, X), std::span(kRules).first(2),
                             ExtrusionGroups(NormalX)};
}  // namespace arc

// The ellipse's mirroring is read from group 230 alone, and a bad value there
// is passed over.
constexpr GroupRule kEllipseMirror[] = {HookGroup(230, V::Number, ellipse::NormalZ)};
constexpr GroupTable kEllipseGroups{ellipse::kGroups, kEllipseMirror};

// 3DFACE and SOLID: four corners and, for a face, which edges are hidden.
namespace face {
enum Field : uint8_t { X0, Y0 = X0 + 4, Edges = Y0 + 4, NormalX, NormalY, NormalZ, Count };
constexpr std::array<GroupRule, 9> CornerGroups() {
  std::array<GroupRule, 9> r{};
  for (uint8_t i = 0; i < 4; ++i) {
    r[i] = {static_cast<int16_t>(10 + i), V::PointX, U::Field, static_cast<uint8_t>(X0 + i)};
    r[4 + i] = {static_cast<int16_t>(20 + i), V::PointY, U::Field, static_cast<uint8_t>(Y0 + i)};
  }
  r[8] = FieldGroup(70, V::Integer, Edges);
  return r;
}
constexpr GroupTable kFace{CornerGroups()};
constexpr GroupTable kSolid{CornerGroups(), ExtrusionGroups(NormalX)};
}  // namespace face

// The vertex count only sizes the list ahead.
constexpr GroupRule kLwPolylineCount[] = {HookGroup(90, V::Integer, lwpolyline::VertexCount)};
constexpr GroupTable kLwPolylineGroups{lwpolyline::kGroups, lwpolyline::kExtrusion,
                                       kLwPolylineCount};

// A POLYLINE's own groups, then each VERTEX's. A mesh's sizes and a
// polyface face's corners are read only for a mesh.
namespace polyline {
enum Field : uint8_t { Flags, NormalX, NormalY, NormalZ, VertexX, VertexY, Bulge, Elevation,
                       VertexFlags, MeshM, MeshN, Corner1, Corner2, Corner3, Corner4, Count };
constexpr GroupRule kHeadRules[] = {FieldGroup(70, V::Integer, Flags),
                                    HookGroup(71, V::Integer, MeshM),
                                    HookGroup(72, V::Integer, MeshN)};
constexpr GroupTable kHead{kHeadRules, ExtrusionGroups(NormalX)};
constexpr GroupRule kVertexRules[] = {
    HookGroup(10, V::PointX, VertexX),      HookGroup(20, V::PointY, VertexY),
    FieldGroup(38, V::Length, Elevation),   HookGroup(42, V::Number, Bulge),
    HookGroup(70, V::Integer, VertexFlags), HookGroup(71, V::Integer, Corner1),
    HookGroup(72, V::Integer, Corner2),     HookGroup(73, V::Integer, Corner3),
    HookGroup(74, V::Integer, Corner4)};
constexpr GroupTable kVertex{kVertexRules};

// POLYLINE flags: an M by N polygon mesh, closed in M by the closed flag and
// in N by its own; a polyface mesh.
constexpr int32_t kPolygonMesh = 16, kClosedInN = 32, kPolyface = 64;
// VERTEX flags: a point of a mesh, a polyface's vertex or face.
constexpr int32_t kMeshVertex = 64, kPolyfaceRecord = 128;

enum class Kind { Polyline, PolygonMesh, Polyface };

Kind KindOf(int32_t Flags) {
  if ((Flags & kPolyface) != 0)
    return Kind::Polyface;
  if ((Flags & kPolygonMesh) != 0)
    return Kind::PolygonMesh;
  return Kind::Polyline;
}

// A polyface's face record: corners as vertex numbers (from 1; negative
// when the edge from that corner on is hidden, 0 for none).
bool IsFaceRecord(int32_t VertexFlags) {
  return (VertexFlags & (kMeshVertex | kPolyfaceRecord)) == kPolyfaceRecord;
}
using FaceCorners = std::array<int32_t, 4>;

// Two vertices of a mesh joined by an edge.
using MeshEdge = std::pair<std::size_t, std::size_t>;

// The edges of an M by N polygon mesh whose vertices run row by row: each
// row of N and each column of M vertices, closed where the flags say. Empty
// when the mesh has no such grid of vertices.
std::vector<MeshEdge> PolygonMeshEdges(int64_t M, int64_t N, bool ClosedInM, bool ClosedInN,
                                       std::size_t VertexCount) {
  std::vector<MeshEdge> edges;
  if (M < 1 || N < 1 || M * N > static_cast<int64_t>(VertexCount))
    return edges;
  const auto at = [N](int64_t m, int64_t n) { return static_cast<std::size_t>(m * N + n); };
  for (int64_t m = 0; m < M; ++m)
    for (int64_t n = 0; n < N; ++n) {
      if (n + 1 < N || ClosedInN)
        edges.emplace_back(at(m, n), at(m, (n + 1) % N));
      if (m + 1 < M || ClosedInM)
        edges.emplace_back(at(m, n), at((m + 1) % M, n));
    }
  return edges;
}

// The visible edges of a polyface's faces. A corner that names no vertex
// draws no edge.
std::vector<MeshEdge> PolyfaceEdges(const std::vector<FaceCorners>& Faces,
                                    std::size_t VertexCount) {
  std::vector<MeshEdge> edges;
  for (const FaceCorners& face : Faces) {
    std::array<int64_t, 4> corners{};
    std::size_t k = 0;
    for (int32_t c : face)
      if (c != 0)
        corners[k++] = c;
    for (std::size_t i = 0; i < k; ++i) {
      const int64_t from = corners[i], to = std::abs(corners[(i + 1) % k]);
      if (from < 0 || from > static_cast<int64_t>(VertexCount) ||
          to > static_cast<int64_t>(VertexCount))
        continue;
      edges.emplace_back(static_cast<std::size_t>(from - 1), static_cast<std::size_t>(to - 1));
    }
  }
  return edges;
}
}  // namespace polyline

// Vertices as a list (each ends with its 31 group), each followed by its
// direction, miter and element distances.
namespace mline {
enum Field : uint8_t { VertexX, VertexY, VertexZ, DirectionX, DirectionY, DirectionZ, MiterX,
                       MiterY, MiterZ, ElementCount, Offset, VertexCount, Scale, Justification,
                       Flags, Count };
constexpr GroupRule kRules[] = {
    HookGroup(72, V::Integer, VertexCount),    HookGroup(74, V::Integer, ElementCount),
    HookGroup(41, V::Length, Offset),          FieldGroup(40, V::Length, Scale),
    FieldGroup(70, V::Integer, Justification), FieldGroup(71, V::Integer, Flags)};
constexpr GroupTable kGroups{PointGroups(11, VertexX, U::Hook),
                             VectorGroups(12, DirectionX, U::Hook),
                             VectorGroups(13, MiterX, U::Hook), kRules};
constexpr long double MultilineVertex::*kAxes[] = {
    &MultilineVertex::DirectionX, &MultilineVertex::DirectionY, &MultilineVertex::DirectionZ,
    &MultilineVertex::MiterX,     &MultilineVertex::MiterY,     &MultilineVertex::MiterZ};
}  // namespace mline

namespace insert {
enum Field : uint8_t { Name, X, Y, Z, ScaleX, ScaleY, ScaleZ, Turn, NormalZ, Count };
constexpr GroupRule kRules[] = {
    HookGroup(2, V::Text, Name),       FieldGroup(41, V::Number, ScaleX),
    FieldGroup(42, V::Number, ScaleY), FieldGroup(43, V::Number, ScaleZ),
    FieldGroup(50, V::Angle, Turn),    FieldGroup(230, V::Number, NormalZ)};
constexpr GroupTable kGroups{kRules, PointGroups(10, X)};
}  // namespace insert

}  // namespace

bool Reader::ReadLine(int32_t Block, const BasePoint& B) {
  using namespace line;
  EntityFields<Count> g;
  if (!ReadEntity(kGroups, g, B, {X1, Y1, X2, Y2}) ||
      !AllFinite({g[X1], g[Y1], g[Z1], g[X2], g[Y2], g[Z2]}))
    return false;
  M.AddLine(g.Flags.LineType, 0, g[X1], g[Y1], g[Z1], g[X2], g[Y2], g[Z2], EntityColour,
            LayerOfEntity(), Block);
  return true;
}

bool Reader::ReadPoint(int32_t Block, const BasePoint& B) {
  EntityFields<point::Count> g;
  const bool drawn = ReadEntity(point::kGroups, g, B, {point::X, point::Y});
  const long double x = g[point::X], y = g[point::Y], z = g[point::Z];
  if (!drawn || !AllFinite({x, y, z}))
    return false;
  M.AddPoint(0, EntityColour, x, y, z, LayerOfEntity(), Block);
  return true;
}

// An arc, or a circle: the same groups but for the angles.
bool Reader::ReadArc(int32_t Block, const BasePoint& B, bool Circle) {
  using namespace arc;
  EntityFields<Count> g{{NormalZ, 1}};
  if (!ReadEntity(Circle ? kCircle : kArc, g, B,
                  Circle ? std::initializer_list<uint8_t>{X, Y, Radius}
                         : std::initializer_list<uint8_t>{X, Y, Radius, Start, End}))
    return false;
  if (!Circle && g[Elevation] > 1e30L)
    return false;
  long double x = g[X], start = g[Start], end = g[End];
  // Arcs and circles tilted out of the drawing plane are not drawn; an arc
  // seen from below runs clockwise in the drawing.
  const Plane plane = OwnPlane(g, NormalX);
  if (plane == Plane::Tilted)
    return false;
  if (plane == Plane::Below) {
    x = FromBelow(x, B);
    const long double from = kPi - end;
    end = kPi - start;
    start = from;
  }
  if (!AllFinite({x, g[Y], g[Radius], start, end}))
    return false;
  if (Circle)
    M.AddCircle(g.Flags.LineType, EntityColour, x, g[Y], g[Radius], LayerOfEntity(), Block);
  else
    M.AddArc(g.Flags.LineType, EntityColour, x, g[Y], g[Radius], start, end, LayerOfEntity(),
             Block);
  return true;
}

bool Reader::ReadEllipse(int32_t Block, const BasePoint& B) {
  using namespace ellipse;
  EntityFields<Count> g{{End, kTwoPi}};
  bool mirrored = false;
  if (!ReadEntity(kEllipseGroups, g, B, {CentreX, CentreY, AxisX, AxisY, Ratio},
                  [&](const GroupRule&) {
                    if (const auto v = FastTextToFloat(Value()))
                      mirrored = *v < 0;
                    return GroupStep::Next;
                  }))
    return false;
  const long double cx = g[CentreX], cy = g[CentreY], ax = g[AxisX], ay = g[AxisY],
                    ratio = g[Ratio];
  long double p41 = g[Start], p42 = g[End];
  if (!AllFinite({cx, cy, ax, ay, ratio, p41, p42}))
    return false;
  if (NearlyEqual(100, p41, p42))
    return false;
  // Seen from below, the parameters run clockwise: the same curve runs
  // counter-clockwise from the negated end to the negated start.
  if (mirrored) {
    const long double from = -p42;
    p42 = -p41;
    p41 = from;
  }
  const long double a = PointDistance(0, 0, static_cast<float>(ax), static_cast<float>(ay));
  const long double b = a * ratio;
  const long double theta = LineAngle(0, 0, ax, ay);
  long double s = LineAngle(0, 0, a * std::cos(p41), b * std::sin(p41));
  long double e = LineAngle(0, 0, a * std::cos(p42), b * std::sin(p42));
  if (SameAngle(ReduceAngle(static_cast<float>(s)), ReduceAngle(static_cast<float>(e)))) {
    s = 0;
    e = kTwoPi;
  }
  s += theta;
  e += theta;
  s = kTwoPi - s;
  e = kTwoPi - e;
  SwapExtended(s, e);
  if (SameAngle(static_cast<float>(s), static_cast<float>(e))) {
    e = s;
  } else {
    while (s > e)
      s -= kTwoPi;
  }
  if (SameAngle(ReduceAngle(static_cast<float>(s)), ReduceAngle(static_cast<float>(e)))) {
    s = 0;
    e = kTwoPi;
  }
  const long double x = cx - B.X, y = cy - B.Y;
  if (!AllFinite({x, y, a, b, theta, s, e}))
    return false;
  M.AddEllipse(g.Flags.LineType, EntityColour, x, y, a, b, theta, s, e, LayerOfEntity(), Block);
  return true;
}

bool Reader::ReadFace(int32_t Block, const BasePoint& B, bool Solid) {
  using namespace face;
  EntityFields<Count> g{{NormalZ, 1}};
  if (!ReadEntity(Solid ? kSolid : kFace, g, B,
                  {X0, X0 + 1, X0 + 2, X0 + 3, Y0, Y0 + 1, Y0 + 2, Y0 + 3}) ||
      g.Flags.LineType != 0)
    return false;
  long double* px = &g.Value[X0];
  const long double* py = &g.Value[Y0];
  const int32_t edges = static_cast<int32_t>(g[Edges]);
  for (int i = 0; i < 4; ++i)
    if (!AllFinite({px[i], py[i]}))
      return false;
  // A solid's corners lie in its own plane; a face's are drawing points.
  if (Solid && OwnPlane(g, NormalX) == Plane::Below)
    for (int i = 0; i < 4; ++i)
      px[i] = FromBelow(px[i], B);
  const int32_t layer = LayerOfEntity();
  auto edge = [&](int a, int b) {
    M.AddLine(0, 1, px[a], py[a], 0, px[b], py[b], 0, EntityColour, layer, Block);
  };
  if (Solid) {
    edge(2, 0);
    edge(2, 3);
    edge(1, 3);
    edge(0, 1);
  } else {
    if ((edges & 8) == 0)
      edge(3, 0);
    if ((edges & 4) == 0)
      edge(2, 3);
    if ((edges & 2) == 0)
      edge(1, 2);
    if ((edges & 1) == 0)
      edge(0, 1);
  }
  return true;
}

// A polyline's vertices as the drawing shows them; false when it is not
// drawn (fewer than two vertices, or beyond the numbers the model holds).
bool Reader::PolylineShown(std::vector<PolylineVertex>& Vertices, long double Elevation,
                           bool SeenFromBelow, const BasePoint& B) const {
  if (Vertices.size() < 2)
    return false;
  for (const PolylineVertex& p : Vertices)
    if (!AllFinite({p.X, p.Y, p.Bulge}))
      return false;
  if (!std::isfinite(Elevation))
    return false;
  if (SeenFromBelow)
    TurnOver(Vertices, B);
  return true;
}

bool Reader::ReadLwPolyline(int32_t Block, const BasePoint& B) {
  using namespace lwpolyline;
  EntityFields<Count> g{{NormalZ, 1}};
  std::vector<PolylineVertex> v;
  std::size_t current = 0;
  const bool drawn =
      ReadEntity(kLwPolylineGroups, g, B, {VertexX, VertexY}, [&](const GroupRule& r) {
        switch (r.Field) {
          case VertexCount:
            SizeAhead(v, static_cast<int32_t>(Convert(r, B)));
            break;
          case VertexX:
            if (current >= v.size())
              v.emplace_back();
            v[current].X = Convert(r, B);
            break;
          case VertexY:
            if (current >= v.size())
              v.emplace_back();
            v[current].Y = Convert(r, B);
            v[current].Bulge = 0;
            ++current;
            break;
          case Bulge:
            if (current > 0)
              v[current - 1].Bulge = ToBulge(Convert(r, B));
            break;
          default:
            break;
        }
        return GroupStep::Next;
      });
  long double elevation = g[Elevation];
  if (std::fabs(elevation) < 100000)
    elevation = 0;
  const bool closed = (static_cast<int32_t>(g[Flags]) & 1) != 0;
  if (!drawn || !PolylineShown(v, elevation, OwnPlane(g, NormalX) == Plane::Below, B))
    return false;

  // Arcs smaller than the handheld can show become straight segments.
  const std::size_t n = v.size();
  for (std::size_t j = 0; j < n; ++j) {
    if (j + 1 == n && !closed)
      break;
    PolylineVertex& a = v[j];
    if (a.Bulge == 0)
      continue;
    const PolylineVertex& b = v[(j + 1) % n];
    long double cx, cy, r, s, e;
    ArcFromBulge(a.X, a.Y, b.X, b.Y, a.Bulge, cx, cy, r, s, e);
    if (NearlyEqual(100, std::fabs(r), 0))
      a.Bulge = 0;
  }

  const int32_t layer = LayerOfEntity();
  if (n == 2) {
    const PolylineVertex& p0 = v[0];
    const PolylineVertex& p1 = v[1];
    const float d = PointDistance(static_cast<float>(p0.X), static_cast<float>(p0.Y),
                                  static_cast<float>(p1.X), static_cast<float>(p1.Y));
    if (NearlyEqual(1000, d, 0)) {
      const long double r = static_cast<long double>(std::max(p0.Bulge, p1.Bulge)) * d / 4;
      if (r > 0)
        M.AddCircle(g.Flags.LineType, EntityColour, p0.X, p0.Y - r, r, layer, Block);
      return true;
    }
    auto segment = [&](const PolylineVertex& a, const PolylineVertex& b) {
      if (std::fabs(static_cast<long double>(a.Bulge)) < 0.01L) {
        M.AddLine(g.Flags.LineType, 0, a.X, a.Y, 0, b.X, b.Y, 0, EntityColour, layer, Block);
        return;
      }
      long double cx, cy, r, s, e;
      ArcFromBulge(a.X, a.Y, b.X, b.Y, a.Bulge, cx, cy, r, s, e);
      if (AllFinite({cx, cy, r, s, e}))
        M.AddArc(g.Flags.LineType, EntityColour, cx, cy, r, s, e, layer, Block);
    };
    segment(p0, p1);
    // A closed pair has a way back; when both ways are straight it is the same line.
    if (closed && !(std::fabs(static_cast<long double>(p0.Bulge)) < 0.01L &&
                    std::fabs(static_cast<long double>(p1.Bulge)) < 0.01L))
      segment(p1, p0);
    return true;
  }
  M.AddPolyline(std::move(v), elevation, g.Flags.LineType, EntityColour, layer, Block, closed);
  return true;
}

bool Reader::ReadPolyline(int32_t Block, const BasePoint& B) {
  using namespace polyline;
  EntityColour = 256;
  EntityFields<Count> g{{NormalZ, 1}};
  // The polyline's own groups other than these are not taken: its layer,
  // colour and line type are its vertices'. A mesh's sizes are numbers only
  // for a mesh, whose flags may come after them.
  std::string sizes[2];
  ReadGroups(kHead, g, nullptr, B, [&](const GroupRule& r) {
    sizes[r.Field - MeshM] = Value();
    return GroupStep::Next;
  });
  const int32_t flags = static_cast<int32_t>(g[Flags]);
  const Kind kind = KindOf(flags);
  std::vector<PolylineVertex> v;
  std::vector<FaceCorners> faces;
  int32_t vertexFlags = 0;
  FaceCorners corners{};
  const auto vertexGroup = [&](const GroupRule& r) {
    switch (r.Field) {
      case VertexX:
        v.back().X = Convert(r, B);
        break;
      case VertexY:
        v.back().Y = Convert(r, B);
        v.back().Bulge = 0;
        break;
      case Bulge:
        v.back().Bulge = ToBulge(Convert(r, B));
        break;
      case VertexFlags:
        vertexFlags = static_cast<int32_t>(Convert(r, B));
        // A vertex made by spline fitting is not drawn.
        if (vertexFlags == 8) {
          v.pop_back();
          return GroupStep::SkipRest;
        }
        break;
      case Corner1:
      case Corner2:
      case Corner3:
      case Corner4:
        if (kind == Kind::Polyface)
          corners[r.Field - Corner1] = static_cast<int32_t>(Convert(r, B));
        break;
      default:
        break;
    }
    return GroupStep::Next;
  };
  // The vertices up to SEQEND, or the next entity of a polyline that lacks its SEQEND.
  while (!Eof_ && Code() == 0 && EqualsUpper(Value(), "VERTEX")) {
    v.emplace_back();
    vertexFlags = 0;
    corners = {};
    ReadGroups(kVertex, g, &g.Flags, B, vertexGroup);
    // A polyface's face is no point of it.
    if (kind == Kind::Polyface && IsFaceRecord(vertexFlags)) {
      v.pop_back();
      faces.push_back(corners);
    }
  }
  const long double elevation = g[Elevation];
  const bool closed = (flags & 1) != 0;
  // A mesh's points lie in the drawing's own space, whatever its extrusion.
  const bool seenFromBelow = kind == Kind::Polyline && OwnPlane(g, NormalX) == Plane::Below;
  if (!g.HasAll({VertexX, VertexY}) || !Accepted(g.Flags) ||
      !PolylineShown(v, elevation, seenFromBelow, B))
    return false;
  switch (kind) {
    case Kind::Polyline:
      M.AddPolyline(std::move(v), elevation, g.Flags.LineType, EntityColour, LayerOfEntity(), Block,
                    closed);
      return true;
    case Kind::PolygonMesh: {
      const auto size = [&](const std::string& text) -> int64_t {
        return text.empty() ? 0 : Integer(text);
      };
      AddMeshEdges(v,
                   PolygonMeshEdges(size(sizes[0]), size(sizes[1]), closed,
                                    (flags & kClosedInN) != 0, v.size()),
                   g.Flags.LineType, Block);
      return true;
    }
    case Kind::Polyface:
      AddMeshEdges(v, PolyfaceEdges(faces, v.size()), g.Flags.LineType, Block);
      return true;
  }
  return false;
}

// A mesh is drawn as its edges seen from above: each once, and none seen
// end-on (it would be a point).
void Reader::AddMeshEdges(const std::vector<PolylineVertex>& Vertices,
                          const std::vector<std::pair<std::size_t, std::size_t>>& Edges,
                          uint8_t LineType, int32_t Block) {
  const int32_t layer = LayerOfEntity();
  std::set<std::array<long double, 4>> drawn;
  for (const auto& [from, to] : Edges) {
    const PolylineVertex* a = &Vertices[from];
    const PolylineVertex* b = &Vertices[to];
    if (std::tie(b->X, b->Y) < std::tie(a->X, a->Y))
      std::swap(a, b);
    if (M.IsPointLength(a->X, a->Y, b->X, b->Y) || !drawn.insert({a->X, a->Y, b->X, b->Y}).second)
      continue;
    M.AddLine(LineType, 0, a->X, a->Y, 0, b->X, b->Y, 0, EntityColour, layer, Block);
  }
}

bool Reader::ReadMLine(int32_t Block, const BasePoint& B) {
  using namespace mline;
  EntityFields<Count> g;
  std::vector<MultilineVertex> v;
  std::size_t current = 0;
  // The first distance of an element's list is where it passes the vertex;
  // the rest are its breaks.
  bool elementStarts = false;
  const bool drawn =
      ReadEntity(kGroups, g, B, {VertexX, VertexY, VertexZ}, [&](const GroupRule& r) {
        // Directions and element distances follow their vertex's 31 group.
        MultilineVertex* last = current > 0 ? &v[current - 1] : nullptr;
        switch (r.Field) {
          case VertexCount:
            SizeAhead(v, static_cast<int32_t>(Convert(r, B)));
            break;
          case VertexX:
          case VertexY:
          case VertexZ: {
            if (current >= v.size())
              v.emplace_back();
            MultilineVertex& p = v[current];
            (r.Field == VertexX ? p.X : r.Field == VertexY ? p.Y : p.Z) = Convert(r, B);
            if (r.Field == VertexZ)
              ++current;
            break;
          }
          case ElementCount:
            if (last != nullptr) {
              elementStarts = Convert(r, B) > 0;
              // An element with no distances passes through the vertex.
              if (!elementStarts)
                last->ElementOffsets.push_back(0);
            }
            break;
          case Offset:
            if (last != nullptr && elementStarts) {
              last->ElementOffsets.push_back(Convert(r, B));
              elementStarts = false;
            }
            break;
          default:  // a direction or miter axis
            if (last != nullptr)
              last->*kAxes[r.Field - DirectionX] = Convert(r, B);
            break;
        }
        return GroupStep::Next;
      });
  const long double scale = g[Scale];
  const auto justification = static_cast<int32_t>(g[Justification]);
  const bool closed = (static_cast<int32_t>(g[Flags]) & 2) != 0;
  if (!drawn || v.size() < 2)
    return false;
  for (const MultilineVertex& p : v) {
    if (!AllFinite({p.X, p.Y, p.Z, p.DirectionX, p.DirectionY, p.DirectionZ, p.MiterX, p.MiterY,
                    p.MiterZ}))
      return false;
    for (long double d : p.ElementOffsets)
      if (!std::isfinite(d))
        return false;
  }
  if (!std::isfinite(scale))
    return false;
  const auto j = justification == 1   ? MultilineJustification::Zero
                 : justification == 2 ? MultilineJustification::Bottom
                                      : MultilineJustification::Top;
  std::vector<MultilinePoint> centre = MultilineCentreLine(v, scale, j, closed);
  for (const MultilinePoint& p : centre)
    if (!AllFinite({p.X, p.Y, p.Z}))
      return false;
  M.AddMLine(std::move(centre), scale, 0, g.Flags.LineType, EntityColour, LayerOfEntity(), Block,
             closed);
  return true;
}

bool Reader::ReadInsert(int32_t Block, const BasePoint& B) {
  using namespace insert;
  EntityFields<Count> g{{ScaleX, 1}, {ScaleY, 1}, {ScaleZ, 1}, {NormalZ, 1}};
  std::string name;
  const bool drawn = ReadEntity(kGroups, g, B, {Name, X, Y}, [&](const GroupRule&) {
    name = BlockNames_.Of(Value(), Utf8_);
    return GroupStep::Next;
  });
  long double x = g[X], sx = g[ScaleX], rotation = g[Turn];
  const long double y = g[Y], z = g[Z], sy = g[ScaleY], sz = g[ScaleZ];
  const float ez = ToBulge(g[NormalZ]);
  if (!drawn)
    return false;
  if (!AllFinite({x, y, z, sx, sy, sz, rotation}))
    return false;
  // Inserted seen from below: the block is mirrored in X after its own
  // scale and turn, which is the same as a negated X scale and turn.
  if (ez < 0) {
    x = FromBelow(x, B);
    sx = -sx;
    rotation = -rotation;
  }
  const int32_t blockIndex = M.BlockIndexOf(name);
  // Model space cannot be inserted.
  if (blockIndex == 0)
    return false;
  M.AddInsert(EntityColour, blockIndex + 1, x, y, z, sx, sy, sz, rotation, LayerOfEntity(), Block);
  if (blockIndex >= static_cast<int32_t>(M.Blocks.size()) && Block >= 0 &&
      Block < static_cast<int32_t>(M.Blocks.size())) {
    const auto& inserts = M.Blocks[static_cast<std::size_t>(Block)].Entities.Inserts;
    if (!inserts.empty())
      Forwards_.push_back({Block, inserts.size() - 1, name});
  }
  // The attributes that follow are texts of the same block; those on layer 0
  // take the insert's layer.
  const std::string owner = EntityLayer;
  while (!Eof_ && Code() == 0 && EqualsUpper(Value(), "ATTRIB")) {
    CurrentCode = 1;
    try {
      ReadText(Block, TextMode::SingleLine, &owner, B);
    } catch (const EntityFailure&) {
      // Only this attribute is lost: pass over the rest of its pairs, unless
      // it failed after reading them all (the next entity is current then).
      while (!Eof_ && CurrentCode != 0) {
        const PairResult r = Pairs_.Next();
        if (r == PairResult::End) {
          Eof_ = true;
          break;
        }
        if (r == PairResult::Ok)
          CurrentCode = Code();
      }
    }
  }
  return true;
}

}  // namespace tvx::dxf
