// What one conversion of a drawing into a handheld table owns: the drawing
// model it reads into, the rows it builds, the unit table, where the side
// file goes and how far the work has come. Two conversions with two
// contexts share nothing, so they may run on two threads at once.
#pragma once

#include <cstdint>
#include <string>

#include "engine/cad_converter.h"
#include "engine/dxf/dxf_reader.h"
#include "engine/model/model.h"
#include "engine/model/units.h"
#include "engine/palmdb/palmdb.h"
#include "engine/table/drawing_table.h"

namespace tvx {

// The counters a gauge reads, from another thread if need be: the CAD
// converter's work on a DWG, the drawing's reading, then the rows written.
struct ConversionProgress {
  CadConvertProgress Cad;
  DxfReadProgress Read;
  PdbWriteProgress Write;

  // Every counter back to 0, for the next file of a run.
  void Reset();
};

struct ConversionContext {
  // Read into, built from and emptied again by every conversion; the
  // desktop also loads received tables into it to write them as DXF.
  DrawingModel Model;
  // The rows of the table being built; left empty after a conversion.
  BuiltRows Rows;
  // Entries 17, 41 and 55 are set by every DXF read and kept, so a DXF
  // written later rounds its angles as the last read did.
  UnitEntries Units = DesktopUnitTable();
  // The length unit a conversion reads in: 1, lengths unscaled.
  int32_t LengthUnitOverride = 1;
  // The HotSync user's folder of side files; empty: no side file.
  std::string SideFileFolder;
  // Coordinate scale of the last table built (0 before any).
  uint32_t TableScale = 0;
  ConversionProgress Progress;
};

}  // namespace tvx
