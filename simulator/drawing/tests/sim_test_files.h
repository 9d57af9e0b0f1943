// Fixture tables and a fresh folder per test for the simulator's drawing tests.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>

#include "engine/model/model.h"

namespace tvx::sim::test {

namespace fs = std::filesystem;

// Joins the name onto TVX_TEST_DATA, which the build must define; whether the file exists is not
// checked.
inline fs::path FixturePath(const std::string& Name) {
  return fs::path(TVX_TEST_DATA) / Name;
}

// A folder of its own under the temporary folder, removed at the end.
class TempFolder {
 public:
  TempFolder() {
    // Shared by every TempFolder of the process; with the process id in the name, two folders
    // differ both within a run and across test processes running at once.
    static int Counter = 0;
    Path_ = fs::temp_directory_path() /
            ("tvxsim-" + std::to_string(::getpid()) + "-" + std::to_string(++Counter));
    // Clears what a process of the same id may have left under this name, so each test starts with
    // an empty folder; both calls throw on failure.
    fs::remove_all(Path_);
    fs::create_directories(Path_);
  }
  ~TempFolder() {
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code Ec;
    fs::remove_all(Path_, Ec);
  }
  const fs::path& Path() const { return Path_; }

 private:
  fs::path Path_;
};

// Every entity and table of a model in text, numbers at full precision, so
// two models compare as strings.
inline std::string Describe(const DrawingModel& M) {
  std::ostringstream Out;
  // Enough digits that values differing only in their last bits print differently, so near-equal
  // models do not compare as equal.
  Out.precision(21);
  for (const LayerRecord& L : M.Layers)
    Out << "layer " << L.Name << " " << L.Colour << " " << L.On << " " << int(L.LineType) << "\n";
  // Entities print block by block and kind by kind, each list in its own order, so the same
  // entities stored in another order give another string.
  for (const BlockRecord& B : M.Blocks) {
    const EntityLists& E = B.Entities;
    Out << "block " << B.Name << "\n";
    for (const LineEntity& L : E.Lines)
      Out << "line " << L.X1 << " " << L.Y1 << " " << L.X2 << " " << L.Y2 << " " << L.Colour << " "
          << L.Layer << " " << int(L.Style) << " " << L.Width << "\n";
    for (const PolylineEntity& P : E.Polylines) {
      Out << "polyline " << P.Closed << " " << P.Colour << " " << P.Layer;
      for (const PolylineVertex& V : P.Vertices)
        Out << " (" << V.X << " " << V.Y << " " << V.Bulge << ")";
      Out << "\n";
    }
    for (const ArcEntity& A : E.Arcs)
      Out << "arc " << A.X << " " << A.Y << " " << A.Radius << " " << A.StartAngle << " "
          << A.EndAngle << "\n";
    for (const CircleEntity& C : E.Circles)
      Out << "circle " << C.X << " " << C.Y << " " << C.Radius << "\n";
    for (const EllipseEntity& El : E.Ellipses)
      Out << "ellipse " << El.X << " " << El.Y << " " << El.MajorRadius << " " << El.MinorRadius
          << " " << El.Rotation << " " << El.StartAngle << " " << El.EndAngle << "\n";
    for (const RectangleEntity& R : E.Rectangles)
      Out << "rectangle " << R.X1 << " " << R.Y1 << " " << R.X2 << " " << R.Y2 << " " << R.RectWidth
          << " " << R.RectHeight << " " << R.Angle << "\n";
    for (const TextEntity& T : E.Texts)
      Out << "text " << T.Text << " " << T.X << " " << T.Y << " " << T.Height << " " << T.Rotation
          << "\n";
    // Dimensions print only their text and three x values, and inserts only index, position and
    // rotation; their other fields take no part in the comparison.
    for (const DimensionEntity& D : E.Dimensions)
      Out << "dimension " << D.Text << " " << D.P0.X << " " << D.P3.X << " " << D.TextX << "\n";
    for (const PointEntity& P : E.Points)
      Out << "point " << P.X << " " << P.Y << "\n";
    for (const InsertEntity& I : E.Inserts)
      Out << "insert " << I.BlockIndex << " " << I.X << " " << I.Y << " " << I.Rotation << "\n";
  }
  return Out.str();
}

}  // namespace tvx::sim::test
