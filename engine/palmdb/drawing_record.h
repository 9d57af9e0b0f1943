// The record of a handheld drawing table: 14 typed fields in a fixed order,
// the row kinds its first field names, and the codec between a typed row and
// the bytes of a Palm database record. Only the text field is text.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "engine/palmdb/palmdb.h"

namespace tvx {

// What a row stands for (its first field). Some numbers serve more than one
// kind of row; a received table may hold any other number too.
enum class RowKind : std::uint8_t {
  Header = 0,  // row 1
  Layer = 1,
  Extents = 2,  // row 0
  Split = 2,
  Final = 2,
  Block = 3,   // block definition
  Insert = 3,  // insert in model space
  Text = 4,
  Line = 5,  // also a straight polyline segment
  Ellipse = 6,
  Point = 7,
  Circle = 8,
  Arc = 9,  // also a curved polyline segment
  End = 10,
  PointLike = 11,   // read, never written
  Rectangle = 12,   // one row, axis-parallel; read, never written
  Rectangle2 = 13,  // two rows
  Dimension = 14,   // three rows
  Directory = 200,  // rows 2 to 24
};

// Field order of a record.
enum class DrawingColumn : int {
  Kind = 0,
  X,
  Y,
  H,
  W,
  Z,
  E,
  E2,
  Colour,
  Layer,
  Block,
  Text,
  Style,
  Width,
};
inline constexpr int DrawingColumnCount = 14;

constexpr std::size_t ColumnIndex(DrawingColumn column) {
  return static_cast<std::size_t>(column);
}

// Field names and field types of the 14 columns, as the database and its
// definition file carry them.
inline constexpr std::array<std::string_view, DrawingColumnCount> DrawingFieldNames = {
    "Tipo", "X", "Y", "H", "W", "Z", "E", "E2", "Cor", "Layer", "Bloco", "Texto", "Estilo", "Esp."};
inline constexpr std::array<std::uint16_t, DrawingColumnCount> DrawingFieldTypes = {
    ftUInt8,  ftInt32,  ftInt32,  ftInt32,  ftInt32,  ftInt32, ftUInt16,
    ftUInt16, ftUInt16, ftUInt16, ftUInt16, ftString, ftUInt8, ftUInt8};

// One row, each field typed as the record stores it.
struct DrawingRow {
  RowKind Kind = RowKind::Header;
  std::int32_t X = 0;
  std::int32_t Y = 0;
  std::int32_t H = 0;
  std::int32_t W = 0;
  std::int32_t Z = 0;
  std::uint16_t E = 0;
  std::uint16_t E2 = 0;
  std::uint16_t Colour = 0;
  std::uint16_t Layer = 0;
  std::uint16_t Block = 0;
  std::string Text;
  std::uint8_t Style = 0;
  std::uint8_t Width = 0;  // field "Esp."

  bool operator==(const DrawingRow&) const = default;
};
using DrawingRows = std::vector<DrawingRow>;

// A numeric field as a wide integer (the text field reads 0).
std::int64_t FieldNumber(const DrawingRow& row, DrawingColumn column);

// Bytes of a record whose text field holds text: the field ends at the
// text's first NUL, the numbers take the same bytes in every record.
std::size_t DrawingRecordSize(std::string_view text);
// Appends the row's record to out, numbers big-endian.
void AppendDrawingRecord(const DrawingRow& row, std::string& out);
// One record's bytes to a row; false, with row untouched, when the bytes end
// inside a field. Bytes after the last field are ignored.
bool DecodeDrawingRecord(std::string_view bytes, DrawingRow& row);

// Every record of a drawing table database: Ok with rows replaced, or the
// status of the first fault with rows left empty.
PdbStatus ReadDrawingDatabase(const std::filesystem::path& fileName, DrawingRows& rows);

}  // namespace tvx
