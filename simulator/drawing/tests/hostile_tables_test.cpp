// Damaged handheld tables, named and random, loaded with the simulator's
// geometry and drawn at zoom extents and deep inside: no crash, no hang, and
// nothing handed to the canvas off the image.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "engine/table/drawing_table.h"
#include "engine/table/load_table.h"
#include "engine/table/side_file.h"
#include "recording_surface.h"
#include "sim_test_files.h"
#include "simulator/drawing/traversal.h"

namespace tvx::sim {
namespace {

using test::RecordedCall;
using test::RecordingSurface;

// Reads a fixture's side file into rows. A read failure is recorded as a test failure, but
// whatever rows were read are still returned.
DrawingRows FixtureRows(const char* Name) {
  DrawingRows Rows;
  EXPECT_EQ(ReadSideRecords(test::FixturePath(Name).string(), Rows), SideFileStatus::Ok);
  return Rows;
}

// A field set to a value as the record would carry it: cut to the field's
// width, as any bytes a received table holds.
void SetField(DrawingRow& Row, DrawingColumn Column, int64_t Value) {
  // Each numeric column is cast to its own width, so large values wrap as the record's bytes
  // would: 65536 in a uint16_t column becomes 0, and 4294967295 in an int32_t column becomes -1.
  // Text gets the value's decimal form.
  switch (Column) {
    case DrawingColumn::Kind:
      // Kind goes through uint8_t first, so any value becomes a RowKind in 0..255, including
      // values no enumerator names.
      Row.Kind = static_cast<RowKind>(static_cast<uint8_t>(Value));
      break;
    case DrawingColumn::X:
      Row.X = static_cast<int32_t>(Value);
      break;
    case DrawingColumn::Y:
      Row.Y = static_cast<int32_t>(Value);
      break;
    case DrawingColumn::H:
      Row.H = static_cast<int32_t>(Value);
      break;
    case DrawingColumn::W:
      Row.W = static_cast<int32_t>(Value);
      break;
    case DrawingColumn::Z:
      Row.Z = static_cast<int32_t>(Value);
      break;
    case DrawingColumn::E:
      Row.E = static_cast<uint16_t>(Value);
      break;
    case DrawingColumn::E2:
      Row.E2 = static_cast<uint16_t>(Value);
      break;
    case DrawingColumn::Colour:
      Row.Colour = static_cast<uint16_t>(Value);
      break;
    case DrawingColumn::Layer:
      Row.Layer = static_cast<uint16_t>(Value);
      break;
    case DrawingColumn::Block:
      Row.Block = static_cast<uint16_t>(Value);
      break;
    case DrawingColumn::Text:
      Row.Text = std::to_string(Value);
      break;
    case DrawingColumn::Style:
      Row.Style = static_cast<uint8_t>(Value);
      break;
    case DrawingColumn::Width:
      Row.Width = static_cast<uint8_t>(Value);
      break;
  }
}

// Loads and draws a table three times: fitted, zoomed in far off-centre,
// and zoomed in again with the drag.
void LoadAndDraw(const DrawingRows& Rows) {
  // Loads with extended precision and draws on a 320 by 480 recording canvas whose device size
  // matches it.
  DrawingModel M;
  LoadTableRows(Rows, M, GeometryPrecision::Extended);
  RecordingSurface S(320, 480);
  DisplayWindow G;
  G.SetDeviceWidth(320);
  G.SetDeviceHeight(480);
  G.UpdateScale();
  G.Canvas = &S;
  // Each redraw must stay under two million calls, which bounds any runaway loop. Every MoveTo and
  // LineTo must fall within two pixels of the image. An ASSERT inside the lambda returns only from
  // the lambda, so the later redraws still run.
  const auto Redraw = [&] {
    S.Calls.clear();
    RedrawAll(M, G);
    ASSERT_LT(S.Calls.size(), 2'000'000u);
    for (const RecordedCall& C : S.Calls)
      if (C.Op == "MoveTo" || C.Op == "LineTo") {
        ASSERT_GE(C.Args[0], -2);
        ASSERT_LE(C.Args[0], 322);
        ASSERT_GE(C.Args[1], -2);
        ASSERT_LE(C.Args[1], 482);
      }
  };
  FitModel(G, M);
  Redraw();
  // Shrinks the window to a ten-thousandth of its size from the lower-left corner, so the view is
  // far off-centre. A refused window simply leaves the fitted one.
  G.SetWindow(G.Xmin(), G.Ymin(), G.Xmin() + (G.Xmax() - G.Xmin()) / 1e4f,
              G.Ymin() + (G.Ymax() - G.Ymin()) / 1e4f);
  Redraw();
  // Dragging 300 pixels upward zooms in further.
  G.ZoomByDrag(0, 400, 0, 100);
  Redraw();
}

TEST(HostileTables, NamedDamages) {
  const DrawingRows Sound = FixtureRows("mixed.dxf.csx");
  // Keeps the copied rows long enough for the indexing at FirstBlockRow.
  ASSERT_GT(Sound.size(), static_cast<std::size_t>(FirstBlockRow));
  const struct {
    const char* Name;
    int Row;
    DrawingColumn Column;
    int64_t Value;
  } Cases[] = {
      {"scale 0", 0, DrawingColumn::Layer, 0},
      {"scale 5", 0, DrawingColumn::Layer, 5},
      {"first entity row past the table", 0, DrawingColumn::E2, 65000},
      {"model range past the table", LastAreaRow, DrawingColumn::E2, 60000},
      {"first drawing row past the table", FirstDirectoryRow, DrawingColumn::E, 65000},
      {"layer count beyond the header", HeaderRow, DrawingColumn::Width, 255},
      {"a coordinate at the end of its range", FirstBlockRow, DrawingColumn::X, 2147483647},
  };
  // Each case damages one field of one row in a fresh copy of the sound fixture. The final call
  // loads an empty table.
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    DrawingRows Rows = Sound;
    SetField(Rows[static_cast<std::size_t>(C.Row)], C.Column, C.Value);
    LoadAndDraw(Rows);
  }
  LoadAndDraw({});
}

// Cells of entity rows set to extreme values, rows dropped or repeated.
TEST(HostileTables, RandomlyDamagedTables) {
  const int64_t Values[] = {0,     -1,    1,     6,          25,          255,        256,
                            65534, 65535, 65536, 2147483647, -2147483648, 4294967295, 1000000000};
  for (const char* Fixture : {"mixed.dxf.csx", "blocks.dxf.csx"}) {
    const DrawingRows Sound = FixtureRows(Fixture);
    // Fixed seeds for std::mt19937 make every damaged table reproducible, and the trace names the
    // fixture and seed.
    for (uint32_t Seed = 1; Seed <= 60; ++Seed) {
      SCOPED_TRACE(std::string(Fixture) + " seed " + std::to_string(Seed));
      std::mt19937 Rng(Seed);
      DrawingRows Rows = Sound;
      // Pick(N) draws uniformly from 0..N-1, so it needs N of at least 1.
      const auto Pick = [&](std::size_t N) {
        return std::uniform_int_distribution<std::size_t>(0, N - 1)(Rng);
      };
      const int Damages = 1 + static_cast<int>(Pick(12));
      for (int D = 0; D < Damages; ++D) {
        const std::size_t R = Pick(Rows.size());
        // Of the six outcomes, one removes row R and one inserts a copy of a random row before R.
        // One writes a random 32-bit value to a random column. The other three write one of the
        // edge values above, so edge values make up half the cell damages.
        switch (Pick(6)) {
          case 0:
            Rows.erase(Rows.begin() + static_cast<std::ptrdiff_t>(R));
            break;
          case 1:
            Rows.insert(Rows.begin() + static_cast<std::ptrdiff_t>(R), Rows[Pick(Rows.size())]);
            break;
          case 2:
            SetField(Rows[R], static_cast<DrawingColumn>(Pick(DrawingColumnCount)),
                     static_cast<int32_t>(Rng()));
            break;
          default:
            SetField(Rows[R], static_cast<DrawingColumn>(Pick(DrawingColumnCount)),
                     Values[Pick(std::size(Values))]);
        }
        // Stops once every row is gone, since Pick(Rows.size()) would then have no valid range.
        if (Rows.empty())
          break;
      }
      LoadAndDraw(Rows);
    }
  }
}

}  // namespace
}  // namespace tvx::sim
