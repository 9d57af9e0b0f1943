/*
 * Writes a built table's rows in one pass as both the Palm database and, where possible, the side
 * file. Record sizes are measured first so that BuildPalmHead can lay out the record list ahead of
 * the records. Each row is clamped once and appended to two chunk buffers that are flushed at 128
 * KiB. The database commit alone decides the result, and the side file is committed only after it
 * or else removed.
 */
#include "engine/table/table_files.h"

#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/palmdb/drawing_record.h"
#include "engine/palmdb/palmdb_dates.h"
#include "engine/palmdb/palmdb_file.h"
#include "engine/table/side_file.h"

namespace tvx {

bool WriteTableFiles(const BuiltRows& Rows, const std::filesystem::path& TablePath,
                     const std::string& DatabaseName, std::string_view SideFileFolder,
                     const PdbPump& Pump, PdbWriteProgress* Progress) {
  // Record sizes first: the record list before the records holds their offsets.
  std::vector<std::size_t> sizes;
  sizes.reserve(Rows.size());
  for (const BuiltRow& row : Rows)
    sizes.push_back(DrawingRecordSize(row.Text));
  const std::string today = TodayText();
  std::string head;
  if (BuildPalmHead(DatabaseName, 0, "1", today, today, today, "DATA", "CADv", sizes, head) !=
      PdbStatus::Ok)
    return false;
  AtomicFile database;
  if (!database.Open(TablePath))
    return false;
  database.Write(head);

  std::string sidePath;
  const bool withSide =
      PrepareSideFile(SideFileFolder, DatabaseName, sidePath) == SideFileStatus::Ok;
  AtomicFile side;
  // A table with more rows than MaxSideRecords gets no side file; it is then removed below, as the
  // reader would refuse it anyway.
  const bool sideOpen = withSide && Rows.size() <= MaxSideRecords && side.Open(sidePath);

  if (Progress != nullptr)
    Progress->Total = static_cast<int32_t>(Rows.size());
  // Records are gathered in chunks of at least the file's buffer size, which
  // the file then writes without copying them once more.
  constexpr std::size_t kChunkBytes = std::size_t{1} << 17;
  std::string records;
  std::string sideRecords;
  records.reserve(kChunkBytes + 512);
  if (sideOpen)
    sideRecords.reserve(kChunkBytes + SideRecordSize);
  DrawingRow row;
  for (std::size_t r = 0; r < Rows.size(); ++r) {
    if (Progress != nullptr)
      Progress->Index = static_cast<int32_t>(r);
    if (Pump)
      Pump();
    // Clamped once, so the database record and the side record carry the same values.
    row = ClampedDrawingRow(Rows[r]);
    AppendDrawingRecord(row, records);
    if (records.size() >= kChunkBytes) {
      database.Write(records);
      records.clear();
    }
    if (sideOpen) {
      AppendSideRecord(row, sideRecords);
      if (sideRecords.size() >= kChunkBytes) {
        side.Write(sideRecords);
        sideRecords.clear();
      }
    }
  }
  // The last, partial chunk; it may be empty.
  database.Write(records);
  if (sideOpen)
    side.Write(sideRecords);
  // On failure this returns before the side file is committed.
  if (!database.Commit())
    return false;
  // When there is a folder but the side file was not opened or not committed, any older side file
  // is deleted so readers fall back to the new database.
  if (withSide && !(sideOpen && side.Commit()))
    RemoveSideFile(sidePath);
  return true;
}

}  // namespace tvx
