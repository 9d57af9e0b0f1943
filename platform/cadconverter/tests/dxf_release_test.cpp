// DXF of older releases from a drawing our DXF writer wrote: each release's
// version and entity kinds as an independent reader (ezdxf) and our own
// reader see them, the geometry of rewritten entities, and damaged sources,
// which give a failure code and leave an older target as it was.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "converter.h"
#include "dxf_release.h"
#include "dxf_release_entities.h"
#include "engine/cad_converter.h"
#include "engine/dxf/dxf_pairs.h"
#include "engine/dxf/dxf_reader.h"
#include "engine/dxf/dxf_writer.h"
#include "engine/model/geometry.h"
#include "engine/model/model.h"
#include "engine/model/units.h"
#include "engine/tests/test_files.h"
#include "engine/tests/writer_sample.h"
#include "platform/child_process.h"

namespace tvx::cadconverter {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing_files::Read;
using testing_files::Write;

using testing_writer::kTemplate;
// The engine's own pair reader, so our splitting is not checked against itself.
using testing_writer::PairsOf;
using testing_writer::SampleModel;

using Pairs = std::vector<std::pair<int, std::string>>;

std::string HeaderValue(const Pairs& p, const std::string& name) {
  for (std::size_t i = 0; i + 1 < p.size(); ++i)
    if (p[i].first == 9 && p[i].second == name)
      return p[i + 1].second;
  return "<none>";
}

bool HasPair(const Pairs& p, int code, const std::string& value) {
  for (const auto& [c, v] : p)
    if (c == code && v == value)
      return true;
  return false;
}

bool HasCode(const Pairs& p, int code) {
  for (const auto& [c, v] : p)
    if (c == code)
      return true;
  return false;
}

// Records of a kind in the ENTITIES section, each from its 0 pair on.
std::vector<Pairs> Entities(const Pairs& p, const std::string& kind) {
  std::vector<Pairs> out;
  bool inEntities = false;
  for (std::size_t i = 0; i < p.size(); ++i) {
    if (p[i].first == 2 && p[i].second == "ENTITIES")
      inEntities = true;
    if (!inEntities || p[i].first != 0)
      continue;
    if (p[i].second == "ENDSEC")
      break;
    if (p[i].second != kind)
      continue;
    Pairs e{p[i]};
    for (std::size_t j = i + 1; j < p.size() && p[j].first != 0; ++j)
      e.push_back(p[j]);
    out.push_back(e);
  }
  return out;
}

double Num(const Pairs& e, int code) {
  for (const auto& [c, v] : e)
    if (c == code)
      return std::stod(v);
  return NAN;
}

bool HaveEzdxf() {
  return access("/usr/bin/python3", X_OK) == 0 &&
         RunChild("/usr/bin/python3", {"-c", "import ezdxf"}, 60s).status == 0;
}

// ezdxf's view of a file: the release it loaded and its model space kinds,
// e.g. "AC1009 ARC:1 CIRCLE:1 ...", or "" when it refused the file.
std::string EzdxfSummary(const fs::path& dxf, const fs::path& report) {
  static const char* const script =
      "import sys, collections, ezdxf\n"
      "d = ezdxf.readfile(sys.argv[1])\n"
      "c = collections.Counter(e.dxftype() for e in d.modelspace())\n"
      "s = ' '.join('%s:%d' % k for k in sorted(c.items()))\n"
      "open(sys.argv[2], 'w').write(d.loaded_dxfversion + ' ' + s)\n";
  fs::remove(report);
  const ChildOutcome o =
      RunChild("/usr/bin/python3", {"-c", script, dxf.string(), report.string()}, 120s);
  if (o.kind != ChildOutcome::Kind::Exited || o.status != 0)
    return {};
  return Read(report);
}

// ezdxf's audit of a file: "" when it reads the file and finds no error,
// else the errors (or why it could not read it). What it mends on the way is
// no error: releases 13 and 14 name an object's owner among its reactors
// only, which ezdxf takes as a missing owner.
std::string EzdxfAuditFindings(const fs::path& dxf, const fs::path& report) {
  static const char* const script =
      "import sys, ezdxf\n"
      "out = open(sys.argv[2], 'w')\n"
      "try:\n"
      "    d = ezdxf.readfile(sys.argv[1])\n"
      "    a = d.audit()\n"
      "    out.write(''.join('%s %s\\n' % (e.code, e.message) for e in a.errors))\n"
      "except Exception as e:\n"
      "    out.write('not read: %s %s\\n' % (type(e).__name__, e))\n";
  fs::remove(report);
  const ChildOutcome o =
      RunChild("/usr/bin/python3", {"-c", script, dxf.string(), report.string()}, 120s);
  if (o.kind != ChildOutcome::Kind::Exited || o.status != 0)
    return "checker did not run";
  return Read(report);
}

class DxfRelease : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = testing_files::FreshTestFolder("tvx_release_");
    InitUnitTable(units_);
    source_ = dir_ / "plan_src.dxf";
    target_ = dir_ / "plan.dxf";
    DrawingModel model;
    SampleModel(model);
    ASSERT_EQ(WriteDxfFile(model, units_, source_, kTemplate), DxfWriteStatus::Ok);
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::int32_t Convert(std::int32_t code, const fs::path& source, std::int32_t asDxf = 1) {
    return VersionConvert({}, {}, source.c_str(), code, asDxf, target_.c_str());
  }

