// Loading a handheld drawing table back into the drawing model: the table
// comes from its side file when a sound one exists, else from the Palm
// database, and its rows are decoded into layers, blocks and entities.
//
// Received tables are outside input: every row index, block number and
// range is checked, rows that point nowhere are skipped, and a table whose
// scale is not 10, 100, 1000 or 10000 is refused.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "engine/model/model.h"
#include "engine/palmdb/drawing_record.h"

namespace tvx {

// Whether a table was loaded.
enum class LoadStatus { Ok, Failed };

// One row as the decoder sees it. Coordinates are divided by the table
// scale; W stays an angle for arcs.
struct DecodedRow {
  RowKind Kind = RowKind::Header;
  float X = 0, Y = 0, H = 0, W = 0;
  float Z = 0, E = 0, E2 = 0;
  int32_t Colour = 0;
  int32_t Layer = 0;
  int32_t Block = 0;
  std::string Text;
  int32_t Style = 0;
  int32_t Width = 0;
};

struct TablePoint {
  long double X = 0;
  long double Y = 0;
};

// GeometryPrecision (engine/model/geometry.h) is the precision of the
// decoder's geometry: the desktop rounds distances, end points and angles to
// 32-bit floats; the simulator keeps them in 80 bits. The load sets the
// model's Precision to it.

// Colour field to an AutoCAD colour: by layer (65535) gives 256, by block
// (65534) gives 0, palette indexes go through the palette map.
int32_t ColourOfCell(int64_t Colour);

// 1 to 4 unchanged, every other code 0.
uint8_t LineTypeOfCode(int64_t Code);

// Decodes row RowIndex with the given scale; false when the row does not
// exist or the scale is 0.
bool DecodeTableRow(int32_t RowIndex, const DrawingRows& Rows, uint32_t Scale, DecodedRow& Row);

// The two end points of an arc (angles in degrees).
void ArcEndPoints(TablePoint Centre, long double Radius, long double StartDeg, long double EndDeg,
                  TablePoint& A, TablePoint& B,
                  GeometryPrecision Geometry = GeometryPrecision::Single);

// One curved polyline segment entered from P: the vertex (the arc end
// nearer P), its bulge, and P moved to the other end.
void ArcToBulge(TablePoint& P, TablePoint Centre, long double Radius, long double StartDeg,
                long double EndDeg, TablePoint& Vertex, float& Bulge,
                GeometryPrecision Geometry = GeometryPrecision::Single);

// True when Scale is one the conversion chooses.
bool IsTableScale(int64_t Scale);

// Structural check of a whole table: enough rows for the fixed head, a
// valid scale, exactly one end row and it is the last one, the header's end
// row index naming it. A side file that fails this is not used.
bool TableLooksWhole(const DrawingRows& Rows);

// Decodes a table already in memory into Model (emptied first). Ok, or
// Failed when the table is refused.
LoadStatus LoadTableRows(const DrawingRows& Rows, DrawingModel& Model,
                         GeometryPrecision Geometry = GeometryPrecision::Single);

// Reads the table of PdbFile (its side file in SideFileFolder first, when
// it is whole, else the database) and loads it into Model. On failure to
// read either, the model keeps its previous content.
LoadStatus LoadHandheldDrawing(const std::filesystem::path& PdbFile,
                               std::string_view SideFileFolder, DrawingModel& Model,
                               GeometryPrecision Geometry = GeometryPrecision::Single);

}  // namespace tvx
