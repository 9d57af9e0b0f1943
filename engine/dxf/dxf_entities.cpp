// Entity readers for geometry: LINE, POINT, ARC, CIRCLE, ELLIPSE, 3DFACE,
// SOLID, LWPOLYLINE, POLYLINE, MLINE and INSERT.
#include <cfloat>
#include <cmath>
#include <initializer_list>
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

// An entity's extrusion direction (groups 210, 220, 230); the drawing
// plane's normal when the entity gives none.
struct Extrusion {
  long double X = 0, Y = 0, Z = 1;

  static bool Holds(int32_t Code) { return Code == 210 || Code == 220 || Code == 230; }
  void Take(int32_t Code, long double V) { (Code == 210 ? X : Code == 220 ? Y : Z) = V; }
  Plane OwnPlane() const { return PlaneOf(X, Y, Z); }
};

// X of a point of a plane seen from below, in the drawing, for a value from
// which the base point's X was already taken.
long double FromBelow(long double X, const BasePoint& B) {
  return -X - 2 * B.X;
}

// The vertices of a polyline seen from below as the drawing shows them: X
// the other way round, and every arc segment turning the other way.
void TurnOver(std::vector<PolylineVertex>& Vertices, const BasePoint& B) {
  for (PolylineVertex& p : Vertices) {
    p.X = FromBelow(p.X, B);
    p.Bulge = -p.Bulge;
  }
}

}  // namespace

bool Reader::ReadLine(int32_t Block, const BasePoint& B) {
  EntityColour = 256;
  EntityFlags f;
  long double x1 = 0, y1 = 0, z1 = 0, x2 = 0, y2 = 0, z2 = 0;
  bool s10 = false, s20 = false, s11 = false, s21 = false;
  while (NextInEntity()) {
    switch (Code()) {
      case 10:
        x1 = Length(Value()) - B.X;
        s10 = true;
        break;
      case 20:
        y1 = Length(Value()) - B.Y;
        s20 = true;
        break;
      case 30:
        z1 = Length(Value()) - B.Z;
        break;
      case 11:
        x2 = Length(Value()) - B.X;
        s11 = true;
        break;
      case 21:
        y2 = Length(Value()) - B.Y;
        s21 = true;
        break;
      case 31:
        z2 = Length(Value()) - B.Z;
        break;
      default:
        TakeCommon(f);
        break;
    }
  }
  if (!(s10 && s20 && s11 && s21) || !Accepted(f))
    return false;
  if (!AllFinite({x1, y1, z1, x2, y2, z2}))
    return false;
  M.AddLine(f.LineType, 0, x1, y1, z1, x2, y2, z2, EntityColour, LayerOfEntity(), Block);
  return true;
}

bool Reader::ReadPoint(int32_t Block, const BasePoint& B) {
  EntityColour = 256;
  EntityFlags f;
  long double x = 0, y = 0, z = 0;
  bool s10 = false, s20 = false;
  while (NextInEntity()) {
    switch (Code()) {
      case 10:
        x = Length(Value()) - B.X;
        s10 = true;
        break;
      case 20:
        y = Length(Value()) - B.Y;
        s20 = true;
        break;
      case 30:
        z = Length(Value()) - B.Z;
        break;
      default:
        TakeCommon(f);
        break;
    }
  }
  if (!(s10 && s20) || !Accepted(f) || !AllFinite({x, y, z}))
    return false;
  M.AddPoint(0, EntityColour, x, y, z, LayerOfEntity(), Block);
  return true;
}

bool Reader::ReadArc(int32_t Block, const BasePoint& B) {
  EntityColour = 256;
  EntityFlags f;
  long double x = 0, y = 0, elevation = 0, r = 0, start = 0, end = 0;
  Extrusion ext;
  bool s10 = false, s20 = false, s40 = false, s50 = false, s51 = false;
  while (NextInEntity()) {
    switch (Code()) {
      case 10:
        x = Length(Value()) - B.X;
        s10 = true;
        break;
      case 20:
        y = Length(Value()) - B.Y;
        s20 = true;
        break;
      case 30:
        elevation = Length(Value());
        break;
      case 40:
        r = Length(Value());
        s40 = true;
        break;
      case 50:
        start = Angle(Value());
        s50 = true;
        break;
      case 51:
        end = Angle(Value());
        s51 = true;
        break;
      case 210:
      case 220:
      case 230:
        ext.Take(Code(), Number(Value()));
        break;
      default:
        TakeCommon(f);
        break;
    }
  }
  if (!(s10 && s20 && s40 && s50 && s51) || !Accepted(f))
    return false;
  if (elevation > 1e30L)
    return false;
  // Arcs tilted out of the drawing plane are not drawn; one seen from below
  // runs clockwise in the drawing.
  const Plane plane = ext.OwnPlane();
  if (plane == Plane::Tilted)
    return false;
  if (plane == Plane::Below) {
    x = FromBelow(x, B);
    const long double from = kPi - end;
    end = kPi - start;
    start = from;
  }
  if (!AllFinite({x, y, r, start, end}))
    return false;
  M.AddArc(f.LineType, EntityColour, x, y, r, start, end, LayerOfEntity(), Block);
  return true;
}