  // Our reader's view of a file, read without unit scaling.
  static DxfReadStatus ReadBack(const fs::path& file, DrawingModel& model) {
    return ReadDxfFile(model, file.string(), {.LengthUnitOverride = 1});
  }

  fs::path dir_;
  UnitEntries units_;  // every entry as InitUnitTable leaves it
  fs::path source_;
  fs::path target_;
};

// Releases in their order: 2.5 and 2.6 come before 9.
int Rank(std::int32_t code) {
  return code == 25 || code == 26 ? 2 : code;
}

struct ReleaseCase {
  std::int32_t code;
  const char* acadVer;
  const char* ezdxfKinds;  // model space kinds ezdxf sees
};

const char* const kKindsOf2000 =
    "ARC:1 CIRCLE:1 DIMENSION:1 ELLIPSE:1 INSERT:1 LINE:1 LWPOLYLINE:2 MTEXT:2 POINT:1";
const char* const kKindsOf13 =
    "ARC:1 CIRCLE:1 DIMENSION:1 ELLIPSE:1 INSERT:1 LINE:1 MTEXT:2 POINT:1 POLYLINE:2";
const char* const kKindsOf12 =
    "ARC:1 CIRCLE:1 DIMENSION:1 INSERT:1 LINE:1 POINT:1 POLYLINE:3 TEXT:3";

const ReleaseCase kReleases[] = {
    {2000, "AC1015", kKindsOf2000}, {14, "AC1014", kKindsOf2000}, {13, "AC1012", kKindsOf13},
    {12, "AC1009", kKindsOf12},     {11, "AC1009", kKindsOf12},   {10, "AC1006", kKindsOf12},
    {9, "AC1004", kKindsOf12},      {26, "AC1003", kKindsOf12},   {25, "AC1002", kKindsOf12},
};

