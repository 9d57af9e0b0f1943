// Drawing to handheld table: reads one DXF file into the drawing model,
// builds the handheld drawing table (header and directory rows, block,
// layer and model-space rows, quadrant index, split) and stores it as a
// Palm database and a side file.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/model/model.h"
#include "engine/table/conversion_context.h"
#include "engine/table/row_writer.h"

namespace tvx {

// Results of a conversion. Anything but Ok means no table was stored: no
// database file and no side file were written.
enum class ConvertStatus {
  Ok,
  NoDrawing,     // unreadable DXF, or no block at all
  NotOptimised,  // the quadrant index was not asked for
  TooLarge,      // too many rows (message::kTableTooLarge)
  WriteFailed,   // the database could not be written
  // Coordinates beyond the 32-bit table units that leaving out the entities
  // that cannot be stored did not bring back into range.
  OutOfRange,
  Failed,  // the conversion stopped on an internal error (ConvertResult::Failure says which)
};

// The fixed parameters every conversion uses: rows per quadrant split and the
// largest block kept as block rows.
inline constexpr int32_t kSplitSize = 5740;
inline constexpr int32_t kBlockRowLimit = 500;

// Row estimates above this refuse the drawing before any row is written.
inline constexpr int32_t RowEstimateLimit = 65000;

struct ConvertResult {
  ConvertStatus Status = ConvertStatus::Ok;
  int32_t MessageId = 0;    // text the caller shows, 0 for none
  int32_t RowCount = 0;     // rows of the stored table
  int32_t LeftOut = 0;      // entities left out: beyond the table's range at any scale
  uint32_t TableScale = 0;  // coordinate scale of the table built
  std::string Failure;      // what stopped a Failed conversion
};

struct ConvertHooks {
  TablePump Pump;                                // once per entity and indexed row
  std::function<void(std::string_view)> OnStep;  // named steps, in call order
};

// One entry per block: where its entity rows lie. Relative entries count
// from the first block entity row (row 0's E2), the others are absolute.
struct BlockDirectoryEntry {
  int32_t FirstRow = 0;
  int32_t LastRow = 0;
  int32_t BlockNumber = 0;
  int32_t Relative = 0;
};
using BlockDirectory = std::vector<BlockDirectoryEntry>;

// Directory from the rows each block really got: RowCounts[b] rows starting
// at relative row Starts[b] (entry 0, model space, stays zero). Blocks whose
// rows end within BlockRowLimit stay relative; from the first block that
// passes it on, every block is addressed absolutely (FirstBlockEntityRow
// added). BlockRowsEnd: the relative end of the relative blocks.
BlockDirectory BuildBlockDirectory(const std::vector<int32_t>& Starts,
                                   const std::vector<int32_t>& RowCounts, int32_t BlockRowLimit,
                                   int32_t FirstBlockEntityRow, int32_t& BlockRowsEnd);

// Power of ten from 10 to 10000 that brings the largest extent towards 2e8.
uint32_t ChooseTableScale(long double Xmin, long double Xmax, long double Ymin, long double Ymax);

struct TableOptions {
  bool AllLayers = false;
  int32_t SplitSize = 5740;
  int32_t BlockRowLimit = 500;
  std::string DrawingName;
};

// Builds the whole table of a loaded, normalised model into Rows (which is
// replaced) and tells the scale chosen. Status Ok, NoDrawing (no block),
// TooLarge or OutOfRange; Rows holds the table only for Ok. The model's layer list may grow; the
// model is not cleared. A table whose cells would leave the 32-bit range at the chosen scale is
// built again at the next coarser scale; at the coarsest, the entities that
// cannot be stored are removed from the model and counted in LeftOut (with
// message::kEntitiesLeftOut to show).
ConvertResult BuildTableFromModel(DrawingModel& Model, const TableOptions& Options, BuiltRows& Rows,
                                  const ConvertHooks& Hooks = {});
// The same table as it is stored: each number clamped to its field.
ConvertResult BuildTableFromModel(DrawingModel& Model, const TableOptions& Options,
                                  DrawingRows& Rows, const ConvertHooks& Hooks = {});

// The conversion the desktop runs for one drawing: Context's model and rows
// are used and left empty, its units set by the read, its progress counted.
// DatabaseName is the name inside the database and the side file's base
// name (in Context.SideFileFolder). FileKind is not used. The caller shows
// MessageId when it is not 0.
ConvertResult ConvertDxfToPdb(ConversionContext& Context, bool LayersOnly, bool Optimise,
                              int32_t SplitSize, int32_t BlockRowLimit, const std::string& DxfPath,
                              const std::string& DrawingName,
                              const std::filesystem::path& TablePath,
                              const std::string& DatabaseName, int32_t FileKind,
                              const ConvertHooks& Hooks = {});

}  // namespace tvx
