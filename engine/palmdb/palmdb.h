// Palm OS database files (.pdb) whose records are all laid out alike: a fixed
// sequence of typed fields described by a field list. Every value travels as
// text: a row of text cells per record, one cell per field.
//
// File layout, all integers big-endian: a 78-byte header, an 8-byte record
// list entry per record, a 2-byte gap, then the records back to back.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/palmdb/palmdb_dates.h"
#include "engine/palmdb/palmdb_fields.h"

namespace tvx {

// Rows of text cells; cell c of row r is field c of record r.
using TextRows = std::vector<std::vector<std::string>>;
using BoolList = std::vector<bool>;

// Called once per record while writing or reading, so the user interface can
// process pending messages (the caller throttles it).
using PdbPump = std::function<void()>;

// Progress of one database being written, which a gauge may read from
// another thread: record count and current record.
struct PdbWriteProgress {
  std::atomic<std::int32_t> Total{0};
  std::atomic<std::int32_t> Index{0};
};

inline constexpr std::size_t PdbHeaderSize = 78;
inline constexpr std::size_t PdbRecordEntrySize = 8;
inline constexpr std::size_t PdbNameSize = 32;
inline constexpr std::size_t PdbMaxRecords = 0xFFFF;
// Far above any table the suite writes (65500 rows); a larger file is refused
// before it is read into memory.
inline constexpr std::uintmax_t PdbMaxFileSize = 64u * 1024u * 1024u;

enum class PdbStatus {
  Ok,
  CannotOpen,         // missing or unreadable file
  TooLarge,           // larger than PdbMaxFileSize
  TruncatedHeader,    // shorter than the 78-byte header
  RecordListPastEnd,  // the record list runs past the end of the file
  RecordOutsideFile,  // a record offset points into the header or past the end
  RecordsOverlap,     // record offsets not in ascending order
  RecordTruncated,    // a record ends inside one of its fields
  TooManyRecords,     // more rows than the 16-bit record count holds
  RowTooShort,        // a row with fewer cells than the field list
  BadCell,            // a cell that its field type cannot encode
  BadDate,            // a header date that is not a date-time text
  TooBig,             // records beyond the 32-bit offsets
  CannotWrite,        // the file could not be created, written or renamed
};
const char* PdbStatusText(PdbStatus status);

struct PdbHeader {
  std::string Name;  // up to the first NUL
  std::uint16_t Attributes = 0;
  std::uint16_t Version = 0;
  std::uint32_t CreationDate = 0;
  std::uint32_t ModificationDate = 0;
  std::uint32_t BackupDate = 0;
  std::uint32_t ModificationNumber = 0;
  std::uint32_t AppInfoOffset = 0;
  std::uint32_t SortInfoOffset = 0;
  std::string Type;     // 4 bytes, up to the first NUL
  std::string Creator;  // 4 bytes, up to the first NUL
  std::uint32_t UniqueIdSeed = 0;
  std::uint32_t NextRecordList = 0;
  std::uint16_t RecordCount = 0;
};

struct PdbRecord {
  std::uint32_t Offset = 0;
  std::uint8_t Attributes = 0;
  std::uint32_t UniqueId = 0;
  std::string_view Bytes;  // from its offset to the next record's (or the file end)
};

// Header and record list of a database image, every offset checked against
// the image. The records' views point into `image`.
PdbStatus ParsePalmDatabase(std::string_view image, PdbHeader& header,
                            std::vector<PdbRecord>& records);
// The whole file, refused when larger than PdbMaxFileSize.
PdbStatus LoadPalmFile(const std::filesystem::path& fileName, std::string& image);
// The whole file, then its header and record list (views into image).
PdbStatus LoadPalmDatabase(const std::filesystem::path& fileName, std::string& image,
                           PdbHeader& header, std::vector<PdbRecord>& records);

// Header attribute word of an attribute index (0 or unknown: no flag).
std::uint16_t PalmAttributeWord(int index);
// Listing description of an attribute word; empty when the word has none.
std::string PalmAttributeDescription(std::uint16_t word);

PdbFieldList MakeFieldList(const std::vector<std::string>& Names,
                           const std::vector<std::int32_t>& Types);
void SetTableSize(TextRows& Table, int Rows, int Columns);

// Writes the database under a temporary name and renames it over FileName,
// so a failed write leaves no partial file; true when every record was
// written. Empty cells of integer fields become "-1" in Rows. The dates are
// date-time texts (TodayText()). A name longer than 31 bytes is cut so the
// header keeps its terminating NUL; type and creator are cut to 4 bytes.
bool WritePalmDatabase(const std::filesystem::path& FileName, std::string_view DbName,
                       bool WritePdx, int AttrIndex, std::string_view Version,
                       std::string_view CreationDate, std::string_view ModificationDate,
                       std::string_view BackupDate, std::string_view DbType,
                       std::string_view Creator, PdbFieldList& Fields, TextRows& Rows,
                       const PdbPump& pump = {}, PdbStatus* status = nullptr,
                       PdbWriteProgress* progress = nullptr);

// The header and record list of a database whose records have the given
// sizes, the gap after it included: what precedes the records' bytes.
PdbStatus BuildPalmHead(std::string_view DbName, int AttrIndex, std::string_view Version,
                        std::string_view CreationDate, std::string_view ModificationDate,
                        std::string_view BackupDate, std::string_view DbType,
                        std::string_view Creator, const std::vector<std::size_t>& RecordSizes,
                        std::string& head);

// The database image WritePalmDatabase writes (Rows' empty integer cells
// must already be "-1").
PdbStatus BuildPalmImage(std::string_view DbName, int AttrIndex, std::string_view Version,
                         std::string_view CreationDate, std::string_view ModificationDate,
                         std::string_view BackupDate, std::string_view DbType,
                         std::string_view Creator, const PdbFieldList& Fields, const TextRows& Rows,
                         const PdbPump& pump, std::string& image,
                         PdbWriteProgress* progress = nullptr);

// One row per record and one cell per field, records located by the record
// list. Ok when the file was read; otherwise what was wrong: a file that cannot be read or
// whose layout is broken leaves Rows empty; a record that ends inside a field
// leaves the rows read before it, later cells empty. With Full, Flags holds
// one flag per record (attribute byte 137 or 64). An empty Fields is taken
// from the definition file.
PdbStatus ReadPalmDatabase(bool Full, const std::filesystem::path& FileName, TextRows& Rows,
                           BoolList& Flags, PdbFieldList& Fields, const PdbPump& pump = {});

// The listing: one line per header item and per field value, consumed from
// the front of the file with the records back to back after the gap.
// Ok when the whole file was listed; otherwise why it could not be read or
// where it ended inside an item (the lines so far stay).
PdbStatus DumpPalmDatabase(bool Full, const std::filesystem::path& FileName, int& FieldCount,
                           PdbFieldList& Fields, std::vector<std::string>& Lines,
                           const PdbPump& pump = {});

}  // namespace tvx
