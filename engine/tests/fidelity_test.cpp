// What the user drew is what comes back: drawings made by ezdxf go into a
// table, the table goes back out as DXF, and ezdxf explodes both (inserts
// expanded, curves flattened) and compares them. Every sample of one side
// must lie within 0.5 % of the drawing's size of the other side, both ways,
// and every text must come back at its place with its content.
//
// A case is an entity kind drawn in a placement (see fidelity.py); a whole
// drawing of one kind of trouble is the kind "drawing". To add a case, add
// its kind or placement to the lists below (and to fidelity.py when new).
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "engine/model/model.h"
#include "engine/model/units.h"
#include "engine/table/convert_dxf_to_pdb.h"
#include "engine/table/export.h"
#include "engine/table/side_file.h"
#include "engine/tests/oracle_case_test.h"
#include "engine/tests/script_runs.h"
#include "engine/tests/test_files.h"

namespace tvx {
namespace {

namespace fs = std::filesystem;
using testing_files::Quoted;
using testing_files::RunCommand;
using testing_files::Words;

const fs::path kScript = fs::path(TVX_TEST_DATA) / "fidelity" / "fidelity.py";
const fs::path kTemplate = fs::path(TVX_SOURCE_DIR) / "resources" / "template" / "fontef.dxf";
using testing_files::kOraclePython;

struct FidelityCase {
  std::string Kind;
  std::string Placement;
  // Not empty: the case is known to fail for this reason; it is reported as
  // skipped while it fails and as a failure once it passes.
  std::string Fault;
};

void PrintTo(const FidelityCase& c, std::ostream* os) {
  *os << c.Kind << "/" << c.Placement;
}

const std::vector<std::string> kKinds = {
    "line",     "arc",   "circle", "ellipse", "elliptic_arc", "lwpolyline",
    "polyline", "solid", "3dface", "point",   "mline",        "text",
    "mtext",    "attrib", "dimension", "nested",
};

const std::vector<std::string> kPlacements = {
    "plain",          "turned_over",      "mirrored_x",      "mirrored_y",
    "turned_45_half", "turned_m135_half", "turned_360_half", "uneven",
    "turned_over_insert", "base_point",   "nested",          "survey",
    "survey_turned_over", "survey_insert",
};

// Whole drawings of one kind of trouble each.
const std::vector<std::string> kDrawings = {
    "layer_colour_zero",
    "nearly_full_arc",
    "names_outside_cp1252",
    "mtext_embedded_object",
};

struct KnownFault {
  const char* Kind;
  const char* Placement;  // "*": every placement
  const char* Reason;
};

const KnownFault kKnownFaults[] = {
    {"nested", "uneven",
     "ezdxf itself cannot explode an insert turned inside an unevenly scaled one: the "
     "shear it makes has no insert form, and the oracle's drawing is not what a CAD program "
     "shows"},
};

std::vector<FidelityCase> Cases() {
  std::vector<FidelityCase> cases;
  auto fault = [](const std::string& kind, const std::string& placement) -> std::string {
    for (const KnownFault& f : kKnownFaults)
      if (kind == f.Kind && (std::string(f.Placement) == "*" || placement == f.Placement))
        return f.Reason;
    return {};
  };
  for (const std::string& kind : kKinds)
    for (const std::string& placement : kPlacements)
      cases.push_back({kind, placement, fault(kind, placement)});
  for (const std::string& drawing : kDrawings)
    cases.push_back({"drawing", drawing, fault("drawing", drawing)});
  return cases;
}

class Fidelity : public testing_files::OracleCaseTest<FidelityCase> {
 protected:
  Fidelity() : OracleCaseTest("tvx-fidelity-") {}
};

TEST_P(Fidelity, DrawingComesBackWhereItWasDrawn) {
  const FidelityCase& c = GetParam();
  const fs::path source = dir_ / "source.dxf";
  const fs::path table = dir_ / "drawing.pdb";
  const fs::path back = dir_ / "back.dxf";

  int status = 0;
  const std::string made = RunCommand(std::string(kOraclePython) + " " + Quoted(kScript) + " make " +
                                   c.Kind + " " + c.Placement + " " + Quoted(source) + " 2>&1",
                               status);
  ASSERT_EQ(status, 0) << "ezdxf could not make the drawing: " << made;

  const ConvertResult r = ConvertDxfToPdb(context_, true, true, kSplitSize, kBlockRowLimit,
                                          source.string(), "drawing.dxf", table, "drawing.dxf", 1);
  ASSERT_EQ(r.Status, ConvertStatus::Ok);
  ASSERT_TRUE(ConvertPdbToDxf(context_, table, back, kTemplate))
      << "the table did not come back as DXF";

  const std::string line = RunCommand(std::string(kOraclePython) + " " + Quoted(kScript) + " compare " +
                                   Quoted(source) + " " + Quoted(back) + " 2>&1",
                               status);
  ASSERT_EQ(status, 0) << "ezdxf could not compare the drawings: " << line;
  std::printf("fidelity %s/%s rows=%d left_out=%d %s", c.Kind.c_str(), c.Placement.c_str(),
              r.RowCount, r.LeftOut, line.c_str());
  const auto w = Words(line);
  const auto texts = w.at("texts");
  const bool texts_back = texts.substr(0, texts.find('/')) == texts.substr(texts.find('/') + 1);
  const bool same = w.at("ab") == "1.0000" && w.at("ba") == "1.0000" && texts_back;

  if (!c.Fault.empty()) {
    EXPECT_FALSE(same) << "passes now: take it off the known faults (" << c.Fault << ")";
    if (!same)
      GTEST_SKIP() << "known fault: " << c.Fault << "; " << line;
    return;
  }
  EXPECT_TRUE(same) << c.Kind << " " << c.Placement << " drifted: drawn that came back "
                    << w.at("ab") << " (missing " << w.at("missing_ab") << "), came back that "
                    << "was drawn " << w.at("ba") << " (extra " << w.at("missing_ba")
                    << "), texts " << texts << " (lost " << w.at("lost_texts") << ")";
}

INSTANTIATE_TEST_SUITE_P(Cases, Fidelity, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<FidelityCase>& info) {
                           std::string name = info.param.Kind + "_" + info.param.Placement;
                           for (char& ch : name)
                             if (!std::isalnum(static_cast<unsigned char>(ch)))
                               ch = '_';
                           return name;
                         });

}  // namespace
}  // namespace tvx