TEST_F(DxfRelease, EveryReleaseReadsBackWithItsVersionAndEntities) {
  const bool ezdxf = HaveEzdxf();
  DrawingModel original;
  ASSERT_EQ(ReadBack(source_, original), DxfReadStatus::Ok);
  const EntityLists& a = original.Blocks.at(0).Entities;
  for (const ReleaseCase& c : kReleases) {
    SCOPED_TRACE("release code " + std::to_string(c.code));
    ASSERT_EQ(Convert(c.code, source_), CadConvertDone);
    const std::string text = Read(target_);
    const Pairs p = PairsOf(text);
    EXPECT_EQ(HeaderValue(p, "$ACADVER"), c.acadVer);
    if (c.code == 2000) {
      EXPECT_EQ(text, Read(source_));
    }
    if (ezdxf) {
      EXPECT_EQ(EzdxfSummary(target_, dir_ / "report.txt"),
                std::string(c.acadVer) + " " + c.ezdxfKinds);
    }

    DrawingModel back;
    ASSERT_EQ(ReadBack(target_, back), DxfReadStatus::Ok);
    const EntityLists& b = back.Blocks.at(0).Entities;
    EXPECT_EQ(b.Lines.size(), a.Lines.size());
    EXPECT_EQ(b.Points.size(), a.Points.size());
    EXPECT_EQ(b.Circles.size(), a.Circles.size());
    EXPECT_EQ(b.Arcs.size(), a.Arcs.size());
    EXPECT_EQ(b.Dimensions.size(), a.Dimensions.size());
    ASSERT_EQ(b.Inserts.size(), 1u);
    EXPECT_EQ(back.Blocks.at(static_cast<std::size_t>(b.Inserts[0].BlockIndex)).Name, "DOOR");
    // The first line of each text stands where it stood. (Single-line text
    // holds no codes: "a{b}c\\d" is written as it reads, and our reader
    // takes codes out of it again; later lines follow a text's own spacing.)
    ASSERT_EQ(b.Texts.size(), a.Texts.size());
    for (std::size_t i : {0, 1}) {
      EXPECT_NEAR(static_cast<double>(b.Texts[i].X), static_cast<double>(a.Texts[i].X), 1e-6);
      EXPECT_NEAR(static_cast<double>(b.Texts[i].Y), static_cast<double>(a.Texts[i].Y), 1e-6);
      EXPECT_NEAR(static_cast<double>(b.Texts[i].Rotation),
                  static_cast<double>(a.Texts[i].Rotation), 1e-6);
    }
    EXPECT_EQ(b.Texts[0].Text, a.Texts[0].Text);
    EXPECT_EQ(b.Texts[2].Text, a.Texts[2].Text);
    // An ellipse older releases lack comes back as a polyline through it.
    const bool ellipses = c.code == 13 || c.code == 14 || c.code == 2000;
    EXPECT_EQ(b.Ellipses.size(), ellipses ? 1u : 0u);
    EXPECT_EQ(b.Polylines.size(), a.Polylines.size() + (ellipses ? 0u : 1u));
    EXPECT_EQ(back.Layers.size(), original.Layers.size());
    EXPECT_EQ(back.Blocks.size(), original.Blocks.size());
  }
}

// Every release the export offers is read by an independent reader whose
// audit finds nothing, also with names that were outside the code page.
TEST_F(DxfRelease, EveryReleasePassesAnIndependentAudit) {
  if (!HaveEzdxf())
    GTEST_SKIP() << "ezdxf not installed";
  DrawingModel model;
  SampleModel(model);
  model.AddLayer("_____", 2, true, true, 0);
  model.AddLayer("_____1", 3, false, true, 0);
  model.AddLayer("A?B", 4, true, true, 0);
  model.AddLine(0, 1, 0, 0, 0, 5, 5, 0, 256, 4, 0);
  model.AddLine(0, 1, 0, 0, 0, 6, 5, 0, 256, 5, 0);
  model.AddLine(0, 1, 0, 0, 0, 7, 5, 0, 256, 6, 0);
  ASSERT_EQ(WriteDxfFile(model, units_, source_, kTemplate), DxfWriteStatus::Ok);
  for (const ReleaseCase& c : kReleases) {
    SCOPED_TRACE("release code " + std::to_string(c.code));
    ASSERT_EQ(Convert(c.code, source_), CadConvertDone);
    EXPECT_EQ(EzdxfAuditFindings(target_, dir_ / "audit.txt"), "");
  }
}