bool Reader::ReadCircle(int32_t Block, const BasePoint& B) {
  EntityColour = 256;
  EntityFlags f;
  long double x = 0, y = 0, r = 0;
  Extrusion ext;
  bool s10 = false, s20 = false, s40 = false;
  while (NextInEntity()) {
    switch (Code()) {
      case 10:
        x = Length(Value()) - B.X;
        s10 = true;
        break;
      case 20:
        y = Length(Value()) - B.Y;
        s20 = true;
        break;
      case 30:
        Length(Value());
        break;
      case 40:
        r = Length(Value());
        s40 = true;
        break;
      case 210:
      case 220:
      case 230:
        ext.Take(Code(), Number(Value()));
        break;
      default:
        TakeCommon(f);
        break;
    }
  }
  if (!(s10 && s20 && s40) || !Accepted(f))
    return false;
  const Plane plane = ext.OwnPlane();
  if (plane == Plane::Tilted)
    return false;
  if (plane == Plane::Below)
    x = FromBelow(x, B);
  if (!AllFinite({x, y, r}))
    return false;
  M.AddCircle(f.LineType, EntityColour, x, y, r, LayerOfEntity(), Block);
  return true;
}

bool Reader::ReadEllipse(int32_t Block, const BasePoint& B) {
  EntityColour = 256;
  EntityFlags f;
  long double cx = 0, cy = 0, ax = 0, ay = 0, ratio = 0, p41 = 0, p42 = kTwoPi;
  bool mirrored = false;
  bool s10 = false, s20 = false, s11 = false, s21 = false, s40 = false;
  while (NextInEntity()) {
    switch (Code()) {
      case 10:
        cx = Length(Value());
        s10 = true;
        break;
      case 20:
        cy = Length(Value());
        s20 = true;
        break;
      case 11:
        ax = Length(Value());
        s11 = true;
        break;
      case 21:
        ay = Length(Value());
        s21 = true;
        break;
      case 40:
        ratio = Number(Value());
        s40 = true;
        break;
      case 41:
        p41 = Number(Value());
        break;
      case 42:
        p42 = Number(Value());
        break;
      case 230:
        if (const auto v = FastTextToFloat(Value()))
          mirrored = *v < 0;
        break;
      default:
        TakeCommon(f);
        break;
    }
  }
  if (!(s10 && s20 && s11 && s21 && s40) || !Accepted(f))
    return false;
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
  M.AddEllipse(f.LineType, EntityColour, x, y, a, b, theta, s, e, LayerOfEntity(), Block);
  return true;
}

