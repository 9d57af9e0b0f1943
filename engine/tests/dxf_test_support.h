// Small helpers for the DXF reader's tests: DXF text from compact pair lists
// and a fixture that reads it into a fresh model.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <limits>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>

#include "engine/dxf/dxf_dump.h"
#include "engine/dxf/dxf_reader.h"
#include "engine/model/model.h"
#include "engine/model/units.h"

namespace tvx::testing_dxf {

// "0 LINE|8 0|10 1" -> "0\nLINE\n8\n0\n10\n1\n": pairs split at "|", code and
// value at the first blank (the value may be empty or hold blanks).
inline std::string Pairs(std::string_view Text) {
  // Segments are split at each bar. The loop runs while start is at most the size, so the text
  // after the last bar is converted too, and an empty segment, such as after a trailing bar, adds
  // nothing.
  std::string out;
  std::size_t start = 0;
  while (start <= Text.size()) {
    std::size_t bar = Text.find('|', start);
    if (bar == std::string_view::npos)
      bar = Text.size();
    const std::string_view pair = Text.substr(start, bar - start);
    if (!pair.empty()) {
      // Without a blank, find returns npos, so the whole segment becomes the code and the value
      // line is empty. "2 " gives an empty value, and "2    " keeps three blanks as its value.
      const std::size_t blank = pair.find(' ');
      out.append(pair.substr(0, blank));
      out.push_back('\n');
      if (blank != std::string_view::npos)
        out.append(pair.substr(blank + 1));
      out.push_back('\n');
    }
    // For the last segment bar equals the size, so start becomes size + 1 and the loop ends.
    start = bar + 1;
  }
  return out;
}

inline std::string Header(std::string_view Version = "AC1015") {
  return Pairs("0 SECTION|2 HEADER|9 $ACADVER|1 " + std::string(Version) + "|0 ENDSEC");
}

inline std::string Section(std::string_view Name, const std::string& Body) {
  return Pairs("0 SECTION|2 " + std::string(Name)) + Body + Pairs("0 ENDSEC");
}

inline std::string Entities(const std::string& Body) {
  return Section("ENTITIES", Body);
}

inline std::string Eof() {
  return Pairs("0 EOF");
}

// A whole file: header, optional tables and blocks, entities.
inline std::string Drawing(const std::string& EntityPairs, const std::string& Tables = "",
                           const std::string& Blocks = "") {
  // The tables and blocks sections are added only when given, so a drawing without them holds just
  // the header, ENTITIES and EOF.
  std::string s = Header();
  if (!Tables.empty())
    s += Section("TABLES", Tables);
  if (!Blocks.empty())
    s += Section("BLOCKS", Blocks);
  return s + Entities(EntityPairs) + Eof();
}

inline std::string LayerTable(std::string_view Entries) {
  return Pairs("0 TABLE|2 LAYER|70 0") + Pairs(Entries) + Pairs("0 ENDTAB");
}

inline bool ModelIsFinite(const DrawingModel& M) {
  // Each value is widened to long double and compared with the largest double. Infinity fails, and
  // NaN fails too, because every comparison with NaN is false.
  auto ok = [](long double v) {
    return std::fabs(v) <= static_cast<long double>(std::numeric_limits<double>::max());
  };
  if (!ok(M.Xmin) || !ok(M.Xmax) || !ok(M.Ymin) || !ok(M.Ymax))
    return false;
  // Model space and every other block are checked alike.
  for (const BlockRecord& b : M.Blocks) {
    const EntityLists& e = b.Entities;
    for (const LineEntity& x : e.Lines)
      if (!ok(x.X1) || !ok(x.Y1) || !ok(x.Z1) || !ok(x.X2) || !ok(x.Y2) || !ok(x.Z2))
        return false;
    for (const PointEntity& x : e.Points)
      if (!ok(x.X) || !ok(x.Y) || !ok(x.Z))
        return false;
    for (const ArcEntity& x : e.Arcs)
      if (!ok(x.X) || !ok(x.Y) || !ok(x.Radius) || !ok(x.StartAngle) || !ok(x.EndAngle))
        return false;
    for (const CircleEntity& x : e.Circles)
      if (!ok(x.X) || !ok(x.Y) || !ok(x.Radius))
        return false;
    for (const EllipseEntity& x : e.Ellipses)
      if (!ok(x.X) || !ok(x.Y) || !ok(x.MajorRadius) || !ok(x.MinorRadius) || !ok(x.Rotation) ||
          !ok(x.StartAngle) || !ok(x.EndAngle))
        return false;
    for (const PolylineEntity& x : e.Polylines) {
      if (!ok(x.Elevation))
        return false;
      for (const PolylineVertex& v : x.Vertices)
        if (!ok(v.X) || !ok(v.Y) || !ok(v.Bulge))
          return false;
    }
    for (const MultilineEntity& x : e.MLines) {
      if (!ok(x.Scale))
        return false;
      for (const MultilinePoint& v : x.Vertices)
        if (!ok(v.X) || !ok(v.Y) || !ok(v.Z))
          return false;
    }
    for (const InsertEntity& x : e.Inserts)
      if (!ok(x.X) || !ok(x.Y) || !ok(x.Z) || !ok(x.ScaleX) || !ok(x.ScaleY) || !ok(x.Rotation))
        return false;
    for (const TextEntity& x : e.Texts)
      if (!ok(x.X) || !ok(x.Y) || !ok(x.Height) || !ok(x.Rotation))
        return false;
    for (const DimensionEntity& x : e.Dimensions)
      if (!ok(x.TextX) || !ok(x.TextY) || !ok(x.P0.X) || !ok(x.P0.Y) || !ok(x.P3.X) ||
          !ok(x.P3.Y) || !ok(x.TextHeight) || !ok(x.ArrowSize))
        return false;
  }
  return true;
}

// Every block index an insert holds names a block; every block exists.
inline bool InsertsAreValid(const DrawingModel& M) {
  for (const BlockRecord& b : M.Blocks)
    for (const InsertEntity& i : b.Entities.Inserts)
      if (i.BlockIndex < 0 || i.BlockIndex >= static_cast<int32_t>(M.Blocks.size()))
        return false;
  return true;
}

inline std::string ReadWhole(const std::string& Path) {
  // Binary mode keeps the bytes as stored, line ends included.
  std::ifstream f(Path, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

class DxfTest : public ::testing::Test {
 protected:
  // Each call makes a fresh model, so anything set on M beforehand, such as EntityBudget, is lost;
  // tests that need it call ReadDxfBytes themselves. Options carries over from one read to the
  // next within a test.
  DxfReadStatus Read(const std::string& Bytes) {
    M = std::make_unique<DrawingModel>();
    Status = ReadDxfBytes(*M, Bytes, Options);
    return Status;
  }
  // Entities of model space.
  const EntityLists& E() const { return M->Blocks.at(0).Entities; }

  // Lengths read unscaled, as the conversion reads them.
  DxfReadOptions Options{.LengthUnitOverride = 1};
  // M starts as an empty model, so tests that call ReadDxfFile on *M before any Read have one to
  // fill.
  std::unique_ptr<DrawingModel> M = std::make_unique<DrawingModel>();
  // Status reads CannotOpen until the first Read sets it.
  DxfReadStatus Status = DxfReadStatus::CannotOpen;
};

}  // namespace tvx::testing_dxf
