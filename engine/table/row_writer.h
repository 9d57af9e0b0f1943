// The one writer of table rows (`AddTableRow`) and the small cell helpers
// the table builder shares. Cells keep the meaning of their decimal text;
// the rows being built hold the numbers as integers.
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
  bool AddTableRow(std::string_view Tipo, int32_t Z, int32_t E, long double X, long double Y,
                   long double H, long double W, int32_t E2, int32_t Cor, int32_t Layer,
                   int32_t Bloco, std::string_view Texto, uint8_t LineType, int32_t Esp);

  // A coordinate or size column set from an 80-bit value in drawing units.
  void SetScaled(int32_t Row, int Column, long double Value);
  // A 32-bit column from a 64-bit value: flagged when it does not fit.
  void SetCoordinate(int32_t Row, int Column, int64_t Value);

  void ProcessMessages() const {
    if (Pump)
      Pump();
  }
  void StepHook(std::string_view Name) const {
    if (OnStep)
      OnStep(Name);
  }
};

// Cell helpers: numbers read back from decimal text (0 when the cell holds
// no integer), numbers written as decimal text.
int64_t CellNumber(const TextRows::value_type& Row, int Column);
int64_t CellNumber(const TextRows& Rows, int32_t Row, int Column);
void SetCell(TextRows& Rows, int32_t Row, int Column, int64_t Value);
void SetCell(TextRows& Rows, int32_t Row, int Column, std::string_view Text);
std::string NumberText(int64_t Value);

// The same on the rows being built; rows or columns outside the table read
// 0 and take nothing. The text cell reads as the number its text says.
int64_t CellNumber(const BuiltRows& Rows, int32_t Row, int Column);
void SetCell(BuiltRows& Rows, int32_t Row, int Column, int64_t Value);
void SetCell(BuiltRows& Rows, int32_t Row, int Column, std::string_view Text);

// Rounded to the nearest integer (halves to even) and fitted to 32 bits;
// NaN gives 0. Used wherever a computed value becomes an integer cell.
int32_t RoundToInt32(long double Value);

}  // namespace tvx