bool Reader::ReadFace(int32_t Block, const BasePoint& B, bool Solid) {
  EntityColour = 256;
  EntityFlags f;
  long double px[4] = {0, 0, 0, 0}, py[4] = {0, 0, 0, 0};
  int seen = 0;
  int32_t edges = 0;
  Extrusion ext;
  while (NextInEntity()) {
    const int32_t c = Code();
    if (Solid && Extrusion::Holds(c)) {
      ext.Take(c, Number(Value()));
    } else if (c >= 10 && c <= 13) {
      px[c - 10] = Length(Value()) - B.X;
      seen |= 1 << (c - 10);
    } else if (c >= 20 && c <= 23) {
      py[c - 20] = Length(Value()) - B.Y;
      seen |= 16 << (c - 20);
    } else if (c == 70) {
      edges = Integer(Value());
    } else {
      TakeCommon(f);
    }
  }
  if (seen != 0xFF || !Accepted(f) || f.LineType != 0)
    return false;
  for (int i = 0; i < 4; ++i)
    if (!AllFinite({px[i], py[i]}))
      return false;
  // A solid's corners lie in its own plane; a face's are drawing points.
  if (Solid && ext.OwnPlane() == Plane::Below)
    for (long double& x : px)
      x = FromBelow(x, B);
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

bool Reader::ReadLwPolyline(int32_t Block, const BasePoint& B) {
  EntityColour = 256;
  EntityFlags f;
  std::vector<PolylineVertex> v;
  std::size_t current = 0;
  long double elevation = 0;
  Extrusion ext;
  bool closed = false, s10 = false, s20 = false;
  while (NextInEntity()) {
    switch (Code()) {
      case 210:
      case 220:
      case 230:
        ext.Take(Code(), Number(Value()));
        break;
      case 90: {
        // The count only sizes the list ahead; vertices are taken as they come.
        const int32_t n = Integer(Value());
        if (n > 0)
          v.reserve(std::min<std::size_t>(static_cast<std::size_t>(n), 4096));
        break;
      }
      case 10:
        if (current >= v.size())
          v.emplace_back();
        v[current].X = Length(Value()) - B.X;
        s10 = true;
        break;
      case 20:
        if (current >= v.size())
          v.emplace_back();
        v[current].Y = Length(Value()) - B.Y;
        v[current].Bulge = 0;
        ++current;
        s20 = true;
        break;
      case 42:
        if (current > 0)
          v[current - 1].Bulge = ToBulge(Number(Value()));
        break;
      case 38:
        elevation = Length(Value());
        if (std::fabs(elevation) < 100000)
          elevation = 0;
        break;
      case 70:
        closed = (Integer(Value()) & 1) != 0;
        break;
      default:
        TakeCommon(f);
        break;
    }
  }
  if (!(s10 && s20) || v.size() < 2 || !Accepted(f))
    return false;
  for (const PolylineVertex& p : v)
    if (!AllFinite({p.X, p.Y, p.Bulge}))
      return false;
  if (!std::isfinite(elevation))
    return false;
  if (ext.OwnPlane() == Plane::Below)
    TurnOver(v, B);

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
        M.AddCircle(f.LineType, EntityColour, p0.X, p0.Y - r, r, layer, Block);
      return true;
    }
    auto segment = [&](const PolylineVertex& a, const PolylineVertex& b) {
      if (std::fabs(static_cast<long double>(a.Bulge)) < 0.01L) {
        M.AddLine(f.LineType, 0, a.X, a.Y, 0, b.X, b.Y, 0, EntityColour, layer, Block);
        return;
      }
      long double cx, cy, r, s, e;
      ArcFromBulge(a.X, a.Y, b.X, b.Y, a.Bulge, cx, cy, r, s, e);
      if (AllFinite({cx, cy, r, s, e}))
        M.AddArc(f.LineType, EntityColour, cx, cy, r, s, e, layer, Block);
    };
    segment(p0, p1);
    // A closed pair has a way back; when both ways are straight it is the same line.
    if (closed && !(std::fabs(static_cast<long double>(p0.Bulge)) < 0.01L &&
                    std::fabs(static_cast<long double>(p1.Bulge)) < 0.01L))
      segment(p1, p0);
    return true;
  }
  M.AddPolyline(std::move(v), elevation, f.LineType, EntityColour, layer, Block, closed);
  return true;
}

bool Reader::ReadPolyline(int32_t Block, const BasePoint& B) {
  EntityColour = 256;
  EntityFlags f;
  std::vector<PolylineVertex> v;
  long double elevation = 0;
  Extrusion ext;
  bool closed = false, anyVertex = false, enabled = false, s10 = false, s20 = false;
  while (true) {
    const PairResult r = Pairs_.Next();
    if (r == PairResult::End) {
      Eof_ = true;
      break;
    }
    if (r == PairResult::BadCode)
      throw EntityFailure{};
    const int32_t c = Code();
    CurrentCode = c;
    if (c == 0) {
      if (EqualsUpper(Value(), "VERTEX")) {
        v.emplace_back();
        anyVertex = true;
        enabled = true;
        continue;
      }
      // SEQEND, or the next entity of a polyline that lacks its SEQEND.
      break;
    }
    if (!anyVertex) {
      if (c == 70)
        closed = (Integer(Value()) & 1) != 0;
      else if (Extrusion::Holds(c))
        ext.Take(c, Number(Value()));
      continue;
    }
    if (!enabled)
      continue;
    switch (c) {
      case 10:
        v.back().X = Length(Value()) - B.X;
        s10 = true;
        break;
      case 20:
        v.back().Y = Length(Value()) - B.Y;
        v.back().Bulge = 0;
        s20 = true;
        break;
      case 38:
        elevation = Length(Value());
        break;
      case 42:
        v.back().Bulge = ToBulge(Number(Value()));
        break;
      case 70:
        // A vertex made by spline fitting is not drawn.
        if (Integer(Value()) == 8) {
          v.pop_back();
          enabled = false;
        }
        break;
      default:
        TakeCommon(f);
        break;
    }
  }
  if (!(s10 && s20) || v.size() < 2 || !Accepted(f))
    return false;
  for (const PolylineVertex& p : v)
    if (!AllFinite({p.X, p.Y, p.Bulge}))
      return false;
  if (!std::isfinite(elevation))
    return false;
  if (ext.OwnPlane() == Plane::Below)
    TurnOver(v, B);
  M.AddPolyline(std::move(v), elevation, f.LineType, EntityColour, LayerOfEntity(), Block, closed);
  return true;
}

