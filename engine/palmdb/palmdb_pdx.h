// Definition file (.pdx) of a Palm database: an ini file that describes the
// field list, so a database can be listed without knowing its fields.
#pragma once

#include <filesystem>
#include <string_view>

#include "engine/palmdb/palmdb_fields.h"

namespace tvx {

// Replaces any existing file. A field without a name gets its index as name,
// in Fields too. False when the file could not be written.
bool WritePdxFile(const std::filesystem::path& FileName, PdbFieldList& Fields);

// Fields named by section "CamposPDB"; empty when the file is missing,
// unreadable or names none.
PdbFieldList ReadPdxFile(const std::filesystem::path& FileName);

// Parses definition-file text (Windows-1252, CR LF or LF lines).
PdbFieldList ParsePdxText(std::string_view text);

}  // namespace tvx
