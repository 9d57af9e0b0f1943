// The geometry entity readers: shared rules, lines, arcs, circles, ellipses,
// faces, polylines, multilines, inserts with attributes.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "engine/model/geometry.h"
#include "engine/tests/dxf_test_support.h"

namespace tvx {
namespace {

using testing_dxf::Drawing;
using testing_dxf::DxfTest;
using testing_dxf::LayerTable;
using testing_dxf::Pairs;

double D(long double v) {
  return static_cast<double>(v);
}

const std::string kLayers =
    LayerTable("0 LAYER|2 0|62 7|0 LAYER|2 FROZEN|62 1|70 1|0 LAYER|2 WALLS|62 3");

TEST_F(DxfTest, LineInBlockIsRelativeToTheBasePoint) {
  Read(Drawing(
      Pairs("0 INSERT|8 0|2 B|10 0|20 0"), "",
      Pairs("0 BLOCK|8 0|2 B|70 0|10 2|20 3|30 0|0 LINE|8 0|10 0|20 0|11 10|21 0|0 ENDBLK")));
  ASSERT_EQ(M->Blocks.size(), 2u);
  const LineEntity& l = M->Blocks[1].Entities.Lines.at(0);
  EXPECT_DOUBLE_EQ(D(l.X1), -2);
  EXPECT_DOUBLE_EQ(D(l.Y1), -3);
  EXPECT_DOUBLE_EQ(D(l.X2), 8);
  EXPECT_DOUBLE_EQ(D(l.Y2), -3);
}

TEST_F(DxfTest, SharedAcceptanceRules) {
  struct Case {
    const char* pairs;
    bool kept;
  };
  const Case cases[] = {
      {"8 0", true},         {"8 0|67 0", false},  // any space marker
      {"8 0|67 1", false},   {"8 0|60 1", false},  // invisible
      {"8 0|60 0", true},    {"8 FROZEN", false},
      {"8 UNKNOWN", true},  // a layer the table lacks is not frozen
      {"8 0|62 bad", false},
  };
  for (const Case& c : cases) {
    Read(Drawing(Pairs(std::string("0 LINE|") + c.pairs + "|10 0|20 0|11 10|21 0"), kLayers));
    EXPECT_EQ(E().Lines.size(), c.kept ? 1u : 0u) << c.pairs;
  }
  // Without a group 8 an entity keeps the layer of the one before it.
  Read(Drawing(
      Pairs("0 LINE|8 WALLS|10 0|20 0|11 10|21 0|0 LINE|62 5|6 DASHED|10 0|20 1|11 10|21 1"),
      kLayers));
  ASSERT_EQ(E().Lines.size(), 2u);
  EXPECT_EQ(E().Lines[1].Layer, M->LayerIndex("WALLS"));
  EXPECT_EQ(E().Lines[1].Colour, 5);
  EXPECT_EQ(E().Lines[1].Style, 1);
  EXPECT_EQ(E().Lines[0].Colour, 256);
}

TEST_F(DxfTest, ArcsAndCirclesWithExtrusion) {
  Read(Drawing(Pairs("0 ARC|8 0|10 1|20 2|40 3|50 0|51 90")));
  ASSERT_EQ(E().Arcs.size(), 1u);
  EXPECT_DOUBLE_EQ(D(E().Arcs[0].StartAngle), 0);
  EXPECT_NEAR(D(E().Arcs[0].EndAngle), D(kPi / 2), 1e-12);
  EXPECT_DOUBLE_EQ(D(E().Arcs[0].Radius), 3);
  struct Case {
    const char* entity;
    std::size_t arcs, circles;
  };
  const Case cases[] = {
      {"0 ARC|8 0|10 0|20 0|40 1|50 0|51 90|210 0|220 0|230 -1", 1, 0},  // seen from below
      {"0 ARC|8 0|10 0|20 0|40 1|50 0|51 90|210 0|220 0|230 1", 1, 0},  // the default
      {"0 ARC|8 0|10 0|20 0|40 1|50 0|51 90|210 0|220 0|230 1.0", 1, 0},
      {"0 ARC|8 0|10 0|20 0|40 1|50 0|51 90|210 0.5|220 0|230 0.8", 0, 0},
      {"0 ARC|8 0|10 0|20 0|30 1e31|40 1|50 0|51 90", 0, 0},
      {"0 ARC|8 0|10 0|20 0|40 1|50 0", 0, 0},  // no end angle
      {"0 CIRCLE|8 0|10 0|20 0|40 1|210 0", 0, 1},
      {"0 CIRCLE|8 0|10 0|20 0|40 1|210 0|220 0|230 1", 0, 1},
      {"0 CIRCLE|8 0|10 0|20 0|40 1|210 0|220 0|230 -1", 0, 1},
      {"0 CIRCLE|8 0|10 0|20 0|40 1|210 0.6|220 0|230 -0.8", 0, 0},  // tilted
      {"0 CIRCLE|8 0|10 0|20 0|30 5|40 1", 0, 1},
  };
  for (const Case& c : cases) {
    Read(Drawing(Pairs(c.entity)));
    EXPECT_EQ(E().Arcs.size(), c.arcs) << c.entity;
    EXPECT_EQ(E().Circles.size(), c.circles) << c.entity;
  }
}

// Mirroring makes arcs, circles, polylines and solids of the plane seen
// from below (extrusion 0, 0, -1): their X runs the other way in the
// drawing, and arcs turn the other way round.
TEST_F(DxfTest, EntitiesSeenFromBelowAreDrawnMirrored) {
  Read(Drawing(Pairs("0 ARC|8 0|10 5|20 2|40 3|50 0|51 90|210 0|220 0|230 -1")));
  ASSERT_EQ(E().Arcs.size(), 1u);
  EXPECT_DOUBLE_EQ(D(E().Arcs[0].X), -5);
  EXPECT_DOUBLE_EQ(D(E().Arcs[0].Y), 2);
  // 0..90 below is 90..180 above: from (-5, 5) round to (-8, 2).
  EXPECT_NEAR(D(E().Arcs[0].StartAngle), D(kPi / 2), 1e-12);
  EXPECT_NEAR(D(E().Arcs[0].EndAngle), D(kPi), 1e-12);

  Read(Drawing(Pairs("0 CIRCLE|8 0|10 5|20 2|40 3|230 -1")));
  ASSERT_EQ(E().Circles.size(), 1u);
  EXPECT_DOUBLE_EQ(D(E().Circles[0].X), -5);

  Read(Drawing(Pairs(
      "0 LWPOLYLINE|8 0|90 3|70 0|10 1|20 0|42 0.5|10 4|20 0|10 4|20 3|210 0|220 0|230 -1")));
  ASSERT_EQ(E().Polylines.size(), 1u);
  const auto& v = E().Polylines[0].Vertices;
  ASSERT_EQ(v.size(), 3u);
  EXPECT_DOUBLE_EQ(D(v[0].X), -1);
  EXPECT_DOUBLE_EQ(D(v[1].X), -4);
  EXPECT_DOUBLE_EQ(D(v[2].Y), 3);
  EXPECT_FLOAT_EQ(v[0].Bulge, -0.5f);

  Read(Drawing(Pairs("0 POLYLINE|8 0|70 4|230 -1|0 VERTEX|8 0|10 2|20 1|42 1|0 VERTEX|8 0|10 6|"
                     "20 1|0 SEQEND")));
  ASSERT_EQ(E().Polylines.size(), 1u);
  EXPECT_DOUBLE_EQ(D(E().Polylines[0].Vertices[0].X), -2);
  EXPECT_DOUBLE_EQ(D(E().Polylines[0].Vertices[1].X), -6);
  EXPECT_FLOAT_EQ(E().Polylines[0].Vertices[0].Bulge, -1);

  Read(Drawing(Pairs("0 SOLID|8 0|10 1|20 0|11 10|21 0|12 1|22 5|13 10|23 5|230 -1")));
  ASSERT_EQ(E().Lines.size(), 4u);
  for (const LineEntity& l : E().Lines) {
    EXPECT_LE(D(l.X1), -1);
    EXPECT_LE(D(l.X2), -1);
  }

  // An insert seen from below mirrors its block: at X -5, the line of the
  // block running to X -10.
  Read(Drawing(Pairs("0 INSERT|8 0|2 B|10 5|20 1|230 -1"), "",
               Pairs("0 BLOCK|8 0|2 B|70 0|10 0|20 0|30 0|0 LINE|8 0|10 0|20 0|11 10|21 0|"
                     "0 ENDBLK")));
  ASSERT_EQ(E().Inserts.size(), 1u);
  EXPECT_DOUBLE_EQ(D(E().Inserts[0].X), -5);
  ASSERT_EQ(M->Blocks.size(), 2u);
  EXPECT_DOUBLE_EQ(D(M->Blocks[1].Entities.Lines.at(0).X2), -10);
}

TEST_F(DxfTest, Ellipses) {
  Read(Drawing(Pairs("0 ELLIPSE|8 0|10 0|20 0|11 10|21 0|40 0.5|41 0|42 6.283185307179586")));
  ASSERT_EQ(E().Ellipses.size(), 1u);
  const EllipseEntity& e = E().Ellipses[0];
  EXPECT_NEAR(D(e.MajorRadius), 10, 1e-6);
  EXPECT_NEAR(D(e.MinorRadius), 5, 1e-6);
  EXPECT_NEAR(D(e.Rotation), 0, 1e-12);
  EXPECT_NEAR(D(e.StartAngle), 0, 1e-9);
  EXPECT_NEAR(D(e.EndAngle), D(kTwoPi), 1e-9);
  // An arc off the major axis, a quarter from the top to the left end:
  // stored mirrored (2pi - end .. 2pi - start).
  Read(Drawing(Pairs(
      "0 ELLIPSE|8 0|10 0|20 0|11 10|21 0|40 0.5|41 1.5707963267948966|42 3.141592653589793")));
  ASSERT_EQ(E().Ellipses.size(), 1u);
  EXPECT_NEAR(D(E().Ellipses[0].StartAngle), D(kPi), 1e-6);
  EXPECT_NEAR(D(E().Ellipses[0].EndAngle), D(3 * kPi / 2), 1e-6);
  // One that crosses the zero parameter: three quarters, from the top round
  // to the right end.
  Read(Drawing(Pairs("0 ELLIPSE|8 0|10 0|20 0|11 10|21 0|40 0.5|41 1.5707963267948966|42 0")));
  ASSERT_EQ(E().Ellipses.size(), 1u);
  EXPECT_NEAR(D(E().Ellipses[0].EndAngle - E().Ellipses[0].StartAngle), D(3 * kPi / 2), 1e-6);
  EXPECT_NEAR(D(E().Ellipses[0].EndAngle), D(3 * kPi / 2), 1e-6);
  // Seen from below, the same parameters run the other way: the three
  // quarters from the right end over the top round to the bottom.
  Read(Drawing(Pairs("0 ELLIPSE|8 0|10 0|20 0|11 10|21 0|40 0.5|41 1.5707963267948966|42 0|"
                     "210 0|220 0|230 -1")));
  ASSERT_EQ(E().Ellipses.size(), 1u);
  EXPECT_NEAR(D(E().Ellipses[0].StartAngle), D(kPi / 2), 1e-6);
  EXPECT_NEAR(D(E().Ellipses[0].EndAngle), D(kTwoPi), 1e-6);
  // Start on the axis, end at a quarter: stored mirrored (2pi - end .. 2pi - start).
  Read(Drawing(Pairs("0 ELLIPSE|8 0|10 0|20 0|11 10|21 0|40 0.5|41 0|42 1.5707963267948966")));
  ASSERT_EQ(E().Ellipses.size(), 1u);
  EXPECT_NEAR(D(E().Ellipses[0].StartAngle), D(3 * kPi / 2), 1e-6);
  EXPECT_NEAR(D(E().Ellipses[0].EndAngle), D(kTwoPi), 1e-6);
  // Equal parameters: dropped.
  Read(Drawing(Pairs("0 ELLIPSE|8 0|10 0|20 0|11 10|21 0|40 0.5|41 1|42 1.001")));
  EXPECT_TRUE(E().Ellipses.empty());
}

TEST_F(DxfTest, FacesAndSolids) {
  Read(Drawing(Pairs("0 3DFACE|8 0|10 0|20 0|11 10|21 0|12 10|22 10|13 0|23 10|70 2")));
  ASSERT_EQ(E().Lines.size(), 3u);
  // edges 4, 3, 1 in this order; edge 2 (P2-P3) hidden
  EXPECT_DOUBLE_EQ(D(E().Lines[0].X1), 0);
  EXPECT_DOUBLE_EQ(D(E().Lines[0].Y1), 10);
  EXPECT_DOUBLE_EQ(D(E().Lines[1].X1), 10);
  EXPECT_DOUBLE_EQ(D(E().Lines[1].Y1), 10);
  EXPECT_DOUBLE_EQ(D(E().Lines[2].X2), 10);
  EXPECT_DOUBLE_EQ(D(E().Lines[2].Y2), 0);
  EXPECT_EQ(E().Lines[2].Width, 1);

  Read(Drawing(Pairs("0 SOLID|8 0|10 0|20 0|11 10|21 0|12 0|22 5|13 10|23 5")));
  ASSERT_EQ(E().Lines.size(), 4u);
  const long double expected[4][4] = {{0, 5, 0, 0}, {0, 5, 10, 5}, {10, 0, 10, 5}, {0, 0, 10, 0}};
  for (int i = 0; i < 4; ++i) {
    const LineEntity& l = E().Lines[static_cast<std::size_t>(i)];
    EXPECT_DOUBLE_EQ(D(l.X1), D(expected[i][0])) << i;
    EXPECT_DOUBLE_EQ(D(l.Y1), D(expected[i][1])) << i;
    EXPECT_DOUBLE_EQ(D(l.X2), D(expected[i][2])) << i;
    EXPECT_DOUBLE_EQ(D(l.Y2), D(expected[i][3])) << i;
  }
  Read(Drawing(Pairs("0 SOLID|8 0|6 DASHED|10 0|20 0|11 10|21 0|12 0|22 5|13 10|23 5")));
  EXPECT_TRUE(E().Lines.empty());
  Read(Drawing(Pairs("0 SOLID|8 0|10 0|20 0|11 10|21 0|12 0|22 5|13 10")));
  EXPECT_TRUE(E().Lines.empty());
}

TEST_F(DxfTest, LightweightPolylines) {
  Read(Drawing(Pairs("0 LWPOLYLINE|8 0|90 2|70 0|10 0|20 0|42 1|10 10|20 0")));
  ASSERT_EQ(E().Arcs.size(), 1u);
  const ArcEntity& a = E().Arcs[0];
  EXPECT_NEAR(D(a.X), 5, 1e-5);
  EXPECT_NEAR(D(a.Y), 0, 1e-5);
  EXPECT_NEAR(D(a.Radius), 5, 1e-5);
  EXPECT_NEAR(D(a.StartAngle), D(kPi), 1e-5);
  EXPECT_NEAR(D(a.EndAngle), 0, 1e-5);

  Read(Drawing(Pairs("0 LWPOLYLINE|8 0|90 2|70 0|10 0|20 0|10 10|20 0")));
  EXPECT_EQ(E().Lines.size(), 1u);
  // A bulge of 0.01, kept in 32 bits, lies below 0.01: still a line.
  Read(Drawing(Pairs("0 LWPOLYLINE|8 0|90 2|70 0|10 0|20 0|42 0.01|10 10|20 0")));
  EXPECT_EQ(E().Lines.size(), 1u);
  EXPECT_TRUE(E().Arcs.empty());
  Read(Drawing(Pairs("0 LWPOLYLINE|8 0|90 3|70 0|38 5|10 0|20 0|10 10|20 0|10 10|20 10")));
  ASSERT_EQ(E().Polylines.size(), 1u);
  EXPECT_EQ(E().Polylines[0].Vertices.size(), 3u);
  EXPECT_DOUBLE_EQ(D(E().Polylines[0].Elevation), 0);
  EXPECT_FALSE(E().Polylines[0].Closed);
  Read(Drawing(Pairs("0 LWPOLYLINE|8 0|90 3|70 129|38 200000|10 0|20 0|10 10|20 0|10 10|20 10")));
  ASSERT_EQ(E().Polylines.size(), 1u);
  EXPECT_DOUBLE_EQ(D(E().Polylines[0].Elevation), 200000);
  EXPECT_TRUE(E().Polylines[0].Closed);
}

TEST_F(DxfTest, ClosedTwoVertexPolylineKeepsItsWayBack) {
  // Two half circles: a closed pair with bulges 1 and 1 is a whole circle.
  Read(Drawing(Pairs("0 LWPOLYLINE|8 0|90 2|70 1|10 0|20 0|42 1|10 10|20 0|42 1")));
  ASSERT_EQ(E().Arcs.size(), 2u);
  EXPECT_NEAR(D(E().Arcs[1].StartAngle), 0, 1e-5);
  EXPECT_NEAR(D(E().Arcs[1].EndAngle), D(kPi), 1e-5);
  // Straight both ways: one line, not two on top of each other.
  Read(Drawing(Pairs("0 LWPOLYLINE|8 0|90 2|70 1|10 0|20 0|10 10|20 0")));
  EXPECT_EQ(E().Lines.size(), 1u);
  EXPECT_TRUE(E().Arcs.empty());
  // Straight there, arc back.
  Read(Drawing(Pairs("0 LWPOLYLINE|8 0|90 2|70 1|10 0|20 0|10 10|20 0|42 1")));
  EXPECT_EQ(E().Lines.size(), 1u);
  EXPECT_EQ(E().Arcs.size(), 1u);
}

TEST_F(DxfTest, VertexListsFollowTheVerticesNotTheCount) {
  struct Case {
    const char* entity;
    std::size_t vertices;
  };
  const Case cases[] = {
      {"0 LWPOLYLINE|8 0|90 2000000000|10 0|20 0|10 1|20 0|10 1|20 1", 3},
      {"0 LWPOLYLINE|8 0|90 5|10 0|20 0|10 1|20 0|10 1|20 1", 3},            // fewer than said
      {"0 LWPOLYLINE|8 0|90 2|10 0|20 0|10 1|20 0|10 1|20 1|10 0|20 1", 4},  // more
      {"0 LWPOLYLINE|8 0|10 0|20 0|10 1|20 0|10 1|20 1|90 3", 3},            // count last
      {"0 LWPOLYLINE|8 0|90 -3|10 0|20 0|10 1|20 0|10 1|20 1", 3},
  };
  for (const Case& c : cases) {
    Read(Drawing(Pairs(c.entity)));
    ASSERT_EQ(E().Polylines.size(), 1u) << c.entity;
    EXPECT_EQ(E().Polylines[0].Vertices.size(), c.vertices) << c.entity;
  }
  Read(Drawing(
      Pairs("0 MLINE|8 0|40 1|71 1|72 999999999|11 0|21 0|31 0|11 5|21 0|31 0|11 5|21 5|31 0")));
  ASSERT_EQ(E().MLines.size(), 1u);
  EXPECT_EQ(E().MLines[0].Vertices.size(), 3u);
}

TEST_F(DxfTest, PolylinesAndTheirClosedFlag) {
  const std::string vertices =
      "0 VERTEX|8 0|10 0|20 0|0 VERTEX|8 0|10 10|20 0|0 VERTEX|8 0|10 10|20 10|0 SEQEND";
  struct Case {
    const char* flags;
    bool closed;
  };
  const Case cases[] = {
      {"70 0", false}, {"70 1", true}, {"70 4", false}, {"70 9", true}, {"", false}};
  for (const Case& c : cases) {
    std::string head = "0 POLYLINE|8 0|66 1|";
    if (*c.flags)
      head += std::string(c.flags) + "|";
    Read(Drawing(Pairs(head + vertices)));
    ASSERT_EQ(E().Polylines.size(), 1u) << c.flags;
    EXPECT_EQ(E().Polylines[0].Closed, c.closed) << c.flags;
    EXPECT_EQ(E().Polylines[0].Vertices.size(), 3u) << c.flags;
  }
  // A spline-fit vertex is not kept, wherever it stands.
  Read(
      Drawing(Pairs("0 POLYLINE|8 0|70 0|0 VERTEX|8 0|70 8|10 99|20 99|0 VERTEX|8 0|10 0|20 0|"
                    "0 VERTEX|8 0|10 5|20 0|70 8|0 VERTEX|8 0|10 10|20 0|42 0.5|0 VERTEX|8 0|10 "
                    "10|20 10|0 SEQEND")));
  ASSERT_EQ(E().Polylines.size(), 1u);
  const auto& v = E().Polylines[0].Vertices;
  ASSERT_EQ(v.size(), 3u);
  EXPECT_DOUBLE_EQ(D(v[1].X), 10);
  EXPECT_FLOAT_EQ(v[1].Bulge, 0.5f);
}

// A POLYLINE of the given flags (and mesh sizes) with these VERTEX records:
// "x y flags" for a point, "f a b c d flags" for a face record.
std::string MeshPolyline(const std::string& Head, const std::vector<std::string>& Records) {
  std::string text = "0 POLYLINE|8 0|66 1|" + Head;
  for (const std::string& r : Records) {
    std::istringstream in(r);
    std::string first;
    in >> first;
    text += "|0 VERTEX|8 0|";
    if (first == "f") {
      std::string a, b, c, d, flags;
      in >> a >> b >> c >> d >> flags;
      // A face record carries a point of zeros too.
      text += "10 0|20 0|30 0|70 " + flags + "|71 " + a + "|72 " + b + "|73 " + c;
      if (d != "0")
        text += "|74 " + d;
    } else {
      std::string y, flags;
      in >> y >> flags;
      text += "10 " + first + "|20 " + y + "|30 0|70 " + flags;
    }
  }
  return text + "|0 SEQEND";
}

// Meshes are drawn as their visible edges seen from above, each once: never
// as one polyline through all their vertices, and a face record is no point.
TEST_F(DxfTest, MeshesAreDrawnAsTheirEdges) {
  using Segment = std::array<double, 4>;
  const auto s = [](double x1, double y1, double x2, double y2) {
    return std::min(Segment{x1, y1, x2, y2}, Segment{x2, y2, x1, y1});
  };
  // A square of four points around (5..15, 5..15) for the polyfaces.
  const std::vector<std::string> square = {"5 5 192", "15 5 192", "15 15 192", "5 15 192"};
  const auto with = [](std::vector<std::string> a, std::initializer_list<std::string> b) {
    a.insert(a.end(), b);
    return a;
  };
  // 2 by 3 points of a polygon mesh, rows along x: (0..20, 0) and (0..20, 10).
  const std::vector<std::string> grid = {"0 0 64", "10 0 64", "20 0 64", "0 10 64", "10 10 64", "20 10 64"};
  const Segment bottom = s(5, 5, 15, 5), right = s(15, 5, 15, 15), top = s(5, 15, 15, 15),
                left = s(5, 5, 5, 15), diagonal = s(5, 5, 15, 15);
  struct Case {
    const char* name;
    std::string polyline;
    std::set<Segment> lines;
  };
  const Case cases[] = {
      {"polyface of two triangles, the shared diagonal hidden in both",
       MeshPolyline("70 64|71 4|72 2", with(square, {"f 1 2 -3 0 128", "f -1 3 4 0 128"})),
       {bottom, right, top, left}},
      {"the diagonal shown by one of them is drawn once",
       MeshPolyline("70 64|71 4|72 2", with(square, {"f 1 2 3 0 128", "f -1 3 4 0 128"})),
       {bottom, right, top, left, diagonal}},
      {"one quad with a hidden edge",
       MeshPolyline("70 64|71 4|72 1", with(square, {"f 1 -2 3 4 128"})),
       {bottom, top, left}},
      {"a corner that names no vertex draws no edge",
       MeshPolyline("70 64|71 4|72 1", with(square, {"f 1 2 9 4 128"})),
       {bottom, left}},
      // A box: top and bottom coincide from above, the upright edges are
      // seen end-on.
      {"box in three dimensions",
       "0 POLYLINE|8 0|66 1|70 64|71 8|72 6|"
       "0 VERTEX|8 0|10 5|20 5|30 0|70 192|0 VERTEX|8 0|10 15|20 5|30 0|70 192|"
       "0 VERTEX|8 0|10 15|20 15|30 0|70 192|0 VERTEX|8 0|10 5|20 15|30 0|70 192|"
       "0 VERTEX|8 0|10 5|20 5|30 9|70 192|0 VERTEX|8 0|10 15|20 5|30 9|70 192|"
       "0 VERTEX|8 0|10 15|20 15|30 9|70 192|0 VERTEX|8 0|10 5|20 15|30 9|70 192|"
       "0 VERTEX|8 0|10 0|20 0|30 0|70 128|71 1|72 2|73 3|74 4|"
       "0 VERTEX|8 0|10 0|20 0|30 0|70 128|71 5|72 6|73 7|74 8|"
       "0 VERTEX|8 0|10 0|20 0|30 0|70 128|71 1|72 2|73 6|74 5|"
       "0 VERTEX|8 0|10 0|20 0|30 0|70 128|71 2|72 3|73 7|74 6|"
       "0 VERTEX|8 0|10 0|20 0|30 0|70 128|71 3|72 4|73 8|74 7|"
       "0 VERTEX|8 0|10 0|20 0|30 0|70 128|71 4|72 1|73 5|74 8|0 SEQEND",
       {bottom, right, top, left}},
      {"open polygon mesh",
       MeshPolyline("70 16|71 2|72 3", grid),
       {s(0, 0, 10, 0), s(10, 0, 20, 0), s(0, 10, 10, 10), s(10, 10, 20, 10), s(0, 0, 0, 10),
        s(10, 0, 10, 10), s(20, 0, 20, 10)}},
      {"closed in N: each row closes",
       MeshPolyline("70 48|71 2|72 3", grid),
       {s(0, 0, 10, 0), s(10, 0, 20, 0), s(0, 0, 20, 0), s(0, 10, 10, 10), s(10, 10, 20, 10),
        s(0, 10, 20, 10), s(0, 0, 0, 10), s(10, 0, 10, 10), s(20, 0, 20, 10)}},
      {"closed in M: each column closes, and with two rows is the same edge",
       MeshPolyline("70 17|71 2|72 3", grid),
       {s(0, 0, 10, 0), s(10, 0, 20, 0), s(0, 10, 10, 10), s(10, 10, 20, 10), s(0, 0, 0, 10),
        s(10, 0, 10, 10), s(20, 0, 20, 10)}},
      {"fewer vertices than its sizes ask",
       MeshPolyline("70 16|71 3|72 3", {"0 0 64", "10 0 64"}),
       {}},
      {"no sizes", MeshPolyline("70 16", {"0 0 64", "10 0 64"}), {}},
      {"a size that is no number", MeshPolyline("70 16|71 x|72 2", {"0 0 64", "10 0 64"}), {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Read(Drawing(Pairs(c.polyline + "|0 LINE|8 0|10 90|20 90|11 99|21 99")));
    EXPECT_TRUE(E().Polylines.empty());
    EXPECT_TRUE(E().Points.empty());
    // The line after the mesh is read as ever.
    ASSERT_FALSE(E().Lines.empty());
    EXPECT_DOUBLE_EQ(D(E().Lines.back().X1), 90);
    std::multiset<Segment> drawn;
    for (std::size_t i = 0; i + 1 < E().Lines.size(); ++i) {
      const LineEntity& l = E().Lines[i];
      drawn.insert(s(D(l.X1), D(l.Y1), D(l.X2), D(l.Y2)));
    }
    EXPECT_EQ(drawn, std::multiset<Segment>(c.lines.begin(), c.lines.end()));
  }
}

TEST_F(DxfTest, PolylineWithoutSeqendLeavesTheRestOfTheFile) {
  Read(
      Drawing(Pairs("0 POLYLINE|8 0|70 0|0 VERTEX|8 0|10 0|20 0|0 VERTEX|8 0|10 10|20 0|"
                    "0 CIRCLE|8 0|10 0|20 0|40 2|0 LINE|8 0|10 0|20 5|11 1|21 5")));
  EXPECT_EQ(E().Polylines.size(), 1u);
  EXPECT_EQ(E().Circles.size(), 1u);
  EXPECT_EQ(E().Lines.size(), 1u);
  // A vertex keyword as a value elsewhere is only a value.
  Read(
      Drawing(Pairs("0 POLYLINE|8 0|70 0|0 VERTEX|8 VERTEX|10 0|20 0|1 SEQEND|0 VERTEX|8 0|10 "
                    "10|20 0|0 SEQEND")));
  ASSERT_EQ(E().Polylines.size(), 1u);
  EXPECT_EQ(E().Polylines[0].Vertices.size(), 2u);
}

TEST_F(DxfTest, MultilineClosedFlag) {
  struct Case {
    const char* flags;
    bool closed;
  };
  const Case cases[] = {{"71 1", false}, {"71 3", true}, {"71 5", false}, {"71 2", true}};
  for (const Case& c : cases) {
    Read(Drawing(Pairs(std::string("0 MLINE|8 0|40 2|") + c.flags +
                       "|72 3|11 0|21 0|31 0|11 5|21 0|31 0|11 5|21 5|31 0")));
    ASSERT_EQ(E().MLines.size(), 1u) << c.flags;
    EXPECT_EQ(E().MLines[0].Closed, c.closed) << c.flags;
    EXPECT_DOUBLE_EQ(D(E().MLines[0].Scale), 2);
  }
}

// The rows follow the line midway between the outermost elements: each
// vertex's first distance per element, along its miter; breaks after it do
// not move the element. Without distances, the standard style (+0.5, -0.5)
// as the scale and the justification place it.
TEST_F(DxfTest, MultilineCentreLine) {
  struct Case {
    const char* head;
    const char* first;   // groups after the first vertex
    const char* second;  // groups after the second vertex
    double y0, y1;
  };
  const std::string mitered = "12 1|22 0|32 0|13 0|23 1|33 0|";
  const Case cases[] = {
      {"40 1|70 0|73 2", "74 1|41 0|75 0|74 1|41 -1|75 0", "74 1|41 0|75 0|74 1|41 -1|75 0",
       -0.5, -0.5},
      {"40 2|70 1|73 3", "74 1|41 5|75 0|74 1|41 1|75 0|74 1|41 -3|75 0",
       "74 1|41 -3|75 0|74 1|41 1|75 0|74 1|41 5|75 0", 1, 1},
      // Breaks and an element with no distances.
      {"40 1|70 0|73 2", "74 3|41 4|41 0.5|41 9|75 0|74 0|75 0",
       "74 2|41 2|41 7|75 1|42 8|74 0|75 0", 2, 1},
      // Bottom and top, scale 2, nothing stored per vertex.
      {"40 2|70 2|73 2", "", "", 1, 1},
      {"40 2|70 0|73 2", "", "", -1, -1},
      {"40 2|70 1|73 2", "", "", 0, 0},
  };
  for (const Case& c : cases) {
    const bool stored = *c.first != 0;
    const std::string text = std::string("0 MLINE|8 0|") + c.head + "|71 1|72 2|11 0|21 0|31 7|" +
                             (stored ? mitered + c.first + "|" : "") + "11 10|21 0|31 7|" +
                             (stored ? mitered + c.second : "");
    Read(Drawing(Pairs(text)));
    ASSERT_EQ(E().MLines.size(), 1u) << text;
    const auto& v = E().MLines[0].Vertices;
    ASSERT_EQ(v.size(), 2u) << text;
    EXPECT_DOUBLE_EQ(D(v[0].X), 0) << text;
    EXPECT_DOUBLE_EQ(D(v[0].Y), c.y0) << text;
    EXPECT_DOUBLE_EQ(D(v[1].X), 10) << text;
    EXPECT_DOUBLE_EQ(D(v[1].Y), c.y1) << text;
    EXPECT_DOUBLE_EQ(D(v[1].Z), 7) << text;
  }
}

TEST_F(DxfTest, InsertsAndAttributes) {
  const std::string blocks =
      Pairs("0 BLOCK|8 0|2 DOOR|70 0|10 0|20 0|30 0|0 LINE|8 0|10 0|20 0|11 1|21 0|0 ENDBLK");
  Read(Drawing(Pairs("0 INSERT|8 WALLS|66 1|2 DOOR|10 5|20 0|41 2|50 90|"
                     "0 ATTRIB|8 0|10 1|20 1|40 1|1 A1|2 T1|"
                     "0 ATTRIB|8 0|10 1|20 3|40 1|1 A2|2 T2|"
                     "0 ATTRIB|8 0|10 1|20 5|40 1|1 hidden|2 T3|70 1|0 SEQEND"),
               kLayers, blocks));
  ASSERT_EQ(E().Inserts.size(), 1u);
  const InsertEntity& i = E().Inserts[0];
  EXPECT_DOUBLE_EQ(D(i.ScaleXAsRead), 2);
  EXPECT_DOUBLE_EQ(D(i.X), 5);
  ASSERT_EQ(E().Texts.size(), 2u);
  for (const TextEntity& t : E().Texts)
    EXPECT_EQ(t.Layer, M->LayerIndex("WALLS"));
  EXPECT_EQ(E().Texts[0].Text, "A1");

  Read(Drawing(Pairs("0 INSERT|8 0|2 DOOR|10 5|20 0|230 -1"), "", blocks));
  ASSERT_EQ(E().Inserts.size(), 1u);
  EXPECT_DOUBLE_EQ(D(E().Inserts[0].X), -5);
  // A bad value in one attribute loses that attribute only.
  Read(Drawing(Pairs("0 INSERT|8 WALLS|66 1|2 DOOR|10 5|20 0|"
                     "0 ATTRIB|8 0|10 x|20 1|40 1|1 A1|"
                     "0 ATTRIB|8 0|10 1|20 3|40 1|1 A2|0 SEQEND"),
               kLayers, blocks));
  ASSERT_EQ(E().Texts.size(), 1u);
  EXPECT_EQ(E().Texts[0].Text, "A2");
  EXPECT_EQ(E().Texts[0].Layer, M->LayerIndex("WALLS"));
  // An attribute is single-line text: what would be a formatting code in
  // MTEXT stays as written, and the next attribute follows.
  Read(Drawing(Pairs("0 INSERT|8 WALLS|66 1|2 DOOR|10 5|20 0|"
                     "0 ATTRIB|8 0|10 1|20 1|40 1|1 \\Cx;A1|"
                     "0 ATTRIB|8 0|10 1|20 3|40 1|1 A2|0 SEQEND"),
               kLayers, blocks));
  ASSERT_EQ(E().Texts.size(), 2u);
  EXPECT_EQ(E().Texts[0].Text, "\\Cx;A1");
  EXPECT_EQ(E().Texts[1].Text, "A2");
  EXPECT_EQ(E().Texts[1].Layer, M->LayerIndex("WALLS"));
}

TEST_F(DxfTest, InsertRotationAndBlockNumber) {
  const std::string blocks =
      Pairs("0 BLOCK|8 0|2 DOOR|70 0|10 0|20 0|30 0|0 LINE|8 0|10 0|20 0|11 1|21 0|0 ENDBLK");
  Read(Drawing(Pairs("0 INSERT|8 0|2 DOOR|10 0|20 0|50 90"), "", blocks));
  ASSERT_EQ(E().Inserts.size(), 1u);
  EXPECT_DOUBLE_EQ(D(E().Inserts[0].Rotation), 0);
  // The rotation is baked into a copy of the block by normalisation.
  const int32_t b = E().Inserts[0].BlockIndex;
  ASSERT_GT(b, 0);
  EXPECT_EQ(M->Blocks.at(static_cast<std::size_t>(b)).Index, 1);
  const LineEntity& l = M->Blocks.at(static_cast<std::size_t>(b)).Entities.Lines.at(0);
  EXPECT_NEAR(D(l.X2), 0, 1e-6);
  EXPECT_NEAR(D(l.Y2), 1, 1e-6);
}

}  // namespace
}  // namespace tvx
