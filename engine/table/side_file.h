// The side file (.csx): the handheld drawing table as fixed little-endian
// records of 292 bytes, one per row, no header. The desktop's table loader
// and the simulator read it in preference to the Palm database.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/table/drawing_table.h"

namespace tvx {

inline constexpr std::size_t SideRecordSize = 292;
inline constexpr std::size_t SideTextCapacity = 255;

// Record layout (byte offsets).
inline constexpr std::size_t SideOffsetX = 0;
inline constexpr std::size_t SideOffsetY = 4;
inline constexpr std::size_t SideOffsetH = 8;
inline constexpr std::size_t SideOffsetW = 12;
inline constexpr std::size_t SideOffsetZ = 16;
inline constexpr std::size_t SideOffsetE = 20;
inline constexpr std::size_t SideOffsetE2 = 22;
inline constexpr std::size_t SideOffsetColour = 24;
inline constexpr std::size_t SideOffsetLayer = 26;
inline constexpr std::size_t SideOffsetBlock = 28;
inline constexpr std::size_t SideOffsetText = 30;  // length byte, then up to 255 characters
inline constexpr std::size_t SideOffsetKind = 286;
inline constexpr std::size_t SideOffsetStyle = 287;
inline constexpr std::size_t SideOffsetWidth = 288;

// No table has more rows than its 16-bit row indexes can name.
inline constexpr std::size_t MaxSideRecords = 65536;

// One record: the 14 fields of a table row.
using SideRecord = DrawingRow;
using SideRecordBytes = std::array<std::uint8_t, SideRecordSize>;

// Filler bytes are zero; a text longer than 255 characters is cut.
SideRecordBytes EncodeSideRecord(const SideRecord& record);
// The same record appended to out.
void AppendSideRecord(const SideRecord& record, std::string& out);
SideRecord DecodeSideRecord(const SideRecordBytes& bytes);

// Each call below is given the side-file folder: the HotSync user's folder
// of side files; empty when there is none.

// folder + file-name part of databaseName + ".csx".
std::string SideFilePathForDatabase(std::string_view folder, std::string_view databaseName);
// folder + file name of pdbFile with its extension changed to "csx".
std::string SideFilePathForTable(std::string_view folder, std::string_view pdbFile);

enum class SideFileStatus {
  Ok,
  NoFolder,  // no side-file folder given
  FolderNotCreatable,
  WriteFailed,
  Missing,
  Unreadable,
  Empty,
  PartialRecord,  // size not a multiple of 292
  TooLarge,
};

// Writes rows to path through a temporary file renamed into place. More rows
// than MaxSideRecords are refused, as the reader would refuse them. On
// failure neither a partial file nor an older side file remains at path, so
// readers take the database instead.
SideFileStatus WriteSideRecords(const std::string& path, const DrawingRows& rows);

// The path of databaseName's side file, its folder created first: Ok, or
// NoFolder while folder is empty, or FolderNotCreatable.
SideFileStatus PrepareSideFile(std::string_view folder, std::string_view databaseName,
                               std::string& path);

// Removes a side file left at path (never a folder bearing the name), so
// readers take the database.
void RemoveSideFile(const std::string& path);

// Writes rows to SideFilePathForDatabase(folder, databaseName), creating
// folder first; nothing is written while folder is empty. The conversion
// does not depend on the result.
SideFileStatus WriteSideFile(std::string_view folder, std::string_view databaseName,
                             const DrawingRows& rows);

// The side file written under a table's database name (Windows-1252 bytes)
// moved to the table's name on this file system (UTF-8), where the readers
// look for it. Ok also when both are one name; NoFolder while folder is
// empty; WriteFailed when it cannot be moved (the readers then take the
// database).
SideFileStatus NameSideFileAsTable(std::string_view folder, std::string_view databaseName,
                                   std::string_view tableName);

// Reads a side file's rows. rows is replaced only when the whole file was read.
SideFileStatus ReadSideRecords(const std::string& path, DrawingRows& rows);

// Reads the side file of pdbFile (SideFilePathForTable), creating folder
// when missing: Ok when read, else why not (NoFolder while folder is empty).
SideFileStatus ReadSideFile(std::string_view folder, std::string_view pdbFile, DrawingRows& rows);

}  // namespace tvx
