#include "engine/table/table_files.h"

#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/palmdb/palmdb_dates.h"
#include "engine/palmdb/palmdb_file.h"
#include "engine/table/side_file.h"

namespace tvx {

namespace {

// Bytes of a database record besides its text: Tipo, five 32-bit, five
// 16-bit and two 8-bit fields.
constexpr std::size_t kRecordNumberBytes = 1 + 5 * 4 + 5 * 2 + 1 + 1;

// The text as the string field holds it: up to its first NUL.
std::string_view FieldText(const std::string& Texto) {
  return std::string_view(Texto).substr(0, Texto.find('\0'));
}

void PutBigEndian(std::string& Out, uint32_t Value, int Bytes) {
  for (int i = Bytes - 1; i >= 0; --i)
    Out.push_back(static_cast<char>((Value >> (8 * i)) & 0xFF));
}

// The record in the field order of DrawingFieldTypes.
void EncodeRecord(const DrawingRow& Row, std::string& Out) {
  Out.clear();
  PutBigEndian(Out, Row.Tipo, 1);
  for (const int32_t V : {Row.X, Row.Y, Row.H, Row.W, Row.Z})
    PutBigEndian(Out, static_cast<uint32_t>(V), 4);
  for (const uint16_t V : {Row.E, Row.E2, Row.Cor, Row.Layer, Row.Bloco})
    PutBigEndian(Out, V, 2);
  Out.append(FieldText(Row.Texto));
  Out.push_back('\0');
  PutBigEndian(Out, Row.Estilo, 1);
  PutBigEndian(Out, Row.Esp, 1);
}

}  // namespace

bool WriteTableFiles(const BuiltRows& Rows, const std::filesystem::path& TablePath,
                     const std::string& DatabaseName, std::string_view SideFileFolder,
                     const PdbPump& Pump, PdbWriteProgress* Progress) {
  // Record sizes first: the record list before the records holds their offsets.
  std::vector<std::size_t> sizes;
  sizes.reserve(Rows.size());
  for (const BuiltRow& row : Rows)
    sizes.push_back(kRecordNumberBytes + FieldText(row.Texto).size() + 1);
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
  const bool sideOpen = withSide && Rows.size() <= MaxSideRecords && side.Open(sidePath);

  if (Progress != nullptr)
    Progress->Total = static_cast<int32_t>(Rows.size());
  std::string record;
  for (std::size_t r = 0; r < Rows.size(); ++r) {
    if (Progress != nullptr)
      Progress->Index = static_cast<int32_t>(r);
    if (Pump)
      Pump();
    const DrawingRow row = ClampedDrawingRow(Rows[r]);
    EncodeRecord(row, record);
    database.Write(record);
    if (sideOpen) {
      const SideRecordBytes bytes = EncodeSideRecord(row);
      side.Write({reinterpret_cast<const char*>(bytes.data()), bytes.size()});
    }
  }
  if (!database.Commit())
    return false;
  if (withSide && !(sideOpen && side.Commit()))
    RemoveSideFile(sidePath);
  return true;
}

}  // namespace tvx