TEST_F(DxfRelease, OlderReleasesLeaveOutWhatTheirFormatLacks) {
  for (const ReleaseCase& c : kReleases) {
    if (c.code == 2000)
      continue;
    SCOPED_TRACE("release code " + std::to_string(c.code));
    ASSERT_EQ(Convert(c.code, source_), CadConvertDone);
    const Pairs p = PairsOf(Read(target_));
    // Lineweights, plot styles, layouts and owners are release 2000's.
    for (int code : {370, 390, 310, 290})
      EXPECT_FALSE(HasCode(p, code)) << code;
    // An owner is named among an object's reactors, as releases 13 and 14 do.
    for (std::size_t i = 0; i < p.size(); ++i)
      if (p[i].first == 330) {
        ASSERT_GT(i, 0u);
        EXPECT_EQ(p[i - 1], (std::pair<int, std::string>(102, "{ACAD_REACTORS")));
      }
    EXPECT_FALSE(HasPair(p, 0, "LAYOUT"));
    EXPECT_FALSE(HasPair(p, 0, "ACDBPLACEHOLDER"));
    EXPECT_FALSE(HasPair(p, 3, "ACAD_LAYOUT"));
    EXPECT_EQ(HeaderValue(p, "$ACADMAINTVER") != "<none>", Rank(c.code) >= 13);
    const bool objects = Rank(c.code) >= 13;
    EXPECT_EQ(HasPair(p, 2, "OBJECTS"), objects);
    EXPECT_EQ(HasPair(p, 2, "BLOCK_RECORD"), objects);
    EXPECT_EQ(HasCode(p, 100), objects);
    EXPECT_EQ(HasCode(p, 5), objects);
    EXPECT_EQ(HasPair(p, 2, "*Model_Space"), objects);
    EXPECT_EQ(HasPair(p, 2, "ByLayer"), objects);  // a reserved line type name in 12
    EXPECT_TRUE(HasPair(p, 2, "Continuous"));
    EXPECT_EQ(HasPair(p, 2, "DIMSTYLE"), Rank(c.code) >= 11);
    EXPECT_EQ(HasCode(p, 1001), Rank(c.code) >= 11);
    EXPECT_EQ(HasPair(p, 2, "VPORT"), Rank(c.code) >= 10);
    EXPECT_EQ(Entities(p, "LWPOLYLINE").size(), c.code == 14 ? 2u : 0u);
  }
}

TEST_F(DxfRelease, Release13HandlesAreNewAndBelowTheSeed) {
  ASSERT_EQ(Convert(13, source_), CadConvertDone);
  const Pairs p = PairsOf(Read(target_));
  const unsigned long long seed = std::stoull(HeaderValue(p, "$HANDSEED"), nullptr, 16);
  std::set<std::string> seen;
  for (std::size_t i = 0; i < p.size(); ++i) {
    if (p[i].first != 5 && p[i].first != 105)
      continue;
    if (i > 0 && p[i - 1].second == "$HANDSEED")
      continue;
    EXPECT_TRUE(seen.insert(p[i].second).second) << "handle " << p[i].second << " twice";
    EXPECT_LT(std::stoull(p[i].second, nullptr, 16), seed);
  }
  for (const char* kind : {"POLYLINE", "VERTEX", "SEQEND"}) {
    ASSERT_FALSE(Entities(p, kind).empty()) << kind;
    EXPECT_TRUE(HasCode(Entities(p, kind).front(), 5)) << kind;
  }
}

