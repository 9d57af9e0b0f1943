// Layer and block names between a DXF file and the table: the table holds
// Windows-1252, the file may name things the code page cannot hold, and a
// DXF reader refuses some characters in names.
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

namespace tvx::dxf {

// Stands for a character of a name that Windows-1252 cannot hold, and for a
// character a DXF name may not carry.
inline constexpr char kNameReplacement = '_';

// The table's names for the names one file writes, for one kind of name
// (layers or blocks). Characters of UTF-8 text (later releases) and \U+XXXX
// codes that the code page lacks become kNameReplacement; a name that then
// equals the name given to another one gets the lowest free number appended,
// so names that differ in the file stay different. The same file name always
// gives the same table name.
class SymbolNameMap {
 public:
  const std::string& Of(std::string_view Raw, bool Utf8);

 private:
  std::unordered_map<std::string, std::string> ByRaw_;
  std::unordered_set<std::string> Taken_;
  // The last name asked for: an entity mostly shares its layer with the one before.
  std::string LastRaw_;
  const std::string* LastName_ = nullptr;
};

// The Windows-1252 form of a name: UTF-8 when Utf8 (bytes that are no UTF-8
// kept), \U+XXXX codes decoded; what the code page lacks as kNameReplacement.
std::string NameInCodePage(std::string_view Raw, bool Utf8);

// A name every DXF reader takes: the characters DXF names may not hold
// (< > / \ " : ; ? * = ` and control characters) as kNameReplacement. An
// empty name stays empty.
std::string ValidDxfName(std::string_view Name);

}  // namespace tvx::dxf
