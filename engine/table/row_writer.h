// The one writer of table rows (`AddTableRow`) and the small field helpers
// the table builder shares. The rows being built hold the numbers as wide
// integers and the text field as text.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "engine/table/drawing_table.h"

namespace tvx {

// Called once per entity or indexed row so the user interface can process
// its events; the caller throttles it.
using TablePump = std::function<void()>;

// State of one table being built. Appends stop at `Capacity` rows: a table
// that would reach it can never be stored, and `Overflow` tells the builder
// to refuse it. Coordinates that do not fit the 32-bit columns set
// `OutOfRange`: such a drawing cannot be represented in table units.
class TableWriter {
 public:
  explicit TableWriter(BuiltRows& Rows, int32_t Capacity = MaxTableRows);

  BuiltRows& Rows;
  int32_t NextRow = 0;
  int32_t Capacity;
  bool AllLayers = true;
  bool Overflow = false;
  bool OutOfRange = false;
  // Coordinate scale of this table (10 to 10000 once chosen).
  uint32_t Scale = 1;
  TablePump Pump;
  // Named steps of a conversion, in call order; the place for progress or timing.
  std::function<void(std::string_view)> OnStep;

  // Writes row NextRow (cells scaled by kind as the table layout wants) and
  // advances NextRow; false, with nothing written, when the table is full.
  bool AddTableRow(RowKind Kind, int32_t Z, int32_t E, long double X, long double Y, long double H,
                   long double W, int32_t E2, int32_t Colour, int32_t Layer, int32_t Block,
                   std::string_view Text, uint8_t LineType, int32_t Width);

  // A coordinate or size column set from an 80-bit value in drawing units.
  void SetScaled(int32_t Row, DrawingColumn Column, long double Value);
  // A 32-bit column from a 64-bit value: flagged when it does not fit.
  void SetCoordinate(int32_t Row, DrawingColumn Column, int64_t Value);

  void ProcessMessages() const {
    if (Pump)
      Pump();
  }
  void StepHook(std::string_view Name) const {
    if (OnStep)
      OnStep(Name);
  }

 private:
  // The same on a row already in hand.
  void StoreScaled(BuiltRow& Row, DrawingColumn Column, long double Value);
  void StoreCoordinate(BuiltRow& Row, DrawingColumn Column, int64_t Value);
};

// Decimal text of a number, for the text field and the quadrant keys.
std::string NumberText(int64_t Value);

// A number field of the rows being built; rows outside the table and the
// text field read 0 and take nothing.
// Inline: the table builder reads cells in its innermost loops.
inline int64_t CellNumber(const BuiltRows& Rows, int32_t Row, DrawingColumn Column) {
  if (Row < 0 || static_cast<std::size_t>(Row) >= Rows.size() || Column == DrawingColumn::Text)
    return 0;
  return Rows[static_cast<std::size_t>(Row)][Column];
}
void SetCell(BuiltRows& Rows, int32_t Row, DrawingColumn Column, int64_t Value);
// The kind of a row being built; rows outside the table read as kind 0.
inline RowKind KindOf(const BuiltRows& Rows, int32_t Row) {
  if (Row < 0 || static_cast<std::size_t>(Row) >= Rows.size())
    return RowKind::Header;
  return Rows[static_cast<std::size_t>(Row)].Kind();
}
// The text field of a row being built; rows outside the table take nothing.
void SetText(BuiltRows& Rows, int32_t Row, std::string_view Text);

// Rounded to the nearest integer (halves to even) and fitted to 32 bits;
// NaN gives 0. Used wherever a computed value becomes an integer cell.
int32_t RoundToInt32(long double Value);

}  // namespace tvx
