// Shared by the tests of the DXF writer and of the older-release rewriting:
// a drawing with every kind the writer knows, the template it is written
// with, and the pairs of a written file as the engine's pair reader sees them.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/dxf/dxf_pairs.h"
#include "engine/model/geometry.h"
#include "engine/model/model.h"

namespace tvx::testing_writer {

inline const std::filesystem::path kTemplate =
    std::filesystem::path(TVX_SOURCE_DIR) / "resources" / "template" / "fontef.dxf";

inline std::vector<std::pair<int32_t, std::string>> PairsOf(std::string_view Text) {
  std::vector<std::pair<int32_t, std::string>> Out;
  DxfPairReader R(Text);
  PairResult Res;
  while ((Res = R.Next()) == PairResult::Ok)
    Out.emplace_back(R.Code(), std::string(R.Value()));
  EXPECT_EQ(Res, PairResult::End);
  return Out;
}

// A drawing with every kind the writer knows.
inline void SampleModel(DrawingModel& M) {
  M.Clear();
  M.AddLayer("0", 7, true, true, 0);
  M.AddLayer("Walls|Doors", 1, true, true, 0);
  M.AddLayer("OFF", 3, false, true, 0);
  M.AddLayer("defpoints", 7, true, true, 0);
  M.AddBlock("");
  const int32_t Door = M.AddBlock("DOOR");
  M.AddLine(0, 1, 0, 0, 0, 1, 0, 0, 256, 0, Door);
  M.AddArc(0, 0, 0, 0, 1, 0, kPi / 2, 0, Door);

  M.AddLine(0, 1, 0, 0, 0, 100, 50, 0, 1, 1, 0);
  std::vector<PolylineVertex> V(3);
  V[0] = {10, 10, 0};
  V[1] = {30, 10, 1};
  V[2] = {30, 30, 0};
  M.AddPolyline(V, 2.5, 0, 2, 0, 0, false);
  M.AddPoint(1, 3, 95, 95, 0, 0, 0);
  M.AddCircle(0, 0, 80, 20, 4, 0, 0);
  M.AddArc(0, 5, 50, 20, 5, 0, 3 * kPi / 4, 0, 0);
  InlineFont Font;
  Font.FontName = "txt";
  M.AddText("Twelve chars", Font, 5, 90, 2.5, 30, 7, 0, 0);
  M.AddText("a{b}c\\d\r\nnext", Font, 5, 80, 1, 0, 7, 0, 0);
  M.AddEllipse(0, 4, 20, 70, 8, 4, 0, 1, 1, 0, 0);
  M.AddRectangle(0, 0, 0, 0, 0, 4, 3, 0, 4, 3, 0, 6, 0, 0);
  M.AddDimension("5.0000", "", 1e18L, 0, 0, 0, 0, 1, 0, 0, 1, -5, 0, 0, -5, 0, 0.25, 0.15, 1, 2, 3,
                 0, 0, 0);
  M.AddInsert(0, Door + 1, 60, 80, 0, 1, 1, 1, 0, 1, 0);
  M.Xmin = 0;
  M.Ymin = -5;
  M.Xmax = 100;
  M.Ymax = 95;
}

}  // namespace tvx::testing_writer
