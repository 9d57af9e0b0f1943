// Storing a built table: the Palm database and the side file written in one
// pass over the rows, each through its own buffer into a temporary file that
// is renamed into place only when it is whole.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "engine/palmdb/palmdb.h"
#include "engine/table/drawing_table.h"

namespace tvx {

// Writes Rows as the database at TablePath (named DatabaseName inside, dated
// today) and, when SideFileFolder is not empty, as DatabaseName's side file
// there. False when the database could not be written: then neither file
// changed. A side file that cannot be written is removed, so readers take
// the database; the result does not depend on it. Pump is called once per
// row; Progress, when given, counts the rows.
bool WriteTableFiles(const BuiltRows& Rows, const std::filesystem::path& TablePath,
                     const std::string& DatabaseName, std::string_view SideFileFolder,
                     const PdbPump& Pump = {}, PdbWriteProgress* Progress = nullptr);

}  // namespace tvx