bool Reader::ReadMLine(int32_t Block, const BasePoint& B) {
  EntityColour = 256;
  EntityFlags f;
  std::vector<MultilineVertex> v;
  std::size_t current = 0;
  long double scale = 0;
  int32_t justification = 0;
  bool closed = false, s11 = false, s21 = false, s31 = false;
  // The first distance of an element's list is where it passes the vertex;
  // the rest are its breaks.
  bool elementStarts = false;
  auto at = [&]() -> MultilineVertex& {
    if (current >= v.size())
      v.emplace_back();
    return v[current];
  };
  // Directions and element distances follow their vertex's 31 group.
  auto last = [&]() -> MultilineVertex* { return current > 0 ? &v[current - 1] : nullptr; };
  while (NextInEntity()) {
    switch (Code()) {
      case 72: {
        const int32_t n = Integer(Value());
        if (n > 0)
          v.reserve(std::min<std::size_t>(static_cast<std::size_t>(n), 4096));
        break;
      }
      case 11:
        at().X = Length(Value()) - B.X;
        s11 = true;
        break;
      case 21:
        at().Y = Length(Value()) - B.Y;
        s21 = true;
        break;
      case 31:
        at().Z = Length(Value()) - B.Z;
        ++current;
        s31 = true;
        break;
      case 12:
      case 22:
      case 32:
      case 13:
      case 23:
      case 33:
        if (MultilineVertex* p = last()) {
          const long double d = Number(Value());
          const bool miter = Code() % 10 == 3;
          const int axis = Code() / 10;
          long double& slot = axis == 1   ? (miter ? p->MiterX : p->DirectionX)
                              : axis == 2 ? (miter ? p->MiterY : p->DirectionY)
                                          : (miter ? p->MiterZ : p->DirectionZ);
          slot = d;
        }
        break;
      case 74:
        if (MultilineVertex* p = last()) {
          elementStarts = Integer(Value()) > 0;
          // An element with no distances passes through the vertex.
          if (!elementStarts)
            p->ElementOffsets.push_back(0);
        }
        break;
      case 41:
        if (MultilineVertex* p = last(); p != nullptr && elementStarts) {
          p->ElementOffsets.push_back(Length(Value()));
          elementStarts = false;
        }
        break;
      case 40:
        scale = Length(Value());
        break;
      case 70:
        justification = Integer(Value());
        break;
      case 71:
        closed = (Integer(Value()) & 2) != 0;
        break;
      default:
        TakeCommon(f);
        break;
    }
  }
  if (!(s11 && s21 && s31) || v.size() < 2 || !Accepted(f))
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
  M.AddMLine(std::move(centre), scale, 0, f.LineType, EntityColour, LayerOfEntity(), Block,
             closed);
  return true;
}

bool Reader::ReadInsert(int32_t Block, const BasePoint& B) {
  EntityColour = 256;
  EntityFlags f;
  std::string name;
  long double x = 0, y = 0, z = 0, sx = 1, sy = 1, sz = 1, rotation = 0;
  float ez = 1;
  bool s2 = false, s10 = false, s20 = false;
  while (NextInEntity()) {
    switch (Code()) {
      case 2:
        name = BlockNames_.Of(Value(), Utf8_);
        s2 = true;
        break;
      case 10:
        x = Length(Value()) - B.X;
        s10 = true;
        break;
      case 20:
        y = Length(Value()) - B.Y;
        s20 = true;
        break;
      case 30:
        z = Length(Value()) - B.Z;
        break;
      case 41:
        sx = Number(Value());
        break;
      case 42:
        sy = Number(Value());
        break;
      case 43:
        sz = Number(Value());
        break;
      case 50:
        rotation = Angle(Value());
        break;
      case 230:
        ez = ToBulge(Number(Value()));
        break;
      default:
        TakeCommon(f);
        break;
    }
  }
  if (!(s2 && s10 && s20) || !Accepted(f))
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
