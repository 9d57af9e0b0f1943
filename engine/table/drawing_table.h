// The handheld drawing table: the rows being built and the fixed rows at its
// head. The same typed rows go to the Palm database and to the side file.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/palmdb/drawing_record.h"

namespace tvx {

// A row of the table being built: the number fields as wide integers, so a
// value that leaves its field's range can be seen before it is stored, and
// the text field as text. Rows are made once, so building, sorting and
// writing a table allocates nothing per field.
struct BuiltRow {
  std::array<std::int64_t, DrawingColumnCount> Numbers{};  // the Text column's entry is unused
  std::string Text;

  std::int64_t& operator[](DrawingColumn column) { return Numbers[ColumnIndex(column)]; }
  std::int64_t operator[](DrawingColumn column) const { return Numbers[ColumnIndex(column)]; }
  // Kinds are only ever set from a RowKind, so the number always is one.
  RowKind Kind() const { return static_cast<RowKind>(Numbers[ColumnIndex(DrawingColumn::Kind)]); }
  void SetKind(RowKind kind) {
    Numbers[ColumnIndex(DrawingColumn::Kind)] = static_cast<std::uint8_t>(kind);
  }
};
using BuiltRows = std::vector<BuiltRow>;

// Fixed rows at the head of the table.
inline constexpr int ExtentsRow = 0;
inline constexpr int HeaderRow = 1;
inline constexpr int FirstDirectoryRow = 2;    // node n is row 2 + n
inline constexpr int DirectoryNodeCount = 21;  // nodes 0 to 20
inline constexpr int SpareDirectoryRow = 23;
inline constexpr int LastAreaRow = 24;    // names the last row of the drawing area
inline constexpr int FirstBlockRow = 25;  // first block definition row

// Tables of this many rows or more are not stored.
inline constexpr int MaxTableRows = 65500;

// Fixed markers written into rows.
inline constexpr std::uint16_t HeaderColourMarker = 250;  // row 1 and the notes row
inline constexpr std::uint16_t BlockLayerMarker = 150;    // block definitions and the notes row
inline constexpr std::uint16_t FullEllipseAngle = 36000;
inline constexpr std::uint16_t FirstRunNumber = 25;  // E of a polyline's first segment

// value x scale rounded to the nearest integer, halves to even. The scale
// (10 to 10000) is chosen per table and kept in row 0's Layer cell.
// Saturates at the 64-bit range; NaN gives 0.
std::int64_t ScaleToTable(long double value, std::uint32_t scale);

// 1 to 4 unchanged, every other code 0.
std::uint16_t LineTypeCode(std::uint8_t code);

// A built row as the database and the side file store it: each number
// clamped to its field's range, as the database writer has always clamped.
DrawingRow ClampedDrawingRow(const BuiltRow& row);

}  // namespace tvx
