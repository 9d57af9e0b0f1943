// libFuzzer target: any bytes read as a Palm database (the table reader's
// and the listing's way) or as its definition file end with a status, and
// rows that have as many cells as fields.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/fuzz/fuzz_support.h"
#include "engine/palmdb/palmdb.h"
#include "engine/palmdb/palmdb_pdx.h"

using tvxfuzz::Check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  const std::string_view bytes(reinterpret_cast<const char*>(Data), Size);

  tvx::PdbHeader header;
  std::vector<tvx::PdbRecord> records;
  if (tvx::ParsePalmDatabase(bytes, header, records) == tvx::PdbStatus::Ok) {
    Check(records.size() == header.RecordCount);
    for (const tvx::PdbRecord& r : records)
      Check(r.Bytes.data() >= bytes.data() &&
            r.Bytes.data() + r.Bytes.size() <= bytes.data() + Size);
  }

  const auto file = tvxfuzz::WriteScratch("fuzz.pdb", bytes);
  tvx::TextRows rows;
  tvx::BoolList flags;
  tvx::PdbFieldList fields;
  if (tvx::ReadPalmDatabase(true, file, rows, flags, fields) == tvx::PdbStatus::Ok) {
    Check(flags.size() == rows.size());
    for (const auto& row : rows)
      Check(row.size() == fields.size());
  }

  int fieldCount = 0;
  tvx::PdbFieldList dumpFields;
  std::vector<std::string> lines;
  (void)tvx::DumpPalmDatabase(true, file, fieldCount, dumpFields, lines);

  (void)tvx::ParsePdxText(bytes);
  return 0;
}
