#include "engine/table/convert_dxf_to_pdb.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <new>

#include "engine/dxf/dxf_pairs.h"
#include "engine/dxf/dxf_reader.h"
#include "engine/language.h"
#include "engine/message_numbers.h"
#include "engine/model/colours.h"
#include "engine/model/geometry.h"
#include "engine/model/normalize.h"
#include "engine/model/units.h"
#include "engine/palmdb/palmdb.h"
#include "engine/table/drawing_table.h"
#include "engine/table/quadrant_index.h"
#include "engine/table/row_emitters.h"
#include "engine/table/side_file.h"
#include "engine/table/table_files.h"
#include "engine/table/unstorable.h"

namespace tvx {

namespace {

constexpr long double kInf = std::numeric_limits<long double>::infinity();
constexpr long double kInt32Max = static_cast<long double>(std::numeric_limits<int32_t>::max());

ConvertResult Refused(ConvertStatus Status, int32_t MessageId = 0) {
  ConvertResult result;
  result.Status = Status;
  result.MessageId = MessageId;
  return result;
}

// A box that no entity widened counts as the origin.
long double Finite(long double V) {
  return std::isfinite(V) ? V : 0;
}

struct TableBuild {
  DrawingModel& Model;
  TableWriter& Table;
  const TableOptions& Options;
  int32_t FirstModelRow = 0;
  int32_t SplitRowIndex = 0;
  int32_t BlockRowsEnd = 1;
  bool Split = false;
  BlockDirectory Directory;
};

void AddZeroRow(TableWriter& Table, RowKind Kind) {
  Table.AddTableRow(Kind, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, "", 0, 0);
}

bool IsReferencedBlock(const DrawingModel& Model, int32_t Block) {
  return Block >= 1 && Model.IsBlock(Block);
}

// Block definition rows, then every block's entity rows; the directory is
// made from the rows each block really got, and the definition rows are
// completed from it.
void WriteBlockRows(TableBuild& B) {
  TableWriter& t = B.Table;
  const int32_t blockCount = static_cast<int32_t>(B.Model.Blocks.size());
  std::vector<int32_t> definitionRow(static_cast<std::size_t>(blockCount), -1);
  for (int32_t b = 1; b < blockCount; ++b) {
    const BlockRecord& block = B.Model.Blocks[static_cast<std::size_t>(b)];
    if (block.Index != b)
      continue;
    long double minX = kInf, minY = kInf, maxX = -kInf, maxY = -kInf;
    B.Model.BlockExtents(true, b, minX, minY, maxX, maxY);
    definitionRow[static_cast<std::size_t>(b)] = t.NextRow;
    const long double scale = t.Scale;
    t.AddTableRow(RowKind::Block, 0, 0, -Finite(minX), -Finite(minY), block.Width * scale,
                  block.Height * scale, 0, b, BlockLayerMarker, b, block.Name, 0, 0);
  }
  const int32_t firstEntityRow = t.NextRow;
  SetCell(t.Rows, ExtentsRow, DrawingColumn::E2, firstEntityRow);

  std::vector<int32_t> starts(static_cast<std::size_t>(blockCount), 0);
  std::vector<int32_t> counts(static_cast<std::size_t>(blockCount), 0);
  for (int32_t b = 1; b < blockCount && !t.Overflow; ++b) {
    const int32_t start = t.NextRow;
    ConvertBlockEntities(t, B.Model, b);
    starts[static_cast<std::size_t>(b)] = start - firstEntityRow;
    counts[static_cast<std::size_t>(b)] = t.NextRow - start;
  }
  B.Directory =
      BuildBlockDirectory(starts, counts, B.Options.BlockRowLimit, firstEntityRow, B.BlockRowsEnd);
  t.StepHook("Bloco");
  for (int32_t b = 1; b < blockCount; ++b) {
    const int32_t row = definitionRow[static_cast<std::size_t>(b)];
    if (row < 0)
      continue;
    const BlockDirectoryEntry& entry = B.Directory[static_cast<std::size_t>(b)];
    SetCell(t.Rows, row, DrawingColumn::E, entry.FirstRow);
    SetCell(t.Rows, row, DrawingColumn::E2, entry.LastRow);
    SetCell(t.Rows, row, DrawingColumn::Width, entry.Relative);
  }
}

void WriteLayerRows(TableBuild& B) {
  TableWriter& t = B.Table;
  const auto& layers = B.Model.Layers;
  // SettleLayers made sure a first layer exists; it keeps its own name even
  // when the drawing's table does not start with layer 0.
  t.AddTableRow(RowKind::Layer, 0, 0, 1, 100, 0, 0, 0, AciToPaletteIndex(layers.front().Colour), 0,
                0, layers.front().Name, 0, 0);
  for (std::size_t k = 1; k < layers.size(); ++k)
    t.AddTableRow(RowKind::Layer, 0, 0, layers[k].On ? 1 : 0, 0, 0, 0, 0,
                  AciToPaletteIndex(layers[k].Colour), static_cast<int32_t>(k), 0, layers[k].Name,
                  0, 0);
  t.AddTableRow(RowKind::Layer, 0, 0, 1, 0, 0, 0, 0, HeaderColourMarker, BlockLayerMarker, 0,
                GetMessageText(message::kNotes), 0, 0);
}

// One row per model-space insert; until FinishInsertRows it carries the
// insert's box (for the quadrant index) and its position in the Block field.
void WriteInsertRows(TableBuild& B) {
  TableWriter& t = B.Table;
  const auto& inserts = B.Model.Blocks.front().Entities.Inserts;
  InsertBoxes boxes(B.Model);
  const long double scale = t.Scale;
  for (std::size_t i = 0; i < inserts.size() && !t.Overflow; ++i) {
    const InsertEntity& insert = inserts[i];
    // An insert of no block definition has no rows to point to.
    if (!IsReferencedBlock(B.Model, insert.BlockIndex))
      continue;
    t.ProcessMessages();
    long double minX = kInf, minY = kInf, maxX = -kInf, maxY = -kInf;
    boxes.Place(insert, minX, minY, maxX, maxY);
    if (!(minX <= maxX && minY <= maxY))
      minX = maxX = insert.X, minY = maxY = insert.Y;
    const BlockDirectoryEntry& entry = B.Directory[static_cast<std::size_t>(insert.BlockIndex)];
    t.AddTableRow(RowKind::Insert, 0, entry.FirstRow, minX, minY, maxX * scale, maxY * scale,
                  entry.LastRow, AciToPaletteIndex(insert.Colour), insert.Layer,
                  static_cast<int32_t>(i), "", 0, entry.Relative);
  }
}

void FinishInsertRows(TableBuild& B) {
  TableWriter& t = B.Table;
  const auto& inserts = B.Model.Blocks.front().Entities.Inserts;
  for (int32_t row = B.FirstModelRow; row < t.NextRow; ++row) {
    if (KindOf(t.Rows, row) != RowKind::Insert)
      continue;
    const int64_t i = CellNumber(t.Rows, row, DrawingColumn::Block);
    if (i < 0 || i >= static_cast<int64_t>(inserts.size()))
      continue;
    const InsertEntity& insert = inserts[static_cast<std::size_t>(i)];
    if (!IsReferencedBlock(B.Model, insert.BlockIndex))
      continue;
    const BlockRecord& block = B.Model.Blocks[static_cast<std::size_t>(insert.BlockIndex)];
    t.SetScaled(row, DrawingColumn::X, insert.X);
    t.SetScaled(row, DrawingColumn::Y, insert.Y);
    t.SetScaled(row, DrawingColumn::H, insert.ScaleXAsRead);
    t.SetScaled(row, DrawingColumn::W, insert.ScaleYAsRead);
    SetCell(t.Rows, row, DrawingColumn::Block, block.Index);
    SetCell(t.Rows, row, DrawingColumn::Z,
            RoundToInt32(static_cast<long double>(RadToDeg360(static_cast<float>(block.Rotation))) *
                         100));
  }
}

// The second or third row of a rectangle or dimension: readers take it as
// part of the rows before it.
bool ContinuesObject(const BuiltRows& Rows, int32_t Row) {
  const RowKind kind = KindOf(Rows, Row);
  return (kind == RowKind::Rectangle2 || kind == RowKind::Dimension) &&
         CellNumber(Rows, Row, DrawingColumn::E) >= 1;
}

// Puts the split row at SplitRowIndex, or just before a rectangle or
// dimension that would be cut there; a polyline run cut by it starts again
// at 25 behind it.
void SplitTable(TableBuild& B) {
  TableWriter& t = B.Table;
  BuiltRows& rows = t.Rows;
  if (t.NextRow + 1 > t.Capacity) {
    t.Overflow = true;
    return;
  }
  while (B.SplitRowIndex > B.FirstModelRow && ContinuesObject(rows, B.SplitRowIndex))
    --B.SplitRowIndex;
  ++t.NextRow;
  if (rows.size() < static_cast<std::size_t>(t.NextRow))
    rows.resize(static_cast<std::size_t>(t.NextRow));
  SetCell(rows, HeaderRow, DrawingColumn::Z, B.SplitRowIndex - B.FirstModelRow);
  for (int32_t r = t.NextRow - 2; r >= B.SplitRowIndex; --r)
    rows[static_cast<std::size_t>(r) + 1] = std::move(rows[static_cast<std::size_t>(r)]);
  BuiltRow& split = rows[static_cast<std::size_t>(B.SplitRowIndex)];
  split.Numbers.fill(0);
  split.Text.assign(1, '0');  // the split row's text is "0" as its numbers are
  split.SetKind(RowKind::Split);
  SetCell(rows, HeaderRow, DrawingColumn::E2, B.SplitRowIndex + 1);
  for (int32_t i = 1; B.SplitRowIndex + i < t.NextRow; ++i) {
    const int32_t row = B.SplitRowIndex + i;
    const RowKind kind = KindOf(rows, row);
    if ((kind != RowKind::Line && kind != RowKind::Arc) ||
        CellNumber(rows, row, DrawingColumn::E) <= FirstRunNumber)
      break;
    SetCell(rows, row, DrawingColumn::E, 24 + i);
  }
  B.Split = true;
}

void BuildDrawingRows(TableBuild& B) {
  TableWriter& t = B.Table;
  DrawingModel& m = B.Model;
  WriteBlockRows(B);
  WriteLayerRows(B);
  B.FirstModelRow = t.NextRow;
  t.StepHook("Basico Desenho");
  ConvertBlockEntities(t, m, 0);
  t.StepHook("Desenho");
  WriteInsertRows(B);
  t.StepHook("Insert");
  if (t.Overflow)
    return;

  t.SetScaled(HeaderRow, DrawingColumn::X, m.Xmin);
  t.SetScaled(HeaderRow, DrawingColumn::Y, m.Xmax);
  t.SetScaled(HeaderRow, DrawingColumn::H, m.Ymin);
  t.SetScaled(HeaderRow, DrawingColumn::W, m.Ymax);
  BuildQuadrants(t, B.Options.SplitSize, B.FirstModelRow);
  // The header keeps the extents as 32-bit values, the largest Y excepted.
  t.SetScaled(HeaderRow, DrawingColumn::X, static_cast<float>(m.Xmin));
  t.SetScaled(HeaderRow, DrawingColumn::Y, static_cast<float>(m.Xmax));
  t.SetScaled(HeaderRow, DrawingColumn::H, static_cast<float>(m.Ymin));
  t.SetScaled(HeaderRow, DrawingColumn::W, m.Ymax);
  t.StepHook("Otimiza");

  B.SplitRowIndex = B.Options.SplitSize + B.FirstModelRow;
  if (t.NextRow - B.FirstModelRow > B.Options.SplitSize) {
    SplitTable(B);
    if (t.Overflow)
      return;
  } else {
    SetCell(t.Rows, HeaderRow, DrawingColumn::E2, -1);
    SetCell(t.Rows, HeaderRow, DrawingColumn::Z, t.NextRow - B.FirstModelRow);
    AddZeroRow(t, RowKind::Final);
  }
  WriteQuadrantNumbers(t, B.FirstModelRow);
  FinishInsertRows(B);
}

}  // namespace

BlockDirectory BuildBlockDirectory(const std::vector<int32_t>& Starts,
                                   const std::vector<int32_t>& RowCounts, int32_t BlockRowLimit,
                                   int32_t FirstBlockEntityRow, int32_t& BlockRowsEnd) {
  const std::size_t count = std::min(Starts.size(), RowCounts.size());
  BlockDirectory directory(std::max<std::size_t>(count, 1));
  for (std::size_t b = 1; b < count; ++b) {
    BlockDirectoryEntry& entry = directory[b];
    entry.FirstRow = Starts[b];
    entry.LastRow = Starts[b] + RowCounts[b] - 1;
    entry.BlockNumber = static_cast<int32_t>(b);
    entry.Relative = 1;
  }
  std::size_t k = directory.size() - 1;
  while (k > 0 && BlockRowLimit < directory[k].LastRow)
    --k;
  for (std::size_t j = k + 1; j < directory.size(); ++j) {
    directory[j].FirstRow += FirstBlockEntityRow;
    directory[j].LastRow += FirstBlockEntityRow;
    directory[j].Relative = 0;
  }
  BlockRowsEnd = directory[k].LastRow + 1;
  return directory;
}

uint32_t ChooseTableScale(long double Xmin, long double Xmax, long double Ymin, long double Ymax) {
  const long double e = std::max({std::fabs(Xmin), Xmax, std::fabs(Ymin), Ymax});
  uint32_t scale = 1;
  while (e * scale < 2e8L && scale < 10000)
    scale *= 10;
  return scale == 1 ? 10 : scale;
}

namespace {

// One build of the table at Scale. OutOfRange tells that a cell left the
// 32-bit range; Rows is then of no use.
ConvertResult BuildAtTableScale(DrawingModel& Model, const TableOptions& Options, BuiltRows& Rows,
                                const ConvertHooks& Hooks, uint32_t Scale, long double Extent,
                                bool& OutOfRange) {
  OutOfRange = false;
  Rows.clear();
  // Made once at its largest, so growing never moves the rows; on huge pages
  // where the system offers them, as page faults cost more than the rows.
  Rows.reserve(MaxTableRows);
  AdviseHugePages(Rows.data(), Rows.capacity() * sizeof(BuiltRow));
  TableWriter t(Rows);
  t.Scale = Scale;
  t.AllLayers = Options.AllLayers;
  t.Pump = Hooks.Pump;
  t.OnStep = Hooks.OnStep;
  auto refuse = [&](ConvertStatus status, int32_t message) {
    Rows.clear();
    return Refused(status, message);
  };
  if (!std::isfinite(Extent) || Extent * Scale > kInt32Max) {
    OutOfRange = true;
    return refuse(ConvertStatus::OutOfRange, 0);
  }

  AddZeroRow(t, RowKind::Final);
  SetCell(Rows, ExtentsRow, DrawingColumn::Layer, Scale);
  t.StepHook("Leitura");
  t.StepHook("Vetor");
  if (Model.RowCount(!Options.AllLayers) > RowEstimateLimit)
    return refuse(ConvertStatus::TooLarge, message::kTableTooLarge);

  const int32_t layerRows = static_cast<int32_t>(Model.Layers.size()) + 1;
  t.AddTableRow(RowKind::Header, 0, 0, 0, 0, 0, 0, 0, HeaderColourMarker, 0, 0, Options.DrawingName,
                0, std::max(2, layerRows));
  for (int i = FirstDirectoryRow; i < FirstBlockRow; ++i)
    AddZeroRow(t, RowKind::Directory);
  t.StepHook("Defini\xE7\xE3o Inicial");

  TableOptions options = Options;
  options.SplitSize = std::max(0, Options.SplitSize);
  TableBuild build{Model, t, options, 0, 0, 1, false, {}};
  BuildDrawingRows(build);
  t.StepHook("Desenho e Otimiza\xE7\xE3o");
  if (t.Overflow)
    return refuse(ConvertStatus::TooLarge, message::kTableTooLarge);

  SetCell(Rows, HeaderRow, DrawingColumn::E, 0);
  SetCell(Rows, HeaderRow, DrawingColumn::Style, 0);
  SetCell(Rows, HeaderRow, DrawingColumn::Block, t.NextRow);
  if (!build.Split) {
    SetCell(Rows, HeaderRow, DrawingColumn::E2, t.NextRow);
    SetCell(Rows, t.NextRow - 1, DrawingColumn::E, build.BlockRowsEnd);
    SetCell(Rows, LastAreaRow, DrawingColumn::E, t.NextRow - 1);
  } else {
    SetCell(Rows, build.SplitRowIndex, DrawingColumn::E, build.BlockRowsEnd);
    SetCell(Rows, LastAreaRow, DrawingColumn::E, t.NextRow);
  }
  AddZeroRow(t, RowKind::End);
  if (t.Overflow || t.NextRow >= MaxTableRows)
    return refuse(ConvertStatus::TooLarge, message::kTableTooLarge);
  if (t.OutOfRange) {
    OutOfRange = true;
    return refuse(ConvertStatus::OutOfRange, 0);
  }

  // Row 0 and row 2 repeat the header's extents.
  const DrawingColumn extents[] = {DrawingColumn::X, DrawingColumn::Y, DrawingColumn::H,
                                   DrawingColumn::W, DrawingColumn::Z};
  for (int c = 0; c < 4; ++c) {
    const int64_t extent = Rows[HeaderRow][extents[c]];
    Rows[ExtentsRow][extents[c + 1]] = extent;
    Rows[FirstDirectoryRow][extents[c]] = extent;
  }
  Rows.resize(static_cast<std::size_t>(t.NextRow));
  ConvertResult result;
  result.RowCount = t.NextRow;
  result.TableScale = Scale;
  return result;
}

}  // namespace

ConvertResult BuildTableFromModel(DrawingModel& Model, const TableOptions& Options, BuiltRows& Rows,
                                  const ConvertHooks& Hooks) {
  Rows.clear();
  if (Model.Blocks.empty())
    return Refused(ConvertStatus::NoDrawing);
  // Normalize counted the nested inserts and found more than a table holds.
  if (Model.ExpansionRefused)
    return Refused(ConvertStatus::TooLarge, message::kTableTooLarge);
  // Layers that entities name past the list are appended now, before the
  // header counts them.
  if (!SettleLayers(Model))
    return Refused(ConvertStatus::TooLarge, message::kTableTooLarge);

  // A cell beyond the 32-bit range (a block or insert box wider than the
  // extents the scale was chosen for) asks for a coarser scale, not a
  // refusal. Only what does not fit even the coarsest scale is left out;
  // the extents are then taken again without it.
  int32_t leftOut = 0;
  for (int round = 0; round < 3; ++round) {
    Model.ComputeExtents(Options.AllLayers);
    const long double extent = std::max({std::fabs(Model.Xmin), std::fabs(Model.Xmax),
                                         std::fabs(Model.Ymin), std::fabs(Model.Ymax)});
    uint32_t scale = std::isfinite(extent)
                         ? ChooseTableScale(Model.Xmin, Model.Xmax, Model.Ymin, Model.Ymax)
                         : CoarsestTableScale;
    for (;;) {
      bool outOfRange = false;
      ConvertResult result =
          BuildAtTableScale(Model, Options, Rows, Hooks, scale, extent, outOfRange);
      if (!outOfRange) {
        if (result.Status == ConvertStatus::Ok && leftOut > 0) {
          result.LeftOut = leftOut;
          result.MessageId = message::kEntitiesLeftOut;
        }
        return result;
      }
      if (scale <= CoarsestTableScale)
        break;
      scale /= 10;
    }
    const int32_t removed = LeaveOutUnstorableEntities(Model);
    if (removed == 0)
      break;
    leftOut += removed;
  }
  Rows.clear();
  return Refused(ConvertStatus::OutOfRange);
}

ConvertResult BuildTableFromModel(DrawingModel& Model, const TableOptions& Options,
                                  DrawingRows& Rows, const ConvertHooks& Hooks) {
  BuiltRows built;
  const ConvertResult result = BuildTableFromModel(Model, Options, built, Hooks);
  Rows.clear();
  Rows.reserve(built.size());
  for (const BuiltRow& row : built)
    Rows.push_back(ClampedDrawingRow(row));
  return result;
}

namespace {

ConvertResult FailedWith(std::string Failure) {
  ConvertResult result = Refused(ConvertStatus::Failed);
  result.Failure = std::move(Failure);
  return result;
}

// Reads, builds and stores one table; what it throws is the caller's to name.
ConvertResult ReadBuildAndStore(ConversionContext& Context, const TableOptions& Options,
                                const std::string& DxfPath, const std::filesystem::path& TablePath,
                                const std::string& DatabaseName, const ConvertHooks& Hooks) {
  DrawingModel& model = Context.Model;
  // Nested inserts that expand beyond what a table holds are refused
  // before they are copied.
  model.ExpansionRowLimit = RowEstimateLimit;
  DxfReadOptions read;
  read.LengthUnitOverride = Context.LengthUnitOverride;
  read.Units = &Context.Units;
  read.Progress = &Context.Progress.Read;
  ReadDxfFile(model, DxfPath, read, Hooks.Pump);
  ConvertResult result = BuildTableFromModel(model, Options, Context.Rows, Hooks);
  Context.TableScale = result.TableScale;
  if (Hooks.OnStep)
    Hooks.OnStep("Final da Leitura");
  // The files are written under temporary names and renamed, so a failed
  // write leaves no file that could be queued.
  if (result.Status == ConvertStatus::Ok &&
      !WriteTableFiles(Context.Rows, TablePath, DatabaseName, Context.SideFileFolder, Hooks.Pump,
                       &Context.Progress.Write)) {
    const int32_t rowCount = result.RowCount;
    result = Refused(ConvertStatus::WriteFailed);
    result.RowCount = rowCount;
  } else if (result.Status == ConvertStatus::Ok && Hooks.OnStep) {
    Hooks.OnStep("Gravar");
  }
  return result;
}

}  // namespace

ConvertResult ConvertDxfToPdb(ConversionContext& Context, bool LayersOnly, bool Optimise,
                              int32_t SplitSize, int32_t BlockRowLimit, const std::string& DxfPath,
                              const std::string& DrawingName,
                              const std::filesystem::path& TablePath,
                              const std::string& DatabaseName, int32_t /*FileKind*/,
                              const ConvertHooks& Hooks) {
  auto step = [&](std::string_view name) {
    if (Hooks.OnStep)
      Hooks.OnStep(name);
  };
  DrawingModel& model = Context.Model;
  model.Clear();
  Context.Rows.clear();
  step("Inicio0");
  ConvertResult result;
  // The table is only defined with its quadrant index.
  if (!Optimise) {
    result = Refused(ConvertStatus::NotOptimised);
  } else {
    step("Inicio");
    step("Cria\xE7\xE3o dos Campos");
    TableOptions options;
    options.AllLayers = !LayersOnly;
    options.SplitSize = SplitSize;
    options.BlockRowLimit = BlockRowLimit;
    options.DrawingName = DrawingName;
    // Failures are told to the caller, never thrown at it: the desktop goes
    // on with the next file of its run.
    try {
      result = ReadBuildAndStore(Context, options, DxfPath, TablePath, DatabaseName, Hooks);
    } catch (const std::bad_alloc&) {
      result = FailedWith("out of memory");
    } catch (const std::exception& e) {
      result = FailedWith(e.what());
    }
  }
  // The rows are held at their largest while building; none are kept.
  BuiltRows().swap(Context.Rows);
  model.Clear();
  model.ExpansionRowLimit = INT64_MAX;  // the program's other readers have none
  step("Finalizar");
  return result;
}

}  // namespace tvx