TEST_F(DxfRelease, RewrittenEntitiesKeepTheirGeometry) {
  ASSERT_EQ(Convert(12, source_), CadConvertDone);
  const Pairs p = PairsOf(Read(target_));
  const std::vector<Pairs> vertices = Entities(p, "VERTEX");
  const std::vector<Pairs> polylines = Entities(p, "POLYLINE");
  ASSERT_EQ(polylines.size(), 3u);

  // The light polyline: elevation, open, three vertices, the bulge on the second.
  EXPECT_DOUBLE_EQ(Num(polylines[0], 30), 2.5);
  EXPECT_DOUBLE_EQ(Num(polylines[0], 70), 0);
  EXPECT_DOUBLE_EQ(Num(polylines[0], 66), 1);
  ASSERT_GE(vertices.size(), 3u);
  EXPECT_DOUBLE_EQ(Num(vertices[1], 10), 30);
  EXPECT_DOUBLE_EQ(Num(vertices[1], 20), 10);
  EXPECT_DOUBLE_EQ(Num(vertices[1], 42), 1);
  EXPECT_TRUE(std::isnan(Num(vertices[0], 42)));

  // The full ellipse (centre 20,70, radii 8 and 4): closed, every point on
  // it; then the closed rectangle of four vertices.
  EXPECT_DOUBLE_EQ(Num(polylines[1], 70), 1);
  EXPECT_DOUBLE_EQ(Num(polylines[2], 70), 1);
  const std::size_t ellipsePoints = vertices.size() - 3 - 4;
  EXPECT_EQ(ellipsePoints, static_cast<std::size_t>(EllipseSegments(2 * kPi)));
  for (std::size_t i = 3; i < 3 + ellipsePoints; ++i) {
    const double x = (Num(vertices[i], 10) - 20) / 8, y = (Num(vertices[i], 20) - 70) / 4;
    EXPECT_NEAR(x * x + y * y, 1, 1e-12);
  }
  EXPECT_EQ(Entities(p, "SEQEND").size(), 3u);

  // Text lines: first baseline one height below the top, rotation in degrees.
  const std::vector<Pairs> texts = Entities(p, "TEXT");
  ASSERT_EQ(texts.size(), 3u);
  const double r = 30 * kPi / 180;
  EXPECT_NEAR(Num(texts[0], 10), 5 + 2.5 * std::sin(r), 1e-9);
  EXPECT_NEAR(Num(texts[0], 20), 90 - 2.5 * std::cos(r), 1e-9);
  EXPECT_NEAR(Num(texts[0], 50), 30, 1e-9);
  EXPECT_TRUE(HasPair(texts[1], 1, "a{b}c\\d"));
  EXPECT_NEAR(Num(texts[2], 20) - Num(texts[1], 20), -5.0 / 3.0, 1e-9);
}

// Parameters whose span is far short of a turn (a start beyond the float
// range, ends at opposite extremes) still give an ellipse, and at once.
TEST(EllipseRewrite, FarApartParametersEndOnTheEllipse) {
  for (const auto& [start, end] : {std::pair{"3.5e38", "6.283185307179586"},
                                   std::pair{"1e300", "-1e300"}, std::pair{"0", "-7"}}) {
    const DxfRecord ellipse = {{0, "ELLIPSE"}, {8, "0"},   {10, "20"},  {20, "70"},
                               {11, "8"},      {21, "0"},  {40, "0.5"}, {41, start},
                               {42, end}};
    DxfReleaseForm form;
    form.Level = DxfLevel::R12;
    HandleSource handles;
    std::vector<DxfRecord> out;
    ASSERT_TRUE(EllipseAsPolyline(ellipse, form, handles, out)) << start;
    ASSERT_GE(out.size(), 3u) << start;
    for (std::size_t i = 1; i + 1 < out.size(); ++i) {
      const double x = (std::stod(*FindValue(out[i], 10)) - 20) / 8;
      const double y = (std::stod(*FindValue(out[i], 20)) - 70) / 4;
      EXPECT_NEAR(x * x + y * y, 1, 1e-9) << start << " vertex " << i;
    }
  }
}

