// Quadrant index of the model-space rows: every object goes into the
// smallest cell of a three-level grid over the drawing's extents that holds
// its whole box; the rows are sorted by level, cell and writing order, and
// directory rows 2 to 22 record where each cell's rows lie.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "engine/table/row_writer.h"

namespace tvx {

// One entry per model-space row.
struct QuadrantLevel {
  int32_t Level = 0;      // 0, 1 or 2
  int32_t Cell = 0;       // cell number within the level
  int32_t Ordinal = 0;    // entry position of the object's first row
  int32_t Suffix = 0;     // position of the row within its object
  bool Lettered = false;  // a single row or a rectangle or dimension ("AAA", "BBB", "CCC")

  // "cc-oooooo" and the suffix ("AAA".., or "000", "001", .. for a run).
  std::string Key() const;
};

// Sort order of the entries: level, cell, object, row within the object,
// compared as numbers so long polyline runs keep their order.
bool QuadrantEntryBefore(const QuadrantLevel& A, const QuadrantLevel& B);

struct QuadrantBox {
  long double MinX = std::numeric_limits<long double>::infinity();
  long double MinY = std::numeric_limits<long double>::infinity();
  long double MaxX = -std::numeric_limits<long double>::infinity();
  long double MaxY = -std::numeric_limits<long double>::infinity();
  void Grow(long double X, long double Y) {
    if (std::isnan(X) || std::isnan(Y))
      return;
    MinX = std::min(MinX, X);
    MinY = std::min(MinY, Y);
    MaxX = std::max(MaxX, X);
    MaxY = std::max(MaxY, Y);
  }
  bool Empty() const { return !(MinX <= MaxX && MinY <= MaxY); }
};

struct QuadrantCell {
  int32_t Level = 0;
  int32_t Cell = 0;
};

// Level and cell of a box given relative to the grid origin. Cells are
// clamped to the grid, so objects reaching outside the extents still land
// in a cell; a grid of zero width or height puts everything in its first
// column or row.
QuadrantCell QuadrantOf(long double W0, long double H0, const QuadrantBox& Box);

// Box of the object that starts at row Row (rows before End), relative to
// the origin; the number of rows the object takes.
int32_t ObjectBox(const BuiltRows& Rows, int32_t Row, int32_t End, long double OriginX,
                  long double OriginY, QuadrantBox& Box);

// Sorts the model-space rows (FirstModelRow to the writer's NextRow - 1)
// into quadrant order and fills directory rows 2 to 22.
void BuildQuadrants(TableWriter& Table, int32_t SplitSize, int32_t FirstModelRow);

// Moves the rows from First on (all 14 cells) and the entries into key order.
void SortQuadrantRows(BuiltRows& Rows, int32_t First, std::vector<QuadrantLevel>& Entries);

// Directory rows 2 to 22 from the sorted entries; with more rows than the
// split size, the split row is counted in the node that follows the last
// whole level before it.
void WriteQuadrantDirectory(BuiltRows& Rows, const std::vector<QuadrantLevel>& Entries,
                            int32_t SplitSize, int32_t FirstModelRow);

// After the split step: each row of a node gets the node's number, and
// empty nodes (and row 23) get the index after the rows before them.
void WriteQuadrantNumbers(TableWriter& Table, int32_t FirstModelRow);

}  // namespace tvx
