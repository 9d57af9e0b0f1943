// The handheld drawing table: 14 columns per row, the row kinds, the fixed
// rows at its head. The same rows go to the Palm database and to the side
// file.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/palmdb/palmdb.h"

namespace tvx {

// Column order of a row (also the field order of the database records).
enum DrawingColumn : int {
  colTipo = 0,
  colX,
  colY,
  colH,
  colW,
  colZ,
  colE,
  colE2,
  colCor,
  colLayer,
  colBloco,
  colTexto,
  colEstilo,
  colEsp,
};
inline constexpr int DrawingColumnCount = 14;

// Field names and database field types of the 14 columns.
inline constexpr std::array<std::string_view, DrawingColumnCount> DrawingFieldNames = {
    "Tipo", "X", "Y", "H", "W", "Z", "E", "E2", "Cor", "Layer", "Bloco", "Texto", "Estilo", "Esp."};
inline constexpr std::array<std::uint16_t, DrawingColumnCount> DrawingFieldTypes = {
    ftUInt8,  ftInt32,  ftInt32,  ftInt32,  ftInt32,  ftInt32, ftUInt16,
    ftUInt16, ftUInt16, ftUInt16, ftUInt16, ftString, ftUInt8, ftUInt8};

// One row, typed as in the database records.
struct DrawingRow {
  std::uint8_t Tipo = 0;
  std::int32_t X = 0;
  std::int32_t Y = 0;
  std::int32_t H = 0;
  std::int32_t W = 0;
  std::int32_t Z = 0;
  std::uint16_t E = 0;
  std::uint16_t E2 = 0;
  std::uint16_t Cor = 0;
  std::uint16_t Layer = 0;
  std::uint16_t Bloco = 0;
  std::string Texto;
  std::uint8_t Estilo = 0;
  std::uint8_t Esp = 0;  // column "Esp."

  bool operator==(const DrawingRow&) const = default;
};

// A row of the table being built: the number cells as the integers their
// decimal text stands for, the text cell as text. Rows are made once, so
// building, sorting and writing a table allocates nothing per cell.
struct BuiltRow {
  std::array<std::int64_t, DrawingColumnCount> Numbers{};  // Numbers[colTexto] is unused
  std::string Texto;
};
using BuiltRows = std::vector<BuiltRow>;

// Row kinds (Tipo). Some numbers serve more than one kind of row.
inline constexpr std::uint8_t TipoHeader = 0;  // row 1
inline constexpr std::uint8_t TipoLayer = 1;
inline constexpr std::uint8_t TipoExtents = 2;  // row 0
inline constexpr std::uint8_t TipoSplit = 2;
inline constexpr std::uint8_t TipoFinal = 2;
inline constexpr std::uint8_t TipoBlock = 3;   // block definition
inline constexpr std::uint8_t TipoInsert = 3;  // insert in model space
inline constexpr std::uint8_t TipoText = 4;
inline constexpr std::uint8_t TipoLine = 5;  // also a straight polyline segment
inline constexpr std::uint8_t TipoEllipse = 6;
inline constexpr std::uint8_t TipoPoint = 7;
inline constexpr std::uint8_t TipoCircle = 8;
inline constexpr std::uint8_t TipoArc = 9;  // also a curved polyline segment
inline constexpr std::uint8_t TipoEnd = 10;
inline constexpr std::uint8_t TipoPointLike = 11;   // read, never written
inline constexpr std::uint8_t TipoRectangle = 12;   // one row, axis-parallel; read, never written
inline constexpr std::uint8_t TipoRectangle2 = 13;  // two rows
inline constexpr std::uint8_t TipoDimension = 14;   // three rows
inline constexpr std::uint8_t TipoDirectory = 200;  // rows 2 to 24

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
inline constexpr std::uint16_t HeaderCorMarker = 250;   // row 1 and the notes row
inline constexpr std::uint16_t BlockLayerMarker = 150;  // block definitions and the notes row
inline constexpr std::uint16_t FullEllipseAngle = 36000;
inline constexpr std::uint16_t FirstRunNumber = 25;  // E of a polyline's first segment

// value x scale rounded to the nearest integer, halves to even. The scale
// (10 to 10000) is chosen per table and kept in row 0's Layer cell.
// Saturates at the 64-bit range; NaN gives 0.
std::int64_t ScaleToTable(long double value, std::uint32_t scale);

// 1 to 4 unchanged, every other code 0.
std::uint16_t LineTypeCode(std::uint8_t code);

// The 14 text cells of a row, numbers as decimal text.
TextRows::value_type DrawingRowCells(const DrawingRow& row);

// The 14 text cells of a built row, numbers as decimal text.
TextRows::value_type TableRowCells(const BuiltRow& row);

// A built row as the database and the side file store it: each number
// clamped to its column's range, as ParseDrawingRow does with its text.
DrawingRow ClampedDrawingRow(const BuiltRow& row);

// Reads 14 text cells into a typed row the way the database writer encodes
// them: an empty numeric cell counts as -1, a value outside its column's
// range is clamped to it. False, with row untouched, when a numeric cell is
// not a decimal integer or cells are missing.
bool ParseDrawingRow(const TextRows::value_type& cells, DrawingRow& row);

}  // namespace tvx