TEST(MTextLines, FormattingCodesAreRemoved) {
  struct Case {
    const char* text;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"plain", {"plain"}},
      {"a\\{b\\}c\\\\d\\Pnext", {"a{b}c\\d", "next"}},
      {"{\\fArial|b1;bold} \\H2.5x;big", {"bold big"}},
      {"1\\S1^2; in", {"11/2 in"}},
      {"\\Lunder\\l\\~x", {"under x"}},
      {"\\P\\P", {"", "", ""}},
      {"%%d 50\\", {"%%d 50\\"}},
      {"\\Hunfinished", {""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(PlainMTextLines(c.text), c.lines);
  }
}

// Release 2018's embedded object repeats the codes with other meanings
// (ezdxf: direction in 10/20, the point in 11/21, a column height in 40);
// the text keeps its own, and each column stands one width and gutter on.
TEST(MTextLines, EmbeddedObjectKeepsTheTextAndPlacesItsColumns) {
  const DxfRecord mtext = {{0, "MTEXT"},
                           {8, "0"},
                           {10, "100"},
                           {20, "200"},
                           {30, "0"},
                           {40, "2.5"},
                           {41, "10"},
                           {71, "1"},
                           {1, "One\\PTwo\\NThree"},
                           {101, "Embedded Object"},
                           {70, "1"},
                           {10, "1"},
                           {20, "0"},
                           {11, "100"},
                           {21, "200"},
                           {40, "10"},
                           {41, "20"},
                           {71, "1"},
                           {72, "2"},
                           {44, "10"},
                           {45, "1"},
                           {73, "0"},
                           {74, "0"}};
  const DxfReleaseForm r12{DxfLevel::R12, "AC1009"};
  std::vector<DxfRecord> out;
  ASSERT_TRUE(MTextAsTexts(mtext, r12, out));
  ASSERT_EQ(out.size(), 3u);
  const struct {
    const char* text;
    double x, y;
  } want[] = {{"One", 100, 197.5}, {"Two", 100, 197.5 - 2.5 * 5 / 3.0}, {"Three", 111, 197.5}};
  for (std::size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(want[i].text);
    Pairs p;
    for (const DxfPair& pair : out[i])
      p.emplace_back(pair.Code, pair.Value);
    EXPECT_TRUE(HasPair(p, 1, want[i].text));
    EXPECT_NEAR(Num(p, 10), want[i].x, 1e-9);
    EXPECT_NEAR(Num(p, 20), want[i].y, 1e-9);
    EXPECT_DOUBLE_EQ(Num(p, 40), 2.5);
  }
}

TEST_F(DxfRelease, DamagedSourcesFailAndKeepTheOlderTarget) {
  const std::string good = Read(source_);
  std::string noEof = good.substr(0, good.rfind("EOF"));
  std::string badVertex = good;
  const std::size_t lw = badVertex.find("AcDbPolyline");
  ASSERT_NE(lw, std::string::npos);
  const std::size_t x = badVertex.find("\n10\r\n", lw);
  ASSERT_NE(x, std::string::npos);
  const std::size_t value = x + 5;
  badVertex.replace(value, badVertex.find('\r', value) - value, "1.5zz");
  struct Case {
    const char* what;
    std::string content;
    std::int32_t code;
  };
  const Case cases[] = {
      {"empty", "", CadConverterBadDrawing},
      {"not DXF", "hello world\n", CadConverterBadDrawing},
      {"no EOF", noEof, CadConverterBadDrawing},
      {"cut after a code line", good.substr(0, good.find("ENTITIES") + 9) + "  0\n",
       CadConverterBadDrawing},
      {"section not closed", "  0\nSECTION\n  2\nENTITIES\n  0\nLINE\n  0\nEOF\n",
       CadConverterBadDrawing},
      {"code out of range", "  0\nSECTION\n  2\nENTITIES\n99999\nx\n  0\nENDSEC\n  0\nEOF\n",
       CadConverterBadDrawing},
      {"binary", std::string("AutoCAD Binary DXF\r\n\x1a\0\x00\x01", 24), CadConverterBadDrawing},
      {"vertex that is no number", badVertex, CadConverterBadDrawing},
  };
  const fs::path broken = dir_ / "broken.dxf";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Write(broken, c.content);
    for (std::int32_t code : {12, 13, 14, 2000}) {
      if (std::string(c.what) == "vertex that is no number" && code == 14)
        continue;  // kept as is
      if (std::string(c.what) == "vertex that is no number" && code == 2000)
        continue;
      Write(target_, "older target");
      EXPECT_EQ(Convert(code, broken), c.code) << "code " << code;
      EXPECT_EQ(Read(target_), "older target");
    }
  }
  // A source far larger than any drawing is refused unread.
  const fs::path huge = dir_ / "huge.dxf";
  Write(huge, good);
  fs::resize_file(huge, (std::uintmax_t{64} << 20) + 1);
  Write(target_, "older target");
  EXPECT_EQ(Convert(12, huge), CadConverterBadDrawing);
  EXPECT_EQ(Convert(12, dir_ / "missing.dxf"), CadConverterSourceUnreadable);
  EXPECT_EQ(Convert(12, dir_), CadConverterSourceUnreadable);
  EXPECT_EQ(Read(target_), "older target");
  // Nothing half-written is left beside the target.
  for (const auto& e : fs::directory_iterator(dir_))
    EXPECT_NE(e.path().filename().string().front(), '.') << e.path();
}

