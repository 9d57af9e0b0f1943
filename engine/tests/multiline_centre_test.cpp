// A multiline's rows follow its centre line: midway between its outermost
// elements, wherever the style's offsets, the scale and the justification put
// them. ezdxf draws each multiline and explodes it; its centre line must come
// back from the table within 0.5 % of the drawing's size, both ways.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>

#include "engine/model/model.h"
#include "engine/model/multiline.h"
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

const fs::path kData = fs::path(TVX_TEST_DATA) / "fidelity";
const fs::path kTemplate = fs::path(TVX_SOURCE_DIR) / "resources" / "template" / "fontef.dxf";
using testing_files::kOraclePython;

struct MultilineCase {
  const char* Justification;  // top, zero, bottom
  const char* Scale;
  const char* Style;   // standard (+0.5, -0.5) or uneven (2.5, 0.5, -1.5)
  const char* Closed;  // open, closed
  const char* Detail;  // full, or bare: no directions nor element distances stored
};

void PrintTo(const MultilineCase& c, std::ostream* os) {
  *os << c.Justification << "/" << c.Scale << "/" << c.Style << "/" << c.Closed << "/"
      << c.Detail;
}

const MultilineCase kCases[] = {
    {"top", "1", "standard", "open", "full"},
    {"zero", "1", "standard", "closed", "full"},
    {"bottom", "2", "standard", "open", "full"},
    {"top", "2", "uneven", "closed", "full"},
    {"zero", "2", "uneven", "open", "full"},
    {"bottom", "1", "uneven", "closed", "full"},
    {"top", "1", "uneven", "open", "full"},
    {"bottom", "2", "uneven", "open", "full"},
    {"top", "2", "standard", "open", "bare"},
    {"bottom", "1", "standard", "closed", "bare"},
    {"zero", "2", "standard", "closed", "bare"},
};

class MultilineCentre : public testing_files::OracleCaseTest<MultilineCase> {
 protected:
  MultilineCentre() : OracleCaseTest("tvx-multiline-") {}
};

TEST_P(MultilineCentre, RowsFollowTheCentreLine) {
  const MultilineCase& c = GetParam();
  const fs::path source = dir_ / "source.dxf", oracle = dir_ / "oracle.dxf";
  const fs::path table = dir_ / "drawing.pdb", back = dir_ / "back.dxf";
  int status = 0;
  const std::string made =
      RunCommand(std::string(kOraclePython) + " " + Quoted(kData / "multiline.py") + " " +
                     c.Justification + " " + c.Scale + " " + c.Style + " " + c.Closed + " " +
                     c.Detail + " " + Quoted(source) + " " + Quoted(oracle) + " 2>&1",
                 status);
  ASSERT_EQ(status, 0) << "ezdxf could not make the drawing: " << made;

  const ConvertResult r = ConvertDxfToPdb(context_, true, true, kSplitSize, kBlockRowLimit,
                                          source.string(), "drawing.dxf", table, "drawing.dxf", 1);
  ASSERT_EQ(r.Status, ConvertStatus::Ok);
  EXPECT_EQ(r.RowCount > 0, true);
  ASSERT_TRUE(ConvertPdbToDxf(context_, table, back, kTemplate));

  const std::string line = RunCommand(std::string(kOraclePython) + " " +
                                          Quoted(kData / "fidelity.py") + " compare " +
                                          Quoted(oracle) + " " + Quoted(back) + " 2>&1",
                                      status);
  ASSERT_EQ(status, 0) << "ezdxf could not compare the drawings: " << line;
  const auto w = Words(line);
  EXPECT_TRUE(w.at("ab") == "1.0000" && w.at("ba") == "1.0000")
      << "centre line drifted: drawn that came back " << w.at("ab") << ", came back that was "
      << "drawn " << w.at("ba") << " (" << line << ")";
}

INSTANTIATE_TEST_SUITE_P(Cases, MultilineCentre, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<MultilineCase>& info) {
                           const MultilineCase& c = info.param;
                           return std::string(c.Justification) + "_" + c.Scale + "_" + c.Style +
                                  "_" + c.Closed + "_" + c.Detail;
                         });

// Distances along the miter: the centre is midway between the outermost
// elements, however many lie between them and in whatever order.
TEST(MultilineCentreLine, MidwayBetweenOutermostElements) {
  struct {
    std::vector<long double> Offsets;
    long double Along;
  } const cases[] = {
      {{0.5L, -0.5L}, 0},
      {{0, -1}, -0.5L},
      {{-1.5L, 2.5L, 0.5L}, 0.5L},
      {{4, 0, 2}, 2},
  };
  for (const auto& c : cases) {
    MultilineVertex a{0, 0, 0, 1, 0, 0, 0, 2, 0, c.Offsets};
    MultilineVertex b{10, 0, 3, 1, 0, 0, 0, 2, 0, c.Offsets};
    const auto centre = MultilineCentreLine({a, b}, 1, MultilineJustification::Top, false);
    ASSERT_EQ(centre.size(), 2u);
    // The miter as stored, not made a unit: the distances are measured on it.
    EXPECT_DOUBLE_EQ(static_cast<double>(centre[0].Y), static_cast<double>(2 * c.Along));
    EXPECT_DOUBLE_EQ(static_cast<double>(centre[1].X), 10);
    EXPECT_DOUBLE_EQ(static_cast<double>(centre[1].Z), 3);
  }
}

}  // namespace
}  // namespace tvx