TEST_F(DxfRelease, RequestsThatCannotBeMetAreUnsupported) {
  Write(target_, "older target");
  // DWG output (there is no DWG writer), codes of no release.
  EXPECT_EQ(Convert(14, source_, 0), CadConverterUnsupported);
  EXPECT_EQ(Convert(2000, source_, 0), CadConverterUnsupported);
  for (std::int32_t code : {0, 7, 15, 27, 2004, -1})
    EXPECT_EQ(Convert(code, source_), CadConverterUnsupported) << code;
  // Release 12 input cannot be raised to the handles of 13 and 14, but goes
  // on down to older releases.
  ASSERT_EQ(VersionConvert({}, {}, source_.c_str(), 12, 1, (dir_ / "r12.dxf").c_str()),
            CadConvertDone);
  const fs::path r12 = dir_ / "r12.dxf";
  EXPECT_EQ(Convert(14, r12), CadConverterUnsupported);
  EXPECT_EQ(Convert(13, r12), CadConverterUnsupported);
  EXPECT_EQ(Read(target_), "older target");
  EXPECT_EQ(Convert(10, r12), CadConvertDone);
  EXPECT_EQ(HeaderValue(PairsOf(Read(target_)), "$ACADVER"), "AC1006");
}

TEST_F(DxfRelease, TextOfLaterReleasesIsWrittenInTheSingleByteCodePage) {
  const std::string utf8 =
      "  0\nSECTION\n  2\nHEADER\n  9\n$ACADVER\n  1\nAC1024\n  0\nENDSEC\n"
      "  0\nSECTION\n  2\nENTITIES\n  0\nTEXT\n  8\n0\n 10\n0\n 20\n0\n 40\n1\n"
      "  1\n\xC3\xA9t\xC3\xA9 \xE2\x82\xAC \xE4\xB8\xAD\n  0\nENDSEC\n  0\nEOF\n";
  std::string out;
  ASSERT_EQ(ConvertDxfRelease(utf8, 12, out), DxfReleaseStatus::Done);
  EXPECT_TRUE(HasPair(PairsOf(out), 1, "\xE9t\xE9 \x80 ?"));

  // Malformed sequences (an overlong NUL, a surrogate) are no characters:
  // their bytes stay as they are and never become a NUL in the file.
  const std::string malformed =
      "  0\nSECTION\n  2\nHEADER\n  9\n$ACADVER\n  1\nAC1024\n  0\nENDSEC\n"
      "  0\nSECTION\n  2\nENTITIES\n  0\nTEXT\n  8\n0\n 10\n0\n 20\n0\n 40\n1\n"
      "  1\na\xC0\x80"
      "b\xED\xA0\x80"
      "c\n  0\nENDSEC\n  0\nEOF\n";
  ASSERT_EQ(ConvertDxfRelease(malformed, 12, out), DxfReleaseStatus::Done);
  EXPECT_EQ(out.find('\0'), std::string::npos);
  EXPECT_TRUE(HasPair(PairsOf(out), 1,
                      "a\xC0\x80"
                      "b\xED\xA0\x80"
                      "c"));
}

}  // namespace
}  // namespace tvx::cadconverter
